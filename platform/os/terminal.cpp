#include "platform/os/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// Bytes read ahead from a pipe or a file, or a line from a terminal.
constexpr uint32_t kAheadSize = 4096;
// The rest of a line cut at its limit: whichever line end comes next belongs to it.
constexpr int32_t kAnyEnd = 256;
constexpr int32_t kEscape = 0x1B;

bool isLineEnd(int32_t c) { return c == '\r' || c == '\n' || c == '\0'; }

int32_t accessOf(int32_t fd) {
    const int flags = sys.fcntl(fd, F_GETFL, nullptr);
    return flags < 0 ? -1 : flags & O_ACCMODE;
}

bool readable(int32_t fd) {
    const int32_t access = fd < 0 ? -1 : accessOf(fd);
    return access == O_RDONLY || access == O_RDWR;
}

bool writable(int32_t fd) {
    const int32_t access = fd < 0 ? -1 : accessOf(fd);
    return access == O_WRONLY || access == O_RDWR;
}

// Holds SIGPIPE back in this thread while it lives: a reader that has gone away makes a
// write fail with EPIPE instead of ending the process. A SIGPIPE raised meanwhile is taken
// back; one that was pending before stays.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sys.pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sys.sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld() {
        if (!wasPending_) {
            const timespec none{};
            sys.sigtimedwait(&pipe_, nullptr, &none);
        }
        sys.pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

}  // namespace

Terminal::~Terminal() { Close(); }

bool Terminal::Open() {
    Close();
    const int fd = sys.open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
    if (fd >= 0) {
        owned_ = fd;
        return adopt(fd, fd);
    }
    return adopt(readable(0) ? 0 : -1, writable(1) ? 1 : -1);
}

bool Terminal::Open(int32_t input, int32_t output) {
    Close();
    return adopt(readable(input) ? input : -1, writable(output) ? output : -1);
}

bool Terminal::adopt(int32_t input, int32_t output) {
    in_ = input;
    out_ = output;
    error_ = 0;
    termios settings{};
    if (in_ >= 0 && sys.tcgetattr(in_, &settings) == 0) saved_ = settings;
    return in_ >= 0 && out_ >= 0;
}

void Terminal::Close() {
    if (saved_ && mode_ != Mode::Found) {
        while (sys.tcsetattr(in_, TCSANOW, &*saved_) != 0 && errno == EINTR) {}
    }
    saved_.reset();
    mode_ = Mode::Found;
    if (owned_ >= 0) sys.close(std::exchange(owned_, -1));
    in_ = out_ = -1;
    next_ = end_ = 0;
    lineRest_ = 0;
}

bool Terminal::fail(int32_t error) {
    error_ = error;
    return false;
}

bool Terminal::prepare(Mode mode) {
    error_ = 0;
    if (in_ < 0) return fail(EBADF);
    return setMode(mode);
}

// Both modes start from the settings that were found, so that switching never drifts.
bool Terminal::setMode(Mode mode) {
    if (!saved_ || mode_ == mode) return true;
    termios settings = *saved_;
    if (mode == Mode::Char) {
        settings.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
        // Enter gives CR, as the key does.
        settings.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    } else {
        settings.c_lflag |= ICANON | ECHO;
        // Enter must end the line whatever the settings found.
        settings.c_iflag |= ICRNL;
        settings.c_iflag &= ~tcflag_t(INLCR | IGNCR);
    }
    while (sys.tcsetattr(in_, TCSANOW, &settings) != 0) {
        if (errno != EINTR) return fail(errno);
    }
    mode_ = mode;
    return true;
}

int32_t Terminal::fill(uint32_t want) {
    if (!ahead_) ahead_.reset(new char[kAheadSize]);
    next_ = end_ = 0;
    for (;;) {
        const ssize_t n = sys.read(in_, ahead_.get(), std::min(want, kAheadSize));
        if (n > 0) {
            end_ = uint32_t(n);
            return kGot;
        }
        if (n == 0) return kEnd;
        if (errno != EINTR) return fail(errno), kFailed;
    }
}

int32_t Terminal::next(uint32_t want) {
    if (next_ == end_) {
        const int32_t status = fill(want);
        if (status != kGot) return status;
    }
    return uint8_t(ahead_[next_++]);
}

// The next byte, past what still belongs to the end of the line handed out last.
int32_t Terminal::take(uint32_t want) {
    for (;;) {
        const int32_t rest = std::exchange(lineRest_, 0);
        const int32_t c = next(want);
        if (c < 0 || rest == 0) return c;
        if (rest == kAnyEnd ? !isLineEnd(c) : c != rest) return c;
        if (rest == kAnyEnd && c == '\r') lineRest_ = '\n';
    }
}

bool Terminal::waiting() {
    if (next_ < end_) return true;
    pollfd input{in_, POLLIN, 0};
    int ready = 0;
    do {
        ready = sys.poll(&input, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

// Called after an escape byte: a CSI (ESC [) or SS3 (ESC O) sequence that arrived with it
// is read up to its final byte. Anything else stays for the next read.
bool Terminal::skipSequence() {
    const int32_t kind = next(1);
    if (kind != '[' && kind != 'O') {
        if (kind >= 0) --next_;
        return false;
    }
    while (waiting()) {
        const int32_t c = next(1);
        if (c < 0 || (c >= 0x40 && c <= 0x7E)) break;
    }
    return true;
}

bool Terminal::CharReady() {
    if (in_ < 0) return false;
    // A terminal that refuses the mode fails the read at once: that is no wait either.
    return !prepare(Mode::Char) || waiting();
}

// A terminal hands over one byte per read, so that whatever follows is left to the line
// discipline should a line be read next.
int32_t Terminal::ReadKey() {
    if (!prepare(Mode::Char)) return kFailed;
    const uint32_t want = IsTerminal() ? 1 : kAheadSize;
    for (;;) {
        const int32_t c = take(want);
        if (c != kEscape || !IsTerminal() || !waiting() || !skipSequence()) return c;
    }
}

int32_t Terminal::ReadLine(std::string& line, uint32_t limit) {
    line.clear();
    if (!prepare(Mode::Line)) return kFailed;
    limit = std::max(limit, 1u);
    while (line.size() < limit) {
        const int32_t c = take(kAheadSize);
        if (c < 0) return c == kEnd && !line.empty() ? kGot : c;
        if (isLineEnd(c)) {
            if (c == '\r') lineRest_ = '\n';
            return kGot;
        }
        line += char(c);
    }
    lineRest_ = kAnyEnd;
    return kGot;
}

bool Terminal::Write(const void* data, size_t n) {
    error_ = 0;
    if (out_ < 0) return fail(EBADF);
    const PipeSignalHeld held;
    const auto* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < n;) {
        const ssize_t written = sys.write(out_, bytes + done, n - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(errno);
        if (written == 0) return fail(EIO);
        done += size_t(written);
    }
    return true;
}

void Terminal::FlushInput() {
    if (!IsTerminal()) return;
    sys.tcflush(in_, TCIFLUSH);
    next_ = end_ = 0;
    lineRest_ = 0;
}

}  // namespace os

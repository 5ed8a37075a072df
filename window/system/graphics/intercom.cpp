/*
 * Carries short text requests between running instances over a Unix domain socket whose path both
 * sides compute from the window's class and title. The client makes a connection per request,
 * sends length and text, and reads an answer word and reply text, all under one deadline. The
 * server's thread takes one connection at a time, passes the text to its window as a global atom
 * and writes the answer back. Open sets the shared fields before that thread starts, and Close
 * ends the thread before closing the descriptors, so no lock is needed between them.
 */
#include "window/system/graphics/intercom.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "platform/gui/message.h"
#include "window/system/windows/app.h"

namespace {

using Clock = std::chrono::steady_clock;

// The word a request carries beside its text: "COMM" in memory order.
constexpr gui::WPARAM commWord = 0x4D4D4F43;
// A server reads no request longer than this; a client sends none past CInterCom::maxRequest.
constexpr uint32_t serverMaxRequest = 1023;
// How long the server waits for a request to arrive whole, and for its window to answer.
constexpr int32_t requestWait = 2000;
constexpr uint32_t answerWait = 5000;

// Atomic, so that SetReplyWait can change it while another thread is in exchange, which reads it
// once per request.
std::atomic<uint32_t> replyWait{5000};

// Bytes that may stand in a file name as they are; every other one is written %XX.
std::string escapeName(const char* text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The percent sign is outside this set and comes out as %25, so escapes stay unambiguous;
        // a slash becomes %2F and cannot add a folder to the path.
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// FNV-1a: a name too long for a socket address is shortened to its hash.
std::string hashName(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out += hex[(h >> shift) & 15];
    return out;
}

// $XDG_RUNTIME_DIR, else a folder of this user's own in /tmp; empty when neither will do.
std::string runtimeDir() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
    const std::string dir = "/tmp/tolvane-" + std::to_string(geteuid());
    // The result is ignored because the folder may exist from an earlier run; the test below
    // decides in both cases.
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test. Mode 0700
    // passes; 0750 does not.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        return std::string();
    }
    return dir;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte. A longer one is refused, since a cut
    // path would name another socket.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int32_t msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative: poll takes a negative timeout as no limit, while 0 only looks at the present
    // state.
    return left.count() > 0 ? int32_t(left.count()) : 0;
}

// True can also mean POLLERR or POLLHUP; the caller's next call on the descriptor then reports the
// error. After a signal the wait resumes with the time left, not the full time.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, msLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

bool writeAll(int fd, const std::string& data, Clock::time_point deadline) {
    for (size_t done = 0; done < data.size();) {
        if (!waitFor(fd, POLLOUT, deadline)) return false;
        // With MSG_NOSIGNAL a peer that has closed gives an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Succeeds only with exactly size bytes; a peer that closes early makes recv return 0 and fails
// it. Size 0 succeeds at once, which is how an empty reply text is read.
bool readAll(int fd, size_t size, std::string& data, Clock::time_point deadline) {
    data.assign(size, '\0');
    for (size_t done = 0; done < size;) {
        if (!waitFor(fd, POLLIN, deadline)) return false;
        const ssize_t n = recv(fd, data.data() + done, size - done, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Lowest byte first on any machine: 258 goes out as 02 01 00 00, and readWord rebuilds it from the
// highest byte down.
void putWord(std::string& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out += char((word >> (8 * i)) & 0xFF);
}

bool readWord(int fd, uint32_t& word, Clock::time_point deadline) {
    std::string bytes;
    if (!readAll(fd, 4, bytes, deadline)) return false;
    word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[i]);
    return true;
}

// The other end of the connection runs as this user.
bool peerIsMe(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// A connection to the socket, made within the deadline; -1 when there is none.
int connectTo(const std::string& path, Clock::time_point deadline) {
    sockaddr_un address{};
    if (!fillAddress(path, address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A pending connect has ended once the socket is writable, but a failed one gets there too, so
    // SO_ERROR tells which. On a timeout rc stays nonzero.
    if (rc != 0 && errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof error;
        rc = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The parts "a" and "b" give "|a|b", "a" alone gives "|a", "b" alone gives "||b", and two nulls
// give "||".
std::string requestText(const char* first, const char* second) {
    std::string text = "|";
    if (first) text += first;
    text += '|';
    if (second) text += second;
    if (!second && first) text.pop_back();
    return text;
}

}  // namespace

std::string ChannelPath(const char* className, const char* title) {
    const std::string dir = runtimeDir();
    if (dir.empty()) return dir;
    std::string name = "tolvane-" + escapeName(className) + "-" + escapeName(title);
    // The 1 is the slash, the 5 is ".sock", and the equality case keeps a byte for the closing
    // zero. The zero byte in the hashed text keeps "ab" + "c" apart from "a" + "bc".
    if (dir.size() + 1 + name.size() + 5 >= sizeof(sockaddr_un{}.sun_path)) {
        name = "tolvane-" +
               hashName(std::string(className ? className : "") + '\0' + (title ? title : ""));
    }
    return dir + "/" + name + ".sock";
}

CInterCom::CInterCom() { SetTypeCode(kType); }

void CInterCom::SetReplyWait(uint32_t milliseconds) { replyWait = milliseconds; }

// Opens no connection, only settles the message number and path that exchange needs. The stat test
// shows that a socket file exists; a server that no longer listens shows up as a failed request.
bool CInterCom::Connect(const char* windowName, const char* windowClass) {
    CApplication* app = CApplication::App();
    if (app && *app->GetClientSrvMsg()) {
        message_ = gui::RegisterWindowMessage(app->GetClientSrvMsg());
    }
    server_ = ChannelPath(windowClass, windowName);
    struct stat st {};
    if (server_.empty() || stat(server_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        server_.clear();
    }
    return message_ != 0 && !server_.empty();
}

bool CInterCom::exchange(const char* first, const char* second, uint32_t& answer,
                         std::string& text) {
    // Scripts may send before they connect, or after a connection failed: nothing goes.
    if (server_.empty() || message_ == 0) return false;
    const std::string request = requestText(first, second);
    if (request.size() > maxRequest) {
        SysLog::Log('C', "CInterCom: a request of %zu characters is too long", request.size());
        return false;
    }
    // One deadline for all the steps, so that connecting, writing and reading share replyWait
    // instead of each getting it afresh.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(replyWait.load());
    const int fd = connectTo(server_, deadline);
    if (fd < 0) return false;
    std::string wire;
    putWord(wire, uint32_t(request.size()));
    wire += request;
    uint32_t length = 0;
    // The order matters: the peer is checked before the request leaves, and the length before
    // readAll allocates that many bytes.
    const bool done = peerIsMe(fd) && writeAll(fd, wire, deadline) &&
                      readWord(fd, answer, deadline) && readWord(fd, length, deadline) &&
                      length <= serverMaxRequest && readAll(fd, length, text, deadline);
    close(fd);
    return done;
}

bool CInterCom::Send(const char* first, const char* second) {
    uint32_t answer = 0;
    std::string text;
    if (!exchange(first, second, answer, text)) {
        result_ = errNoReply;
        return false;
    }
    result_ = answer;
    return answer == 0;
}

bool CInterCom::Receive(const char* first, const char* second, char* buffer, int32_t size) {
    uint32_t answer = 0;
    std::string text;
    // The low 16 bits are the server's reply atom. The text has already come over the socket, so
    // here they only tell whether there was one.
    if (!exchange(first, second, answer, text) || (answer & 0xFFFF) == 0) {
        result_ = errNoReply;
        return false;
    }
    result_ = answer;
    if (buffer && size > 0) {
        // The size counts the closing zero: "hello" into a buffer of 4 gives "hel".
        const size_t n = std::min(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return true;
}

bool CChannelServer::Open(gui::HWND window, uint32_t message, const char* className,
                          const char* title) {
    Close();
    const std::string path = ChannelPath(className, title);
    sockaddr_un address{};
    if (!fillAddress(path, address)) return false;
    // A socket that answers belongs to a live instance; one that does not is left over.
    if (const int other = connectTo(path, Clock::now() + std::chrono::milliseconds(200));
        other >= 0) {
        close(other);
        SysLog::Log('C', "Channel %s: another instance listens there", path.c_str());
        return false;
    }
    // bind fails on an existing path even when nobody listens there. This must stay after the
    // probe above, or it would remove a live instance's socket.
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The mode is set before listen, so no client can connect while the file still has the mode
    // bind gave it.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        SysLog::Log('C', "Channel %s: %s", path.c_str(), std::strerror(errno));
        close(fd);
        unlink(path.c_str());
        return false;
    }
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    window_ = window;
    message_ = message;
    path_ = path;
    listener_ = fd;
    thread_ = std::thread([this] { listen(); });
    return true;
}

void CChannelServer::Close() {
    if (listener_ < 0) return;
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    // The thread still polls both descriptors, so it must end before they are closed. A request in
    // progress is finished first, so this can last as long as the waits in serve.
    if (thread_.joinable()) thread_.join();
    close(listener_);
    close(wake_);
    unlink(path_.c_str());
    listener_ = wake_ = -1;
    path_.clear();
}

void CChannelServer::listen() {
    for (;;) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the listener, so clients still queued do not delay Close.
        if (p[1].revents) return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) continue;
        serve(connection);
        close(connection);
    }
}

// One request: read it, let the window answer it on the GUI thread, send the answer back.
// A peer of another user, a request that does not arrive in time or is too long, and a window
// that does not answer in time get no reply.
void CChannelServer::serve(int connection) {
    if (!peerIsMe(connection)) {
        SysLog::Log('C', "Channel: a request of another user refused");
        return;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(requestWait);
    uint32_t length = 0;
    std::string request;
    if (!readWord(connection, length, deadline) || length > serverMaxRequest ||
        !readAll(connection, length, request, deadline)) {
        return;
    }
    const uint16_t atom = gui::GlobalAddAtom(request.c_str());
    if (atom == 0) return;
    gui::LRESULT answer = 0;
    const bool answered =
        gui::SendMessageTimeout(window_, message_, commWord, atom, answerWait, &answer);
    // Deleted before the answer is tested, so that a timeout leaves no atom in the global table.
    gui::GlobalDeleteAtom(atom);
    if (!answered) return;
    std::string text;
    // The low word names an atom that the window leaves to this side to delete. The buffer's 1023
    // characters match the longest reply the client accepts.
    if (const uint16_t reply = uint16_t(answer & 0xFFFF); reply != 0) {
        char buffer[serverMaxRequest + 1];
        const uint32_t n = gui::GlobalGetAtomName(reply, buffer, sizeof buffer);
        text.assign(buffer, n);
        if (n > 0) gui::GlobalDeleteAtom(reply);
    }
    std::string wire;
    putWord(wire, uint32_t(answer));
    putWord(wire, uint32_t(text.size()));
    wire += text;
    // A fresh deadline, because the window's answer may have outlasted the one set for reading.
    writeAll(connection, wire, Clock::now() + std::chrono::milliseconds(requestWait));
}

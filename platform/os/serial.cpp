/*
 * Opens a terminal device for one holder, translates line settings to and from termios flags, and
 * moves single bytes after a poll bounded by the stored time-outs. SerialDevicePath turns a port
 * name into the path that Open takes. Settings, time-outs and byte calls need an open port and
 * fail with EBADF otherwise. Open resets the time-outs to their defaults, so WriteTimeouts belongs
 * after it, while the line settings are left alone until WriteSettings.
 */
#include "platform/os/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/os/clock.h"
#include "platform/os/syscalls.h"

namespace os {
namespace {

constexpr uint32_t kForever = 0xFFFFFFFF;
constexpr size_t kLongestName = 32;

struct Speed {
    uint32_t baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(uint32_t baud, speed_t& code) {
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    }
    return false;
}

// The answer 0 stands for a speed outside the table; speedCode refuses 0, so settings read that
// way cannot be written back unchanged.
uint32_t baudOf(speed_t code) {
    for (const Speed& s : kSpeeds) {
        if (s.code == code) return s.baud;
    }
    return 0;
}

// Indexed by byte size less 5, so 8 picks CS8; WriteSettings checks the range before it looks
// here.
constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

// The wait for one byte in milliseconds; -1 without limit.
int32_t readWait(const SerialTimeouts& t) {
    // An interval other than 0xFFFFFFFF plays no part in the wait: multiplier 10 and constant 100
    // give 110 ms whatever it holds.
    if (t.readInterval == kForever && t.readMultiplier == 0 && t.readConstant == 0) return 0;
    if (t.readInterval == kForever && t.readMultiplier == kForever) {
        return t.readConstant == kForever ? -1
                                          : int32_t(std::min<uint32_t>(t.readConstant, INT32_MAX));
    }
    // Summed in 64 bits, because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and turn a long wait
    // into one without limit. Larger sums are cut to INT32_MAX, as a negative wait means no limit.
    const uint64_t total = uint64_t(t.readMultiplier) + t.readConstant;
    return total == 0 ? -1 : int32_t(std::min<uint64_t>(total, INT32_MAX));
}

int32_t writeWait(const SerialTimeouts& t) {
    const uint64_t total = uint64_t(t.writeMultiplier) + t.writeConstant;
    return total == 0 ? -1 : int32_t(std::min<uint64_t>(total, INT32_MAX));
}

// Waits for the descriptor to be ready for the events, at most wait ms (-1: no limit), across
// signals. 1 ready, 0 time-out, -1 failure.
int32_t waitFor(int32_t fd, int16_t events, int32_t wait) {
    const uint32_t start = TickCount();
    for (;;) {
        int32_t left = -1;
        if (wait >= 0) {
            // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it
            // gives 32. Working out the rest anew each round keeps repeated signals from
            // stretching the wait.
            const uint32_t spent = TickCount() - start;
            left = spent >= uint32_t(wait) ? 0 : int32_t(uint32_t(wait) - spent);
        }
        pollfd p{fd, events, 0};
        const int n = sys.poll(&p, 1, left);
        if (n > 0) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

std::optional<std::string> SerialDevicePath(const char* name) {
    if (!name || !*name) return std::nullopt;
    std::string variable = "TOLVANE_SERIAL_";
    size_t length = 0;
    for (const char* p = name; *p; ++p, ++length) {
        const unsigned char c = (unsigned char)*p;
        // A name of 32 characters passes and a 33rd refuses it. The unsigned char matters, since
        // isalnum is undefined for negative values.
        if (length >= kLongestName || !std::isalnum(c)) return std::nullopt;
        variable += char(std::toupper(c));
    }
    const char* path = sys.getenv(variable.c_str());
    if (!path || !*path) return std::nullopt;
    return std::string(path);
}

bool SerialPort::fail(int32_t error) {
    error_ = error;
    return false;
}

bool SerialPort::closed() { return fail(EBADF); }

int32_t SerialPort::failed(int32_t error) {
    error_ = error;
    return -1;
}

bool SerialPort::Open(const char* path) {
    Close();
    if (!path || !*path) return fail(ENOENT);
    // O_NONBLOCK keeps the open from waiting for a carrier, and makes a later read or write that
    // finds nothing to do return EAGAIN instead of hanging.
    const int fd = sys.open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    // The lock keeps out other handles of this process and privileged programs, which the
    // device's exclusive mode lets through.
    if (sys.flock(fd, LOCK_EX | LOCK_NB) != 0 || sys.ioctl(fd, TIOCEXCL) != 0) {
        // errno is saved before close can overwrite it. Closing also drops the lock when only the
        // ioctl failed.
        const int32_t error = errno == EWOULDBLOCK ? EBUSY : errno;
        sys.close(fd);
        return fail(error);
    }
    fd_ = fd;
    timeouts_ = SerialTimeouts();
    error_ = 0;
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // Exclusive mode belongs to the terminal rather than to this descriptor, so it is lifted while
    // the descriptor still exists.
    sys.ioctl(fd_, TIOCNXCL);
    sys.close(fd_);
    fd_ = -1;
}

bool SerialPort::ReadSettings(SerialSettings& settings) {
    if (fd_ < 0) return closed();
    termios t{};
    if (sys.tcgetattr(fd_, &t) != 0) return fail(errno);
    settings.baudRate = baudOf(::cfgetospeed(&t));
    const tcflag_t size = t.c_cflag & CSIZE;
    settings.byteSize = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    // With CMSPAR the parity bit is constant: PARODD then means mark, and its absence space.
    if (!(t.c_cflag & PARENB))
        settings.parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        settings.parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        settings.parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    settings.stopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    settings.parityCheck = (t.c_iflag & INPCK) != 0;
    settings.ctsFlow = (t.c_cflag & CRTSCTS) != 0;
    settings.xonXoffOut = (t.c_iflag & IXON) != 0;
    settings.xonXoffIn = (t.c_iflag & IXOFF) != 0;
    return true;
}

bool SerialPort::WriteSettings(const SerialSettings& s) {
    if (fd_ < 0) return closed();
    speed_t speed = 0;
    // Everything is checked before the device is touched, so a refused call leaves the line as it
    // was.
    if (!speedCode(s.baudRate, speed) || s.byteSize < 5 || s.byteSize > 8 ||
        s.parity > SPACEPARITY || (s.stopBits != ONESTOPBIT && s.stopBits != TWOSTOPBITS)) {
        return fail(EINVAL);
    }
    termios t{};
    if (sys.tcgetattr(fd_, &t) != 0) return fail(errno);
    ::cfmakeraw(&t);
    // The driver adds no timer of its own; the time limit comes from poll alone.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // The lines below only add bits, so the old ones must go first: CS7 added to a leftover CS8
    // would still be CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
    // turns the receiver on.
    t.c_cflag |= kSizes[s.byteSize - 5] | CREAD | CLOCAL;
    if (s.parity != NOPARITY) t.c_cflag |= PARENB;
    if (s.parity == ODDPARITY || s.parity == MARKPARITY) t.c_cflag |= PARODD;
    if (s.parity == MARKPARITY || s.parity == SPACEPARITY) t.c_cflag |= CMSPAR;
    if (s.stopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
    if (s.ctsFlow) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(INPCK | IXON | IXOFF);
    if (s.parityCheck) t.c_iflag |= INPCK;
    if (s.xonXoffOut) t.c_iflag |= IXON;
    if (s.xonXoffIn) t.c_iflag |= IXOFF;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return fail(EINVAL);
    if (sys.tcsetattr(fd_, TCSANOW, &t) != 0) return fail(errno);
    // The call succeeds when any of the settings was taken: check that all were.
    SerialSettings now;
    if (!ReadSettings(now)) return false;
    const bool taken = now.baudRate == s.baudRate && now.byteSize == s.byteSize &&
                       now.parity == s.parity && now.stopBits == s.stopBits &&
                       now.parityCheck == s.parityCheck;
    return taken || fail(EINVAL);
}

bool SerialPort::ReadTimeouts(SerialTimeouts& timeouts) {
    if (fd_ < 0) return closed();
    timeouts = timeouts_;
    return true;
}

bool SerialPort::WriteTimeouts(const SerialTimeouts& timeouts) {
    if (fd_ < 0) return closed();
    timeouts_ = timeouts;
    return true;
}

int32_t SerialPort::ReadByte(uint8_t& byte) {
    if (fd_ < 0) return failed(EBADF);
    const int32_t ready = waitFor(fd_, POLLIN, readWait(timeouts_));
    if (ready < 0) return failed(errno);
    if (ready == 0) return 0;
    const ssize_t n = sys.read(fd_, &byte, 1);
    // poll also reports a hung-up device as ready. The read then gives 0 bytes, which ends as EIO
    // below.
    if (n == 1) return 1;
    // Readiness that has vanished by now is answered like a time-out, with Error() unchanged.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return failed(n < 0 ? errno : EIO);
}

int32_t SerialPort::WriteByte(uint8_t byte) {
    if (fd_ < 0) return failed(EBADF);
    const int32_t ready = waitFor(fd_, POLLOUT, writeWait(timeouts_));
    if (ready < 0) return failed(errno);
    if (ready == 0) return 0;
    const ssize_t n = sys.write(fd_, &byte, 1);
    if (n == 1) return 1;
    // The byte was not taken in this case, so a caller that repeats it sends no duplicate.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return failed(n < 0 ? errno : EIO);
}

}  // namespace os

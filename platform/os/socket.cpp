/*
 * Wraps one non-blocking TCP descriptor whose accept, connect and transfer waits are made in poll,
 * and turns errno values into socket error numbers through a table. Create and Accept install a
 * descriptor through adopt; the socket then either binds, listens and accepts, or connects, before
 * bytes move. Shutdown and StopInput, called from another thread, set an atomic flag and shut the
 * descriptor down, and the owner's woken call finds the flag and fails with 10053. Both share a
 * mutex with Close, so the number cannot be closed between being read and being used.
 */
#include "platform/os/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include "platform/os/syscalls.h"

#include <cerrno>
#include <chrono>

namespace os {

// Keeps the header's constant equal to the system's without making the header include the socket
// headers; a system with another value fails to build.
static_assert(maxBacklog == SOMAXCONN);

namespace {

// Several errno values may share one number, as EMFILE and ENFILE do with 10024, so the mapping
// cannot be reversed.
struct ErrnoNumber {
    int errnoValue;
    int32_t number;
};

// errno values and the original platform's numbers for them (its table follows the old BSD
// errno order from 10000 on).
constexpr ErrnoNumber kNumbers[] = {
    {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},
    {ENFILE, 10024},          {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {EPIPE, 10054},           {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {ELOOP, 10062},           {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},
    {EDQUOT, 10069},          {ESTALE, 10070},          {EREMOTE, 10071},
};

// Resolver codes are a numbering of their own, apart from errno, and so need their own mapping.
// Unlisted codes count as host not found, and so does 0, which Resolve passes when the lookup
// succeeded without a result.
int32_t ResolverNumber(int code) {
    switch (code) {
        case EAI_NONAME: return 11001;
        case EAI_AGAIN: return 11002;
        case EAI_FAIL: return 11003;
        case EAI_NODATA: return 11004;
        case EAI_MEMORY: return 10055;
        default: return 11001;
    }
}

// Milliseconds left before a deadline, rounded up (a wait never ends before its deadline);
// INT_MAX-free arithmetic for poll.
int32_t Remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int32_t(left.count()) : 0;
}

}  // namespace

int32_t SocketErrorNumber(int errnoValue) {
    if (errnoValue == EWOULDBLOCK) return sockWouldBlock;
    for (const ErrnoNumber& entry : kNumbers)
        if (entry.errnoValue == errnoValue) return entry.number;
    // EIO, for example, is not in the table and stays 5.
    return errnoValue;
}

Socket::~Socket() { Close(); }

bool Socket::fail(int32_t errnoValue) {
    // A socket that another thread shut down fails as aborted, whatever the call saw.
    error_ = Aborted() ? sockConnectionAborted : SocketErrorNumber(errnoValue);
    return false;
}

bool Socket::Create() {
    // Made before adopt closes the old descriptor: when no socket can be had, the one already held
    // stays open.
    const int fd = sys.socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    adopt(fd);
    return true;
}

void Socket::adopt(int fd) {
    Close();
    // Flags left from the previous descriptor would make the first read or send on the new one
    // fail as aborted. The error is cleared after Close, which may have set it.
    aborted_.store(false, std::memory_order_release);
    inputStopped_.store(false, std::memory_order_release);
    error_ = 0;
    // Requests and replies are small and sent whole: waiting to coalesce them only adds delay.
    const int one = 1;
    sys.setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_.store(fd, std::memory_order_release);
}

bool Socket::Bind(uint16_t port, const char* local) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!local || inet_pton(AF_INET, local, &address.sin_addr) != 1) return fail(EINVAL);
    address.sin_port = htons(port);
    const int one = 1;
    // Has to come before bind, which is where the option is consulted.
    sys.setsockopt(Number(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (sys.bind(Number(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(errno);
    return true;
}

bool Socket::Listen(int32_t backlog) {
    if (sys.listen(Number(), backlog) != 0) return fail(errno);
    return true;
}

bool Socket::Accept(Socket& accepted, std::string& peer, uint16_t& peerPort, bool wait) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int fd;
    for (;;) {
        fd = sys.accept4(Number(), reinterpret_cast<sockaddr*>(&address), &length,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        // A Shutdown makes the listening descriptor fail or wake, and the flag ends the loop
        // whatever errno says; fail then reports 10053.
        if (fd >= 0 || Aborted() || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        if (!wait && errno != EINTR) break;
        // Nothing to take yet: wait without a limit; Shutdown ends the wait.
        pollfd wanted{Number(), POLLIN, 0};
        if (sys.poll(&wanted, 1, -1) < 0 && errno != EINTR) break;
    }
    if (fd < 0) return fail(errno);
    // A connection can arrive just as Shutdown is called. It is closed here, since no Socket owns
    // it yet and its descriptor would leak.
    if (Aborted()) {
        sys.close(fd);
        return fail(ECONNABORTED);
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    peer = text;
    peerPort = ntohs(address.sin_port);
    // Whatever the accepted socket held before is closed by adopt.
    accepted.adopt(fd);
    return true;
}

bool Socket::Resolve(const char* host, std::string& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = sys.getaddrinfo(host, nullptr, &hints, &found);
    if (code != 0 || !found) {
        // Set directly, not through fail, because resolver codes are not errno values; only
        // EAI_SYSTEM leaves its cause in errno.
        error_ = code == EAI_SYSTEM ? SocketErrorNumber(errno) : ResolverNumber(code);
        return false;
    }
    char text[INET_ADDRSTRLEN] = {};
    // Only the first address found is used, and it is copied out as text before the list is freed.
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof text);
    sys.freeaddrinfo(found);
    address = text;
    return true;
}

bool Socket::Connect(const std::string& address, uint16_t port, int32_t timeoutMs) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return fail(EINVAL);
    // The descriptor never blocks: an unanswering host costs no more than the limit.
    const int fd = Number();
    int result = sys.connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
    int error = result == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd wanted{fd, POLLOUT, 0};
        result = sys.poll(&wanted, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (result == 0) {
            error = ETIMEDOUT;
        } else if (result < 0) {
            error = errno;
        } else {
            // Writable means only that the attempt has ended; SO_ERROR tells how. Until it is
            // read, error still holds EINPROGRESS, so a failing getsockopt counts as a failed
            // connect too.
            socklen_t length = sizeof error;
            sys.getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    if (error != 0) return fail(error);
    return true;
}

uint16_t Socket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // After a bind to port 0 this is how the port that the system picked is learnt.
    if (sys.getsockname(Number(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

bool Socket::Send(const char* data, size_t n, int32_t timeoutMs) {
    // One deadline covers the whole call and does not move when bytes go out: with 5000 ms and a
    // first part taken after 3000, 2000 remain for the rest. On failure some bytes may already be
    // sent, and the caller is not told how many.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        if (Aborted()) return fail(ECONNABORTED);
        const ssize_t sent = sys.send(Number(), data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            n -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return fail(errno);
        // The peer is not taking bytes: wait for room, but not for ever.
        pollfd wanted{Number(), POLLOUT, 0};
        const int32_t left = timeoutMs < 0 ? -1 : Remaining(deadline);
        // With a time-out of 0 the bytes are tried once, and a full send buffer fails here without
        // a wait.
        if (left == 0) return fail(ETIMEDOUT);
        if (sys.poll(&wanted, 1, left) < 0 && errno != EINTR) return fail(errno);
    }
    return true;
}

int32_t Socket::WaitReadable(int32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd wanted{Number(), POLLIN, 0};
        const int result = sys.poll(&wanted, 1, timeoutMs < 0 ? -1 : Remaining(deadline));
        // Looked at before the result, because a shut-down descriptor polls as readable and would
        // pass for one with data.
        if (readsEnded()) return fail(ECONNABORTED), -1;
        if (result > 0) return 1;
        if (result == 0) return 0;
        if (errno != EINTR) return fail(errno), -1;
    }
}

int32_t Socket::Recv(char* buffer, size_t n) {
    for (;;) {
        const ssize_t got = sys.recv(Number(), buffer, n, MSG_DONTWAIT);
        // After a shutdown recv returns 0, which would read as an orderly end of the stream; the
        // flag tells the two apart. Bytes that this call did get are dropped.
        if (readsEnded()) return fail(ECONNABORTED), -1;
        if (got >= 0) return int32_t(got);
        // With nothing to read, EAGAIN ends here as 10035, so callers wait with WaitReadable
        // first.
        if (errno != EINTR) return fail(errno), -1;
    }
}

bool Socket::PeerClosed() {
    pollfd wanted{Number(), POLLRDHUP, 0};
    // POLLHUP and POLLERR are reported without being asked for.
    return sys.poll(&wanted, 1, 0) > 0 && (wanted.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

uint32_t Socket::Available() {
    int count = 0;
    // The caller can tell a failure from an empty buffer only by Error().
    if (sys.ioctl_value(Number(), FIONREAD, &count) != 0) return fail(errno), 0;
    return count > 0 ? uint32_t(count) : 0;
}

void Socket::Shutdown() {
    const std::lock_guard<std::mutex> hold(closing_);
    // Set before the shutdown, so that the owner it wakes already sees the flag.
    aborted_.store(true, std::memory_order_release);
    const int fd = Number();
    if (fd >= 0) sys.shutdown(fd, SHUT_RDWR);
}

void Socket::EndOutput() {
    // Takes no lock, so it belongs to the owner, the thread that also closes.
    const int fd = Number();
    if (fd >= 0) sys.shutdown(fd, SHUT_WR);
}

void Socket::StopInput() {
    const std::lock_guard<std::mutex> hold(closing_);
    // aborted_ stays false, which is what lets Send go on.
    inputStopped_.store(true, std::memory_order_release);
    const int fd = Number();
    if (fd >= 0) sys.shutdown(fd, SHUT_RD);
}

bool Socket::Close() {
    const std::lock_guard<std::mutex> hold(closing_);
    // The exchange makes a second Close do nothing, so the destructor may follow an explicit one.
    const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
    if (fd < 0) return true;
    if (sys.close(fd) != 0) return fail(errno);
    return true;
}

bool Socket::HostName(std::string& name, int32_t& error) {
    char buffer[1024] = {};
    // The last byte stays 0, so a name cut to fit is still terminated.
    if (sys.gethostname(buffer, sizeof buffer - 1) != 0) {
        error = SocketErrorNumber(errno);
        return false;
    }
    name = buffer;
    return true;
}

}  // namespace os

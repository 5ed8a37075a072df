// TCP stream sockets over IPv4 (BSD sockets). Every wait has a limit, nothing raises SIGPIPE,
// and failures are numbered as the original platform numbers its socket errors (10053 and
// friends), because scripts and logs show those numbers.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace os {

// Socket error numbers that the layer above tests by name.
constexpr int32_t sockInvalidArgument = 10022;
constexpr int32_t sockWouldBlock = 10035;
constexpr int32_t sockMessageTooLong = 10040;
constexpr int32_t sockConnectionAborted = 10053;
constexpr int32_t sockTimedOut = 10060;
constexpr int32_t sockDisconnected = 10101;
constexpr int32_t sockHostNotFound = 11001;

// The largest backlog a listener can ask for, the system's SOMAXCONN; the kernel cuts it
// further to its own setting (net.core.somaxconn).
constexpr int32_t maxBacklog = 4096;

// The original platform's number for an errno value (10000 + the old BSD number where one
// exists); an errno without one keeps its own value.
int32_t SocketErrorNumber(int errnoValue);

// One socket descriptor, never blocking in the system: every wait is a poll with a limit.
// One thread uses it; the one exception is Shutdown, which another
// thread may call at any time to wake the owner from a blocked wait: the owner's next read,
// accept or send then fails with sockConnectionAborted, and the descriptor stays valid until
// the owner closes it, so its number cannot be reused under the owner's feet.
class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsOpen() const { return fd_.load(std::memory_order_acquire) >= 0; }
    int32_t Number() const { return fd_.load(std::memory_order_acquire); }
    // The number of the last failure (0 after a success of the calls that clear it).
    int32_t Error() const { return error_; }
    void ClearError() { error_ = 0; }
    bool Aborted() const { return aborted_.load(std::memory_order_acquire); }

    // A new TCP socket, not inherited by started programs.
    bool Create();
    // Binds to the port of the local address (dotted IPv4; "0.0.0.0" for every local address);
    // SO_REUSEADDR lets a restarted server take its port back at once. An address that is no
    // dotted IPv4 fails with EINVAL.
    bool Bind(uint16_t port, const char* address = "0.0.0.0");
    bool Listen(int32_t backlog);
    // Waits for a connection and hands it to `accepted` with the peer's dotted address and port;
    // without wait, takes one only when one is waiting (else fails with EAGAIN).
    bool Accept(Socket& accepted, std::string& peer, uint16_t& peerPort, bool wait = true);
    // Resolves the host (IPv4) and gives its dotted address.
    bool Resolve(const char* host, std::string& address);
    // Connects to a dotted address, waiting at most timeoutMs.
    bool Connect(const std::string& address, uint16_t port, int32_t timeoutMs);
    // The port the socket is bound to; 0 when unknown.
    uint16_t LocalPort() const;

    // Sends all bytes; waits at most timeoutMs for the peer to take each part.
    bool Send(const char* data, size_t n, int32_t timeoutMs);
    // Waits at most timeoutMs (0: only a look) until bytes or the end of the stream can be read:
    // 1 when they can, 0 on time-out, -1 on an error.
    int32_t WaitReadable(int32_t timeoutMs);
    // One read: the number of bytes, 0 at the end of the stream, -1 on an error.
    int32_t Recv(char* buffer, size_t n);
    // Bytes waiting to be read; 0 also on an error.
    uint32_t Available();
    // The peer has ended its side of the stream, or the connection has failed: looked at, not
    // waited for. Bytes still unread do not hide it.
    bool PeerClosed();

    // Wakes the owner (see above); safe from any thread.
    void Shutdown();
    // Ends this side's output: the peer reads the end of the stream after what was sent.
    void EndOutput();
    // Wakes the owner from a blocked read as Shutdown does (reads then fail with
    // sockConnectionAborted) but lets it go on sending what it still has to send; safe from any
    // thread.
    void StopInput();
    // Closes the descriptor; false with the error when the system reports one (the descriptor
    // is gone either way).
    bool Close();

    // The local machine's host name.
    static bool HostName(std::string& name, int32_t& error);

private:
    bool fail(int32_t errnoValue);
    bool readsEnded() const { return Aborted() || inputStopped_.load(std::memory_order_acquire); }
    // Adopts a descriptor that Accept made.
    void adopt(int fd);

    std::atomic<int> fd_{-1};
    std::atomic<bool> aborted_{false};
    std::atomic<bool> inputStopped_{false};
    // Serialises Shutdown with Close, so that no shutdown reaches a number already reused.
    std::mutex closing_;
    int32_t error_ = 0;
};

}  // namespace os

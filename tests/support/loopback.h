// The accepting and reading that the tests' stub servers share: a socket listening on 127.0.0.1
// and a free port, a thread that accepts on it and hands each connection to the server's own
// function, and the reading of requests framed as HTTP frames them (a head, then as many body
// bytes as its Content-Length says).
//
//   tltest::LoopbackListener listener_{kInTurn, [this](auto& l, int fd) { ... }};
//
// The listener is its owner's last member: it stops, and joins its threads, before the members
// its function uses go.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tltest {

// A socket listening on 127.0.0.1 and a free port, which is put in port; -1 when none could be
// had (port is then left as it was).
inline int ListenOnLoopback(uint16_t& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0) return -1;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

class LoopbackListener {
public:
    // Connections served one after the other on the accepting thread, or each on a thread of
    // its own at once.
    enum Turns { kInTurn, kAtOnce };
    // Serves one connection, which the listener closes afterwards.
    using Serve = std::function<void(LoopbackListener&, int connection)>;

    LoopbackListener(Turns turns, Serve serve) : turns_(turns), serve_(std::move(serve)) {
        listener_ = ListenOnLoopback(port_);
        if (listener_ >= 0) accepting_ = std::thread([this] { accept(); });
    }
    ~LoopbackListener() {
        stop_ = true;
        if (accepting_.joinable()) accepting_.join();
        for (std::thread& connection : connections_) connection.join();
        if (listener_ >= 0) close(listener_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return port_; }
    int32_t Connections() const { return accepted_; }

    // Waits for the descriptor to be readable, looking at the stop flag every 20 ms.
    bool Readable(int fd) const {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    // Appends what the connection sends next; false once it closed or the listener stops.
    bool More(int connection, std::string& data) const {
        char buffer[65536];
        if (!Readable(connection)) return false;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, size_t(n));
        return true;
    }

    // The next request on the connection, taken off the bytes read before it: its head (the
    // request line and the header lines, each ended by CR LF) and its body. False when the
    // connection closes first; what came is then left in pending.
    bool NextRequest(int connection, std::string& pending, std::string& head,
                     std::string& body) const {
        size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!More(connection, pending)) return false;
        }
        const size_t total = headEnd + 4 + contentLength(pending.substr(0, headEnd));
        while (pending.size() < total) {
            if (!More(connection, pending)) return false;
        }
        head = pending.substr(0, headEnd + 2);
        body = pending.substr(headEnd + 4, total - headEnd - 4);
        pending.erase(0, total);
        return true;
    }

private:
    void accept() {
        while (Readable(listener_)) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ++accepted_;
            if (turns_ == kInTurn) {
                serveAndClose(connection);
            } else {
                connections_.emplace_back([this, connection] { serveAndClose(connection); });
            }
        }
    }

    void serveAndClose(int connection) {
        serve_(*this, connection);
        close(connection);
    }

    // Field names are read in any case, as HTTP reads them.
    static size_t contentLength(const std::string& head) {
        std::string lower = head;
        for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 16));
    }

    Turns turns_;
    Serve serve_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> accepted_{0};
    std::thread accepting_;
    // Joined once accepting has stopped: only the accepting thread adds to it.
    std::vector<std::thread> connections_;
};

}  // namespace tltest

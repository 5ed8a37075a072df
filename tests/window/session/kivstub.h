// A stub book server that serves every connection at once, on 127.0.0.1 and a free port: a
// session mounts two books of one server, each keeping its connection open. Each connection
// reads requests (head, then as many body bytes as its Content-Length says) until the client
// closes it; each request is recorded and answered by the handler.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/book/kivserver.h"

namespace sessiontest {

class KivStub {
public:
    using Handler = std::function<booktest::KivReply(const booktest::KivRequest&)>;

    explicit KivStub(Handler handler) : handler_(std::move(handler)) {
        listener_ = tltest::ListenOnLoopback(port_);
        if (listener_ >= 0) accepting_ = std::thread([this] { accept(); });
    }
    ~KivStub() {
        stop_ = true;
        if (accepting_.joinable()) accepting_.join();
        for (std::thread& connection : connections_) connection.join();
        if (listener_ >= 0) close(listener_);
    }
    KivStub(const KivStub&) = delete;
    KivStub& operator=(const KivStub&) = delete;

    uint16_t Port() const { return port_; }
    std::vector<booktest::KivRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    void accept() {
        while (readable(listener_)) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                connections_.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        std::string data;
        for (;;) {
            booktest::KivRequest request;
            size_t headEnd;
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
                if (!more(connection, data)) return (void)close(connection);
            }
            request.head = data.substr(0, headEnd + 2);
            const std::string length = request.Field("Content-Length:");
            const size_t total = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
            while (data.size() < total) {
                if (!more(connection, data)) return (void)close(connection);
            }
            request.body = data.substr(headEnd + 4, total - headEnd - 4);
            data.erase(0, total);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const booktest::KivReply reply = handler_(request);
            if (!reply.bytes.empty())
                (void)!send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
            if (reply.close) return (void)close(connection);
        }
    }

    bool more(int connection, std::string& data) {
        char buffer[65536];
        if (!readable(connection)) return false;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, size_t(n));
        return true;
    }

    Handler handler_;
    uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    // Joined once accepting has stopped: only the accepting thread adds to it.
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    std::vector<booktest::KivRequest> requests_;
};

}  // namespace sessiontest

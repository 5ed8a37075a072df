// A stub book server for the remote file's and the remote book's tests, on 127.0.0.1 and a
// free port. It serves one connection at a time and keeps reading requests on it (head, then as
// many body bytes as its Content-Length says) until the client or a reply closes it. Each request
// is recorded and answered by the handler, which gives the reply's bytes (none for a request that
// has no reply) and whether the connection then closes.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/httpserver.h"

namespace booktest {

struct KivRequest {
    std::string head;  // the request line and the header lines, each ended by CR LF
    std::string body;
    // The request's first line.
    std::string Line() const { return head.substr(0, head.find("\r\n")); }
    // The two-letter command of a "KIV /XX HTTP/1.0" line; "" for another line.
    std::string Command() const {
        const std::string line = Line();
        if (line.rfind("KIV /", 0) != 0) return "";
        return line.substr(5, line.find(' ', 5) - 5);
    }
    // The body's lines as the book server's block reader makes them: ended by LF, CR, CR LF,
    // LF CR or NUL, empty lines at the end dropped.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines(1);
        for (size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (c == '\n' || c == '\r') {
                if (i + 1 < body.size() && body[i + 1] == (c == '\n' ? '\r' : '\n')) ++i;
                lines.emplace_back();
            } else if (c == '\0') {
                lines.emplace_back();
            } else {
                lines.back() += c;
            }
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
    // The value of a header field (name with its colon), "" when absent.
    std::string Field(const std::string& name) const {
        const size_t at = head.find("\r\n" + name);
        if (at == std::string::npos) return "";
        const size_t from = head.find_first_not_of(' ', at + 2 + name.size());
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

struct KivReply {
    std::string bytes;
    bool close = false;
};

// A whole reply with a Content-Length; bodies go as application/binary.
inline std::string KivAck(const std::string& status, const std::string& body, bool close,
                          const std::string& type = "application/binary") {
    return "HTTP/1.0 " + status +
           "\r\nServer: stub\r\nConnection: " + (close ? "close" : "keep-alive") +
           "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class KivServer {
public:
    using Handler = std::function<KivReply(const KivRequest&)>;

    explicit KivServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = tltest::ListenOnLoopback(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~KivServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    KivServer(const KivServer&) = delete;
    KivServer& operator=(const KivServer&) = delete;

    uint16_t Port() const { return port_; }
    std::vector<KivRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int32_t Connections() const { return connections_; }

private:
    bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (readable(listener_)) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ++connections_;
            std::string pending;
            KivRequest request;
            while (readRequest(connection, pending, request)) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back(request);
                }
                const KivReply reply = handler_(request);
                if (!reply.bytes.empty())
                    (void)!send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
                if (reply.close || request.Field("Connection:") == "close") break;
            }
            close(connection);
        }
    }

    // One request from the bytes read so far and the connection; false when it closes first.
    bool readRequest(int connection, std::string& data, KivRequest& request) {
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!more(connection, data)) return false;
        }
        request.head = data.substr(0, headEnd + 2);
        const std::string length = request.Field("Content-Length:");
        const size_t total = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
        while (data.size() < total) {
            if (!more(connection, data)) return false;
        }
        request.body = data.substr(headEnd + 4, total - headEnd - 4);
        data.erase(0, total);
        return true;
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
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> connections_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<KivRequest> requests_;
};

}  // namespace booktest

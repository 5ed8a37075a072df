// A scripted HTTP server for tests, on 127.0.0.1 and a free port. It serves one connection at a
// time: it reads one request (its head, then as many body bytes as its Content-Length says),
// records the request's bytes, and plays the next step of its script on that connection. The
// last step repeats.
//
//   tltest::HttpServer server({{tltest::HttpServer::Ok("text/html", "<p>hi</p>")}});
//   reader.Request(server.Url("/page").c_str(), ...);
//   server.Requests();   // the bytes of each request, in the order they came
//
// A step sends its bytes (none: the connection closes without a reply), then closes the
// connection, or with hold keeps it open until the client closes it or the server stops.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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

class HttpServer {
public:
    struct Step {
        std::string bytes;
        bool hold = false;
    };

    // A complete "200 OK" reply with a Content-Length.
    static std::string Ok(const std::string& type, const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    explicit HttpServer(std::vector<Step> script) : script_(std::move(script)) {
        listener_ = ListenOnLoopback(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // Waits for the descriptor to be readable, looking at the stop flag every 20 ms.
    bool readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        size_t next = 0;
        while (readable(listener_)) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            const Step& step = script_[std::min(next++, script_.size() - 1)];
            std::string request = readRequest(connection);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(std::move(request));
            }
            if (!step.bytes.empty())
                (void)!send(connection, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
            char byte;
            while (step.hold && readable(connection) && recv(connection, &byte, 1, 0) > 0) {}
            close(connection);
        }
    }

    std::string readRequest(int connection) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t total = std::string::npos;
        while (data.size() < total && readable(connection)) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, size_t(n));
            if (headEnd == std::string::npos &&
                (headEnd = data.find("\r\n\r\n")) != std::string::npos)
                total = headEnd + 4 + contentLength(data.substr(0, headEnd));
        }
        return data;
    }

    static size_t contentLength(const std::string& head) {
        std::string lower = head;
        for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 16));
    }

    std::vector<Step> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace tltest

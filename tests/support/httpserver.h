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
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback.h"

namespace tltest {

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

    explicit HttpServer(std::vector<Step> script) : script_(std::move(script)) {}
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const { return listener_.Port(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve(const LoopbackListener& listener, int connection) {
        const Step& step = script_[std::min(next_++, script_.size() - 1)];
        std::string request;
        std::string head;
        std::string body;
        // A request cut short is recorded as far as it came.
        if (listener.NextRequest(connection, request, head, body)) request = head + "\r\n" + body;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(std::move(request));
        }
        if (!step.bytes.empty())
            (void)!send(connection, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
        char byte;
        while (step.hold && listener.Readable(connection) && recv(connection, &byte, 1, 0) > 0) {}
    }

    std::vector<Step> script_;
    size_t next_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    LoopbackListener listener_{
        LoopbackListener::kInTurn,
        [this](LoopbackListener& listener, int connection) { serve(listener, connection); }};
};

}  // namespace tltest

// A stub book server for the remote file's and the remote book's tests, on 127.0.0.1 and a
// free port. It serves one connection at a time and keeps reading requests on it (head, then as
// many body bytes as its Content-Length says) until the client or a reply closes it. Each request
// is recorded and answered by the handler, which gives the reply's bytes (none for a request that
// has no reply) and whether the connection then closes.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback.h"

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

// Records each request and answers it through the handler, on every connection that comes:
// one at a time, or all at once where a client keeps several open.
class KivServer {
public:
    using Handler = std::function<KivReply(const KivRequest&)>;

    explicit KivServer(Handler handler,
                       tltest::LoopbackListener::Turns turns = tltest::LoopbackListener::kInTurn)
        : handler_(std::move(handler)),
          listener_(turns, [this](tltest::LoopbackListener& listener, int connection) {
              serve(listener, connection);
          }) {}
    KivServer(const KivServer&) = delete;
    KivServer& operator=(const KivServer&) = delete;

    uint16_t Port() const { return listener_.Port(); }
    std::vector<KivRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int32_t Connections() const { return listener_.Connections(); }

private:
    void serve(const tltest::LoopbackListener& listener, int connection) {
        std::string pending;
        KivRequest request;
        while (listener.NextRequest(connection, pending, request.head, request.body)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const KivReply reply = handler_(request);
            if (!reply.bytes.empty())
                (void)!send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
            if (reply.close || request.Field("Connection:") == "close") return;
        }
    }

    Handler handler_;
    mutable std::mutex mutex_;
    std::vector<KivRequest> requests_;
    // Last: it stops before what it serves with goes.
    tltest::LoopbackListener listener_;
};

}  // namespace booktest

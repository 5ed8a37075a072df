// HTTPReader: a small HTTP/1.1 client of its own, apart from the sessions and the message layer.
// It fetches one "http://" URL with a GET, or posts a body with a POST, on a connection of its
// own, and hands back the body of the reply. One reader serves one request at a time and blocks
// its thread while it waits.
//
// The rule for callers: Request succeeds only for a complete reply with a 2xx status. Anything
// else (no connection, silence, a closed connection, a status outside 2xx, a head holding a NUL
// or a CR that does not end its line, a body over the limit or shorter than announced) answers
// false with a code in Error(); the block then holds whatever body arrived (an error page, a
// part). A request is sent once per connection; only a GET is tried again, on a new connection,
// when no reply comes.
//
// The request head, byte for byte:
//   "POST " (a body is given, even an empty one) or "GET ", the path, " HTTP/1.1\r\n"
//   "User-Agent: Mozilla/4.0\r\n"
//   "Host: " the host as written, ":" and the port when it is not 80, "\r\n"
//   "Connection: close\r\n"
//   "Accept-Encoding: identity\r\n"         (nothing here decodes a compressed body)
//   "Content-Length: %d\r\n"                 (a body longer than 0 bytes)
//   the extra header line and "\r\n"         (when one is given)
//   "\r\n"
// followed by the body bytes. Under the debug switch D each head is appended to "http.log" in
// the current directory, with the value of the extra header hidden.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"

class CBlock;

namespace os {
class Socket;
}

class HTTPReader {
public:
    static constexpr int32_t kDefaultPort = 80;
    // Connections a GET may take when no reply comes; a POST takes one.
    static constexpr int32_t kTries = 4;
    // How long the connect, the first byte of the reply and every further read may take.
    static constexpr int32_t kReplyWaitMs = 25000;
    static constexpr uint32_t kHeadLimit = 65536;
    static constexpr uint32_t kBodyLimit = 64u * 1024u * 1024u;
    static constexpr uint32_t kReadSize = 31999;
    static constexpr const char* kLogFile = "http.log";

    HTTPReader() = default;
    virtual ~HTTPReader() = default;

    // One exchange. Headers: one extra header line (null or empty for none) that holds no CR
    // or LF, but for a line end of its own at its very end. Body: null for a GET; length bytes
    // of it are posted. The reply's body goes into the block.
    bool Request(const char* url, const char* headers, const char* body, int32_t length,
                 TPtr<CBlock> reply);

    // The code of the last Request's failure, 0 after a success.
    uint32_t Error() const { return error_; }
    // The status of the last reply read; 0 when none was read.
    int32_t Status() const { return status_; }
    // The waits and the largest body taken, for callers that need other bounds than these.
    void SetLimits(int32_t waitMs, uint32_t bodyLimit);

    // The parts of an "http://" URL: the scheme is "http" (any case, or none), the host a run
    // of letters, digits, '-', '.' and ':' (with the port after the ':'), the path the rest as
    // written ("/" when empty). False when it is not such a URL, or the path holds blanks or
    // control bytes.
    static bool ParseURL(const char* url, std::string& host, int32_t& port, std::string& path);

private:
    // One connection: connect, send, read. Retry tells that nothing came back, so that a GET
    // may try again.
    bool exchange(const std::string& host, int32_t port, const std::string& head, const char* body,
                  int32_t length, TPtr<CBlock> reply, bool& retry);
    bool readReply(os::Socket& socket, std::string& body, bool& retry);
    bool readHead(os::Socket& socket, std::string& head, bool& retry);
    bool readBody(os::Socket& socket, const std::string& head, std::string& body);
    bool readChunked(os::Socket& socket, std::string& pending, std::string& body);
    // One read of at most want bytes appended to the data: the number of bytes, 0 at the end
    // of the stream, -1 with the code on a time-out or an error.
    int32_t more(os::Socket& socket, std::string& data, uint32_t want);
    bool fail(uint32_t code);

    uint32_t error_ = 0;
    int32_t status_ = 0;
    int32_t waitMs_ = kReplyWaitMs;
    uint32_t bodyLimit_ = kBodyLimit;
};

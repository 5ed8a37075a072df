#include "base/comm/httpreader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "platform/os/debugout.h"
#include "platform/os/socket.h"

namespace {

constexpr size_t kLongestHost = 127;
constexpr size_t kLongestPath = 1023;

bool isHostChar(char c) {
    const auto u = uint8_t(c);
    return u < 128 && (isalnum(u) || c == '-' || c == '.' || c == ':');
}

// The value of the head's field of that name (lower case), trimmed; empty when absent.
std::string field(const std::string& head, const std::string& name) {
    const size_t at = FindNoCase(head, "\n" + name + ":");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    const std::string value = head.substr(from, head.find_first_of("\r\n", from) - from);
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The status code of the first line "HTTP/x.y NNN ..."; 0 when the line is not one.
int32_t statusOf(const std::string& head) {
    if (head.compare(0, 5, "HTTP/") != 0) return 0;
    const size_t blank = head.find(' ');
    if (blank == std::string::npos || blank + 4 > head.size()) return 0;
    int32_t status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (!isdigit(uint8_t(head[i]))) return 0;
        status = status * 10 + (head[i] - '0');
    }
    return status;
}

// A decimal or hexadecimal count made only of digits; false for anything else or an overflow.
bool countOf(const std::string& text, int base, uint64_t& count) {
    if (text.empty() || text.size() > 15) return false;
    count = 0;
    for (char c : text) {
        const char lower = AsciiLower(c);
        const int digit = isdigit(uint8_t(c))                          ? c - '0'
                          : base == 16 && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10
                                                                       : -1;
        if (digit < 0) return false;
        count = count * uint64_t(base) + uint64_t(digit);
    }
    return true;
}

// A head whose lines hold a NUL, or a CR that does not end its line: a reader that ended a line
// at such a CR would find other fields in it, and frame the body otherwise.
bool cleanHead(const std::string& head) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0' || (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')))
            return false;
    }
    return true;
}

// The extra header line without its own line end; false when a CR or LF stands inside it.
bool headerLine(const char* headers, std::string& line) {
    line = headers ? headers : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line.find_first_of("\r\n") == std::string::npos;
}

void logHead(const std::string& head, const std::string& extra) {
    std::string shown = head;
    const size_t colon = extra.find(':');
    if (!extra.empty()) {
        const std::string hidden =
            extra.substr(0, colon == std::string::npos ? 0 : colon + 1) + " (hidden)";
        shown.replace(shown.find(extra + "\r\n"), extra.size(), hidden);
    }
    os::DebugOutput(shown.c_str());
    // A debugging aid: only the debug switch asks for it.
    if (!CArgs::FArg('D')) return;
    TPtr<CFile> log(new CFile(HTTPReader::kLogFile));
    if (!(log->Exists() ? log->OpenAppend() : log->OpenOutput())) return;
    log->WriteBlock(shown.data(), uint32_t(shown.size()));
    log->Close();
}

}  // namespace

bool HTTPReader::fail(uint32_t code) {
    error_ = code;
    return false;
}

void HTTPReader::SetLimits(int32_t waitMs, uint32_t bodyLimit) {
    waitMs_ = waitMs;
    bodyLimit_ = bodyLimit;
}

bool HTTPReader::ParseURL(const char* url, std::string& host, int32_t& port, std::string& path) {
    const std::string text = url ? url : "";
    std::string rest = text;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        if (!EqualNoCase(text.substr(0, colon), "http")) return false;
        rest = text.substr(colon + 1);
    }
    if (rest.compare(0, 2, "//") == 0) rest.erase(0, 2);
    size_t end = 0;
    while (end < rest.size() && isHostChar(rest[end])) ++end;
    host = rest.substr(0, end);
    path = rest.substr(end);
    port = kDefaultPort;
    const size_t portAt = host.find(':');
    if (portAt != std::string::npos) {
        port = DecToLong(host.c_str() + portAt + 1);
        host.resize(portAt);
    }
    if (path.empty()) path = "/";
    if (host.empty() || host.size() > kLongestHost || path.size() > kLongestPath) return false;
    if (port < 1 || port > 65535) return false;
    // The path goes into the request line as it stands: a blank or a line end would end it.
    for (char c : path)
        if (uint8_t(c) <= 32 || c == 127) return false;
    return true;
}

bool HTTPReader::Request(const char* url, const char* headers, const char* body, int32_t length,
                         TPtr<CBlock> reply) {
    error_ = 0;
    status_ = 0;
    std::string host, path, extra;
    int32_t port = kDefaultPort;
    if (!ParseURL(url, host, port, path)) return fail(errHttpUrl);
    if (!headerLine(headers, extra)) return fail(errHttpHeader);
    if (!body || length < 0) length = 0;

    std::string head = std::string(body ? "POST " : "GET ") + path + " HTTP/1.1\r\n";
    head += "User-Agent: Mozilla/4.0\r\n";
    head += "Host: " + host + (port != kDefaultPort ? ":" + std::to_string(port) : "") + "\r\n";
    head += "Connection: close\r\n";
    head += "Accept-Encoding: identity\r\n";
    if (length > 0) head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (!extra.empty()) head += extra + "\r\n";
    head += "\r\n";

    // A POST may have been acted on even when no reply came: it is never sent twice.
    const int32_t tries = body ? 1 : kTries;
    for (int32_t i = 0; i < tries; ++i) {
        logHead(head, extra);
        bool retry = false;
        if (exchange(host, port, head, body, length, reply, retry)) return true;
        if (!retry) return false;
    }
    return false;
}

bool HTTPReader::exchange(const std::string& host, int32_t port, const std::string& head,
                          const char* body, int32_t length, TPtr<CBlock> reply, bool& retry) {
    retry = false;
    os::Socket socket;
    std::string address;
    if (!socket.Create() || !socket.Resolve(host.c_str(), address) ||
        !socket.Connect(address, uint16_t(port), waitMs_))
        return fail(errCommConnect);
    if (!socket.Send(head.data(), head.size(), waitMs_) ||
        (length > 0 && !socket.Send(body, size_t(length), waitMs_)))
        return fail(errCommSend);
    std::string received;
    const bool complete = readReply(socket, received, retry);
    socket.Close();
    if (reply) {
        reply->Free();
        // The text is followed by a NUL, so that it reads as text.
        if (!received.empty()) reply->NewBlock(received.c_str(), uint32_t(received.size() + 1));
    }
    return complete;
}

bool HTTPReader::readReply(os::Socket& socket, std::string& body, bool& retry) {
    std::string head;
    if (!readHead(socket, head, retry)) return false;
    status_ = statusOf(head);
    if (status_ == 0) return fail(errHttpReply);
    const size_t end = head.find("\r\n\r\n") != std::string::npos ? head.find("\r\n\r\n") + 4
                                                                  : head.find("\n\n") + 2;
    // Bytes after a head that is refused are no body of its.
    if (!cleanHead(head.substr(0, end))) return fail(errHttpReply);
    body = head.substr(end);
    head.resize(end);
    os::DebugOutput(
        ("readHTTP: Received headers (" + std::to_string(head.size()) + " bytes total)\n" + head)
            .c_str());
    if (!readBody(socket, head, body)) return false;
    os::DebugOutput(
        ("readHTTP: Received content (" + std::to_string(body.size()) + " bytes total)").c_str());
    if (status_ < 200 || status_ > 299) return fail(errHttpStatus);
    return true;
}

int32_t HTTPReader::more(os::Socket& socket, std::string& data, uint32_t want) {
    const int32_t ready = socket.WaitReadable(waitMs_);
    if (ready == 0) return fail(errHttpTimeOut), -1;
    char buffer[kReadSize];
    const int32_t n = ready < 0 ? -1 : socket.Recv(buffer, std::min<uint32_t>(want, kReadSize));
    if (n < 0) return fail(errCommReceive), -1;
    data.append(buffer, size_t(n));
    return n;
}

bool HTTPReader::readHead(os::Socket& socket, std::string& head, bool& retry) {
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        if (head.size() > kHeadLimit) return fail(errHttpReply);
        const int32_t n = more(socket, head, kReadSize);
        if (n <= 0) {
            // Nothing came back at all: the request may go again.
            retry = head.empty();
            return n == 0 ? fail(retry ? errCommReceive : errHttpReply) : false;
        }
    }
    return true;
}

bool HTTPReader::readBody(os::Socket& socket, const std::string& head, std::string& body) {
    if (FindNoCase(field(head, "transfer-encoding"), "chunked") != std::string::npos) {
        std::string pending;
        pending.swap(body);
        return readChunked(socket, pending, body);
    }
    const std::string given = field(head, "content-length");
    const bool known = !given.empty();
    uint64_t length = 0;
    if (known && !countOf(given, 10, length)) return fail(errHttpReply);
    if (known && length > bodyLimit_) return fail(errHttpTooLarge);
    // Without a length the body ends where the server closes the connection.
    while (!known || body.size() < length) {
        if (body.size() > bodyLimit_) return fail(errHttpTooLarge);
        const uint64_t want = known ? length - body.size() : kReadSize;
        const int32_t n = more(socket, body, uint32_t(std::min<uint64_t>(want, kReadSize)));
        if (n < 0) return false;
        if (n == 0 && known) return fail(errHttpReply);
        if (n == 0) return body.size() <= bodyLimit_ || fail(errHttpTooLarge);
    }
    body.resize(size_t(length));
    return true;
}

bool HTTPReader::readChunked(os::Socket& socket, std::string& pending, std::string& body) {
    // Each chunk: its size in hexadecimal (extensions after ';'), CR LF, the bytes, CR LF; a
    // size of 0 ends the body (trailer fields are not read: the connection closes).
    while (true) {
        size_t lineEnd;
        while ((lineEnd = pending.find('\n')) == std::string::npos) {
            if (pending.size() > kHeadLimit) return fail(errHttpReply);
            const int32_t n = more(socket, pending, kReadSize);
            if (n <= 0) return n == 0 ? fail(errHttpReply) : false;
        }
        std::string sizeText = pending.substr(0, lineEnd);
        sizeText = sizeText.substr(0, sizeText.find_first_of(";\r \t"));
        uint64_t size = 0;
        if (!countOf(sizeText, 16, size)) return fail(errHttpReply);
        if (size == 0) return true;
        if (body.size() + size > bodyLimit_) return fail(errHttpTooLarge);
        pending.erase(0, lineEnd + 1);
        while (pending.size() < size + 2) {
            const int32_t n = more(socket, pending, kReadSize);
            if (n <= 0) return n == 0 ? fail(errHttpReply) : false;
        }
        body.append(pending, 0, size_t(size));
        pending.erase(0, size_t(size));
        if (pending.compare(0, 2, "\r\n") == 0)
            pending.erase(0, 2);
        else if (pending[0] == '\n')
            pending.erase(0, 1);
        else
            return fail(errHttpReply);
    }
}

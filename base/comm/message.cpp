// The message layer of a session: KIV and HTTP requests and ACK replies going out, requests and
// replies coming in, and the one-line error replies.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/comm/comm.h"
#include "base/comm/session.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

struct MimeRow {
    const char* name;
    int16_t code;
};

// Upper-cased MIME types and the type code of the object that receives such a body.
constexpr MimeRow kMimeTable[] = {
    {"TEXT/HTML", iBlock},       {"TEXT/PLAIN", iBlock},         {"TEXT/XML", iBlock},
    {"TEXT/ABST", iManifest},    {"IMAGE/BMP", iBlock},          {"IMAGE/GIF", iBlock},
    {"IMAGE/JPG", iBlock},       {"IMAGE/PNG", iBlock},          {"AUDIO/MIDI", iBlock},
    {"AUDIO/MP3", iBlock},       {"AUDIO/WAV", iBlock},          {"VIDEO/?", 0},
    {"APPLICATION/XML", iBlock}, {"APPLICATION/BINARY", iBlock},
};

// Header fields whose values are credentials: traced by name only.
constexpr const char* kSecretFields[] = {
    "Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:"};

bool StartsWithField(const char* line, const char* name) {
    return strncasecmp(line, name, std::strlen(name)) == 0;
}

bool IsSecret(const char* line) {
    return std::any_of(std::begin(kSecretFields), std::end(kSecretFields),
                       [line](const char* name) { return StartsWithField(line, name); });
}

// Bodies are copied to files in the current directory only when the per-call trace is on: they
// hold book content and uploaded files.
bool DumpBodies() { return SysLog::Wanted('K'); }

// The blank-separated words of a line (runs of blanks count as one).
std::vector<std::string> Words(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = line;; ++p) {
        if (*p == '\0' || IsBlank(*p)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

// A method is a token of HTTP: letters in either case, digits and a few marks. The server, not
// this layer, decides what a method it does not know gets.
bool IsMethod(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("!#$%&'*+-.^_`|~", c);
    });
}

// Whether a Connection field's value names the option (a comma-separated list, any case).
bool HasOption(const std::string& value, const char* option) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string item = value.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos && EqualNoCase(item.substr(first, last - first + 1), option))
            return true;
        start = end + 1;
    }
    return false;
}

// A Content-Length value (trimmed): the number its digits give, cut at kBeyondBody so that no
// number wraps; a negative one, "-0" among them, is too large; anything else, an empty value
// among them, is no length.
constexpr uint64_t kBeyondBody = uint64_t(CSession::maxBodySize) + 1;
constexpr uint64_t kNotALength = UINT64_MAX;

uint64_t LengthOf(const char* value) {
    const bool negative = *value == '-';
    const char* p = negative ? value + 1 : value;
    if (*p == '\0') return kNotALength;
    uint64_t length = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return kNotALength;
        length = std::min(length * 10 + uint64_t(*p - '0'), kBeyondBody);
    }
    return negative ? kBeyondBody : length;
}

using PaceClock = std::chrono::steady_clock;

// Takes the socket's read deadline away when it goes.
struct EndDeadline {
    CSocket* socket;
    ~EndDeadline() { socket->Deadline(0); }
};

// A received body's first allocation; the block doubles from there as the bytes come.
constexpr uint32_t kBodyPart = 64 * 1024;
// How long (ms) the body of a request refused unread is read and dropped at most.
constexpr int32_t kUnreadWaitMs = 1000;

// The bytes of a request body counted against its address from its length until the request
// has been served (see CComm::takeBodyBytes); a session the listener did not admit counts none.
class BodyBytes {
public:
    BodyBytes(CComm* comm, const std::string& peer) : comm_(comm), peer_(peer) {}
    ~BodyBytes() {
        if (taken_ != 0) comm_->giveBodyBytes(peer_, taken_);
    }
    BodyBytes(const BodyBytes&) = delete;
    BodyBytes& operator=(const BodyBytes&) = delete;
    bool Take(uint64_t bytes) {
        if (!comm_ || !comm_->takeBodyBytes(peer_, bytes)) return !comm_;
        taken_ = bytes;
        return true;
    }

private:
    CComm* comm_;
    const std::string& peer_;
    uint64_t taken_ = 0;
};

// A header line that goes out as exactly one line.
bool Sendable(const char* line) {
    return std::strlen(line) <= CSocket::longestLine - 2u && !std::strpbrk(line, "\r\n");
}

// The text into the buffer of size bytes, cut to fit: a request's lines are copied several times
// each, and snprintf costs more than the copy.
void CopyCut(char* buffer, size_t size, const char* text) {
    const size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

// ---- Header values ----

void CSession::getStrValue(char* line) {
    const char* colon = std::strchr(line, ':');
    if (colon) std::memmove(line, colon + 1, std::strlen(colon + 1) + 1);
    Trim(line, weBoth);
}

int32_t CSession::getIntValue(char* line) {
    getStrValue(line);
    return StrToLong(line);
}

// Calls visit with the value of each field of that name (given with its colon, case ignored)
// in order, until it answers false.
template <class Visit>
void EachField(const TPtr<CStrList>& headers, const char* name, Visit visit) {
    if (!headers || StrEmpty(name)) return;
    CItem* item = headers->GotoHead() ? headers->Item().Ptr() : nullptr;
    // The first line is the request or status line, never a field.
    for (item = item ? item->NextRaw() : nullptr; item; item = item->NextRaw()) {
        const char* line = static_cast<CStrItem*>(item)->GetStringPtr();
        if (!StartsWithField(line, name)) continue;
        char value[sizeString];
        CopyCut(value, sizeof value, line + std::strlen(name));
        if (name[std::strlen(name) - 1] != ':') CSession::getStrValue(value);
        Trim(value, weBoth);
        if (!visit(value)) return;
    }
}

namespace {

// The refusal of a request's transfer codings, taken from every Transfer-Encoding field as one
// list (a reader that took only its first field would frame the body otherwise); null when
// there is none but identity. Only a length says where a request's body ends: one coding is
// answered as ever (a length required), a list of them is one this server does not take.
const char* CodingRefusal(const TPtr<CStrList>& headers) {
    std::vector<std::string> codings;
    EachField(headers, "Transfer-Encoding:", [&codings](const char* value) {
        for (std::string_view rest = value; !rest.empty();) {
            const size_t comma = std::min(rest.find(','), rest.size());
            std::string coding = Trimmed(rest.substr(0, comma));
            if (!coding.empty()) codings.push_back(std::move(coding));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        return true;
    });
    if (codings.empty() || (codings.size() == 1 && EqualNoCase(codings[0], "identity")))
        return nullptr;
    return codings.size() == 1 ? "411 Length Required" : "501 Not Implemented";
}

}  // namespace

std::string CSession::getHeaderStrValue(TPtr<CStrList> headers, const char* name) {
    std::string found;
    EachField(headers, name, [&found](const char* value) {
        found = value;
        return false;
    });
    return found;
}

bool CSession::ambiguousField(TPtr<CStrList> headers) {
    CItem* item = headers->GotoHead() ? headers->Item().Ptr() : nullptr;
    for (item = item ? item->NextRaw() : nullptr; item; item = item->NextRaw()) {
        const char* line = static_cast<CStrItem*>(item)->GetStringPtr();
        if (*line == ' ' || *line == '\t') return true;
        const char* colon = std::strchr(line, ':');
        if (colon && std::any_of(line, colon, [](char c) { return IsBlank(c); })) return true;
    }
    return false;
}

bool CSession::requestLength(TPtr<CStrList> headers, uint64_t& length, const char*& refusal) {
    bool first = true;
    refusal = nullptr;
    length = 0;
    EachField(headers, "Content-Length:", [&](const char* value) {
        const uint64_t next = LengthOf(value);
        if (next == kNotALength) refusal = "400 Bad Request - Invalid Content-Length";
        // Two lengths leave the body's end to whoever reads them: a proxy in front may take
        // the other one.
        else if (!first && next != length)
            refusal = "400 Bad Request - Conflicting Content-Length";
        first = false;
        length = next;
        return refusal == nullptr;
    });
    return refusal == nullptr;
}

bool CSession::getHeaderStrValue(TPtr<CStrList> headers, const char* name, char* buffer,
                                 uint16_t size) {
    const std::string value = getHeaderStrValue(headers, name);
    if (size == 0) return false;
    std::snprintf(buffer, size, "%s", value.c_str());
    return value.size() < size;
}

int32_t CSession::getHeaderIntValue(TPtr<CStrList> headers, const char* name) {
    const std::string value = getHeaderStrValue(headers, name);
    return value.empty() ? 0 : StrToLong(value.c_str());
}

int16_t CSession::getTLType(const char* type) {
    const std::string normal = CCommResult::NormalType(type);
    if (normal.empty()) return 0;
    for (const MimeRow& row : kMimeTable)
        if (normal == row.name) return row.code;
    return 0;
}

// ---- Sending ----

bool CSession::Send(TPtr<CSendMessage> message) {
    if (!current_) setCurrent(new CCommResult(false));
    if (!message) {
        Log('D', "CSession.Send:          * No message to send");
        current_->SetResult(errCommInvalid);
        return false;
    }
    TPtr<CAtom> body = message->Body();
    if (body && body->Isa(iStrList) && DumpBodies()) body->Save("sendbody.log");
    const std::string type = message->Type();
    if (type == "HTTP") return sendHTTP(message);
    if (type == "ACK") return sendACK(message);
    if (type == "KIV") return sendKIV(message);
    Log('D', "CSession.Send:          * Message type %s unknown", type.c_str());
    current_->SetResult(errCommSend);
    return false;
}

bool CSession::sent(bool ok, const char* what, const std::string& first, TPtr<CBlock> body) {
    if (ok) {
        Log('L', "CSession.%s Sent <%s> (sz=%ld) to %s", what, first.c_str(),
            long(body ? body->GetSize() : 0), CommIPPtr());
    }
    current_->SetResult(ok ? 0 : errCommSend);
    return ok;
}

bool CSession::sendKIV(TPtr<CSendMessage> message) {
    if (hostIP_.empty()) return sent(false, "sendKIV:       ", "", nullptr);
    std::string first = std::string("KIV /") + message->Command();
    if (!StrEmpty(message->Argument())) first += std::string("/") + message->Argument();
    first += " HTTP/1.0";
    TPtr<CStrList> headers = new CStrList;
    headers->StrInsert(first.c_str(), atTail);
    makeComm(headers, message->Disposition());
    TPtr<CBlock> body = makeBody(headers, message);
    return sent(sendMessage(headers, message->Signature(), body), "sendKIV:       ", first, body);
}

bool CSession::sendACK(TPtr<CSendMessage> message) {
    const std::string first =
        std::string(http11_ ? "HTTP/1.1 " : "HTTP/1.0 ") + message->Argument();
    const disposition disp = message->Disposition() == dispKeepAlive && RequestKeepsConnection()
                                 ? dispKeepAlive
                                 : dispClose;
    TPtr<CStrList> headers = new CStrList;
    headers->StrInsert(first.c_str(), atTail);
    headers->StrInsert("Server: Tolvane/3.x", atTail);
    makeComm(headers, disp);
    TPtr<CBlock> body = makeBody(headers, message);
    // The length says where the reply ends, also on a connection that stays open.
    if (!body) headers->StrInsert("Content-Length: 0", atTail);
    const bool ok = sendMessage(headers, message->Signature(), body);
    if (disp != dispKeepAlive && socket_) {
        // Requests sent past the connection's bound would reset it, and the answer with it.
        if (ok && lastRequest_ && socket_->GetAvailableSize() > 0)
            lingerOut();
        else
            socket_->Disconnect();
    }
    return sent(ok, "sendACK:       ", first, body);
}

bool CSession::sendHTTP(TPtr<CSendMessage> message) {
    // http://host[:port]/path: the host is the third "/" field, the resource what follows it.
    const std::string address = message->Argument();
    std::string host;
    std::string resource;
    const size_t scheme = address.find("//");
    if (scheme != std::string::npos) {
        const size_t slash = address.find('/', scheme + 2);
        host = address.substr(scheme + 2, slash == std::string::npos ? slash : slash - scheme - 2);
        resource = slash == std::string::npos ? "/" : address.substr(slash);
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos && colon > 0) host.resize(colon);
    const std::string first =
        std::string(StrEmpty(message->Command()) ? "GET" : message->Command()) + " " + resource +
        " HTTP/1.0";
    TPtr<CStrList> headers = new CStrList;
    headers->StrInsert(first.c_str(), atTail);
    headers->StrInsert("Accept-Language: en-us", atTail);
    // Nothing here decodes a compressed reply, so none is asked for.
    headers->StrInsert("Accept-Encoding: identity", atTail);
    headers->StrInsert("User-Agent: Mozilla/4.0", atTail);
    headers->StrInsert(("Host: " + host).c_str(), atTail);
    TPtr<CBlock> body = makeBody(headers, message);
    return sent(sendMessage(headers, message->Signature(), body), "sendHTTP:      ", first, body);
}

void CSession::makeComm(TPtr<CStrList> headers, disposition disp) {
    char date[sizeWord + 8];
    GetGMT(date, int16_t(sizeof date));
    headers->StrInsert((std::string("Date: ") + date).c_str(), atTail);
    if (announcedPort_ != 0)
        headers->StrInsert(("Port: " + std::to_string(announcedPort_)).c_str(), atTail);
    if (!userName_.empty()) headers->StrInsert(("From: " + userName_).c_str(), atTail);
    headers->StrInsert(disp == dispKeepAlive ? "Connection: keep-alive" : "Connection: close",
                       atTail);
}

TPtr<CBlock> CSession::makeBody(TPtr<CStrList> headers, TPtr<CSendMessage> message) {
    TPtr<CAtom> object = message->Body();
    if (!object) return TPtr<CBlock>();
    TPtr<CBlock> body;
    if (object->Isa(iBlock)) {
        body = tlCast<CBlock>(object);
    } else if (object->Isa(iStrList)) {
        TPtr<CStrList> lines = tlCast<CStrList>(object);
        Log('K', "CSession.makeBody:          %.1023s",
            lines->GotoHead() ? lines->StrItemPtr() : "");
        body = new CBlock;
        if (!lines->ToBlock(body)) {
            Log('D', "CSession.makeBody:       * Failed to convert CStrList body to CBlock");
            return TPtr<CBlock>();
        }
    } else {
        Log('D', "CSession.makeBody:       * Message body must be CStrList or CBlock");
        return TPtr<CBlock>();
    }
    TPtr<CBlock> signature = message->Signature();
    doEncrypt(headers, signature, body);
    if (!StrEmpty(message->BodyType()))
        headers->StrInsert((std::string("Content-Type: ") + message->BodyType()).c_str(), atTail);
    const uint32_t length = (signature ? signature->GetSize() : 0) + body->GetSize();
    headers->StrInsert(("Content-Length: " + std::to_string(length)).c_str(), atTail);
    return body;
}

bool CSession::sendMessage(TPtr<CStrList> headers, TPtr<CBlock> signature, TPtr<CBlock> body) {
    if (!socket_) return false;
    // Texts from scripts and users end up in these lines: one that would not go out as exactly
    // one line is refused before anything is sent.
    std::string wire;
    for (CItem* item = headers->GotoHead() ? headers->Item().Ptr() : nullptr; item;
         item = item->NextRaw()) {
        const char* line = static_cast<CStrItem*>(item)->GetStringPtr();
        if (!Sendable(line)) {
            Log('D',
                "CSession.sendMessage:    * Could not send headers (a header line is too "
                "long or holds a line end)");
            return false;
        }
        if (SysLog::Wanted('K'))
            Log('K', "CSession.sendHeaders:       <%s>", IsSecret(line) ? "(hidden)" : line);
        wire.append(line).append("\r\n");
    }
    wire.append("\r\n");
    const auto size = [](const TPtr<CBlock>& block) { return block ? block->GetSize() : 0u; };
    // Small messages go out in one send: one packet on the wire rather than three.
    if (size(signature) + size(body) <= 16384) {
        for (const TPtr<CBlock>& block : {signature, body}) {
            if (size(block) == 0) continue;
            wire.append(block->Lock(), block->GetSize());
            block->Unlock();
        }
        signature = nullptr;
        body = nullptr;
    }
    // A client that reads nothing holds the session here: it is judged by its pace meanwhile.
    beginReply();
    struct EndReply {
        CSession* session;
        ~EndReply() { session->endReply(); }
    } endReply{this};
    if (!socket_->Send(wire.data(), uint32_t(wire.size()))) {
        Log('D', "CSession.sendMessage:    * Could not send headers (%s)",
            socket_->GetLastErrorMessage());
        return false;
    }
    sentPart();
    if (size(signature) > 0 && !sendBlock(signature)) {
        Log('D', "CSession.sendMessage:    * Could not send signature (%s)",
            socket_->GetLastErrorMessage());
        return false;
    }
    if (size(body) > 0 && !sendBlock(body)) {
        Log('D', "CSession.sendMessage:    * Could not send body (%s)",
            socket_->GetLastErrorMessage());
        return false;
    }
    return true;
}

bool CSession::sendBlock(const TPtr<CBlock>& block) {
    // A part a second at the least rate: a client that reads at that rate is never still long.
    constexpr uint32_t kPart = uint32_t(leastRate);
    const char* data = block->Lock();
    const uint32_t size = block->GetSize();
    bool sent = true;
    for (uint32_t at = 0; sent && at < size; at += kPart) {
        const uint32_t n = std::min(kPart, size - at);
        sent = socket_->Send(data + at, n);
        if (sent) sentPart();
    }
    block->Unlock();
    return sent;
}

void CSession::ackError(const char* format, ...) {
    if (!socket_ || !socket_->IsOpen()) {
        Log('D', "CSession.ackError:     * No connection");
        return;
    }
    char text[sizeString - 16];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::string line = std::string("HTTP/1.0 ") + text + "\r\n\r\n";
    Log('D', "CSession.ackError:     * Sent %s", text);
    if (!socket_->Send(line.data(), uint32_t(line.size())))
        Log('D', "CSession.ackError:     * Socket error on sending %s (%s)", text,
            socket_->GetLastErrorMessage());
}

// ---- Receiving ----

void CSession::refuse(const char* text) {
    if (!request_ || refused_) return;
    refused_ = true;
    ackError("%s", text);
}

// Clients that ask (curl does for a body over a kilobyte) wait for this line a while before they
// send the body anyway.
void CSession::continueBody(TPtr<CStrList> headers) {
    if (!request_ || !http11_ || !socket_ || !socket_->IsOpen()) return;
    if (!EqualNoCase(getHeaderStrValue(headers, "Expect:"), "100-continue")) return;
    static constexpr char line[] = "HTTP/1.1 100 Continue\r\n\r\n";
    if (!socket_->Send(line, uint32_t(sizeof line - 1)))
        Log('D', "CSession.continueBody:  * Socket error (%s)", socket_->GetLastErrorMessage());
}

bool CSession::refuseUnread(const char* status) {
    refuse(status);
    if (request_ && socket_ && socket_->IsOpen()) lingerOut();
    return receiveFailed(errCommInvalid);
}

void CSession::lingerOut() {
    TPtr<CSocket> socket = socket_;
    socket->EndOutput();
    Socket(nullptr);
    if (admitted_ && comm_ && comm_->Linger(socket)) return;
    socket->Deadline(kUnreadWaitMs);
    socket->Discard(kUnreadWaitMs);
    socket->Disconnect();
}

bool CSession::receiveFailed(uint32_t result) {
    current_->SetResult(result);
    // After a refusal the rest of the message is unread: the connection cannot go on.
    if (request_ && socket_) socket_->Disconnect();
    return false;
}

TPtr<CStrList> CSession::receiveHeaders(bool awaiting) {
    TPtr<CStrList> headers = new CStrList;
    char line[sizeString];
    bool first = true;
    overflow_ = false;
    // The whole header block comes within one wait limit, however it is spread out; a new
    // connection's first one within a shorter time.
    const bool firstRequest = awaiting && !keptAlive_.load(std::memory_order_relaxed);
    const PaceClock::time_point limit =
        PaceClock::now() +
        std::chrono::milliseconds(firstRequest ? FirstRequestWait() : CSocket::WaitLimit());
    socket_->Deadline(limit);
    const EndDeadline endDeadline{socket_.Ptr()};
    if (awaiting && !awaitRequest()) {
        Log('D', "CSession.recvHeaders:  * No request came (%s)",
            Evicted() ? "closed to make room" : socket_->GetLastErrorMessage());
        return TPtr<CStrList>();
    }
    if (awaiting) beginRequest(limit);
    for (int32_t count = 0;; ++count) {
        if (count == maxHeaderLines) {
            overflow_ = true;
            Log('D', "CSession.recvHeaders:  * Too many header lines");
            return TPtr<CStrList>();
        }
        if (!socket_->GetLine(line, sizeof line, first, CSocket::LineBytes::refuse)) {
            const int32_t error = socket_->GetLastErrorCode();
            overflow_ = error == os::sockMessageTooLong || error == os::sockInvalidArgument;
            Log('D', "CSession.recvHeaders:  * Failed to read header line (%s)",
                socket_->GetLastErrorMessage());
            return TPtr<CStrList>();
        }
        first = false;
        // The line and its line end.
        credit(uint32_t(std::strlen(line) + 2));
        if (line[0] == '\0') break;
        headers->StrInsert(line, atTail);
    }
    if (awaiting) keptAlive_.store(true, std::memory_order_release);
    if (SysLog::Wanted('K')) {
        Log('K', "CSession.recvHeaders:    Read headers");
        for (CItem* item = headers->GotoHead() ? headers->Item().Ptr() : nullptr; item;
             item = item->NextRaw()) {
            const char* text = static_cast<CStrItem*>(item)->GetStringPtr();
            Log('K', "CSession.recvHeaders:       <%s>", IsSecret(text) ? "(hidden)" : text);
        }
    }
    return headers;
}

bool CSession::Receive(TPtr<CReceiveMessage> message) {
    request_ = false;
    refused_ = false;
    // However the message ends, its pace ends with it.
    struct EndPace {
        CSession* session;
        ~EndPace() { session->endRequest(); }
    } endPace{this};
    if (!current_) setCurrent(new CCommResult(false));
    if (!message || !socket_ || !socket_->IsOpen()) {
        Log('D', "CSession.Receive:       * No message or no connection");
        current_->SetResult(message ? errCommNoConnection : errCommInvalid);
        return false;
    }
    Log('K', "CSession.Receive:        Receiving from %s", CommIPPtr());
    TPtr<CStrList> headers = receiveHeaders(message->Request());
    if (!headers) {
        // Gave way after its last reply: the client reads that reply rather than a reset.
        if (Evicted() && !socket_->Aborted()) lingerOut();
        if (!socket_ || socket_->GetLastErrorCode() == os::sockConnectionAborted || Evicted()) {
            current_->SetResult(errCommAborted);
            return true;
        }
        if (overflow_) {
            // Only a server answers: a client never replies to what its server sent.
            request_ = message->Request();
            refuse("400 Bad Request - Invalid Header");
            Log('D',
                "CSession.Receive:      * Header line too long, too many header lines, "
                "or a CR or NUL inside a line");
            socket_->Disconnect();
            current_->SetResult(errCommInvalid);
            return false;
        }
        Log('D', "CSession.Receive:      * No headers received");
        socket_->Disconnect();
        current_->SetResult(errCommReceive);
        return false;
    }
    char first[sizeString] = {};
    if (headers->GotoHead()) CopyCut(first, sizeof first, headers->StrItemPtr());
    Squeeze(first, ' ');
    const std::vector<std::string> words = Words(first);
    const bool reply = !words.empty() && words[0].compare(0, 5, "HTTP/") == 0;
    uint32_t status = 200;
    uint64_t requestBody = 0;
    if (reply) {
        status = words.size() > 1 && IsNumber(words[1].c_str())
                     ? uint32_t(StrToLong(words[1].c_str()))
                     : 0;
        current_->SetCode(status);
        if (status != 0 && (status < 200 || status > 299))
            Log('D', "CSession.Receive:      * Response %d indicates error", int32_t(status));
        std::string rest;
        for (size_t i = 2; i < words.size(); ++i) rest += (i > 2 ? " " : "") + words[i];
        current_->SetMssg(rest.c_str());
    } else {
        // A request: its method, a target and the protocol; KIV speaks HTTP/1.0 only.
        request_ = true;
        const bool valid = words.size() == 3 && IsMethod(words[0]) &&
                           words[2].compare(0, 5, "HTTP/") == 0 &&
                           (words[0] != "KIV" || words[2] == "HTTP/1.0");
        if (!valid) {
            refuse("400 Bad Request - Invalid Header");
            Log('D', "CSession.Receive:      * Header <%s> invalid", first);
            return receiveFailed(errCommInvalid);
        }
        // A field name ends at its colon, and holds no blank, and a field's value ends with its
        // line: one read otherwise by a proxy in front would frame the request otherwise.
        if (ambiguousField(headers)) {
            refuse("400 Bad Request - Invalid Header");
            Log('D',
                "CSession.Receive:      * A header field's name holds a blank, or a value "
                "is folded");
            return receiveFailed(errCommInvalid);
        }
        kivRequest_ = words[0] == "KIV";
        http11_ = words[2] == "HTTP/1.1";
        const std::string connection = getHeaderStrValue(headers, "Connection:");
        keepOpen_ = http11_ ? !HasOption(connection, "close") : HasOption(connection, "keep-alive");
        // A connection's requests are bounded, a pipeline's too: the last one closes it.
        lastRequest_ =
            !kivRequest_ && admitted_ && comm_ && ++requests_ >= comm_->ConnectionRequests();
        if (lastRequest_) keepOpen_ = false;
        // A coded body would be read as the next request of the connection.
        if (const char* coding = CodingRefusal(headers)) {
            refuse(coding);
            Log('D', "CSession.Receive:      * Transfer-Encoding refused (%s)", coding);
            return receiveFailed(errCommInvalid);
        }
        const char* refusal = nullptr;
        if (!requestLength(headers, requestBody, refusal)) {
            refuse(refusal);
            Log('D', "CSession.Receive:      * Content-Length refused (%s)", refusal);
            return receiveFailed(errCommInvalid);
        }
    }
    current_->SetHead(headers);
    TPtr<CAtom> body;
    BodyBytes inFlight(request_ && admitted_ ? comm_ : nullptr, hostIP_);
    if (status == 200) {
        // A reply's length is read as it always was; a request's was checked above.
        const uint64_t length =
            request_ ? requestBody
                     : uint64_t(uint32_t(getHeaderIntValue(headers, "Content-Length:")));
        const aBodyRule rule = request_ ? requestBodyRule(headers) : aBodyRule{};
        const uint64_t most = request_ ? std::min(rule.most, maxBodySize) : maxReplySize;
        if (length > most) {
            Log('D', "CSession.Receive:      * Body length exceeds the size limit (%lld of %lld)",
                static_cast<long long>(length), static_cast<long long>(most));
            return refuseUnread(rule.refusal);
        }
        if (length != 0 && !inFlight.Take(length)) {
            Log('D', "CSession.Receive:      * %s has too many body bytes in flight", CommIPPtr());
            return refuseUnread("503 Service Unavailable");
        }
        if (length != 0) {
            continueBody(headers);
            body = receiveBody(int32_t(length), headers);
            if (!body) {
                if (current_->GetResult() == errCommAborted) return true;
                Log('D', "CSession.Receive:      * Failed to receive the body from %s",
                    CommIPPtr());
                refuse("400 Bad Request - Error In Body");
                return receiveFailed(errCommReceive);
            }
        }
    }
    const long size = body && body->Isa(iBlock) ? long(tlCast<CBlock>(body)->GetSize()) : 0L;
    // Only a request goes to the handler: a reply reaching a server is kept in the result, as
    // a client keeps it, and never answered.
    if (message->Request() && reply)
        Log('D', "CSession.Receive:      * Reply <%s> from %s is not a request", first,
            CommIPPtr());
    if (message->Request() && !reply) {
        if (!endRequest()) {
            Log('D', "CSession.Receive:      * Request from %s dropped: closed to make room",
                CommIPPtr());
            // Not cut off (it gave way after its last reply): the client reads that reply rather
            // than a reset.
            if (!socket_->Aborted()) lingerOut();
            current_->SetResult(errCommAborted);
            return true;
        }
        Log('L', "CSession.Receive.1:      Received <%s> (sz=%ld) from %s", first, size,
            CommIPPtr());
        current_->SetResult(0);
        doRequest(headers, body);
        return true;
    }
    Log('L', "CSession.Receive.2:      Received <%s> (sz=%ld) from %s", first, size, CommIPPtr());
    current_->SetType(getHeaderStrValue(headers, "Content-Type:").c_str());
    current_->SetBody(body);
    current_->SetResult(0);
    return true;
}

bool CSession::readBody(TPtr<CBlock> block, uint32_t length) {
    const auto fail = [&](const char* reply, uint32_t result) {
        block->Unlock();
        if (reply) refuse(reply);
        current_->SetResult(result);
        return false;
    };
    // The block grows as the bytes come: a peer that announces a large body and sends little
    // of it takes no more memory than it sent.
    const uint32_t whole = length + 1;
    if (!block->Alloc(std::min(whole, kBodyPart))) {
        refuse("500 Internal Service Error - Failed to receive data");
        current_->SetResult(500);
        return false;
    }
    char* bytes = block->Lock();
    const int16_t patience = CComm::ReceivePatience();
    int32_t retries = patience;
    uint32_t at = 0;
    const EndDeadline endDeadline{socket_.Ptr()};
    if (pacing_) {
        // A request's body has no limit of its own beyond its pace.
        paceLimit_ = PaceClock::time_point::max();
        socket_->Deadline(paceEnd());
    }
    while (at < length) {
        const uint32_t part = std::min<uint32_t>(length - at, sizeString);
        // Room for the part and one byte more: after the last part the block is the body and
        // its zero byte.
        if (at + part >= block->GetSize()) {
            if (!block->ReAlloc(std::min(whole, std::max(at + part + 1, 2 * block->GetSize()))))
                return fail("500 Internal Service Error - Failed to receive data", 500);
            bytes = block->Pointer();
        }
        const uint32_t n = socket_->Receive(bytes + at, part);
        if (n > 0) {
            at += n;
            retries = patience;
            credit(n);
            continue;
        }
        const char* error = socket_->GetLastErrorMessage();
        if (socket_->GetLastErrorCode() == os::sockConnectionAborted)
            return fail(nullptr, errCommAborted);
        if (pacing_ && PaceClock::now() >= paceEnd()) {
            Log('D', "CSession.receiveBody:     * The body from %s fell behind (%u of %u bytes)",
                CommIPPtr(), at, length);
            return fail("500 Internal Service Error - Waited too long for data", 500);
        }
        if (!StrEmpty(error) && std::strcmp(error, "(null)") != 0) {
            Log('D', "CSession.receiveBody:    * Error <%s> while reading body", error);
            return fail("500 Internal Service Error - Failed to receive data", 500);
        }
        if (retries-- <= 0) {
            Log('D', "CSession.receiveBody:     * Timed out waiting for data from %s", CommIPPtr());
            return fail("500 Internal Service Error - Waited too long for data", 500);
        }
        Pause(10);
    }
    block->Unlock();
    return true;
}

TPtr<CAtom> CSession::receiveBody(int32_t length, TPtr<CStrList> headers) {
    Log('K', "CSession.receiveBody:   Entry");
    Log('K', "CSession.receiveBody:    Reading %d bytes", length);
    TPtr<CBlock> block = new CBlock;
    if (!readBody(block, uint32_t(length))) return TPtr<CAtom>();
    doDecrypt(headers, block);
    const std::string type = getHeaderStrValue(headers, "Content-Type:");
    // The body of an HTTP request is the script's to read, whatever its type (a form, or none
    // given): a block of its bytes. KIV bodies are of the types the book server knows.
    const bool httpRequest = request_ && !kivRequest_;
    if (type.empty() && !httpRequest) {
        refuse("400 Bad Request - Content-Type Missing");
        Log('D', "CSession.receiveBody:     * Could not find the Content-Type header");
        current_->SetResult(400);
        return TPtr<CAtom>();
    }
    current_->SetType(type.c_str());
    const int16_t known = type.empty() ? int16_t(0) : getTLType(type.c_str());
    const int16_t code = known == 0 && httpRequest ? int16_t(iBlock) : known;
    if (code == 0) {
        refuse("400 Bad Request - MIME Type Not Recognized");
        Log('D', "CSession.receiveBody:     * MIME Type %.128s not recognized", type.c_str());
        current_->SetResult(400);
        return TPtr<CAtom>();
    }
    // A block body is the block read: the same bytes as a copy made through the factory.
    TPtr<CAtom> object;
    if (code == iBlock) {
        object = TPtr<CAtom>(block);
    } else {
        CFactory* factory = CFactory::GetInstance();
        if (factory) object = factory->MakeAtom(code);
        if (!object) {
            refuse("400 Bad Request - MIME Type Not Recognized");
            Log('D', "CSession.receiveBody:     * Could not make a body object of type %.128s",
                type.c_str());
            current_->SetResult(400);
            return TPtr<CAtom>();
        }
        if (!object->BlockTo(block)) {
            refuse("500 Internal Server Error - Could not convert type of data");
            Log('D', "CSession.receiveBody:     * Could not convert body to type %.128s",
                type.c_str());
            current_->SetResult(500);
            return TPtr<CAtom>();
        }
    }
    if (DumpBodies()) object->Save("recvbody.log");
    Log('K', "CSession.receiveBody:    Body was received ok");
    return object;
}

// ---- Hooks ----

bool CSession::doEncrypt(TPtr<CStrList>, TPtr<CBlock>, TPtr<CBlock>) { return true; }

bool CSession::doDecrypt(TPtr<CStrList>, TPtr<CBlock>) { return true; }

CSession::aBodyRule CSession::requestBodyRule(TPtr<CStrList>) { return aBodyRule{}; }

bool CSession::doRequest(TPtr<CStrList>, TPtr<CAtom>) {
    Log('D', "CSession.doRequest:    * No request handler");
    ackError("501 Not Implemented");
    return false;
}

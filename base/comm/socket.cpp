/*
 * Runs one TCP conversation, or one listening socket, over the platform's socket object, adding a
 * small input buffer, time limits and a readable error record. Text, block and list sends all end
 * in the raw Send, which hands the bytes to the system; every read takes bytes between inPos_ and
 * inEnd_ and calls fill for more only when none are left. Operations that move data first clear
 * the error record, so a caller must read the outcome before its next call. A time-out and a local
 * refusal leave a message with error number 0, a system failure leaves both.
 */
#include "base/comm/socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/block.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"

// Counts CSocket objects, connected or not: the constructor adds one and the destructor takes it
// away.
std::atomic<int16_t> CSocket::nrSocketsOpen{0};
// The patience, in units of 10 ms (see pollLimit): 100 makes a wait of one second.
std::atomic<int16_t> CSocket::timeOut{100};
// In ms. Bounds a connect, each raw send, and the wait for a byte on a blocking socket.
std::atomic<int32_t> CSocket::waitLimit{60000};
std::atomic<int32_t> CSocket::started{0};

namespace {

struct ErrorText {
    int32_t number;
    const char* text;
};

// Searched from the top by GetErrorString, so the order matters only if a number were listed
// twice. The numbers follow the Winsock numbering, which fill also uses when it reports a closed
// socket as 10057.
constexpr ErrorText kErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address passed"},
    {10022, "Invalid parameter passed"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation is now in progress"},
    {10037, "Operation is already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message is too long"},
    {10041, "The protocol is of the wrong type for the socket"},
    {10042, "The requested protocol is not available"},
    {10043, "The requested protocol is not supported"},
    {10044, "The specified socket type is not supported"},
    {10045, "The specified operation is not supported"},
    {10046, "The specified protocol family is not supported"},
    {10047, "The specified address family is not supported"},
    {10048, "The specified address is already in use"},
    {10049, "The requested address is unassignable"},
    {10050, "The network appears to be down"},
    {10051, "The network is unreachable"},
    {10052, "The network dropped the connection on reset"},
    {10053, "Software caused a connection abort"},
    {10054, "Connection was reset by peer"},
    {10055, "Out of buffer space"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not presently connected"},
    {10058, "Can't send data because socket is shut down"},
    {10059, "Too many references, unable to splice"},
    {10060, "The connection timed out"},
    {10061, "The connection was refused"},
    {10062, "Too many symbolic link levels"},
    {10063, "File name is too long"},
    {10064, "The host appears to be down"},
    {10065, "The host is unreachable"},
    {10066, "The directory is not empty"},
    {10067, "There are too many processes"},
    {10068, "There are too many users"},
    {10069, "The disk quota is exceeded"},
    {10070, "Bad NFS file handle"},
    {10071, "There are too many levels of remote in the path"},
    {10091, "Network sub-system is not ready or unusable"},
    {10092, "The requested version is not supported"},
    {10093, "Socket system is not initialized"},
    {10101, "Disconnect"},
    {11001, "The host was not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No information of the requested type was available"},
};

// Sends go out in parts of at most this size, as the original's 16-bit lengths did.
constexpr uint32_t kSendPart = 65535;

}  // namespace

// Opens nothing: the number goes into label_ only. ServerConnectAt, ClientConnect or accept gives
// the object its connection later.
CSocket::CSocket(int32_t socketNumber, bool blocking) : label_(socketNumber), blocking_(blocking) {
    SetTypeCode(kType);
    nrSocketsOpen.fetch_add(1, std::memory_order_relaxed);
}

CSocket::~CSocket() {
    Disconnect();
    nrSocketsOpen.fetch_sub(1, std::memory_order_relaxed);
}

// Each call replaces the patience for all sockets, even when the layer was started before; only
// the start count adds up.
bool CSocket::Initialize(int16_t patience) {
    timeOut.store(patience, std::memory_order_relaxed);
    started.fetch_add(1, std::memory_order_relaxed);
    SysLog::Log('K', "CSocket.Initialize: WinSock started");
    return true;
}

void CSocket::UnInitialize() {
    int32_t count = started.load(std::memory_order_relaxed);
    // A failed exchange reloads count, so the test against 0 is made afresh each time. With a
    // count of 1 and two threads here, one takes it to 0 and the other then sees 0 and stops: the
    // count never goes below zero.
    while (count > 0 && !started.compare_exchange_weak(count, count - 1)) {}
}

void CSocket::clearError() {
    message_.clear();
    errorNumber_ = 0;
    socket_.ClearError();
}

// The text is static, so the pointer stays valid. A number outside the table, 0 included, gives
// "Unknown error."
const char* CSocket::GetErrorString(int32_t number) {
    for (const ErrorText& entry : kErrorTexts)
        if (entry.number == number) return entry.text;
    return "Unknown error.";
}

// Takes the number from the socket object, so it must run right after the call that failed, before
// another operation on socket_ can change it. A long text is cut to the buffer.
void CSocket::SError(const char* call) {
    errorNumber_ = socket_.Error();
    char text[sizeString];
    std::snprintf(text, sizeof text, "%s: %s", call, GetErrorString(errorNumber_));
    message_ = text;
}

void CSocket::osError(const char* call) { SError(call); }

// Records a refusal made here rather than by the system, hence error number 0.
void CSocket::MsgError(const char* text) {
    // Never empty once recorded: an empty message would read as no error at all.
    message_ = StrEmpty(text) ? " " : text;
    errorNumber_ = 0;
}

bool CSocket::blockSocket(bool blocking) {
    SysLog::Log('K',
                blocking ? "CSocket.blockSocket * Blocking handle=%d"
                         : "CSocket.blockSocket * Not blocking handle=%d",
                Number());
    // Descriptors never block in the system; the flag decides how long reads wait.
    blocking_ = blocking;
    return true;
}

bool CSocket::ServerConnect(int32_t port) { return ServerConnectAt(port, "0.0.0.0"); }

bool CSocket::ServerConnectAt(int32_t port, const char* address) {
    clearError();
    SysLog::Log('K', "CSocket.ServerConnect Entry (port=%d)", port);
    // Any negative port selects the default one. Port 0 is passed on as it is, which asks the
    // system to choose a free port.
    const uint16_t wanted = port < 0 ? uint16_t(defaultPort) : uint16_t(port);
    // The comma records the error first and then returns false. The call named in the message
    // tells which of the three steps failed.
    if (!socket_.Create()) return osError("socket()"), false;
    if (!socket_.Bind(wanted, address)) return osError("bind()"), false;
    if (!blocking_ && !blockSocket(false)) return false;
    if (!socket_.Listen(listenBacklog)) return osError("listen()"), false;
    SysLog::Log('K', "CSocket.ServerConnect: Connected to socket %d", Number());
    return true;
}

TPtr<CSocket> CSocket::Accept() { return accept(true); }

TPtr<CSocket> CSocket::AcceptWaiting() { return accept(false); }

TPtr<CSocket> CSocket::accept(bool wait) {
    clearError();
    SysLog::Log('K', "CSocket.Accept:     * Entry");
    // Made before the connection is there, because the system call fills its socket_ in place.
    // When accept fails, the pointer's end deletes it again, and the error is found on the
    // listening socket. Being blocking, an accepted socket waits up to the wait limit in GetChar.
    TPtr<CSocket> accepted = new CSocket(-1, true);
    std::string peer;
    uint16_t port = 0;
    if (!socket_.Accept(accepted->socket_, peer, port, wait)) {
        osError("accept()");
        return TPtr<CSocket>();
    }
    // The listening socket keeps the address of its latest peer too; the next accept replaces it.
    peerIP_ = peer;
    peerPort_ = port;
    accepted->label_ = accepted->socket_.Number();
    accepted->peerIP_ = peer;
    accepted->peerPort_ = port;
    SysLog::Log('K', "CSocket.Accept: Socket %d connected from %s: %d", accepted->Number(),
                peer.c_str(), port);
    return accepted;
}

// Drops any connection the object still has, then resolves, creates and connects in that order, so
// a name that does not resolve leaves no descriptor open. An empty or null host means this
// machine's own name.
bool CSocket::ClientConnect(const char* host, int32_t port) {
    Disconnect();
    clearError();
    SysLog::Log('K', "CSocket.ClientConnect Entry (%s:%d)", host ? host : "", port);
    std::string name = host ? host : "";
    if (name.empty()) {
        int32_t error = 0;
        if (!os::Socket::HostName(name, error)) {
            errorNumber_ = error;
            message_ = std::string("gethostname(): ") + GetErrorString(error);
            return false;
        }
    }
    std::string address;
    if (!socket_.Resolve(name.c_str(), address)) return osError("gethostbyname()"), false;
    // Only -1 selects the default port here, unlike ServerConnectAt, which takes any negative
    // number so.
    const uint16_t target = port == -1 ? uint16_t(defaultPort) : uint16_t(port);
    if (!socket_.Create()) return osError("socket()"), false;
    if (!socket_.Connect(address, target, WaitLimit())) {
        // The error is recorded before the close, which could otherwise replace it.
        osError("connect()");
        socket_.Close();
        return false;
    }
    if (!blocking_ && !blockSocket(false)) return false;
    label_ = socket_.Number();
    peerIP_ = address;
    peerPort_ = address.empty() ? -1 : int32_t(target);
    // Disconnect returns early on a socket that is not open, so the buffer is emptied here as
    // well: no byte of an earlier conversation may be read as part of this one.
    inPos_ = inEnd_ = 0;
    SysLog::Log('K', "CSocket.ClientConnect: Socket %d connected to %s: %d", Number(),
                peerIP_.c_str(), target);
    return true;
}

// On a socket that is not open this does nothing and keeps the error record, so a second call, or
// the destructor's, is harmless. A successful close drops input that was received but not yet
// read.
void CSocket::Disconnect() {
    if (!socket_.IsOpen()) return;
    clearError();
    const int32_t number = Number();
    SysLog::Log('K', "CSocket.Disconnect: * Entry - socket %d (%s:%d)", number, peerIP_.c_str(),
                peerPort_);
    if (!socket_.Close()) {
        osError("closesocket()");
        return;
    }
    inPos_ = inEnd_ = 0;
    SysLog::Log('K', "CSocket.Disconnect: Socket %d disconnected", number);
}

// Leaves the error record and the input buffer alone, unlike Disconnect. CSession counts on a
// shutdown to make a blocked read or send return.
void CSocket::Shutdown() { socket_.Shutdown(); }

// The one way out for all bytes. A length of 0 is an error here, not an empty success.
bool CSocket::Send(const char* data, uint32_t length) {
    clearError();
    SysLog::Log('K', "CSocket.Send:       * Entry %u (%s:%d)", length, peerIP_.c_str(), peerPort_);
    if (!data) return MsgError("send message is empty"), false;
    if (length == 0) return MsgError("send length is 0"), false;
    if (!socket_.IsOpen()) return MsgError("send(): Socket is not presently connected"), false;
    if (!socket_.Send(data, length, WaitLimit())) return osError("send()"), false;
    SysLog::Log('K', "CSocket.Send: Socket %d sent %u bytes", Number(), length);
    return true;
}

bool CSocket::SendData(const char* text, uint16_t length) {
    if (!text) return Send(nullptr, length);
    // Never reads past the terminator: "abc" with length 10 sends 4 bytes, the NUL among them,
    // while length 2 sends "ab" without one.
    const size_t held = std::strlen(text) + 1;
    return Send(text, uint32_t(std::min<size_t>(length, held)));
}

// Formats nothing: the text goes out as it stands, with its terminating NUL.
bool CSocket::Printf(const char* text) {
    clearError();
    if (StrEmpty(text)) return MsgError("send message is empty"), false;
    const size_t length = std::strlen(text);
    if (length >= printfLimit) return MsgError("send message is too long"), false;
    return Send(text, uint32_t(length + 1));
}

bool CSocket::Send(TPtr<CBlock> block) {
    clearError();
    SysLog::Log('K', "CSocket.Send:       * Entry (Block) - socket %d (%s:%d)", Number(),
                peerIP_.c_str(), peerPort_);
    if (!block) return MsgError("send block is null"), false;
    const char* data = block->Lock();
    const uint32_t size = block->GetSize();
    bool sent = true;
    // A block of 100,000 bytes goes as 65,535 and 34,465, each part with the wait limit to itself.
    // A failed part ends the loop, though earlier parts may have gone. An empty block sends
    // nothing and succeeds.
    for (uint32_t at = 0; sent && at < size; at += kSendPart)
        sent = Send(data + at, std::min(kSendPart, size - at));
    block->Unlock();
    return sent;
}

bool CSocket::Send(TPtr<CList> list) {
    clearError();
    SysLog::Log('K', "CSocket.Send:       * Entry (List) - socket %d (%s:%d)", Number(),
                peerIP_.c_str(), peerPort_);
    if (!list) return MsgError("send list is null"), false;
    // The lines go out together: one send per message header rather than one per line.
    std::string lines;
    for (CItem* item = list->GotoHead() ? list->Item().Ptr() : nullptr; item;
         item = item->NextRaw()) {
        if (item->Isa(iStrItem)) {
            const CStrItem* line = static_cast<CStrItem*>(item);
            // The two bytes kept back are for the CR LF added below.
            if (size_t(line->StrSize()) > longestLine - 2u)
                return MsgError("send line is too long"), false;
            lines.append(line->GetStringPtr(), size_t(line->StrSize()));
            lines.append("\r\n");
        } else if (item->Isa(iBlock)) {
            // Lines gathered so far go before the block, which keeps the list's order. An item
            // refused later in the list therefore does not call back what was already sent.
            if (!lines.empty() && !Send(lines.data(), uint32_t(lines.size()))) return false;
            lines.clear();
            if (!Send(TPtr<CBlock>(static_cast<CBlock*>(item)))) return false;
        } else {
            return MsgError("send list holds an item that is neither a line nor a block"), false;
        }
    }
    return lines.empty() || Send(lines.data(), uint32_t(lines.size()));
}

uint32_t CSocket::GetAvailableSize() {
    clearError();
    SysLog::Log('K', "CSocket.GetAvailableSize Entry - socket %d (%s:%d)", Number(),
                peerIP_.c_str(), peerPort_);
    uint32_t size = inEnd_ - inPos_;
    if (socket_.IsOpen()) size += socket_.Available();
    SysLog::Log('K', "CSocket.GetAvailableSize Exit (%u)", size);
    return size;
}

// Zero or less removes the deadline. One that is set holds across reads until replaced, so it
// bounds a whole message rather than a single wait.
void CSocket::Deadline(int32_t ms) {
    hasDeadline_ = ms > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void CSocket::Deadline(std::chrono::steady_clock::time_point at) {
    hasDeadline_ = true;
    deadline_ = at;
}

// Converts the patience to ms: 100 gives 1000, and a negative one counts as 0.
int32_t CSocket::pollLimit() const { return std::max<int32_t>(0, TimeOut()) * 10; }

// Refills the buffer from its start, so it may be called only when every buffered byte has been
// taken. True means at least one byte is there; false always leaves a message. It does not clear
// an older error: its callers do.
bool CSocket::fill(int32_t timeoutMs, const char* what) {
    if (!socket_.IsOpen()) {
        errorNumber_ = 10057;
        message_ = std::string(what) + ": " + GetErrorString(errorNumber_);
        return false;
    }
    if (hasDeadline_) {
        // Rounded up: a wait that ends before the deadline would read as one that ran out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        // The shorter wait wins: a limit of 1000 ms with 300 ms left to the deadline waits 300,
        // and a deadline already past gives 0.
        timeoutMs = std::min<int32_t>(timeoutMs, std::max<int32_t>(0, int32_t(left.count())));
    }
    // A zero wait counts as run out, without asking the system, when a deadline is set or there is
    // no patience; otherwise the socket is asked once. So after its deadline a session gets only
    // what is already buffered.
    const int32_t ready =
        timeoutMs == 0 && (TimeOut() <= 0 || hasDeadline_) ? 0 : socket_.WaitReadable(timeoutMs);
    if (ready == 0) {
        char text[sizeString];
        std::snprintf(text, sizeof text, "%s - Ran out of time - socket %d (%s:%d)", what, Number(),
                      peerIP_.c_str(), peerPort_);
        message_ = text;
        errorNumber_ = 0;
        return false;
    }
    const int32_t got = ready < 0 ? -1 : socket_.Recv(in_, sizeof in_);
    if (got < 0) return osError(what), false;
    if (got == 0) {
        // The peer closed its side: said at once, or every later read would wait for nothing.
        errorNumber_ = os::sockDisconnected;
        message_ = std::string(what) + ": " + GetErrorString(errorNumber_);
        return false;
    }
    inPos_ = 0;
    // The positions are 16 bits wide, so in_ must not grow beyond 65,535 bytes.
    inEnd_ = uint16_t(got);
    return true;
}

// Returns what is at hand, not the full amount: with 40 bytes buffered and a maximum of 100 it
// gives 40 at once, so a caller that needs more must loop. 0 stands for a time-out, a failure, a
// closed peer or a maximum of 0; the error record tells them apart.
uint32_t CSocket::Receive(char* buffer, uint32_t maximum) {
    clearError();
    SysLog::Log('K', "CSocket.Receive:    * Entry %u - socket %d (%s:%d)", maximum, Number(),
                peerIP_.c_str(), peerPort_);
    if (maximum == 0) return 0;
    if (inPos_ == inEnd_) {
        if (TimeOut() <= 0) {
            fill(0, "Receive()");
            if (inPos_ == inEnd_) return 0;
        } else if (!fill(pollLimit(), "Receive()")) {
            return 0;
        }
    }
    const uint32_t n = std::min<uint32_t>({maximum, sizeString, uint32_t(inEnd_ - inPos_)});
    std::memcpy(buffer, in_ + inPos_, n);
    inPos_ = uint16_t(inPos_ + n);
    SysLog::Log('K', "CSocket.Receiver Socket %d (%s:%d) received %u bytes", Number(),
                peerIP_.c_str(), peerPort_, n);
    return n;
}

uint32_t CSocket::Receive(TPtr<CBlock> block, uint32_t maximum) {
    char buffer[sizeString];
    const uint32_t n = Receive(buffer, std::min<uint32_t>(maximum, sizeString));
    if (n > 0 && block) {
        // Asks for one byte more than was received, so the count returned, not the block's size,
        // says how much came.
        block->PutBlock(nullptr, n + 1);
        std::memcpy(block->Lock(), buffer, n);
        block->Unlock();
    }
    return n;
}

// A returned 0 may be a NUL that the peer sent or a failure; only the message tells, as GetLine
// checks. Buffered bytes are given without looking at the deadline.
char CSocket::GetChar(bool wait) {
    clearError();
    if (inPos_ < inEnd_) return in_[inPos_++];
    // A blocking socket, or a wait asked for, waits up to the wait limit; else the patience.
    const int32_t limit = blocking_ || wait ? WaitLimit() : pollLimit();
    if (!blocking_ && !wait && TimeOut() <= 0) {
        fill(0, "GetChar()");
        if (inPos_ == inEnd_) return 0;
    } else if (!fill(limit, "getChar()")) {
        return 0;
    }
    return in_[inPos_++];
}

// Takes no byte: what arrives stays in the buffer for the next read.
bool CSocket::WaitForInput(int32_t ms) {
    clearError();
    return inPos_ < inEnd_ || fill(ms, "WaitForInput()");
}

// Each round waits up to ms afresh, so it ends after a silence that long, when the peer closes, on
// a failure or at the deadline. Since a failed fill ends it, a message is always left behind.
void CSocket::Discard(int32_t ms) {
    clearError();
    inPos_ = inEnd_;
    while (fill(ms, "Discard()")) inPos_ = inEnd_;
}

bool CSocket::GetLine(char* buffer, int16_t size, bool wait, LineBytes bytes) {
    // Characters that fit beside the terminator: a size of 80 gives 79. A line of exactly 79
    // passes, as its end is seen before the room is tested; an 80th character is refused.
    const uint16_t room = uint16_t(std::min<int32_t>(longestLine, std::max<int16_t>(size, 1) - 1));
    const auto refuse = [&](int32_t number, const char* text) {
        errorNumber_ = number;
        message_ = std::string("GetLine(): ") + text;
        if (size > 0) buffer[0] = '\0';
        return false;
    };
    uint16_t length = 0;
    bool first = true;
    bool cr = false;
    for (;;) {
        // The caller's wait applies to the first character only. Once a line has begun, a
        // non-blocking socket waits just its patience for each further one.
        const char c = GetChar(first ? wait : false);
        first = false;
        // The characters read before a failure are used up, and the buffer holds no finished line.
        if (!message_.empty()) return false;
        if (c == '\n') break;
        // When refusing, a CR must be followed at once by the LF: "ab" CR LF passes, while "a" CR
        // "b" fails at the b. Otherwise CRs and NULs are dropped wherever they stand, and the
        // second reads as "ab". A lone LF ends a line either way.
        if (bytes == LineBytes::refuse && (cr || c == '\0'))
            return refuse(os::sockInvalidArgument, "a CR inside the line, or a NUL");
        if (c == '\r' || c == '\0') {
            cr = c == '\r';
            continue;
        }
        // Refused without reading on: a peer's endless line costs no more than this.
        if (length == room)
            return refuse(os::sockMessageTooLong, GetErrorString(os::sockMessageTooLong));
        buffer[length++] = c;
    }
    buffer[length] = '\0';
    SysLog::Log('K', "CSocket.GetLine: Socket %d received <%.32s>", Number(), buffer);
    return true;
}

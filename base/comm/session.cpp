#include "base/comm/session.h"

#include <algorithm>
#include <chrono>

#include "base/comm/comm.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

// The item as one of that class, else empty: scripts can post any item to a session's port
// and pair any payload with a command code.
template <class D>
TPtr<D> itemOf(const TPtr<CItem>& item) {
    return item && item->Isa(D::kType) ? TPtr<D>(static_cast<D*>(item.Ptr())) : TPtr<D>();
}

// The marks of a session that gave way: it is never idle, reading, piped or sending again.
constexpr int64_t kEvictedMark = -1;

}  // namespace

CSession::CSession(CComm* comm, TPtr<CAtom> owner, const char* userName, const char* secondName,
                   const char* sessionID, const char* hostIP, int32_t hostPort,
                   int32_t announcedPort, int16_t capacity)
    : CThread(capacity),
      comm_(comm),
      owner_(std::move(owner)),
      hostPort_(hostPort),
      announcedPort_(announcedPort) {
    SetTypeCode(kType);
    TL_ASSERT_AS(userName, "_userName");
    TL_ASSERT_AS(!StrEmpty(sessionID), "!StrEmpty(_sessionID)");
    TL_ASSERT_AS(!StrEmpty(hostIP), "!StrEmpty(_hostIP)");
    userName_ = userName;
    secondName_ = secondName ? secondName : "";
    sessionID_ = sessionID;
    hostIP_ = hostIP;
}

CSession::~CSession() = default;

void CSession::HoldComm() { commHold_ = comm_; }

void CSession::Socket(TPtr<CSocket> socket) {
    const std::lock_guard<std::mutex> hold(socketLock_);
    socket_ = std::move(socket);
}

TPtr<CSocket> CSession::GetSocket() {
    const int32_t state = GetState();
    if (state != THREAD_READY && state != THREAD_STOPPED && !onOwnThread()) return TPtr<CSocket>();
    const std::lock_guard<std::mutex> hold(socketLock_);
    return socket_;
}

TPtr<CCommResult> CSession::GetResult() {
    const std::lock_guard<std::mutex> hold(resultLock_);
    return current_;
}

void CSession::setCurrent(TPtr<CCommResult> result) {
    const std::lock_guard<std::mutex> hold(resultLock_);
    current_ = std::move(result);
}

int64_t CSession::IdleSince() const {
    return std::max<int64_t>(0, idleSince_.load(std::memory_order_acquire));
}

bool CSession::Evict(int64_t since) {
    if (since <= 0 || !idleSince_.compare_exchange_strong(since, kEvictedMark)) return false;
    Log('D', "CSession.Evict:         * Idle session %s closed", CommIDPtr());
    Abort();
    return true;
}

int64_t CSession::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CSession::Evicted() const {
    return idleSince_.load(std::memory_order_acquire) == kEvictedMark ||
           readingSince_.load(std::memory_order_acquire) == kEvictedMark ||
           pipedSince_.load(std::memory_order_acquire) == kEvictedMark ||
           sendingSince_.load(std::memory_order_acquire) == kEvictedMark;
}

CSession::aStanding CSession::Standing(int64_t now) const {
    aStanding standing;
    // Gone already, or going after its reply: no more room comes of it.
    if (Evicted()) return standing;
    const int64_t sending = sendingSince_.load(std::memory_order_acquire);
    const bool replying = sending > 0;
    // A reply its client does not read holds the session whatever came before it.
    if (replying && now - sending >= momentMs) {
        standing.way = aStanding::stalled;
        standing.since = sending;
        standing.sending = true;
        return standing;
    }
    // Whatever it does meanwhile, a piped connection stands as one waiting for its next request.
    const int64_t piped = pipedSince_.load(std::memory_order_acquire);
    if (piped > 0) {
        standing.way = aStanding::kept;
        standing.since = piped;
        standing.piped = true;
        return standing;
    }
    if (replying) return standing;
    const bool asked = keptAlive_.load(std::memory_order_acquire);
    const int64_t idle = idleSince_.load(std::memory_order_acquire);
    if (idle > 0) {
        standing.young = !asked && now - idle < momentMs;
        if (standing.young) return standing;
        standing.way = asked ? aStanding::kept : aStanding::unasked;
        standing.since = idle;
        return standing;
    }
    const int64_t reading = readingSince_.load(std::memory_order_acquire);
    if (reading <= 0) return standing;
    standing.young = now - reading < momentMs;
    if (standing.young) return standing;
    // Behind the least rate since its first byte, its time not counted.
    const uint64_t bytes = readBytes_.load(std::memory_order_relaxed);
    const bool behind = bytes * 1000 < uint64_t(leastRate * (now - reading));
    standing.way = !behind ? aStanding::pacing : asked ? aStanding::stalled : aStanding::unasked;
    standing.since = reading;
    standing.reading = true;
    return standing;
}

bool CSession::GiveWay(const aStanding& standing) {
    if (standing.way == aStanding::none) return false;
    if (standing.piped) return giveWayPiped(standing.since);
    if (!standing.reading && !standing.sending) return Evict(standing.since);
    std::atomic<int64_t>& mark = standing.sending ? sendingSince_ : readingSince_;
    int64_t since = standing.since;
    if (since <= 0 || !mark.compare_exchange_strong(since, kEvictedMark)) return false;
    Log('D', "CSession.Evict:         * %s session %s closed",
        standing.sending ? "Unread" : "Stalled", CommIDPtr());
    Abort();
    return true;
}

bool CSession::giveWayPiped(int64_t since) {
    if (since <= 0 || !pipedSince_.compare_exchange_strong(since, kEvictedMark)) return false;
    // A request still being read is dropped unanswered; one already read is served and answered
    // first (endRequest and awaitRequest see the mark).
    int64_t reading = readingSince_.load(std::memory_order_acquire);
    if (reading > 0 && readingSince_.compare_exchange_strong(reading, kEvictedMark)) {
        Log('D', "CSession.Evict:         * Piped session %s closed", CommIDPtr());
        Abort();
    } else {
        Log('D', "CSession.Evict:         * Piped session %s ends after its reply", CommIDPtr());
    }
    return true;
}

void CSession::Admitted(Badge<CComm>) {
    admitted_ = true;
    // Never 0, which reads as not idle.
    idleSince_.store(std::max<int64_t>(1, NowMs()), std::memory_order_release);
}

bool CSession::LeavePlace(Badge<CComm>) {
    int32_t held = placeHeld;
    return place_.compare_exchange_strong(held, placeLeft);
}

CSession::Place CSession::EndPlace(Badge<CComm>) { return Place(place_.exchange(placeEnded)); }

bool CSession::pipelines() {
    int64_t piped = pipedSince_.load(std::memory_order_acquire);
    if (piped != 0) return piped > 0;
    if (!admitted_ || !socket_ || socket_->GetAvailableSize() == 0) return false;
    return pipedSince_.compare_exchange_strong(piped, std::max<int64_t>(1, NowMs()));
}

void CSession::InputReady(Badge<CComm>) {
    int64_t since = idleSince_.load(std::memory_order_acquire);
    if (since > 0 && idleSince_.compare_exchange_strong(since, 0)) inputReady_ = true;
}

void CSession::Retire(Badge<CComm>) {
    if (socket_) {
        socket_->Disconnect();
        Socket(nullptr);
    }
    retire();
}

bool CSession::awaitRequest() {
    int64_t since = idleSince_.load(std::memory_order_acquire);
    if (since == kEvictedMark) return false;
    // Its bytes are here: never idle on the way to them.
    if (inputReady_) {
        inputReady_ = false;
        return true;
    }
    // Piped: its next request is here already, and read at once. After a request that had no
    // reply the next one is waited for as any other.
    int64_t piped = pipedSince_.load(std::memory_order_acquire);
    if (piped > 0) {
        if (replied_ && socket_->GetAvailableSize() > 0) return true;
        // Else no longer piped, unless it gave way meanwhile (piped then reads the mark).
        if (pipedSince_.compare_exchange_strong(piped, 0)) piped = 0;
    }
    // It gave way after its reply: the connection is let go of (see Receive).
    if (piped == kEvictedMark) return false;
    // Idle since the connection was admitted, or from now.
    if (since == 0) {
        since = std::max<int64_t>(1, NowMs());
        int64_t busy = 0;
        if (!idleSince_.compare_exchange_strong(busy, since)) return false;
    }
    const bool arrived = socket_->WaitForInput(CSocket::WaitLimit());
    // Whoever changes the mark first wins: the first byte, or the listener's eviction.
    return idleSince_.compare_exchange_strong(since, 0) && arrived;
}

void CSession::beginRequest(std::chrono::steady_clock::time_point limit) {
    pacing_ = true;
    replied_ = false;
    paceStart_ = std::chrono::steady_clock::now();
    paceLimit_ = limit;
    paceTime_ = comm_ ? comm_->RequestTime() : CComm::defaultRequestTime;
    paceBytes_ = 0;
    readBytes_.store(0, std::memory_order_relaxed);
    // Never 0, which reads as not reading.
    const int64_t since = std::chrono::duration_cast<std::chrono::milliseconds>(
                              paceStart_.time_since_epoch())
                              .count();
    readingSince_.store(std::max<int64_t>(1, since), std::memory_order_release);
    socket_->Deadline(paceEnd());
}

std::chrono::steady_clock::time_point CSession::paceEnd() const {
    const int64_t earned = paceTime_ + int64_t(paceBytes_ * 1000 / uint64_t(leastRate));
    return std::min(paceLimit_, paceStart_ + std::chrono::milliseconds(earned));
}

void CSession::credit(uint32_t n) {
    if (!pacing_) return;
    paceBytes_ += n;
    readBytes_.store(paceBytes_, std::memory_order_relaxed);
    socket_->Deadline(paceEnd());
}

bool CSession::endRequest() {
    if (!pacing_) return true;
    pacing_ = false;
    int64_t since = readingSince_.load(std::memory_order_acquire);
    // Read whole after the connection gave way: not served.
    return since != kEvictedMark && readingSince_.compare_exchange_strong(since, 0) &&
           pipedSince_.load(std::memory_order_acquire) != kEvictedMark;
}

void CSession::beginReply() {
    if (!admitted_) return;
    replied_ = true;
    // Bytes here before the reply goes out are a request the client sent without waiting for
    // it: the connection pipelines, from the first such reply on. What comes after the reply
    // may be a faithful client's next request.
    const int64_t now = std::max<int64_t>(1, NowMs());
    int64_t piped = pipedSince_.load(std::memory_order_acquire);
    if (socket_->GetAvailableSize() > 0) {
        if (piped == 0) pipedSince_.compare_exchange_strong(piped, now);
    } else if (piped > 0) {
        pipedSince_.compare_exchange_strong(piped, 0);
    }
    int64_t none = 0;
    // Never 0, which reads as not sending.
    sendingSince_.compare_exchange_strong(none, now);
}

void CSession::sentPart() {
    int64_t since = sendingSince_.load(std::memory_order_acquire);
    if (since > 0) sendingSince_.compare_exchange_strong(since, std::max<int64_t>(1, NowMs()));
}

void CSession::endReply() {
    int64_t since = sendingSince_.load(std::memory_order_acquire);
    if (since > 0) sendingSince_.compare_exchange_strong(since, 0);
}

void CSession::Abort() {
    const std::lock_guard<std::mutex> hold(socketLock_);
    if (socket_) socket_->Shutdown();
}

void CSession::StopInput() {
    const std::lock_guard<std::mutex> hold(socketLock_);
    if (socket_) socket_->StopInput();
}

bool CSession::portEmpty() const {
    const TPtr<CPort> port = GetPort();
    return !port || port->Empty();
}

bool CSession::match(void* key) { return key && sessionID_ == static_cast<const char*>(key); }

bool CSession::Post(TPtr<CCommCmmd> command) {
    const uint32_t code = command ? command->Code() : 0;
    const std::lock_guard<std::mutex> hold(posting_);
    if (!Accepting()) return false;
    if (onOwnThread()) {
        TPtr<CItem> item(std::move(command));
        if (!GetPort()->TryPost(item)) return false;
        count(code);
        return true;
    }
    // Counted before the session can take it: a count read on the session's thread then
    // holds every command it has been handed.
    count(code);
    GetPort()->Post(std::move(command));
    return true;
}

void CSession::count(uint32_t code) {
    switch (code) {
        case cmdSendMessage: postedSends_.fetch_add(1, std::memory_order_relaxed); break;
        case cmdReceiveMessage: postedReceives_.fetch_add(1, std::memory_order_relaxed); break;
        case cmdCloseSession: postedCloses_.fetch_add(1, std::memory_order_relaxed); break;
        default: break;
    }
}

CSession::aPosted CSession::Posted() const {
    aPosted posted;
    posted.sends = postedSends_.load(std::memory_order_relaxed);
    posted.receives = postedReceives_.load(std::memory_order_relaxed);
    posted.closes = postedCloses_.load(std::memory_order_relaxed);
    return posted;
}

void CSession::Close() {
    SysLog::Log('K', "CSession.Close:       * Entry");
    Post(new CCommCmmd(cmdCloseSession, new CItem, new CCommResult(false)));
}

void CSession::Interrupt() {
    Abort();
    Close();
}

void CSession::Run() {
    Log('D', "CSession.Run:            Starting session %s with %s:%d", CommIDPtr(), CommIPPtr(),
        CommPort());
    bool closed = false;
    while (Running()) {
        Log('K', "CSession.Run:            Waiting for a command");
        TPtr<CCommCmmd> command = itemOf<CCommCmmd>(GetPort()->Receive());
        if (!command) {
            // Scripts can post any item to the port: only commands are carried out.
            Log('D', "CSession.Run:          * An item that is no command was ignored");
            continue;
        }
        setCurrent(command->Result() ? command->Result()
                                     : TPtr<CCommResult>(new CCommResult(false)));
        if (!execute(command)) {
            closed = true;
            break;
        }
        // With further commands queued the release is left to the last of them, so that a
        // waiting caller is woken once the burst is done.
        if (portEmpty()) {
            current_->Release();
            // A served request is over once nothing more is queued for it.
            if (serving_) break;
        }
    }
    Log('L', "CSession.Run:            Stopping session %s", CommIDPtr());
    if (socket_) {
        socket_->Disconnect();
        Socket(nullptr);
    }
    Log('K', "CSession.Run:            Disconnect from %s:%d succeeded for %s", CommIPPtr(),
        CommPort(), CommIDPtr());
    if (current_ && (closed || !serving_)) {
        current_->SetResult(0);
        current_->Release();
    }
    setCurrent(nullptr);
    retire();
}

bool CSession::execute(TPtr<CCommCmmd> command) {
    switch (command->Code()) {
        case cmdOpenConnect:
            Log('K', "CSession.Run:            Received OpenConnect -connect command  for %s",
                CommIDPtr());
            openConnect();
            return true;
        case cmdCloseSession:
            Log('K', "CSession.Run:            Received CloseSession command for %s", CommIDPtr());
            return false;
        case cmdSendMessage: {
            Log('K', "CSession.Run:            Received SendMessage command for %s", CommIDPtr());
            TPtr<CSendMessage> message = itemOf<CSendMessage>(command->Payload());
            if (!socket_ || !socket_->IsOpen()) {
                current_->SetResult(errCommNoConnection);
            } else if (!Send(message)) {
                Log('D', "CSession.Run:          * SendMessage failed for %s", CommIDPtr());
            }
            Log('K', "CSession.Run:            SendMessage processing complete for %s",
                CommIDPtr());
            return true;
        }
        case cmdReceiveMessage: {
            Log('K', "CSession.Run:            Received ReceiveMessage command for %s",
                CommIDPtr());
            TPtr<CReceiveMessage> message = itemOf<CReceiveMessage>(command->Payload());
            if (message && message->Request()) serving_ = true;
            if (!socket_ || !socket_->IsOpen()) {
                current_->SetResult(errCommNoConnection);
            } else if (!Receive(message)) {
                Log('D', "CSession.Run:          * ReceiveMessage failed for %s", CommIDPtr());
            }
            Log('K', "CSession.Run:            ReceiveMessage processing complete for %s",
                CommIDPtr());
            return true;
        }
        default:
            // Commands can come from scripts: an unknown one is refused, not fatal.
            Log('D', "CSession.Run:          * Received unrecognized command (%ld) for %s",
                long(command->Code()), CommIDPtr());
            current_->SetResult(errCommUnknownCommand);
            return true;
    }
}

void CSession::openConnect() {
    if (socket_ && socket_->IsOpen()) {
        Log('D', "CSession.Run:          * Connect to %s:%d failed for %s", CommIPPtr(), CommPort(),
            CommIDPtr());
        current_->SetResult(errCommConnect);
        return;
    }
    Socket(new CSocket(-1, true));
    if (socket_->ClientConnect(CommIPPtr(), CommPort())) {
        Log('K', "CSession.Run:            Connect to %s:%d succeeded for %s", CommIPPtr(),
            CommPort(), CommIDPtr());
        current_->SetResult(0);
        return;
    }
    Log('D', "CSession.Run:          * Connect to %s:%d failed for %s (%s)", CommIPPtr(),
        CommPort(), CommIDPtr(), socket_->GetLastErrorMessage());
    Socket(nullptr);
    current_->SetResult(errCommConnect);
}

void CSession::retire() {
    accepting_.store(false, std::memory_order_release);
    // Commands still queued (or being posted) are answered at once rather than left waiting.
    auto drain = [this] {
        while (!portEmpty()) {
            TPtr<CCommCmmd> command = itemOf<CCommCmmd>(GetPort()->Receive());
            if (!command) continue;
            command->SetResult(errCommNoSession);
            if (command->Result()) command->Result()->Release();
        }
    };
    drain();
    { const std::lock_guard<std::mutex> hold(posting_); }
    drain();
    if (comm_) comm_->sessionEnded(this);
}

#include "base/comm/comm.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/comm/lingerer.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/heap.h"

std::atomic<CComm*> CComm::theComm{nullptr};
std::atomic<int16_t> CComm::patience{100};

namespace {

constexpr uint32_t kListenerStack = 16000;
constexpr uint32_t kWatcherStack = 8000;
constexpr uint32_t kWatchIntervalMs = 100;
// A server session needs little stack: its deepest frames are a few line buffers.
constexpr uint32_t kSessionStack = 256 * 1024;
// The sessions' threads: a few stay for the next connections, the others end once idle for a
// while, so that a burst of connections leaves no crowd of threads behind.
constexpr size_t kSessionThreadsKept = 4;
constexpr std::chrono::milliseconds kSessionThreadIdle{2000};
// Refused connections answered at once, each read for at most this long before it is told;
// beyond them a refused connection is told at once, with what it has sent so far read.
constexpr int32_t kMostRefusing = 16;
constexpr int32_t kRefusalWaitMs = 1000;
constexpr char kBusy[] = "HTTP/1.0 503 Service Unavailable\r\n\r\n";
// Connections the listener takes before it looks at the parked ones again.
constexpr int32_t kAcceptRound = 64;
// However low the session limit, as many connections as this may linger at once.
constexpr int32_t kFewestLingering = 64;
// Connections waiting for room at once, and how often they try for it.
constexpr size_t kMostWaiting = 64;
constexpr int32_t kWaitingTryMs = 10;


// Every operation reports through the caller's result: without one it does nothing.
bool noResult(const char* operation) {
    SysLog::Log('D', "CComm.%s:    * No result object given", operation);
    return false;
}

// Waits until the session has handed the result back from the command before. On the session's
// own thread (a script answering the request the session serves) nothing is carried out until
// the caller returns, so that wait could only run out: the commands queue in order instead.
bool handedBack(const CSession& session, CCommResult& result) {
    return session.OnSessionThread() || result.Wait();
}

// Tells a refused client so, and ends the output. With wait the client's header block is read
// first (within kRefusalWaitMs), so that the status reaches it rather than a reset; without,
// only what it has sent already is read.
void AnswerBusy(CSocket& socket, bool wait) {
    if (wait) {
        socket.Deadline(kRefusalWaitMs);
        char line[sizeString];
        for (int32_t n = 0; n < CSession::maxHeaderLines; ++n) {
            if (!socket.GetLine(line, int16_t(sizeof line), true) || line[0] == '\0') break;
        }
    } else {
        socket.Discard(0);
    }
    socket.Send(kBusy, uint32_t(sizeof kBusy - 1));
    socket.EndOutput();
}

// What a session keeps for its peer, in the order they give way: nothing, a book, a lock.
constexpr int32_t kKeepsLock = 2;
int32_t KeptFor(const CSession& session) {
    return session.HoldsLock() ? kKeepsLock : session.KeepsPeerState() ? 1 : 0;
}

// How a session ranks for giving way: the lowest goes first.
struct aWayRank {
    int32_t keeps;
    int32_t held;
    int32_t way;
    int64_t since;
    bool operator<(const aWayRank& o) const {
        if (keeps != o.keeps) return keeps < o.keeps;
        if (held != o.held) return held > o.held;
        if (way != o.way) return way < o.way;
        return since < o.since;
    }
};

// As many threads at once make a burst, whose memory is handed back once they have ended.
constexpr size_t kBurstThreads = 16;
// Bodies and replies of as many bytes served have their memory handed back once none has been
// for a moment, at most once a second.
constexpr uint64_t kServedBytes = uint64_t(4) << 20;
// Only bodies and replies of this size or more count: what small ones free the heap uses again
// at once, and counting them would make every request of every session touch the same counters.
constexpr uint64_t kLargeServed = 64 * 1024;
constexpr int64_t kServedSettleMs = 200;
constexpr int64_t kHeapReturnGapMs = 1000;

}  // namespace

// ---- CSessionDict ----

CSessionDict::CSessionDict(int16_t size) : CHshList(size), section_(new CCriticalSection) {
    SetTypeCode(kType);
}

int16_t CSessionDict::hash(void* key) {
    return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
}

void* CSessionDict::itemKey(CItem* item) {
    if (!item->Isa(CSession::kType)) return nullptr;
    return const_cast<char*>(static_cast<CSession*>(item)->CommIDPtr());
}

bool CSessionDict::InsertSession(const char* id, TPtr<CSession> session) {
    CLock hold(section_);
    void* key = const_cast<char*>(id);
    if (GetFirstItem(key)) return false;
    session->ListedIn(this, {});
    Insert(key, std::move(session), atTail);
    count_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

TPtr<CSession> CSessionDict::GetFirstSession(const char* id) {
    TPtr<CItem> found;
    {
        CLock hold(section_);
        found = GetFirstItem(const_cast<char*>(id));
    }
    return tlCast<CSession>(found);
}

TPtr<CSession> CSessionDict::RemoveSession(const char* id) {
    TPtr<CItem> found;
    {
        CLock hold(section_);
        if (GetFirstItem(const_cast<char*>(id))) found = Remove(atAfter, false);
    }
    return tlCast<CSession>(found);
}

void CSessionDict::EachSession(const std::function<void(CSession&)>& visit) {
    CLock hold(section_);
    for (int16_t i = 0; i < Size(); ++i) {
        TPtr<CList> bucket = GetList(i);
        for (CItem* item = bucket ? bucket->HeadRaw() : nullptr; item; item = item->NextRaw()) {
            if (item->Isa(CSession::kType)) visit(*static_cast<CSession*>(item));
        }
    }
}

void CSessionDict::unlist(const TPtr<CItem>& item) {
    if (item && item->Isa(CSession::kType))
        static_cast<CSession*>(item.Ptr())->ListedIn(nullptr, {});
}

TPtr<CItem> CSessionDict::Remove(AtWhere where, bool discard) {
    TPtr<CItem> removed;
    {
        CLock hold(section_);
        removed = CHshList::Remove(where, false);
        if (removed) count_.fetch_sub(1, std::memory_order_relaxed);
        unlist(removed);
    }
    return discard ? TPtr<CItem>() : removed;
}

void CSessionDict::Flush() { TakeAll(); }

std::vector<TPtr<CSession>> CSessionDict::TakeAll() {
    std::vector<TPtr<CSession>> taken;
    CLock hold(section_);
    for (int16_t i = 0; i < Size(); ++i) {
        TPtr<CList> bucket = GetList(i);
        if (!bucket) continue;
        while (bucket->GotoHead()) {
            TPtr<CItem> removed = bucket->Remove(atAfter, false);
            unlist(removed);
            taken.push_back(tlCast<CSession>(removed));
        }
    }
    CHshList::Flush();
    count_.store(0, std::memory_order_relaxed);
    return taken;
}

// ---- CListen ----

CListen::CListen(CComm* comm, TPtr<CSocket> socket, int32_t port, TPtr<CCommResult> result,
                 int16_t capacity)
    : CThread(capacity),
      comm_(comm),
      socket_(std::move(socket)),
      port_(port),
      result_(std::move(result)) {
    SetTypeCode(kType);
    TL_ASSERT_AS(comm_, "comm");
    TL_ASSERT_AS(result_, "result");
}

CListen::~CListen() { SysLog::Log('D', "CListen destructing"); }

void CListen::Disconnect() {
    Log('K', "CListen.Disconnect:     Entry");
    if (socket_) socket_->Shutdown();
}

void CListen::Run() {
    Log('C', "CListen.Run:            Entry");
    Log('D', "CListen.Run:             Listening to port %ld", long(port_));
    std::vector<uint64_t> ready;
    bool listens = room_.Add(socket_->Number(), kListening);
    if (!listens) Log('D', "CListen.Run:           * Cannot wait for connections");
    while (listens && Running()) {
        const int32_t due = expire();
        const int32_t retry = retryWaiting();
        const int32_t timeout = due < 0 ? retry : retry < 0 ? due : std::min(due, retry);
        if (!room_.Wait(timeout, ready)) {
            Log('D', "CListen.Run:           * Waiting failed");
            Pause(1);
            continue;
        }
        for (const uint64_t key : ready) {
            if (key == kListening)
                listens = acceptWaiting();
            else
                unpark(key);
        }
    }
    for (auto& [key, session] : parked_) {
        room_.Remove(session->Socket()->Number());
        comm_->dropParked(session);
    }
    parked_.clear();
    arrivals_.clear();
    waiting_.clear();
    socket_->Disconnect();
    Log('D', "CListen::Run terminating");
    result_->SetResult(0);
    result_->Release();
}

bool CListen::acceptWaiting() {
    // A bounded round, so that a flood of connections does not keep the parked ones waiting.
    for (int32_t round = 0; round < kAcceptRound; ++round) {
        TPtr<CSocket> accepted = socket_->AcceptWaiting();
        if (!accepted) {
            if (socket_->Aborted() || !Running()) return false;
            if (socket_->GetLastErrorCode() != os::sockWouldBlock) {
                // A peer that gave up before its accept, or no descriptor free for a moment:
                // the listener stays, a little later.
                Log('D', "CListen.Run:           * Accept failed (%s)",
                    socket_->GetLastErrorMessage());
                Pause(1);
            }
            return true;
        }
        comm_->reap();
        const int64_t waitUntil = CSession::NowMs() + CSession::momentMs;
        if (TPtr<CSession> session = getSession(accepted, waitUntil)) start(session);
    }
    return true;
}

void CListen::start(TPtr<CSession> session) {
    // A client that has sent already is served at once.
    if (session->Socket()->GetAvailableSize() > 0)
        comm_->launch(session, true);
    else
        park(session);
}

int32_t CListen::retryWaiting() {
    if (waiting_.empty()) return -1;
    const int64_t now = CSession::NowMs();
    if (now < nextTry_) return int32_t(nextTry_ - now);
    std::deque<aWaiting> trying;
    trying.swap(waiting_);
    for (aWaiting& waiting : trying) {
        const int64_t waitUntil = waiting.until > now ? waiting.until : 0;
        if (TPtr<CSession> session = getSession(waiting.socket, waitUntil)) start(session);
    }
    nextTry_ = now + kWaitingTryMs;
    return waiting_.empty() ? -1 : kWaitingTryMs;
}

void CListen::park(TPtr<CSession> session) {
    const uint64_t key = ++parkings_;
    if (!room_.Add(session->Socket()->Number(), key)) {
        comm_->launch(session, false);
        return;
    }
    parked_[key] = session;
    arrivals_.push_back(key);
}

void CListen::unpark(uint64_t key) {
    const auto found = parked_.find(key);
    if (found == parked_.end()) return;
    TPtr<CSession> session = std::move(found->second);
    parked_.erase(found);
    room_.Remove(session->Socket()->Number());
    // Ready with nothing to read: the client hung up, and its session needs no thread.
    if (session->Evicted() || session->Socket()->GetAvailableSize() == 0)
        comm_->dropParked(session);
    else
        comm_->launch(session, true);
}

void CListen::settleParked() {
    std::vector<uint64_t> ready;
    if (parked_.empty() || !room_.Wait(0, ready)) return;
    // The listening socket stays ready for the accepting round under way.
    for (const uint64_t key : ready)
        if (key != kListening) unpark(key);
}

int32_t CListen::expire() {
    const int64_t now = CSession::NowMs();
    while (!arrivals_.empty()) {
        const uint64_t key = arrivals_.front();
        const auto parked = parked_.find(key);
        if (parked != parked_.end()) {
            const TPtr<CSession>& session = parked->second;
            const int64_t since = session->IdleSince();
            if (since != 0) {
                const int64_t due = since + CSession::FirstRequestWait();
                if (due > now) return int32_t(due - now);
                Log('D', "CListen.Run:           * No request from %s in time",
                    session->CommIPPtr());
                session->Evict(since);
            }
        }
        arrivals_.pop_front();
        // Evicted now or before: it goes at once.
        if (parked != parked_.end()) unpark(key);
    }
    return -1;
}

TPtr<CSession> CListen::getSession(TPtr<CSocket> accepted, int64_t waitUntil) {
    Log('K', "CListen.getSession:     Entry");
    const char* peer = accepted->PeerIP() ? accepted->PeerIP() : "0.0.0.0";
    // A client whose request is on its way is served, and one that hung up goes, before any
    // other is made to give way.
    if (!comm_->hasRoom(peer)) settleParked();
    bool soon = false;
    if (!comm_->makeRoom(peer, accepted->GetAvailableSize() > 0, soon)) {
        // A client waits a moment for a session that is only too young to give way yet, or for
        // its own request to come where a settled one would give way to it, rather than be
        // told the server is busy.
        if (soon && waitUntil > 0 && (waiting_.size() < kMostWaiting || displaceSilent())) {
            waiting_.push_back({accepted, waitUntil});
            return TPtr<CSession>();
        }
        // Full of requests in progress: the peer hears so instead of waiting for a session
        // that will not come.
        Log('D', "CListen.getSession:   * Too many sessions, %s refused", peer);
        comm_->refuse(accepted);
        return TPtr<CSession>();
    }
    char id[sizeName];
    GetID(id, int16_t(sizeof id));
    TPtr<CSession> session = comm_->newSession(id, peer, 0, "");
    if (!session) {
        Log('D', "CListen.getSession:   * No session made");
        return TPtr<CSession>();
    }
    session->Socket(accepted);
    if (!comm_->admit(session)) {
        Log('D', "CListen.getSession:   * Session not admitted");
        return TPtr<CSession>();
    }
    return session;
}

bool CListen::displaceSilent() {
    const auto silent = std::find_if(waiting_.begin(), waiting_.end(), [](aWaiting& waiting) {
        return waiting.socket->GetAvailableSize() == 0;
    });
    if (silent == waiting_.end()) return false;
    Log('D', "CListen.getSession:   * A waiting connection that sent nothing gave way");
    TPtr<CSocket> socket = std::move(silent->socket);
    waiting_.erase(silent);
    comm_->refuse(socket);
    return true;
}

// ---- CWatcher ----

CWatcher::CWatcher(CComm* comm, aLingerer& lingerer, TPtr<CCommResult> result, int16_t capacity)
    : CThread(capacity), comm_(comm), lingerer_(lingerer), result_(std::move(result)) {
    TL_ASSERT_AS(result_, "result");
    SysLog::Log('X', "CWatcher constructing");
}

CWatcher::~CWatcher() { SysLog::Log('X', "CWatcher destructing"); }

void CWatcher::Wake() { lingerer_.Wake(); }

void CWatcher::Run() {
    Log('X', "CWatcher.Run:           Entry");
    Log('X', "CWatcher.Run:           Starting");
    int64_t tidyAt = CSession::NowMs() + kWatchIntervalMs;
    while (Running()) {
        const int64_t now = CSession::NowMs();
        if (now < tidyAt) {
            // At most as many connections linger as the table holds sessions, and a few more.
            lingerer_.Watch(int32_t(tidyAt - now),
                            size_t(std::max(comm_->SessionLimit(), kFewestLingering)));
            continue;
        }
        // Ten lines a second would flood a log that always shows level X.
        Log('K', "CWatcher.Run running");
        comm_->tidy();
        tidyAt = CSession::NowMs() + kWatchIntervalMs;
    }
    Log('X', "CWatcher.Run terminating");
    result_->SetResult(0);
    result_->Release();
}

// ---- CComm ----

CComm::CComm(TPtr<CAtom> owner, const char* userName, const char* secondName, int32_t port,
             int16_t patienceValue, int16_t listenerCapacity)
    : owner_(std::move(owner)),
      port_(port),
      listenerResult_(new CCommResult()),
      listenerCapacity_(listenerCapacity),
      sessions_(new CSessionDict(dictSize)),
      lingerer_(std::make_unique<aLingerer>()) {
    SetTypeCode(kType);
    // The name comes from the preferences, which may leave it empty: sessions then announce
    // none.
    userName_ = userName ? userName : "";
    secondName_ = secondName ? secondName : "";
    patience.store(patienceValue, std::memory_order_relaxed);
    CComm* none = nullptr;
    theComm.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

CComm::~CComm() {
    if (IsOpen()) CloseComm(new CCommResult(false));
    CComm* self = this;
    theComm.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void CComm::log(char level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CThread::LogAs(0, level, format, args);
    va_end(args);
}

TPtr<CSession> CComm::newSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                                 const char* userName) {
    return new CSession(this, owner_, userName, secondName_.c_str(), sessionID, hostIP, hostPort,
                        port_, sessionCapacity);
}

bool CComm::OpenComm(TPtr<CCommResult> result) {
    log('X', "CComm.OpenComm:        * Entry");
    if (!result) return noResult("OpenComm");
    const std::lock_guard<std::mutex> hold(control_);
    result->SetResult(errCommPending);
    if (IsOpen()) {
        result->SetResult(0);
        result->Release();
        return true;
    }
    CSocket::Initialize(patience.load(std::memory_order_relaxed));
    pool_ = std::make_unique<os::ThreadPool>(kSessionStack, kSessionThreadsKept,
                                             kSessionThreadIdle, threadCeiling());
    if (port_ != 0) {
        if (patience.load(std::memory_order_relaxed) < 0) patience.store(0);
        // Nothing of the endpoint stays when it cannot listen.
        const auto notListening = [&] {
            listener_ = nullptr;
            pool_ = nullptr;
            CSocket::UnInitialize();
            result->SetResult(errCommListen);
            result->Release();
            return false;
        };
        TPtr<CSocket> socket = new CSocket(-1, true);
        if (!socket->ServerConnectAt(port_, ListenAddress())) {
            log('D', "CListen.Run:             * Failed - ServerConnect error %s (address %s)",
                socket->GetLastErrorMessage(), ListenAddress());
            socket = nullptr;
            return notListening();
        }
        listener_ = new CListen(this, socket, port_, listenerResult_, listenerCapacity_);
        if (!listener_->Ready()) {
            log('D', "CListen.Run:             * Failed - no poller for the connections");
            return notListening();
        }
        listener_->Start(kListenerStack);
        listening_.store(true, std::memory_order_release);
    }
    watcherResult_ = new CCommResult();
    lingerer_->Open();
    watcher_ = new CWatcher(this, *lingerer_, watcherResult_, sessionCapacity);
    watcher_->Start(kWatcherStack);
    log('X', "CComm.OpenComm:        * Watcher started");
    opened_.store(true, std::memory_order_release);
    result->SetResult(0);
    result->Release();
    return true;
}

void CComm::closeSession(TPtr<CSession> session) {
    log('X', "CComm.CloseComm:       * Found session %d", session->GetNumber());
    if (!session->Running()) {
        log('X', "CComm.CloseComm:         Session %d closed (%d:%s)", session->GetNumber(),
            int32_t(session->RefCount()), session->CommIDPtr());
        session->Join();
        return;
    }
    log('X', "CComm.CloseComm:         Closing session %d (%d:%s)", session->GetNumber(),
        int32_t(session->RefCount()), session->CommIDPtr());
    TPtr<CCommResult> result = new CCommResult();
    // A read the session is blocked in returns at once, but what it was handed to send before
    // the close (a script's reply posted just before the program quits) still goes out; a
    // session that does not reach the close in time is cut off.
    session->StopInput();
    const bool posted = session->Post(
        new CCommCmmd(cmdCloseSession, new CCloseSession(session->CommIDPtr()), result));
    if (!posted || !result->Wait(kCloseGraceMs)) session->Abort();
    session->Join();
    log('X', "CComm.CloseComm:       * Session %d closed", session->GetNumber());
}

bool CComm::CloseComm(TPtr<CCommResult> result) {
    log('X', "CComm.CloseComm:       * Entry");
    if (!result) return noResult("CloseComm");
    const std::lock_guard<std::mutex> hold(control_);
    const bool wasOpen = opened_.exchange(false, std::memory_order_acq_rel);
    result->SetResult(errCommPending);
    if (listener_) {
        listening_.store(false, std::memory_order_release);
        listener_->Disconnect();
        listener_->Join();
        log('X', "CComm.CloseComm:       * Listener closed");
    }
    if (watcher_) {
        watcher_->Wake();
        watcher_->Join();
        log('X', "CComm.CloseComm:       * Watcher closed");
    }
    // Taken out under the dictionary's lock, closed outside it: an ending session takes that
    // lock to leave the dictionary. Every blocked read returns first, so that sessions waiting
    // for a thread of the pool get one.
    std::vector<TPtr<CSession>> sessions = sessions_->TakeAll();
    for (TPtr<CSession>& session : sessions) session->StopInput();
    for (TPtr<CSession>& session : sessions) closeSession(session);
    std::vector<TPtr<CSession>> ended;
    {
        const std::lock_guard<std::mutex> held(endedLock_);
        ended.swap(ended_);
    }
    for (TPtr<CSession>& session : ended) session->Join();
    // What the sessions let go of is closed now, drained or not.
    lingerer_->Close();
    log('X', "CComm.CloseComm:       * Closed sessions");
    listener_ = nullptr;
    watcher_ = nullptr;
    pool_ = nullptr;
    if (wasOpen) CSocket::UnInitialize();
    result->SetResult(0);
    result->Release();
    log('X', "CComm.CloseComm:       * Closed Comm");
    return true;
}

TPtr<CSession> CComm::find(const char* sessionID) {
    if (StrEmpty(sessionID)) return TPtr<CSession>();
    if (CSession* own = ownSession(sessionID)) return TPtr<CSession>(own);
    TPtr<CSession> session = sessions_->GetFirstSession(sessionID);
    return session && session->Accepting() ? session : TPtr<CSession>();
}

CSession* CComm::ownSession(const char* sessionID) const {
    CThread* thread = CThread::Current();
    if (!thread || !thread->Isa(CSession::kType)) return nullptr;
    auto* session = static_cast<CSession*>(thread);
    return session->ListedIn() == sessions_.Ptr() && session->Accepting() &&
                   std::strcmp(session->CommIDPtr(), sessionID) == 0
               ? session
               : nullptr;
}

bool CComm::startSession(TPtr<CSession> session) {
    if (!pool_ || !sessions_->InsertSession(session->CommIDPtr(), session)) return false;
    if (session->Start(*pool_)) return true;
    sessions_->RemoveSession(session->CommIDPtr());
    return false;
}

bool CComm::hasRoom(const char* peer) {
    // Sessions that have ended already (and wait to be freed), or given way, hold no place.
    return PeerSessions(peer) < PeerLimit() && TableSessions() < SessionLimit();
}

int32_t CComm::TableSessions() {
    // Under the lock that a session's leaving takes: its place and its entry change together.
    const std::lock_guard<std::mutex> held(endedLock_);
    return sessions_->Count() - going_.load(std::memory_order_relaxed);
}

void CComm::leavePlace(CSession& session) {
    {
        const std::lock_guard<std::mutex> held(endedLock_);
        if (!session.LeavePlace({})) return;
        going_.fetch_add(1, std::memory_order_relaxed);
    }
    leavePeer(session.CommIP());
}

bool CComm::makeRoom(const char* peer, bool asked, bool& soon) {
    soon = false;
    if (hasRoom(peer)) return true;
    // One session gone makes the room for both bounds: at the peer's bound, one of its own.
    return giveWay(peer, PeerSessions(peer) >= PeerLimit(), asked, soon);
}

bool CComm::giveWay(const char* peer, bool ownOnly, bool asked, bool& soon) {
    // A session chosen may move on before it is closed: then the next one.
    for (int32_t tries = 0; tries < 8; ++tries) {
        CSession::aStanding standing;
        TPtr<CSession> chosen = NextToGiveWay(peer, ownOnly, standing, asked);
        if (!chosen) {
            soon = standing.young;
            return false;
        }
        if (chosen->GiveWay(standing)) {
            leavePlace(*chosen);
            return true;
        }
    }
    return false;
}

TPtr<CSession> CComm::NextToGiveWay(const char* peer, bool ownOnly,
                                    CSession::aStanding& standing, bool asked) {
    const std::string from = peer ? peer : "";
    std::unordered_map<std::string, int32_t> held;
    {
        const std::lock_guard<std::mutex> hold(peersLock_);
        for (const auto& [address, entry] : peers_) held[address] = entry.sessions;
    }
    const auto heldBy = [&held](const std::string& address) {
        const auto found = held.find(address);
        return found == held.end() ? 0 : found->second;
    };
    const int32_t own = heldBy(from);
    int32_t most = 0;
    for (const auto& entry : held) most = std::max(most, entry.second);
    // Of its own only when the newcomer's address holds the most.
    const bool ownHoldsMost = std::all_of(held.begin(), held.end(), [&](const auto& entry) {
        return entry.first == from || entry.second < own;
    });
    const int64_t now = CSession::NowMs();
    const int64_t settle = SettleTime();
    // Sessions that gave way finish on their threads; a session whose thread runs gives way
    // only while fewer than mostGoing do, and may soon.
    const bool threadsSpare = going_.load(std::memory_order_acquire) < mostGoing;
    struct aCandidate {
        // Held from the dictionary's lock on: a session may leave it meanwhile.
        TPtr<CSession> session;
        CSession::aStanding standing;
        aWayRank rank;
        bool settled;
        bool own;
    };
    std::vector<aCandidate> candidates;
    // A session only too young to give way yet, or a settled one that waits for the newcomer's
    // request; one too young that keeps nothing for its peer.
    bool soon = false;
    bool spared = false;
    // The least kept for its peer by a candidate that holds no lock.
    int32_t lowest = INT32_MAX;
    sessions_->EachSession([&](CSession& session) {
        if (!session.Admitted() || (ownOnly && from != session.CommIPPtr())) return;
        const CSession::aStanding its = session.Standing(now);
        const int32_t keeps = KeptFor(session);
        if (its.way == CSession::aStanding::none) {
            soon = soon || its.young;
            spared = spared || (its.young && keeps == 0);
            return;
        }
        if (!threadsSpare && session.GetState() != THREAD_READY) {
            soon = true;
            return;
        }
        const std::string address = session.CommIPPtr();
        const int32_t itsHeld = heldBy(address);
        const bool pacing = its.way == CSession::aStanding::pacing;
        // A request that keeps up goes only for a newcomer beyond the session limit, and only of
        // the address holding the most.
        if (pacing && (ownOnly || itsHeld < most)) return;
        const bool settled = !pacing && now - its.since >= settle;
        // A reply its client does not read is in the way only once it has settled.
        if (its.sending && !settled) return;
        if (keeps == kKeepsLock) {
            // A lock holder that works goes for nobody, a settled one only for a newcomer whose
            // request has come: the one longest idle or stalled, whatever its address holds.
            if (!settled) return;
            if (!asked) {
                soon = true;
                return;
            }
            candidates.push_back({TPtr<CSession>(&session), its, aWayRank{keeps, 0, 0, its.since},
                                  settled, address == from});
            return;
        }
        candidates.push_back({TPtr<CSession>(&session), its,
                              aWayRank{keeps, itsHeld, int32_t(its.way), its.since}, settled,
                              address == from});
        lowest = std::min(lowest, keeps);
    });
    const aCandidate* chosen = nullptr;
    for (const aCandidate& candidate : candidates) {
        // Lock holders are candidates only as they may go (above), and rank last.
        bool may = ownOnly || candidate.rank.keeps == kKeepsLock;
        if (!may && candidate.settled) {
            may = asked;
            soon = soon || !asked;
        }
        // Connections cut and made again cannot chase one another through the sessions that
        // have not settled; of those, one that keeps more for its peer than another candidate
        // does not go.
        if (!may && candidate.rank.keeps == lowest)
            may = candidate.own ? ownHoldsMost : candidate.rank.held >= own + 2;
        if (may && (!chosen || candidate.rank < chosen->rank)) chosen = &candidate;
    }
    // What is kept for a peer goes only when nothing else will, even in a moment: a book kept
    // by a session that has settled goes as any other.
    if (!chosen ||
        (chosen->rank.keeps > 0 && spared && !(chosen->rank.keeps == 1 && chosen->settled))) {
        standing = CSession::aStanding{};
        standing.young = soon;
        return TPtr<CSession>();
    }
    standing = chosen->standing;
    return chosen->session;
}

bool CComm::admit(TPtr<CSession> session) {
    const std::string peer = session->CommIP();
    // Counted for its address and idle before it is listed: a session listed and not yet idle
    // would read as one whose request is under way.
    {
        const std::lock_guard<std::mutex> held(peersLock_);
        ++peers_[peer].sessions;
    }
    session->Admitted({});
    if (sessions_->InsertSession(session->CommIDPtr(), session)) return true;
    leavePeer(peer);
    return false;
}

bool CComm::launch(TPtr<CSession> session, bool ready) {
    if (ready) session->InputReady({});
    session->Post(new CCommCmmd(cmdReceiveMessage, new CReceiveMessage(session->CommIDPtr(), true),
                                new CCommResult(false)));
    if (pool_ && session->Start(*pool_)) return true;
    log('D', "CListen.getSession:   * Session thread not started");
    dropParked(session);
    return false;
}

void CComm::dropParked(TPtr<CSession> session) { session->Retire({}); }

void CComm::refuse(TPtr<CSocket> accepted) {
    // What the client sends after the status is taken until it closes, so that it reads the
    // status rather than a reset: off the thread, where the lingerer takes it.
    const auto answer = [this, accepted](bool wait) {
        AnswerBusy(*accepted, wait);
        if (Linger(accepted)) return;
        if (wait) accepted->Discard(kRefusalWaitMs);
        accepted->Disconnect();
    };
    // The pool lives while the listener runs.
    if (refusing_.fetch_add(1, std::memory_order_relaxed) < kMostRefusing &&
        pool_->Run([this, answer] {
            answer(true);
            refusing_.fetch_sub(1, std::memory_order_relaxed);
        }))
        return;
    refusing_.fetch_sub(1, std::memory_order_relaxed);
    answer(false);
}

int32_t CComm::PeerSessions(const char* peer) {
    const std::lock_guard<std::mutex> held(peersLock_);
    const auto found = peers_.find(peer ? peer : "");
    return found == peers_.end() ? 0 : found->second.sessions;
}

void CComm::leavePeer(const std::string& peer) {
    const std::lock_guard<std::mutex> held(peersLock_);
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    aPeer& entry = found->second;
    if (--entry.sessions <= 0 && entry.bytes == 0) peers_.erase(found);
}

bool CComm::takeBodyBytes(const std::string& peer, uint64_t bytes) {
    const std::lock_guard<std::mutex> held(peersLock_);
    aPeer& entry = peers_[peer];
    if (entry.bytes + bytes > PeerBytes()) {
        if (entry.sessions <= 0 && entry.bytes == 0) peers_.erase(peer);
        return false;
    }
    entry.bytes += bytes;
    return true;
}

void CComm::giveBodyBytes(const std::string& peer, uint64_t bytes) {
    const std::lock_guard<std::mutex> held(peersLock_);
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    aPeer& entry = found->second;
    entry.bytes -= std::min(entry.bytes, bytes);
    if (entry.sessions <= 0 && entry.bytes == 0) peers_.erase(found);
}

void CComm::SetSessionLimit(int32_t limit) {
    sessionLimit_.store(limit, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(control_);
    if (pool_) pool_->Ceiling(threadCeiling());
}

size_t CComm::threadCeiling() const {
    return size_t(std::max(SessionLimit(), 0)) + size_t(kMostRefusing) + size_t(mostGoing);
}

size_t CComm::SessionThreads() {
    const std::lock_guard<std::mutex> hold(control_);
    return pool_ ? pool_->Threads() : 0;
}

int32_t CComm::LiveSessions() {
    const std::lock_guard<std::mutex> held(endedLock_);
    return sessions_->Count() + int32_t(ended_.size());
}

void CComm::sessionEnded(CSession* session) {
    // A session made elsewhere (by a script) may bear the id of one of this endpoint's.
    const bool listed = sessions_->GetFirstSession(session->CommIDPtr()).Ptr() == session;
    CSession::Place place = CSession::placeEnded;
    {
        // Moved under the lock that LiveSessions counts by, so that the session is never
        // counted in neither place while its run is still ending; and one that gave way leaves
        // the sessions going as it leaves the dictionary.
        const std::lock_guard<std::mutex> held(endedLock_);
        if (session->Admitted()) place = session->EndPlace({});
        if (place == CSession::placeLeft) going_.fetch_sub(1, std::memory_order_relaxed);
        TPtr<CSession> removed =
            listed ? sessions_->RemoveSession(session->CommIDPtr()) : TPtr<CSession>();
        if (removed) ended_.push_back(std::move(removed));
    }
    // Also when the session was taken out of the dictionary before it ended. One that gave way
    // left its address's count then.
    if (place == CSession::placeHeld) leavePeer(session->CommIP());
}

bool CComm::Linger(TPtr<CSocket> socket) { return lingerer_->Take(std::move(socket)); }

void CComm::reap() {
    std::vector<TPtr<CSession>> stopped;
    {
        const std::lock_guard<std::mutex> held(endedLock_);
        for (size_t i = 0; i < ended_.size();) {
            // A session whose thread never started (a parked one) is done as well.
            const int32_t state = ended_[i]->GetState();
            if (state == THREAD_STOPPED || state == THREAD_READY) {
                stopped.push_back(std::move(ended_[i]));
                ended_[i] = std::move(ended_.back());
                ended_.pop_back();
            } else {
                ++i;
            }
        }
    }
    for (TPtr<CSession>& session : stopped) session->Join();
}

void CComm::tidy() {
    reap();
    // The pool is made before the watcher starts and goes after it has ended.
    const size_t threads = pool_ ? pool_->Threads() : 0;
    busiest_ = std::max(busiest_, threads);
    const bool burstEnded = threads <= kSessionThreadsKept && busiest_ > kBurstThreads;
    const int64_t now = CSession::NowMs();
    const uint64_t served = servedBytes_.load(std::memory_order_relaxed);
    const bool largeServed = served >= kServedBytes &&
                             now - lastServed_.load(std::memory_order_relaxed) >= kServedSettleMs &&
                             now - heapReturned_ >= kHeapReturnGapMs;
    if (!burstEnded && !largeServed) return;
    // What the burst's threads, or the large bodies and replies, freed stays in the heap's arenas
    // until it is handed back.
    os::ReturnFreeHeap();
    heapReturned_ = now;
    heapReturns_.fetch_add(1, std::memory_order_relaxed);
    servedBytes_.fetch_sub(served, std::memory_order_relaxed);
    if (burstEnded) busiest_ = threads;
}

void CComm::BytesServed(uint64_t bytes) {
    if (bytes < kLargeServed) return;
    servedBytes_.fetch_add(bytes, std::memory_order_relaxed);
    lastServed_.store(CSession::NowMs(), std::memory_order_relaxed);
}

bool CComm::OpenSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                        const char* userName, TPtr<CCommResult> result) {
    log('K', "CComm.OpenSession:       sessionID=%s, hostIP=%s, hostPort=%ld",
        sessionID ? sessionID : "", hostIP ? hostIP : "", long(hostPort));
    if (!result) return noResult("OpenSession");
    result->SetResult(errCommPending);
    const auto refuse = [&](const char* why) {
        log('D', "CComm.OpenSession:     * Could not open session (%s)", why);
        result->SetResult(errCommOpenSession);
        result->Release();
        return false;
    };
    if (!IsOpen()) return refuse("the endpoint is not open");
    if (StrEmpty(sessionID) || StrEmpty(hostIP)) return refuse("no id or no host");
    reap();
    if (LiveSessions() >= SessionLimit()) return refuse("too many sessions");
    TPtr<CSession> session = newSession(sessionID, hostIP, hostPort, userName ? userName : "");
    if (!session) return refuse("no session made");
    if (!startSession(session)) return refuse("the id is in use, or no thread");
    TPtr<CCommResult> internal = new CCommResult();
    if (!session->Post(new CCommCmmd(cmdOpenConnect, new COpenConnect(sessionID), internal)) ||
        !internal->Wait() || internal->GetResult() != 0) {
        log('D', "CComm.OpenSession:     * Could not open session (%ld)",
            long(internal->GetResult()));
        result->SetResult(errCommOpenSession);
        result->Release();
        return false;
    }
    log('K', "CComm.OpenSession:       Opened session");
    result->SetResult(0);
    result->Release();
    return true;
}

bool CComm::SendMessageA(const char* sessionID, const char* type, const char* command,
                         const char* argument, const char* bodyType, TPtr<CAtom> body,
                         disposition disp, TPtr<CCommResult> result) {
    log('K', "CComm.SendMessage:       sessionID=%s", sessionID ? sessionID : "");
    if (!result) return noResult("SendMessageA");
    result->SetResult(errCommPending);
    const bool known = type && (strcasecmp(type, "HTTP") == 0 || strcasecmp(type, "KIV") == 0 ||
                                strcasecmp(type, "ACK") == 0);
    if (!known || (strcasecmp(type, "ACK") != 0 && StrEmpty(command))) {
        log('D', "CComm.SendMessage:     * Message type or command not valid");
        result->SetResult(errCommSend);
        result->Release();
        return false;
    }
    TPtr<CSession> session = find(sessionID);
    if (!session) {
        log('D', "CComm.SendMessage:     * Could not find session");
        result->SetResult(errCommNoSession);
        result->Release();
        return false;
    }
    log('K', "CComm.SendMessage:       Found session");
    TPtr<CSendMessage> message =
        new CSendMessage(sessionID, type, command, argument, bodyType, TPtr<CBlock>(), body, disp);
    if (!handedBack(*session, *result)) {
        log('D', "CComm.SendMessage:     * The session did not hand the result back");
        result->SetResult(errCommTimeOut);
        return false;
    }
    // Pending from here: the outcome of the command before this one is read no more.
    result->SetResult(errCommPending);
    if (!session->Post(new CCommCmmd(cmdSendMessage, message, result))) {
        result->SetResult(errCommNoSession);
        result->Release();
        return false;
    }
    return true;
}

bool CComm::ReceiveMessage(const char* sessionID, TPtr<CCommResult> result, bool request) {
    log('K', "CComm.ReceiveMessage:    sessionID=%s", sessionID ? sessionID : "");
    if (!result) return noResult("ReceiveMessage");
    result->SetResult(errCommPending);
    TPtr<CSession> session = find(sessionID);
    if (!session) {
        log('D', "CComm.ReceiveMessage:    * Could not find session");
        result->SetResult(errCommNoSession);
        result->Release();
        return false;
    }
    log('K', "CComm.ReceiveMessage:    Found session");
    TPtr<CReceiveMessage> message = new CReceiveMessage(sessionID, request);
    if (!handedBack(*session, *result)) {
        log('D', "CComm.ReceiveMessage:  * The session did not hand the result back");
        result->SetResult(errCommTimeOut);
        return false;
    }
    result->SetResult(errCommPending);
    if (!session->Post(new CCommCmmd(cmdReceiveMessage, message, result))) {
        result->SetResult(errCommNoSession);
        result->Release();
        return false;
    }
    return true;
}

bool CComm::CloseSession(const char* sessionID, TPtr<CCommResult> result) {
    log('K', "CComm.CloseSession:      sessionID=%s", sessionID ? sessionID : "");
    if (!result) return noResult("CloseSession");
    result->SetResult(errCommPending);
    TPtr<CSession> session =
        StrEmpty(sessionID) ? TPtr<CSession>() : sessions_->GetFirstSession(sessionID);
    if (!session) {
        log('D', "CComm.CloseSession:    * Could not find session");
        result->SetResult(errCommNoSession);
        return false;
    }
    log('K', "CComm.CloseSession:      Found session");
    if (!session->Post(new CCommCmmd(cmdCloseSession, new CCloseSession(sessionID), result))) {
        // Ending already: nobody else will hand the result back.
        result->SetResult(0);
        result->Release();
        return true;
    }
    log('K', "CComm.CloseSession:      Removed session (%d)", int32_t(session->RefCount()));
    result->SetResult(0);
    return true;
}

// CComm: the process's communication endpoint. It runs a listener thread when a listening port
// is given (one server session per accepted connection) and a watcher thread, keeps the
// dictionary of live sessions by id, and offers the operations through which the rest of the
// system talks to a peer: open a session, send on it, receive on it, close it, close all.
//
// Each operation posts a command to the session's thread and works with the caller's
// CCommResult as a baton: OpenSession ends by releasing it, SendMessageA and ReceiveMessage
// begin by waiting for it (never longer than CCommResult::WaitLimit), and the session releases
// it when its port is empty. A session leaves the dictionary when its thread ends; the number
// of live sessions is bounded. Call CloseComm before the last handle goes (the destructor does
// it when the caller did not).
//
// The listener binds the loopback address unless told another (ListenAddress). A connection
// takes no thread until its client sends (see CListen). The listener serves at most
// SessionLimit sessions, and PeerLimit of them for one peer address. A connection beyond either
// bound takes the place of a session that may give way (CSession::Standing): at its address's
// bound, one of that address's; else one of any address. A session that gives way leaves its
// place, and its address's count, at once, and the newcomer is let in: the table never holds
// more than SessionLimit sessions, nor an address more than PeerLimit. No session is cut off
// while a request of it is served: one chosen then (a pipelining one) finishes it on its thread
// and ends after its reply. At most mostGoing do so at once; meanwhile no other session whose
// thread runs is chosen. A connection whose client's input is still to be drained after its
// last reply, or after a refusal, goes to the lingerer (aLingerer, which the watcher runs): it
// keeps no thread and no place.
//
// The first in this order is chosen: a session that keeps nothing for its peer before one that
// keeps a book open before one whose peer holds a lock; of the address holding the most
// sessions; one that has sent no request before one whose request (or reply) is stalled before
// a kept-alive one (a pipelining one among them) before one reading a request at its pace; the
// longest so first. A session so for SettleTime or longer has settled. The order bends so:
// - A request read at its pace gives way only beyond the session limit, and only when its
//   address holds the most sessions; a reply its client does not read, only once settled.
// - Beyond the session limit the place of another address's session is taken only when that
//   address holds at least two sessions more than the newcomer's, and of the newcomer's own only
//   when its address holds the most: connections cut and made again then cannot chase one
//   another through the sessions. A settled session gives way whatever its address holds, to a
//   newcomer whose request has come.
// - A lock holder gives way only once settled (no request for SettleTime, or stalled that long:
//   requests piped behind its replies or behind a lock it waits for, a reply unread, a request
//   fallen behind), only to a newcomer whose request has come, and only when nothing else
//   would; the one settled longest goes, and its locks go with its session. One that works
//   gives way to nobody.
// - A session that keeps something for its peer is not chosen while another is only too young
//   to give way, unless it keeps a book only and has settled.
// When none gives way, the connection's request is read and answered "503 Service
// Unavailable"; one that finds in its way only sessions too young to give way yet, or settled
// ones while its request has not come, first waits a moment, without a session; when the
// connections waiting so are as many as they may be, it takes the place of the one that has
// waited longest without sending a byte, which is refused. The sessions' threads end once idle
// for a while, down to a few, and there are never more of them than the session limit,
// mostGoing, and the refusals answered at once.
//
// The bodies of the requests being read and served count against their address: at most
// PeerBytes bytes at once, as their lengths announce them; a request beyond that is answered
// "503 Service Unavailable".
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/comm/commresult.h"
#include "base/comm/session.h"
#include "base/comm/socket.h"
#include "base/core/hshlist.h"
#include "base/core/thread.h"
#include "platform/os/poller.h"
#include "platform/os/threadpool.h"

class CComm;
class aLingerer;

// Sessions by id: a hash table of session lists with a lock of its own. Each operation holds
// the lock for the table work only, and sessions it takes out are let go of after it: a
// session's last handle joins its thread, which takes the lock to leave the table.
class CSessionDict : public CHshList {
    TL_TYPE(SessionDict, CHshList)
public:
    explicit CSessionDict(int16_t size);
    // False, with nothing inserted, when a session of that id is registered already.
    bool InsertSession(const char* id, TPtr<CSession> session);
    TPtr<CSession> GetFirstSession(const char* id);
    TPtr<CSession> RemoveSession(const char* id);
    // Empties the table and hands its sessions over.
    std::vector<TPtr<CSession>> TakeAll();
    // Calls visit with each listed session, under the lock: visit must not call the dictionary.
    void EachSession(const std::function<void(CSession&)>& visit);
    // The hash list's own removal of the cursor item of the last find, and its emptying, which
    // scripts reach through the hash list's module: under the lock too.
    TPtr<CItem> Remove(AtWhere where, bool discard) override;
    void Flush() override;
    int32_t Count() const { return count_.load(std::memory_order_relaxed); }
    // h = h * 43 + MapChar(c) over the id (classes other than 0), modulo the table size.
    int16_t hash(void* key) override;
    // A session answers to its own id only, which it keeps for life, so buckets find it by
    // the id's hash.
    bool keyed() const override { return true; }
    uint32_t keyHash(void* key) override { return TextHash(static_cast<const char*>(key)); }
    void* itemKey(CItem* item) override;

private:
    // The session taken out no longer names this dictionary as its own.
    static void unlist(const TPtr<CItem>& item);

    TPtr<CCriticalSection> section_;
    std::atomic<int32_t> count_{0};
};

// The listener thread: accepts connections and makes a server session for each. A connection
// waits without a thread (parked) until its client sends, and its session's thread starts then;
// a parked connection whose client hangs up, that is evicted, or whose first request does not
// begin within the session's first-request wait, goes without one.
class CListen : public CThread {
    TL_TYPE(Listen, CThread)
public:
    // The socket listens already: a port that cannot be had is reported by OpenComm.
    CListen(CComm* comm, TPtr<CSocket> socket, int32_t port, TPtr<CCommResult> result,
            int16_t capacity);
    ~CListen() override;
    // False when the system gave no means to wait for parked connections.
    bool Ready() const { return room_.IsOpen(); }
    void Run() override;
    // Makes and admits a server session for the accepted connection; empty when it was refused,
    // or waits for room (see waiting_) until waitUntil (steady clock, ms; 0: it may not wait).
    TPtr<CSession> getSession(TPtr<CSocket> accepted, int64_t waitUntil);
    // Wakes the blocked accept so that the thread ends; the socket closes on its own thread.
    void Disconnect();
    void Interrupt() override { Disconnect(); }

private:
    // Takes the connections waiting (a bounded number a round); false once the listening socket
    // is closed.
    bool acceptWaiting();
    void park(TPtr<CSession> session);
    // A parked connection's client has sent or hung up, or the session was evicted: its session
    // starts, or goes.
    void unpark(uint64_t key);
    // The parked connections whose clients have sent or hung up by now are dealt with: before
    // a session is made to give way, those that need none.
    void settleParked();
    // An admitted session starts at once when its client has sent, else it is parked.
    void start(TPtr<CSession> session);
    // The waiting connections try for room again, each refused once its wait is over; the wait
    // (ms) until they try next, -1 when none waits.
    int32_t retryWaiting();
    // Lets the parked sessions whose first request is overdue go; the wait (ms) until the next
    // one is due, -1 when none is parked.
    int32_t expire();
    // The waiting list is full: the connection that has waited longest without sending a byte
    // is refused, leaving its place to a newer one; false when every one has sent.
    bool displaceSilent();

    CComm* comm_;
    TPtr<CSocket> socket_;
    int32_t port_;
    TPtr<CCommResult> result_;
    // The poller's key of the listening socket; each parking gets a key of its own (from 1),
    // so that a key reported late never names a later connection on the same descriptor.
    static constexpr uint64_t kListening = 0;
    os::Poller room_;
    uint64_t parkings_ = 0;
    std::unordered_map<uint64_t, TPtr<CSession>> parked_;
    // The keys of the parked sessions in the order they came (some may have gone since).
    std::deque<uint64_t> arrivals_;
    // Connections that found no room but may have some after a moment (see
    // CComm::NextToGiveWay): they wait without a session, each for a moment at most.
    struct aWaiting {
        TPtr<CSocket> socket;
        int64_t until;
    };
    std::deque<aWaiting> waiting_;
    int64_t nextTry_ = 0;
};

// The watcher thread: every 100 ms it lets the endpoint tidy up (CComm::tidy), and meanwhile it
// drains the connections that sessions let go of (aLingerer).
class CWatcher : public CThread {
public:
    CWatcher(CComm* comm, aLingerer& lingerer, TPtr<CCommResult> result, int16_t capacity);
    ~CWatcher() override;
    void Run() override;
    // Ends the wait at once (the thread then checks its state).
    void Wake();
    void Interrupt() override { Wake(); }

private:
    CComm* comm_;
    aLingerer& lingerer_;
    TPtr<CCommResult> result_;
};

class CComm : public CAtom {
    TL_TYPE(Comm, CAtom)
public:
    static constexpr int16_t dictSize = 32;
    static constexpr int16_t sessionCapacity = 8;
    static constexpr int32_t defaultSessionLimit = 256;
    static constexpr int32_t defaultPeerLimit = 64;
    static constexpr int32_t defaultRequestTime = 10000;
    static constexpr int32_t defaultSettleTime = 2000;
    static constexpr uint64_t defaultPeerBytes = uint64_t(8) << 20;
    static constexpr int32_t defaultConnectionRequests = 1000;
    static constexpr const char* defaultListenAddress = "127.0.0.1";
    // How long closing waits for a session to send what it was handed before it is cut off.
    static constexpr int32_t kCloseGraceMs = 2000;
    // Sessions that gave way while a request of theirs was served, and finish it on their
    // threads: at most this many at once.
    static constexpr int32_t mostGoing = 16;

    // The first endpoint of the process while it lives; null before and after.
    static CComm* TheComm() { return theComm.load(std::memory_order_acquire); }
    // The receive patience of the process: 10 ms polls of a read, retries of a body read.
    static int16_t ReceivePatience() { return patience.load(std::memory_order_relaxed); }

    CComm(TPtr<CAtom> owner, const char* userName, const char* secondName, int32_t port,
          int16_t patience, int16_t listenerCapacity);
    ~CComm() override;

    // The session factory. The base makes a CSession announcing the listening port.
    virtual TPtr<CSession> newSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                                      const char* userName);

    // Each operation below answers false and does nothing without a result object.
    // False with errCommListen when a listening port is given and cannot be had.
    bool OpenComm(TPtr<CCommResult> result);
    bool CloseComm(TPtr<CCommResult> result);
    bool OpenSession(const char* sessionID, const char* hostIP, int32_t hostPort,
                     const char* userName, TPtr<CCommResult> result);
    // type is "HTTP", "KIV" or "ACK" (any case); the command may be empty only for "ACK".
    bool SendMessageA(const char* sessionID, const char* type, const char* command,
                      const char* argument, const char* bodyType, TPtr<CAtom> body,
                      disposition disp, TPtr<CCommResult> result);
    bool ReceiveMessage(const char* sessionID, TPtr<CCommResult> result, bool request);
    bool CloseSession(const char* sessionID, TPtr<CCommResult> result);
    void log(char level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    bool IsOpen() const { return opened_.load(std::memory_order_acquire); }
    // A listener thread runs: OpenComm started one and CloseComm has not yet stopped it.
    bool IsListening() const { return listening_.load(std::memory_order_acquire); }
    TPtr<CSessionDict> Sessions() const { return sessions_; }
    // Sessions registered or ended and not yet freed.
    int32_t LiveSessions();
    // Sessions that hold a place in the table now: registered, and not given way. The listener
    // lets in no more than SessionLimit.
    int32_t TableSessions();
    int32_t SessionLimit() const { return sessionLimit_.load(std::memory_order_relaxed); }
    // Also bounds the threads that run the sessions (see above).
    void SetSessionLimit(int32_t limit);
    // The listener's sessions for one peer address at once.
    int32_t PeerLimit() const { return peerLimit_.load(std::memory_order_relaxed); }
    void SetPeerLimit(int32_t limit) { peerLimit_.store(limit, std::memory_order_relaxed); }
    // The listener's sessions for the peer address now.
    int32_t PeerSessions(const char* peer);
    // How long (ms) a request has to come whole from its first byte; a longer one must keep up
    // CSession::leastRate (see CSession).
    int32_t RequestTime() const { return requestTime_.load(std::memory_order_relaxed); }
    void SetRequestTime(int32_t ms) { requestTime_.store(ms, std::memory_order_relaxed); }
    // How long (ms) a session must have been idle, or its request stalled, to give way whatever
    // its address holds; a lock holder's, to give way at all.
    int32_t SettleTime() const { return settleTime_.load(std::memory_order_relaxed); }
    void SetSettleTime(int32_t ms) { settleTime_.store(ms, std::memory_order_relaxed); }
    // The bytes of request bodies that one address may have read and served at once.
    uint64_t PeerBytes() const { return peerBytes_.load(std::memory_order_relaxed); }
    void SetPeerBytes(uint64_t bytes) { peerBytes_.store(bytes, std::memory_order_relaxed); }
    // The HTTP requests one of the listener's connections may have answered: the last of them
    // is answered as one that closes its connection, and what the client sent after it is not
    // read. KIV requests are not counted: a book's client keeps its session on one connection.
    int32_t ConnectionRequests() const {
        return connectionRequests_.load(std::memory_order_relaxed);
    }
    void SetConnectionRequests(int32_t requests) {
        connectionRequests_.store(requests, std::memory_order_relaxed);
    }
    // The session that would give way first to a new connection from the peer address, by the
    // rules above (of the peer's own only, when asked; asked: the newcomer's request has
    // come), with its standing; empty when none would, and then the standing says whether the
    // newcomer may have room after a moment (a session only too young to give way yet, or a
    // settled one that waits for its request, is in the way).
    TPtr<CSession> NextToGiveWay(const char* peer, bool ownOnly, CSession::aStanding& standing,
                                 bool asked = true);
    // The local address the listener binds, dotted IPv4 ("0.0.0.0": every local address); set
    // before OpenComm.
    const char* ListenAddress() const { return listenAddress_.c_str(); }
    void ListenAddress(const char* address) { listenAddress_ = address ? address : ""; }
    // Threads that run the sessions now, and how many of those wait for one.
    size_t SessionThreads();
    // For the sessions of a server: a request's body, or a reply, of that many bytes has been
    // dealt with and goes; only a large one (64 KiB or more) counts. Safe from any thread.
    void BytesServed(uint64_t bytes);
    // How many times the memory the process keeps free was handed back to the system (tidy).
    uint32_t HeapReturns() const { return heapReturns_.load(std::memory_order_relaxed); }
    int32_t ListenPort() const { return port_; }
    const char* UserName() const { return userName_.c_str(); }
    const char* SecondName() const { return secondName_.c_str(); }
    TPtr<CAtom> Owner() const { return owner_; }

    // Registers the session under its id and starts its thread; false, with nothing left
    // registered, when the id is in use or no thread can be had.
    bool startSession(TPtr<CSession> session);
    // For the listener: whether one more session of the peer fits both bounds.
    bool hasRoom(const char* peer);
    // For the listener: room for one more session of the peer (asked: its request has come),
    // made by a session giving way where a bound is reached; false when none would (soon: it
    // may after a moment, see NextToGiveWay).
    bool makeRoom(const char* peer, bool asked, bool& soon);
    // For the listener: registers the accepted connection's session, counted for its peer and
    // idle from now, without starting it.
    bool admit(TPtr<CSession> session);
    // For the listener: starts an admitted session's thread, which receives its first request
    // (ready: its bytes have come).
    bool launch(TPtr<CSession> session, bool ready);
    // For the listener: an admitted session that never started goes, with its connection.
    void dropParked(TPtr<CSession> session);
    // For the listener: the connection that found no room is answered "503 Service
    // Unavailable" once its request is read, on a thread of the pool.
    void refuse(TPtr<CSocket> accepted);
    // For the session threads: a session whose thread is ending leaves the dictionary.
    void sessionEnded(CSession* session);
    // For the listener and its sessions: takes a connection let go of after its last reply (or
    // a refusal), its output ended, to be drained and closed off the caller's thread
    // (aLingerer); false when the endpoint is not open, and the caller drains it itself.
    bool Linger(TPtr<CSocket> socket);
    // For the listener's sessions: the bytes of a request body that the peer address has in
    // flight, from its length until its request is served; false, with nothing counted, when
    // they would pass PeerBytes.
    bool takeBodyBytes(const std::string& peer, uint64_t bytes);
    void giveBodyBytes(const std::string& peer, uint64_t bytes);
    // Frees the sessions whose threads have stopped.
    void reap();
    // For the watcher, every 100 ms while the endpoint is open: frees what the sessions have
    // left. The base reaps the sessions that ended and hands the memory the process keeps free
    // back to the system once the threads of a burst of sessions have ended, and once bodies and
    // replies of a few MiB between them have been served and none for a moment (at most once a
    // second).
    virtual void tidy();

private:
    static std::atomic<CComm*> theComm;
    static std::atomic<int16_t> patience;

    TPtr<CSession> find(const char* sessionID);
    // Has the next session give way; false when none would (soon as for makeRoom).
    bool giveWay(const char* peer, bool ownOnly, bool asked, bool& soon);
    // The most threads the sessions may have: the sessions, the refusals answered at once, and
    // those of sessions ending.
    size_t threadCeiling() const;
    void leavePeer(const std::string& peer);
    // The session that gave way leaves its place in the table, and its address's count, now.
    void leavePlace(CSession& session);
    // The session whose thread calls (a script answering the request it serves), when this
    // endpoint lists it under that id: found without the dictionary's lock, which every
    // session of a busy server would otherwise take twice a request.
    CSession* ownSession(const char* sessionID) const;
    void closeSession(TPtr<CSession> session);

    std::atomic<bool> opened_{false};
    // Whether listener_ is set; read by other threads, which must not take control_.
    std::atomic<bool> listening_{false};
    TPtr<CAtom> owner_;
    std::string userName_;
    std::string secondName_;
    int32_t port_;
    TPtr<CListen> listener_;
    TPtr<CCommResult> listenerResult_;
    TPtr<CWatcher> watcher_;
    TPtr<CCommResult> watcherResult_;
    int16_t listenerCapacity_;
    TPtr<CSessionDict> sessions_;
    std::atomic<int32_t> sessionLimit_{defaultSessionLimit};
    std::atomic<int32_t> peerLimit_{defaultPeerLimit};
    std::atomic<int32_t> requestTime_{defaultRequestTime};
    std::atomic<int32_t> settleTime_{defaultSettleTime};
    std::atomic<uint64_t> peerBytes_{defaultPeerBytes};
    std::atomic<int32_t> connectionRequests_{defaultConnectionRequests};
    std::string listenAddress_ = defaultListenAddress;
    // The listener's sessions by peer address, and the bytes of the request bodies each has in
    // flight.
    struct aPeer {
        int32_t sessions = 0;
        uint64_t bytes = 0;
    };
    std::mutex peersLock_;
    std::unordered_map<std::string, aPeer> peers_;
    // Refused connections being answered on the pool.
    std::atomic<int32_t> refusing_{0};
    // Sessions in the dictionary that gave way (they hold no place), and where the connections
    // they let go of linger.
    std::atomic<int32_t> going_{0};
    std::unique_ptr<aLingerer> lingerer_;
    // Sessions out of the dictionary whose threads are ending; freed once they have stopped.
    std::mutex endedLock_;
    std::vector<TPtr<CSession>> ended_;
    // The sessions' threads, kept from one session to the next while the endpoint is open.
    std::unique_ptr<os::ThreadPool> pool_;
    // The most threads the pool has had since the memory was last handed back, and when
    // (steady clock, ms) it was (the watcher's).
    size_t busiest_ = 0;
    int64_t heapReturned_ = 0;
    std::atomic<uint32_t> heapReturns_{0};
    // The bytes of the bodies and replies served since the memory was last handed back, and
    // when the last of them was.
    std::atomic<uint64_t> servedBytes_{0};
    std::atomic<int64_t> lastServed_{0};
    // Serialises OpenComm and CloseComm.
    std::mutex control_;
};

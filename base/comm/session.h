// CSession: one TCP conversation with one peer, run on a thread of its own. Other threads never
// touch its connection: they post commands (open, close, send, receive) to its port and learn
// the outcome from the command's result. The message layer (KIV and HTTP requests, ACK
// replies) runs on the session's thread.
//
// A server session (one that received a request) ends by itself once the request is answered
// and no command waits; every session leaves its endpoint's dictionary when it ends, and a
// command that reaches a session that has ended is answered errCommNoSession at once. A
// running session whose last handle goes (a script's, dropped without Close) is closed as Close
// would close it, its socket shut down first, and its thread joined before it goes.
//
// Whatever a peer sends, the session answers with at most one error reply per request and never
// answers a reply; lines, headers and bodies are bounded, and a body takes memory as its bytes
// arrive, not as its length announces.
//
// A server session waiting for a request of which no byte has come is idle: its endpoint may
// close it to make room for another connection (GiveWay), as it may one whose request falls
// behind leastRate (stalled) and, beyond its session limit, one reading at that pace (see
// CComm). A request being served is never cut off: a session asked to give way then ends after
// its reply, at its next wait. A connection's first request must begin within
// FirstRequestWait(); a kept-alive connection waits the socket's wait limit for its next. From
// its first byte a request has its endpoint's RequestTime() to come whole, and one second more
// for each leastRate bytes: a session whose request falls behind that is closed. A request's
// body is at most what its handler takes (requestBodyRule); while a request of the listener's
// is read and served, its body counts against its address's bytes in flight (see CComm).
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/comm/commresult.h"
#include "base/comm/socket.h"
#include "base/core/badge.h"
#include "base/core/thread.h"

class CComm;
class CSessionDict;

class CSession : public CThread {
    TL_TYPE(Session, CThread)
public:
    // The largest request body accepted.
    static constexpr uint32_t maxBodySize = 2500000;
    // The largest reply body a client reads: a book part as large as a book keeps one
    // (16,777,215 bytes) with the line that heads its reply, and room to spare. Like every body,
    // it takes memory as its bytes arrive, not as its length announces.
    static constexpr uint32_t maxReplySize = 16 * 1024 * 1024 + 64 * 1024;
    // The most header lines a received message may have.
    static constexpr int32_t maxHeaderLines = 256;
    // A sixth of the wait limit (10 seconds of 60), but at least a second within the limit.
    static int32_t FirstRequestWait() {
        const int32_t limit = CSocket::WaitLimit();
        return std::min(limit, std::max(limit / 6, 1000));
    }

    CSession(CComm* comm, TPtr<CAtom> owner, const char* userName, const char* secondName,
             const char* sessionID, const char* hostIP, int32_t hostPort, int32_t announcedPort,
             int16_t capacity);
    ~CSession() override;

    void Socket(TPtr<CSocket> socket);
    TPtr<CSocket> Socket() const { return socket_; }
    // The socket, or null while there is none. While the session's thread runs, the socket is
    // that thread's alone: any other thread gets null.
    TPtr<CSocket> GetSocket();
    // For other threads: the result of the command being carried out, or null between
    // commands.
    TPtr<CCommResult> GetResult();
    std::string CommID() const { return sessionID_; }
    const char* CommIDPtr() const { return sessionID_.c_str(); }
    std::string CommIP() const { return hostIP_; }
    const char* CommIPPtr() const { return hostIP_.c_str(); }
    int32_t CommPort() const { return hostPort_; }
    TPtr<CAtom> Owner() const { return owner_; }
    CComm* Comm() const { return comm_; }
    // Keeps a counted reference to the endpoint from now on, for owners that may let it go
    // while the session lives (scripts).
    void HoldComm();
    const char* UserName() const { return userName_.c_str(); }
    const char* SecondName() const { return secondName_.c_str(); }

    // Posts a command; false, with nothing posted, once the session has ended or is ending.
    // Posted from the session's own thread (a script answering the request it serves), it
    // never waits for room: that thread alone empties the port, so a full port is false.
    bool Post(TPtr<CCommCmmd> command);
    // The calling thread is the session's own, which carries out its commands.
    bool OnSessionThread() const { return onOwnThread(); }
    // How many commands were posted so far, by kind: a server compares the counts around a
    // script run to learn whether the script answered, read on or closed.
    struct aPosted {
        uint32_t sends = 0;
        uint32_t receives = 0;
        uint32_t closes = 0;
    };
    aPosted Posted() const;
    // Whether the session still takes commands.
    bool Accepting() const { return accepting_.load(std::memory_order_acquire); }
    // The dictionary that lists the session, set and cleared by the dictionary under its lock;
    // null while none does.
    CSessionDict* ListedIn() const { return listedIn_.load(std::memory_order_acquire); }
    void ListedIn(CSessionDict* dictionary, Badge<CSessionDict>) {
        listedIn_.store(dictionary, std::memory_order_release);
    }

    // The steady clock in ms, as the times below read it.
    static int64_t NowMs();
    // Since when (steady clock, ms) the session has waited for a request of which no byte has
    // come; 0 while it waits for none or one is in progress, and after it was evicted.
    int64_t IdleSince() const;
    // Closes the session when it is still idle since `since`; false, with nothing done, when a
    // request came first. Safe from any thread.
    bool Evict(int64_t since);
    bool Evicted() const;

    // The least rate (bytes a second) at which a request's bytes must come once its time is up.
    static constexpr int64_t leastRate = 16384;
    // A connection this young (ms) of which nothing has been read may be a client whose request
    // is on its way; a request this young is not yet judged by its rate.
    static constexpr int64_t momentMs = 200;
    // How the session could give way to a new connection at a moment (steady clock, ms): not
    // at all (working, or too young to judge), as one that has sent no request yet, as one whose
    // request falls behind leastRate, as a kept-alive one waiting for its next request, or as
    // one reading a request that keeps up; and since when it has been so. A connection whose
    // next request was there before a reply went out (its client pipelines) stands as one
    // waiting for it, from that reply on, until a reply goes out with nothing behind it or it
    // waits for a request again (piped); a request that has no reply pipelines nothing, and one
    // whose client's next request is there while it is served (see pipelines) pipelines from
    // then. A reply of which no part has gone for a moment (its client reads nothing) stands as
    // a stalled request does, since its last part went (sending).
    struct aStanding {
        enum Way : int32_t { none, unasked, stalled, kept, pacing };
        Way way = none;
        int64_t since = 0;
        // Reading a request (else idle).
        bool reading = false;
        bool piped = false;
        bool sending = false;
        // None for now only: too young to judge.
        bool young = false;
    };
    aStanding Standing(int64_t now) const;
    // Closes the session when it still stands as it did; false, with nothing done, when it has
    // moved on. A piped session is closed only while its next request is still being read (the
    // request is dropped unanswered); one being served ends after its reply, at its next wait,
    // and lets its connection go to be drained (CComm::Linger). Safe from any thread.
    bool GiveWay(const aStanding& standing);
    // The peer relies on what the session keeps for it (a book the server opened for it): such
    // a session gives way after those that keep nothing (see CComm).
    bool KeepsPeerState() const { return keepsPeerState_.load(std::memory_order_relaxed); }
    void KeepsPeerState(bool keeps) { keepsPeerState_.store(keeps, std::memory_order_relaxed); }
    // Of what it keeps, the peer holds a lock (a node it edits): such a session gives way after
    // every other.
    bool HoldsLock() const { return holdsLock_.load(std::memory_order_relaxed); }
    void HoldsLock(bool holds) { holdsLock_.store(holds, std::memory_order_relaxed); }

    // The listener admitted the session for a connection it accepted: it counts for its peer
    // address, and is idle from now until its first request comes. Set before it starts.
    bool Admitted() const { return admitted_; }
    void Admitted(Badge<CComm>);
    // The listener saw bytes of the first request come: the session is no longer idle, and its
    // thread reads them without waiting. Set before it starts.
    void InputReady(Badge<CComm>);
    // Ends a session whose thread never started, as its thread would end it: its connection
    // closed, no more commands taken, its endpoint told.
    void Retire(Badge<CComm>);
    // An admitted session holds a place in its endpoint's table until it gives way, when it
    // leaves it at once (LeavePlace: true when it held it until then), or until it ends
    // (EndPlace: what it held then).
    enum Place : int32_t { placeHeld, placeLeft, placeEnded };
    bool LeavePlace(Badge<CComm>);
    Place EndPlace(Badge<CComm>);
    // Wakes the session's thread from a blocked read or send; safe from any thread.
    void Abort();
    // Wakes it from a blocked read only, so that what it was handed to send still goes out.
    void StopInput();
    // Sessions are found in their dictionary by id (the key is the id text).
    bool match(void* key) override;

    // Posts a close command to the session's own port.
    virtual void Close();
    void Run() override;
    // Shuts the socket down (a blocked read or send returns) and posts a close command.
    void Interrupt() override;
    // Called outside the command loop (by a script, on a session whose thread does not run),
    // these leave their outcome in a result of their own, which GetResult gives.
    virtual bool Send(TPtr<CSendMessage> message);
    virtual bool Receive(TPtr<CReceiveMessage> message);
    // Hooks of the derived session classes. The base passes bodies through unchanged and
    // answers a request "501 Not Implemented". doRequest is called for requests only, never
    // for a reply.
    virtual bool doEncrypt(TPtr<CStrList> headers, TPtr<CBlock> signature, TPtr<CBlock> body);
    virtual bool doDecrypt(TPtr<CStrList> headers, TPtr<CBlock> body);
    virtual bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body);
    // What the request's handler takes of a body, its headers read and its body not yet: at
    // most `most` bytes (never more than maxBodySize); a longer body is refused unread with
    // the status `refusal`. The base takes maxBodySize, refused as too large.
    struct aBodyRule {
        uint32_t most = maxBodySize;
        const char* refusal = "413 Request Entity Too Large";
    };
    virtual aBodyRule requestBodyRule(TPtr<CStrList> headers);

    // Sends the one-line reply "HTTP/1.0 <text>" followed by an empty line; the connection
    // ends after it.
    void ackError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Of the request being served (received last): its protocol was HTTP/1.1, and whether the
    // client lets the connection stay for another request. A KIV request stays as its reply's
    // disposition says; an HTTP/1.1 request stays unless it says "Connection: close", an
    // HTTP/1.0 request only when it says "Connection: keep-alive". An ACK reply is written in
    // the request's version, and its connection closes after it unless both sides keep it.
    bool RequestIsHTTP11() const { return http11_; }
    bool RequestKeepsConnection() const { return kivRequest_ || keepOpen_; }

    // The value of the header field of that name (given with its colon, case ignored), taken
    // from the first header line that begins with it (the request or status line is never
    // one); empty when absent.
    static std::string getHeaderStrValue(TPtr<CStrList> headers, const char* name);
    static bool getHeaderStrValue(TPtr<CStrList> headers, const char* name, char* buffer,
                                  uint16_t size);
    // 0 when absent or empty.
    static int32_t getHeaderIntValue(TPtr<CStrList> headers, const char* name);
    // Keeps the text after the first colon, trimmed at both ends.
    static void getStrValue(char* line);
    static int32_t getIntValue(char* line);
    // The type code of the body object for a MIME type text; 0 when not in the table.
    static int16_t getTLType(const char* type);

protected:
    TPtr<CCommResult> current() const { return current_; }
    // While a request of the listener's is served (on the session's thread): when its client's
    // next request is there already, the connection stands as one that pipelines from now (see
    // Standing); true when it does.
    bool pipelines();
    void setCurrent(TPtr<CCommResult> result);
    bool sendKIV(TPtr<CSendMessage> message);
    bool sendACK(TPtr<CSendMessage> message);
    bool sendHTTP(TPtr<CSendMessage> message);
    void makeComm(TPtr<CStrList> headers, disposition disp);
    TPtr<CBlock> makeBody(TPtr<CStrList> headers, TPtr<CSendMessage> message);
    bool sendMessage(TPtr<CStrList> headers, TPtr<CBlock> signature, TPtr<CBlock> body);
    // awaiting: the message is a request the session waits for as an idle one.
    TPtr<CStrList> receiveHeaders(bool awaiting);
    TPtr<CAtom> receiveBody(int32_t length, TPtr<CStrList> headers);
    // Reads the body's bytes into the block; false, with the result set and the error reply
    // sent (none when the peer aborted), when they do not all come.
    bool readBody(TPtr<CBlock> block, uint32_t length);

private:
    // One command of the loop; false for a close.
    bool execute(TPtr<CCommCmmd> command);
    bool portEmpty() const;
    void openConnect();
    // Ends the session's life: no more commands, the queued ones answered, the endpoint told.
    void retire();
    // Counts a command posted.
    void count(uint32_t code);
    // Sends an error reply for a received request, once per request.
    void refuse(const char* text);
    // Tells an HTTP/1.1 client that asked before sending its body to send it.
    void continueBody(TPtr<CStrList> headers);
    // Finishes a message that failed before any reply: the result, and the connection of a
    // request closed.
    bool receiveFailed(uint32_t result);
    // Refuses a request with the status before its body is read: what the client still sends
    // is read and dropped for a moment, so that it reads the status rather than a reset.
    bool refuseUnread(const char* status);
    // Lets the connection go: its output ended, what the client still sends is read and dropped
    // for a moment (by the endpoint's lingerer, off this thread, where there is one), so that it
    // reads what it was sent rather than a reset. The session has no connection after.
    void lingerOut();
    // GiveWay for a piped session.
    bool giveWayPiped(int64_t since);
    // Waits idle for the first byte of a request, or reads a piped one at once; false when none
    // came or the session gave way meanwhile.
    bool awaitRequest();
    // The pace of a request read (server sessions): its first byte has come, and its reads end
    // by `limit` at the latest; n more of its bytes have come; its last byte has come (false
    // when the session gave way meanwhile, and then it is dropped).
    void beginRequest(std::chrono::steady_clock::time_point limit);
    // A reply goes out (the listener's sessions): its first byte now, and whether the client's
    // next request is there already (piped); a part of it has gone; it is over.
    void beginReply();
    void sentPart();
    void endReply();
    // Sends the block in parts of leastRate bytes, each noted as it goes.
    bool sendBlock(const TPtr<CBlock>& block);
    void credit(uint32_t n);
    bool endRequest();
    // When the request's reads run out: its time and what its bytes earned, within the limit.
    std::chrono::steady_clock::time_point paceEnd() const;
    // A header line that another reader would take otherwise than this one (the request line
    // is no field): a field whose name holds a blank ("Content-Length : 5"), or a line that
    // begins with a blank or a tab, which continues the value above it (obs-fold).
    static bool ambiguousField(TPtr<CStrList> headers);
    // The body length of a request: digits only in every Content-Length field, all alike (a
    // negative one reads as too large). False, with the status line of the refusal, when they
    // are not, or one is empty.
    static bool requestLength(TPtr<CStrList> headers, uint64_t& length, const char*& refusal);
    // The outcome of a send written to the current result.
    bool sent(bool ok, const char* what, const std::string& first, TPtr<CBlock> body);

    CComm* comm_;
    TPtr<CAtom> commHold_;
    TPtr<CAtom> owner_;
    std::string userName_;
    std::string secondName_;
    std::string sessionID_;
    std::string hostIP_;
    int32_t hostPort_;
    int32_t announcedPort_;
    TPtr<CSocket> socket_;
    TPtr<CCommResult> current_;

    // Set once the session received a request: it then ends when the request is answered.
    bool serving_ = false;
    // The message being received is a request, and whether it was answered with an error.
    bool request_ = false;
    bool refused_ = false;
    // The header block broke the line or line-count bound, or a line held a bare CR or a NUL.
    bool overflow_ = false;
    // A request has been received on the connection: the next is waited for as a kept-alive
    // connection's.
    std::atomic<bool> keptAlive_{false};
    // The listener saw the first request's bytes come (see InputReady).
    bool inputReady_ = false;
    // The pace of the request being read (see beginRequest): read on the session's thread only.
    bool pacing_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    std::chrono::steady_clock::time_point paceLimit_;
    int64_t paceTime_ = 0;
    uint64_t paceBytes_ = 0;
    // The request being served (see RequestIsHTTP11): set by each request received.
    bool kivRequest_ = true;
    bool http11_ = false;
    bool keepOpen_ = false;
    std::atomic<uint32_t> postedSends_{0};
    std::atomic<uint32_t> postedReceives_{0};
    std::atomic<uint32_t> postedCloses_{0};
    std::atomic<bool> accepting_{true};
    std::atomic<CSessionDict*> listedIn_{nullptr};
    bool admitted_ = false;
    // See IdleSince; kEvictedMark once evicted.
    std::atomic<int64_t> idleSince_{0};
    // Since when (steady clock, ms) the session has read a request, and how many of its bytes
    // have come, for the endpoint to judge; 0 while it reads none, kEvictedMark once evicted.
    std::atomic<int64_t> readingSince_{0};
    std::atomic<uint64_t> readBytes_{0};
    // Since when (steady clock, ms) the connection's replies have gone out with its next request
    // already there, reply after reply; 0 once one goes with nothing behind it or the session
    // waits for a request, kEvictedMark once it gave way.
    std::atomic<int64_t> pipedSince_{0};
    // A reply has gone out for the request read last (session's thread only): a request that
    // has none leaves its successor unpiped.
    bool replied_ = false;
    // Since when the reply being sent has had no part go; as above.
    std::atomic<int64_t> sendingSince_{0};
    // The requests received on the connection (listener's sessions), against the endpoint's
    // ConnectionRequests.
    int32_t requests_ = 0;
    // The request being served is the last the connection's bound lets it have.
    bool lastRequest_ = false;
    std::atomic<int32_t> place_{placeHeld};
    std::atomic<bool> keepsPeerState_{false};
    std::atomic<bool> holdsLock_{false};
    // Held by a poster while it checks accepting_ and posts, so that retire() can wait for
    // every post already begun.
    std::mutex posting_;
    // Held while the session's thread replaces its socket handle, and by Abort.
    std::mutex socketLock_;
    // Held while the session's thread replaces its current result, and by GetResult.
    std::mutex resultLock_;
};

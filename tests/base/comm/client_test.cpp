// The endpoint as a client: messages exchanged with a small Python peer, the result baton, and
// the session commands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/semaphore.h"
#include "tests/base/comm/commtest.h"
#include "tests/support/scratch.h"

namespace {

using namespace commtest;

// A Python peer that answers one connection with the given reply and records the request.
class PythonPeer {
public:
    explicit PythonPeer(const std::string& reply) {
        const std::string command = COMMTEST_PYTHON " " TL_TEST_DATA "/comm_peer.py '" + reply +
                                    "' '" + scratch_ / "request" + "'";
        pipe_ = popen(command.c_str(), "r");
        char line[64] = {};
        if (pipe_ && fgets(line, sizeof line, pipe_)) port_ = std::atoi(line);
    }
    ~PythonPeer() {
        if (pipe_) pclose(pipe_);
    }
    int32_t Port() const { return port_; }
    // What the peer received; complete once the reply has arrived.
    std::string Request() const {
        std::ifstream in(scratch_ / "request", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    tltest::ScratchDir scratch_;
    FILE* pipe_ = nullptr;
    int32_t port_ = 0;
};

// A client endpoint, open for the lifetime of the object.
class Client {
public:
    Client() : comm_(new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8)) {
        comm_->OpenComm(new CCommResult(false));
    }
    ~Client() { comm_->CloseComm(new CCommResult(false)); }
    CComm* operator->() const { return comm_.Ptr(); }
    TPtr<CComm> comm_;
};

std::string BodyText(const TPtr<CCommResult>& result) {
    TPtr<CBlock> block = tlCast<CBlock>(result->GetBody());
    if (!block) return "(none)";
    std::string text(block->Lock(), block->GetSize());
    block->Unlock();
    return text;
}

TEST(Client, SendsAKivRequestAndReadsTheReply) {
    PythonPeer peer(
        "HTTP/1.0 200 OK\\r\\nContent-Type: text/plain; charset=x\\r\\n"
        "Content-Length: 2\\r\\n\\r\\nhi");
    ASSERT_GT(peer.Port(), 0);
    Client client;
    TPtr<CCommResult> result = new CCommResult();
    ASSERT_TRUE(client->OpenSession("S1", "127.0.0.1", peer.Port(), "u", result));
    ASSERT_TRUE(client->SendMessageA("S1", "kiv", "OB", "", "text/xml", new CBlock("abc", 3),
                                     dispKeepAlive, result));
    ASSERT_TRUE(client->ReceiveMessage("S1", result, false));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), 0u);
    EXPECT_EQ(result->GetCode(), 200u);
    EXPECT_STREQ(result->GetMssg(), "OK");
    EXPECT_STREQ(result->GetType(), "TEXT/PLAIN");
    EXPECT_EQ(BodyText(result), std::string("hi") + '\0');
    EXPECT_EQ(WithoutDate(peer.Request()),
              "KIV /OB HTTP/1.0\r\nDate: *\r\nFrom: u\r\nConnection: keep-alive\r\n"
              "Content-Type: text/xml\r\nContent-Length: 3\r\n\r\nabc");
    TPtr<CCommResult> closed = new CCommResult();
    EXPECT_TRUE(client->CloseSession("S1", closed));
    EXPECT_TRUE(closed->Wait());
    EXPECT_EQ(closed->GetResult(), 0u);
}

TEST(Client, ListBodiesAndWebRequestsGoOutAsTheProtocolSays) {
    struct Case {
        const char* name;
        const char* type;
        const char* command;
        const char* argument;
        TPtr<CAtom> body;
        std::string request;
    };
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("ab", atTail);
    lines->StrInsert("c", atTail);
    const Case cases[] = {
        {"list body", "KIV", "TE", "x", lines,
         "KIV /TE/x HTTP/1.0\r\nDate: *\r\nFrom: u\r\nConnection: close\r\n"
         "Content-Type: text/xml\r\nContent-Length: 8\r\n\r\nab\nc" +
             std::string(4, '\0')},
        {"web page", "HTTP", "GET", "http://h:8080/a.html", TPtr<CAtom>(),
         "GET /a.html HTTP/1.0\r\nAccept-Language: en-us\r\nAccept-Encoding: identity\r\n"
         "User-Agent: Mozilla/4.0\r\nHost: h\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PythonPeer peer("HTTP/1.0   404   Not   Found\\r\\n\\r\\n");
        Client client;
        TPtr<CCommResult> result = new CCommResult();
        ASSERT_TRUE(client->OpenSession("S", "127.0.0.1", peer.Port(), "u", result));
        ASSERT_TRUE(client->SendMessageA("S", c.type, c.command, c.argument, "text/xml", c.body,
                                         dispClose, result));
        ASSERT_TRUE(client->ReceiveMessage("S", result, false));
        ASSERT_TRUE(result->Wait());
        EXPECT_EQ(WithoutDate(peer.Request()), c.request);
        // Another status reads no body, and the message is the rest of the line.
        EXPECT_EQ(result->GetResult(), 0u);
        EXPECT_EQ(result->GetCode(), 404u);
        EXPECT_STREQ(result->GetMssg(), "Not Found");
        EXPECT_FALSE(result->GetBody());
    }
}

// A reply is framed as its server's other readers frame it, or not read at all: a CR that does not
// end its line, or a NUL, is refused as a request's is.
TEST(Client, RepliesAreReadOnlyFromWholeLines) {
    struct Case {
        const char* name;
        const char* reply;  // Python escapes
        uint32_t result;
        const char* body;
    };
    const Case cases[] = {
        {"lines ended by a line feed alone",
         "HTTP/1.0 200 OK\\nContent-Type: text/plain\\nContent-Length: 2\\n\\nhi", 0, "hi"},
        {"a field after a bare CR",
         "HTTP/1.0 200 OK\\r\\nContent-Type: text/plain\\r\\nX-A: a\\rContent-Length: 2\\r\\n"
         "\\r\\nhi",
         errCommInvalid, nullptr},
        {"a NUL inside a length",
         "HTTP/1.0 200 OK\\r\\nContent-Type: text/plain\\r\\nContent-Length: 2\\x000\\r\\n"
         "\\r\\nhi",
         errCommInvalid, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PythonPeer peer(c.reply);
        Client client;
        TPtr<CCommResult> result = new CCommResult();
        ASSERT_TRUE(client->OpenSession("S", "127.0.0.1", peer.Port(), "u", result));
        ASSERT_TRUE(
            client->SendMessageA("S", "KIV", "OB", "", "", TPtr<CAtom>(), dispClose, result));
        ASSERT_TRUE(client->ReceiveMessage("S", result, false));
        ASSERT_TRUE(result->Wait());
        EXPECT_EQ(result->GetResult(), c.result);
        EXPECT_EQ(BodyText(result), c.body ? std::string(c.body) + '\0' : "(none)");
    }
}

TEST(Client, ARefusedConnectionAndUnknownSessionsAnswerAtOnce) {
    Client client;
    TPtr<CCommResult> result = new CCommResult();
    EXPECT_FALSE(client->OpenSession("S", "127.0.0.1", FreePort(), "u", result));
    EXPECT_EQ(result->GetResult(), errCommOpenSession);
    EXPECT_TRUE(result->Wait(0));
    // The session stays registered until it is closed.
    EXPECT_EQ(client->Sessions()->Count(), 1);
    EXPECT_FALSE(
        client->SendMessageA("nobody", "KIV", "OB", "", "", TPtr<CAtom>(), dispClose, result));
    EXPECT_EQ(result->GetResult(), errCommNoSession);
    EXPECT_FALSE(client->ReceiveMessage("nobody", result, false));
    EXPECT_EQ(result->GetResult(), errCommNoSession);
    EXPECT_TRUE(result->Wait(0));
    EXPECT_FALSE(client->CloseSession("nobody", result));
    EXPECT_EQ(result->GetResult(), errCommNoSession);
    EXPECT_FALSE(result->Wait(0));
    // A script's mistakes are refused, not fatal.
    EXPECT_FALSE(client->SendMessageA("S", "FTP", "X", "", "", TPtr<CAtom>(), dispClose, result));
    EXPECT_EQ(result->GetResult(), errCommSend);
    EXPECT_FALSE(client->SendMessageA("S", "KIV", "", "", "", TPtr<CAtom>(), dispClose, result));
    EXPECT_EQ(result->GetResult(), errCommSend);
    // An argument with a line end would smuggle in a header of its own.
    PythonPeer peer("HTTP/1.0 200 OK\\r\\n\\r\\n");
    ASSERT_TRUE(client->OpenSession("T", "127.0.0.1", peer.Port(), "u", result));
    ASSERT_TRUE(client->SendMessageA("T", "KIV", "OB", "x\r\nX-Evil: 1", "", TPtr<CAtom>(),
                                     dispClose, result));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommSend);
    TPtr<CCommResult> closed = new CCommResult();
    EXPECT_TRUE(client->CloseSession("T", closed));
    EXPECT_TRUE(closed->Wait());
    EXPECT_TRUE(client->CloseSession("S", closed));
    EXPECT_TRUE(closed->Wait());
    EXPECT_TRUE(WaitFor([&] { return client->Sessions()->Count() == 0; }));
    // A session that has ended answers at once.
    EXPECT_FALSE(client->SendMessageA("S", "KIV", "OB", "", "", TPtr<CAtom>(), dispClose, result));
    EXPECT_EQ(result->GetResult(), errCommNoSession);
}

TEST(Client, EndpointsStartAndStopIndependently) {
    Client first;
    Client second;
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(second->IsOpen());
    // A port that is taken is reported by OpenComm itself.
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    TPtr<CComm> clash = new CComm(TPtr<CAtom>(), "u", "", server.Port(), 100, 8);
    TPtr<CCommResult> result = new CCommResult();
    EXPECT_FALSE(clash->OpenComm(result));
    EXPECT_EQ(result->GetResult(), errCommListen);
    EXPECT_TRUE(result->Wait(0));
    EXPECT_FALSE(clash->IsOpen());
}

// The preferences may leave the user name empty: such an endpoint still opens and closes.
TEST(Client, AnEndpointWithoutAUserNameOpensAndCloses) {
    TPtr<CComm> anonymous = new CComm(TPtr<CAtom>(), "", "", 0, 100, 8);
    EXPECT_STREQ(anonymous->UserName(), "");
    EXPECT_TRUE(anonymous->OpenComm(new CCommResult(false)));
    EXPECT_TRUE(anonymous->IsOpen());
    EXPECT_TRUE(anonymous->CloseComm(new CCommResult(false)));
}

// ---- The session's command loop, without an endpoint ----

// A session of its own, started by the test once it has queued what it wants.
class LoneSession {
public:
    LoneSession()
        : session_(
              new CSession(nullptr, TPtr<CAtom>(), "u", "", "L", "127.0.0.1", FreePort(), 0, 8)) {}
    ~LoneSession() {
        session_->Post(new CCommCmmd(cmdCloseSession, new CCloseSession("L"), TPtr<CCommResult>()));
        session_->Join();
    }
    bool Post(uint32_t code, TPtr<CItem> payload, TPtr<CCommResult> result) {
        return session_->Post(new CCommCmmd(code, payload, result));
    }
    TPtr<CSession> session_;
};

TEST(Session, ABurstOfQueuedCommandsReleasesOnceAtItsEnd) {
    LoneSession lone;
    TPtr<CSendMessage> message =
        new CSendMessage("L", "KIV", "OB", "", "", TPtr<CBlock>(), TPtr<CAtom>(), dispClose);
    TPtr<CCommResult> first = new CCommResult();
    TPtr<CCommResult> result = new CCommResult();
    ASSERT_TRUE(lone.Post(cmdSendMessage, message, first));
    ASSERT_TRUE(lone.Post(cmdSendMessage, message, result));
    ASSERT_TRUE(lone.Post(cmdReceiveMessage, new CReceiveMessage("L", false), result));
    ASSERT_TRUE(lone.session_->Start(0));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommNoConnection);
    EXPECT_FALSE(result->Wait(50));
    EXPECT_EQ(first->GetResult(), errCommNoConnection);
    EXPECT_FALSE(first->Wait(0));
}

TEST(Session, FailedConnectsUnknownCodesAndTheEnd) {
    LoneSession lone;
    ASSERT_TRUE(lone.session_->Start(0));
    TPtr<CCommResult> result = new CCommResult();
    // Nothing listens: the connection fails and the session waits for more.
    ASSERT_TRUE(lone.Post(cmdOpenConnect, new COpenConnect("L"), result));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommConnect);
    TPtr<CSendMessage> message =
        new CSendMessage("L", "KIV", "OB", "", "", TPtr<CBlock>(), TPtr<CAtom>(), dispClose);
    ASSERT_TRUE(lone.Post(cmdSendMessage, message, result));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommNoConnection);
    // Unknown codes are refused and the loop goes on; a command without a result runs too.
    ASSERT_TRUE(lone.Post(4242, new CItem, result));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommUnknownCommand);
    ASSERT_TRUE(lone.Post(cmdSendMessage, message, TPtr<CCommResult>()));
    lone.session_->Close();
    EXPECT_TRUE(WaitFor([&] { return !lone.session_->Accepting(); }));
    // Once ended, a session takes nothing more.
    EXPECT_FALSE(lone.Post(cmdSendMessage, message, result));
}

// Scripts post any item to a session's port and pair any payload with a code: the loop
// ignores what is no command and answers a payload of another class as invalid.
TEST(Session, ItemsThatAreNoCommandsAndPayloadsOfAnotherClass) {
    LoneSession lone;
    TPtr<CCommResult> result = new CCommResult();
    lone.session_->GetPort()->Post(new CItem);
    ASSERT_TRUE(lone.Post(cmdReceiveMessage, new CCloseSession("L"), result));
    ASSERT_TRUE(lone.Post(cmdSendMessage, new CItem, result));
    ASSERT_TRUE(lone.session_->Start(0));
    ASSERT_TRUE(result->Wait());
    // No connection: both commands are answered before their payloads are read.
    EXPECT_EQ(result->GetResult(), errCommNoConnection);
    ASSERT_TRUE(lone.Post(4242, new CItem, result));
    ASSERT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommUnknownCommand);
}

// Send and Receive called outside the loop, as a script calls them on a session it has not
// started: their outcome lands in a result of the session's own.
TEST(Session, SendAndReceiveOutsideTheLoopAnswerInAResultOfTheirOwn) {
    TPtr<CSession> session =
        new CSession(nullptr, TPtr<CAtom>(), "u", "", "D", "127.0.0.1", FreePort(), 0, 8);
    EXPECT_FALSE(session->GetResult());
    EXPECT_FALSE(session->Send(
        new CSendMessage("D", "KIV", "OB", "", "", TPtr<CBlock>(), TPtr<CAtom>(), dispClose)));
    ASSERT_TRUE(session->GetResult());
    EXPECT_EQ(session->GetResult()->GetResult(), errCommSend);
    EXPECT_FALSE(session->Receive(new CReceiveMessage("D", false)));
    EXPECT_EQ(session->GetResult()->GetResult(), errCommNoConnection);
    EXPECT_FALSE(session->Send(TPtr<CSendMessage>()));
    EXPECT_EQ(session->GetResult()->GetResult(), errCommInvalid);
    EXPECT_FALSE(session->Receive(TPtr<CReceiveMessage>()));
    EXPECT_EQ(session->GetResult()->GetResult(), errCommInvalid);
}

// A session made outside the endpoint may count it, and never takes the endpoint's own
// session of the same id out of its dictionary when it ends.
TEST(Session, ASessionMadeOutsideItsEndpoint) {
    Client client;
    PythonPeer peer("HTTP/1.0 200 OK\\r\\n\\r\\n");
    ASSERT_GT(peer.Port(), 0);
    TPtr<CCommResult> result = new CCommResult();
    ASSERT_TRUE(client->OpenSession("E", "127.0.0.1", peer.Port(), "u", result));
    const int32_t count = client->RefCount();
    {
        TPtr<CSession> outside =
            new CSession(client.comm_.Ptr(), TPtr<CAtom>(), "u", "", "E", "127.0.0.1", 1, 0, 8);
        outside->HoldComm();
        EXPECT_EQ(client->RefCount(), count + 1);
        outside->Run();  // never started: it ends at once and tells its endpoint
        EXPECT_FALSE(outside->Accepting());
    }
    EXPECT_EQ(client->RefCount(), count);
    EXPECT_TRUE(client->Sessions()->GetFirstSession("E"));
    TPtr<CCommResult> closed = new CCommResult();
    EXPECT_TRUE(client->CloseSession("E", closed));
    EXPECT_TRUE(closed->Wait());
}

TEST(Client, OperationsWithoutAResultDoNothing) {
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    EXPECT_FALSE(comm->OpenComm(TPtr<CCommResult>()));
    EXPECT_FALSE(comm->IsOpen());
    ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    EXPECT_FALSE(comm->OpenSession("N", "127.0.0.1", 1, "u", TPtr<CCommResult>()));
    EXPECT_FALSE(comm->SendMessageA("N", "KIV", "OB", "", "", TPtr<CAtom>(), dispClose,
                                    TPtr<CCommResult>()));
    EXPECT_FALSE(comm->ReceiveMessage("N", TPtr<CCommResult>(), false));
    EXPECT_FALSE(comm->CloseSession("N", TPtr<CCommResult>()));
    EXPECT_FALSE(comm->CloseComm(TPtr<CCommResult>()));
    EXPECT_TRUE(comm->IsOpen());
    EXPECT_TRUE(comm->CloseComm(new CCommResult(false)));
}

TEST(Session, ResultTypesAndHeaderValues) {
    TPtr<CCommResult> result = new CCommResult(false);
    EXPECT_FALSE(result->HasSemaphore());
    EXPECT_TRUE(result->Wait());
    EXPECT_EQ(result->GetResult(), errCommPending);
    result->SetType("text/html; charset=x");
    EXPECT_STREQ(result->GetType(), "TEXT/HTML");
    result->SetType(std::string(128, 'a').c_str());
    EXPECT_STREQ(result->GetType(), "");
    EXPECT_EQ(CSession::getTLType(" Text/Xml ;q=1"), iBlock);
    EXPECT_EQ(CSession::getTLType("text/abst"), iManifest);
    EXPECT_EQ(CSession::getTLType("video/?"), 0);

    TPtr<CStrList> headers = new CStrList;
    for (const char* line : {"GET /Content-Length: 9 HTTP/1.0", "X-Content-Length: 7",
                             "content-length:  12 ", "Content-Type:", "Content-Length: 99"})
        headers->StrInsert(line, atTail);
    EXPECT_EQ(CSession::getHeaderIntValue(headers, "Content-Length:"), 12);
    EXPECT_EQ(CSession::getHeaderStrValue(headers, "Content-Type:"), "");
    EXPECT_EQ(CSession::getHeaderStrValue(headers, "Host:"), "");
}

TEST(Session, SessionsOfOneBucketAreFoundByTheirIds) {
    TPtr<CSessionDict> dict = new CSessionDict(32);
    // "A" and "I" hash alike modulo 32 (classes 17 and 25 differ by 8: no); find a pair.
    std::string first = "S0";
    std::string second;
    for (int32_t i = 1; second.empty(); ++i) {
        const std::string id = "S" + std::to_string(i);
        if (TextHash(id.c_str()) % 32 == TextHash(first.c_str()) % 32) second = id;
    }
    TPtr<CSession> a = new CSession(nullptr, TPtr<CAtom>(), "", "", first.c_str(), "h", 1, 0, 8);
    TPtr<CSession> b = new CSession(nullptr, TPtr<CAtom>(), "", "", second.c_str(), "h", 1, 0, 8);
    EXPECT_TRUE(dict->InsertSession(first.c_str(), a));
    EXPECT_TRUE(dict->InsertSession(second.c_str(), b));
    EXPECT_FALSE(dict->InsertSession(second.c_str(), a));
    EXPECT_EQ(dict->GetFirstSession(second.c_str()), b);
    EXPECT_EQ(dict->GetFirstSession(first.c_str()), a);
    EXPECT_EQ(dict->RemoveSession(first.c_str()), a);
    EXPECT_FALSE(dict->GetFirstSession(first.c_str()));
    EXPECT_EQ(dict->Count(), 1);
}

// What a script's thread can ask of an endpoint, a session and a command while the threads run:
// not the socket, which is the session thread's alone.
TEST(Session, OtherThreadsSeeTheListenerAndTheCurrentResult) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    EXPECT_TRUE(server.Comm()->IsListening());
    Client client;
    EXPECT_FALSE(client->IsListening());
    TPtr<CCommResult> result = new CCommResult();
    ASSERT_TRUE(client->OpenSession("G", "127.0.0.1", server.Port(), "u", result));
    ASSERT_EQ(result->GetResult(), 0u);
    TPtr<CSession> session = client->Sessions()->GetFirstSession("G");
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->GetSocket());
    // Between commands the session still holds the result of the last one.
    TPtr<CCommResult> mine = new CCommResult();
    ASSERT_TRUE(session->Post(new CCommCmmd(4242, new CItem, mine)));
    ASSERT_TRUE(mine->Wait());
    EXPECT_EQ(session->GetResult(), mine);
    TPtr<CCommResult> closed = new CCommResult();
    ASSERT_TRUE(client->CloseSession("G", closed));
    EXPECT_TRUE(WaitFor([&] { return !session->Accepting(); }));
    EXPECT_FALSE(session->GetResult());
    EXPECT_FALSE(session->GetSocket());
    server.Close();
    EXPECT_FALSE(server.Comm()->IsListening());

    const TPtr<CCommCmmd> command = new CCommCmmd(cmdOpenConnect, new CItem, closed);
    EXPECT_EQ(command->GetResult(), closed);
    const TPtr<CCommCmmd> bare = new CCommCmmd(cmdOpenConnect, new CItem, TPtr<CCommResult>());
    EXPECT_FALSE(bare->GetResult());
}

// ---- A session's life and its last handle ----

// A session that counts its runs that have ended, and whether a receive it carried out saw its
// socket on its own thread.
class CountedSession : public CSession {
public:
    CountedSession(const char* id, int32_t port, std::atomic<int32_t>& ended)
        : CSession(nullptr, TPtr<CAtom>(), "u", "", id, "127.0.0.1", port, 0, 8), ended_(ended) {}
    void Run() override {
        CSession::Run();
        ended_.fetch_add(1);
    }
    bool Receive(TPtr<CReceiveMessage> message) override {
        ownSocket.store(bool(GetSocket()));
        return CSession::Receive(message);
    }
    std::atomic<bool> ownSocket{false};

private:
    std::atomic<int32_t>& ended_;
};

// Fifty sessions started and let go of, with and without Close first, as a script does: the
// last handle ends each thread and joins it before it returns, so that no thread is left
// waiting on its port.
TEST(Session, LettingGoOfAStartedSessionEndsAndJoinsItsThread) {
    constexpr int32_t kSessions = 50;
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed first" : "let go of");
        const int32_t before = TaskCountBefore();
        std::atomic<int32_t> ended{0};
        std::vector<TPtr<CSession>> sessions;
        for (int32_t i = 0; i < kSessions; ++i) {
            sessions.push_back(new CountedSession(("D" + std::to_string(i)).c_str(), 1, ended));
            ASSERT_TRUE(sessions.back()->Start(0));
        }
        EXPECT_EQ(TaskCount(), before + kSessions);
        for (int32_t i = 0; i < kSessions; ++i) {
            if (closed) sessions[size_t(i)]->Close();
            sessions[size_t(i)] = nullptr;
            EXPECT_EQ(ended.load(), i + 1) << "the last handle went before the run had ended";
        }
        // A joined thread leaves the process's task list a moment after the join.
        EXPECT_TRUE(WaitFor([&] { return TaskCount() == before; }))
            << TaskCount() - before << " threads left";
    }
}

// A session connected to a peer that never answers, with a receive under way: its thread waits
// in a read of the socket (for up to the wait limit, a minute).
class ReadingSession {
public:
    ReadingSession() {
        if (!listener_.Create() || !listener_.Bind(0) || !listener_.Listen(1)) return;
        session_ = new CountedSession("R", listener_.LocalPort(), ended_);
        if (!session_->Start(0)) return;
        TPtr<CCommResult> opened = new CCommResult();
        if (!session_->Post(new CCommCmmd(cmdOpenConnect, new COpenConnect("R"), opened)) ||
            !opened->Wait() || opened->GetResult() != 0)
            return;
        reading_ = new CCommResult();
        reading_ok_ = session_->Post(
            new CCommCmmd(cmdReceiveMessage, new CReceiveMessage("R", false), reading_));
        reading_ok_ = reading_ok_ && WaitFor([&] { return session_->ownSocket.load(); });
    }
    bool Reading() const { return reading_ok_; }

    os::Socket listener_;
    std::atomic<int32_t> ended_{0};
    TPtr<CountedSession> session_;
    TPtr<CCommResult> reading_;
    bool reading_ok_ = false;
};

// While its thread runs, a session's socket is that thread's alone: another thread (a script's)
// gets none, and so cannot read or write beside the session (ThreadSanitizer saw the script's
// call and the session's read at once).
TEST(Session, ARunningSessionKeepsItsSocketToItsOwnThread) {
    ReadingSession reading;
    ASSERT_TRUE(reading.Reading());
    EXPECT_TRUE(reading.session_->ownSocket.load());
    const TPtr<CSocket> socket = reading.session_->GetSocket();
    if (socket) socket->Printf("beside the session");
    EXPECT_FALSE(socket);
    // One that does not run hands its socket over.
    TPtr<CSession> idle = new CSession(nullptr, TPtr<CAtom>(), "u", "", "I", "127.0.0.1", 1, 0, 8);
    const TPtr<CSocket> given = new CSocket(-1, true);
    idle->Socket(given);
    EXPECT_EQ(idle->GetSocket(), given);
}

// Let go of while it waits in a read, a session's socket is shut down, so that the read returns
// at once: the last handle's release comes back, the receive's result is handed back (a thread
// waiting for it wakes), and the thread is gone.
TEST(Session, LettingGoOfASessionBlockedInAReadWakesTheRead) {
    const int32_t before = TaskCountBefore();
    ReadingSession reading;
    ASSERT_TRUE(reading.Reading());
    TPtr<CCommResult> result = reading.reading_;
    os::Semaphore released(0, 1);
    std::thread owner([&] {
        reading.session_ = nullptr;
        released.Release();
    });
    const bool woken = released.Wait(kPatienceMs);
    EXPECT_TRUE(woken) << "the read was not woken";
    // Closing the listener resets the connection, so that the thread ends either way.
    if (!woken) reading.listener_.Close();
    owner.join();
    EXPECT_EQ(reading.ended_.load(), 1);
    EXPECT_TRUE(result->Wait(0));
    EXPECT_NE(result->GetResult(), errCommPending);
    EXPECT_TRUE(WaitFor([&] { return TaskCount() == before; }));
}

// Scripts reach a dictionary's Flush and Remove through the hash list's module while session
// threads insert, find and remove: both take the dictionary's lock (ThreadSanitizer saw the
// buckets changed by two threads at once), and the count of sessions stays true.
TEST(Session, ADictionaryIsFlushedAndRemovedFromUnderItsLock) {
    TPtr<CSessionDict> dict = new CSessionDict(4);
    constexpr int32_t kRounds = 400;
    std::thread sessions([&] {
        for (int32_t i = 0; i < kRounds; ++i) {
            const std::string id = "W" + std::to_string(i % 16);
            dict->InsertSession(id.c_str(), new CSession(nullptr, TPtr<CAtom>(), "u", "",
                                                         id.c_str(), "127.0.0.1", 1, 0, 1));
            dict->GetFirstSession(id.c_str());
            if (i % 3 == 0) dict->RemoveSession(id.c_str());
        }
    });
    for (int32_t i = 0; i < kRounds; ++i) {
        if (i % 8 == 0) dict->Flush();
        // The cursor of whichever find came last, this thread's or the other's.
        dict->GetFirstSession("W1");
        dict->Remove(atAfter, i % 2 == 0);
    }
    sessions.join();
    int32_t held = 0;
    for (int16_t i = 0; i < dict->Size(); ++i) {
        if (TPtr<CList> bucket = dict->GetList(i)) held += bucket->Number();
    }
    EXPECT_EQ(dict->Count(), held);
    dict->Flush();
    EXPECT_EQ(dict->Count(), 0);
    EXPECT_FALSE(dict->GetFirstSession("W1"));
}

}  // namespace

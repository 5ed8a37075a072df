// HTTP requests of real clients: the reply in the request's version with a length, the
// connection kept or closed as the client asks, method words of any case, bodies of any type,
// and a session that answers from its own thread, as a script does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/base/comm/commtest.h"

namespace {

using namespace commtest;

// Sessions that took themselves out of their endpoint's dictionary, let go of by the test
// (not on their own threads), and the outcome of their answer.
std::mutex unlistedLock;
std::vector<TPtr<CSession>> unlisted;
std::atomic<uint32_t> unlistedAnswer{0};

// Answers every request "200 OK" with "<request line>|<body bytes>" (the connection kept when
// the client lets it) and reads on, from its own thread and with results that have a
// semaphore, as a script that answers the request it serves does. "GET /flood" queues replies
// until the session's port refuses one, "GET /empty" answers with no body, "GET /unlisted"
// takes the session out of the dictionary first (as a script can).
class KeepSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override {
        std::string answer = headers->GotoHead() ? headers->StrItemPtr() : "";
        if (answer.starts_with("GET /flood ")) return flood();
        if (answer.starts_with("GET /unlisted ")) return answerUnlisted();
        answer += "|";
        if (body && body->Isa(iBlock)) {
            TPtr<CBlock> block = tlCast<CBlock>(body);
            answer.append(block->Lock(), block->GetSize());
            block->Unlock();
        }
        TPtr<CAtom> reply;
        if (!answer.starts_with("GET /empty "))
            reply = new CBlock(answer.data(), uint32_t(answer.size()));
        return Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain", reply,
                                    dispKeepAlive, new CCommResult(true)) &&
               Comm()->ReceiveMessage(CommIDPtr(), new CCommResult(true), true);
    }

private:
    bool answerUnlisted() {
        {
            const std::lock_guard<std::mutex> hold(unlistedLock);
            unlisted.push_back(Comm()->Sessions()->RemoveSession(CommIDPtr()));
        }
        TPtr<CCommResult> result = new CCommResult(true);
        Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain", new CBlock("x", 1),
                             dispKeepAlive, result);
        unlistedAnswer = result->GetResult();
        return false;
    }
    bool flood() {
        for (int32_t queued = 0; queued <= CComm::sessionCapacity; ++queued) {
            if (!Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain",
                                      new CBlock("x", 1), dispKeepAlive, new CCommResult(true)))
                break;
        }
        return true;
    }
};

class KeepComm : public CComm {
public:
    explicit KeepComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new KeepSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort, 0,
                               sessionCapacity);
    }
};

using KeepServer = ServerOf<KeepComm>;

// The replies of one connection, read until the server closes it: each a head and as many
// bytes as its Content-Length says, its date written "*".
std::vector<std::string> Replies(uint16_t port, const std::string& requests) {
    RawClient client(port);
    std::vector<std::string> replies;
    if (!client.Connected() || !client.Send(requests)) return replies;
    const std::string all = client.ReadAll();
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find("\r\n\r\n", at);
        if (end == std::string::npos) {
            replies.push_back(all.substr(at));
            break;
        }
        const std::string head = all.substr(at, end - at);
        const size_t field = head.find("Content-Length: ");
        const size_t length = field == std::string::npos ? 0 : std::stoul(head.substr(field + 16));
        replies.push_back(WithoutDate(all.substr(at, end + 4 + length - at)));
        at = end + 4 + length;
    }
    return replies;
}

std::string Ok(const char* version, const char* connection, const std::string& body) {
    return std::string(version) +
           " 200 OK\r\nServer: Tolvane/3.x\r\nDate: *\r\nConnection: " + connection +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(KeepAlive, TheReplyTakesTheRequestsVersionAndTheConnectionStaysAsTheClientAsks) {
    // The replies one connection gets for the request and "GET /b HTTP/1.0" sent after it.
    const struct {
        const char* name;
        std::string first;
        std::vector<std::string> replies;
    } cases[] = {
        {"HTTP/1.1 stays",
         "GET /a HTTP/1.1\r\nHost: x\r\n\r\n",
         {Ok("HTTP/1.1", "keep-alive", "GET /a HTTP/1.1|"),
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
        {"HTTP/1.1 that says close",
         "GET /a HTTP/1.1\r\nConnection: Close\r\n\r\n",
         {Ok("HTTP/1.1", "close", "GET /a HTTP/1.1|")}},
        {"HTTP/1.0 closes",
         "GET /a HTTP/1.0\r\n\r\n",
         {Ok("HTTP/1.0", "close", "GET /a HTTP/1.0|")}},
        {"HTTP/1.0 that says keep-alive",
         "GET /a HTTP/1.0\r\nConnection: x, Keep-Alive\r\n\r\n",
         {Ok("HTTP/1.0", "keep-alive", "GET /a HTTP/1.0|"),
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
        // The remote books' requests keep the disposition of their replies.
        {"KIV",
         "KIV /OB HTTP/1.0\r\n\r\n",
         {Ok("HTTP/1.0", "keep-alive", "KIV /OB HTTP/1.0|"),
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
        {"a lower-case method",
         "get /a HTTP/1.1\r\n\r\n",
         {Ok("HTTP/1.1", "keep-alive", "get /a HTTP/1.1|"),
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
        {"OPTIONS",
         "OPTIONS * HTTP/1.1\r\n\r\n",
         {Ok("HTTP/1.1", "keep-alive", "OPTIONS * HTTP/1.1|"),
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
        {"a reply without a body",
         "GET /empty HTTP/1.1\r\n\r\n",
         {"HTTP/1.1 200 OK\r\nServer: Tolvane/3.x\r\nDate: *\r\nConnection: keep-alive\r\n"
          "Content-Length: 0\r\n\r\n",
          Ok("HTTP/1.0", "close", "GET /b HTTP/1.0|")}},
    };
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replies(server.Port(), c.first + "GET /b HTTP/1.0\r\n\r\n"), c.replies);
    }
}

TEST(KeepAlive, TheBodyOfAnHttpRequestArrivesAsItsBytesWhateverItsType) {
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    const struct {
        const char* name;
        std::string type;
    } cases[] = {
        {"a form", "Content-Type: application/x-www-form-urlencoded\r\n"},
        {"no type", ""},
        {"plain text", "Content-Type: text/plain\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A block body arrives with one zero byte after it.
        EXPECT_EQ(Replies(server.Port(),
                          "POST /p HTTP/1.0\r\n" + c.type + "Content-Length: 7\r\n\r\na=1&b=2"),
                  std::vector<std::string>{
                      Ok("HTTP/1.0", "close", std::string("POST /p HTTP/1.0|a=1&b=2") + '\0')});
    }
    // A KIV body is still of a type the book server knows.
    EXPECT_EQ(Exchange(server.Port(), "KIV /OB HTTP/1.0\r\nContent-Length: 1\r\n\r\nx"),
              "HTTP/1.0 400 Bad Request - Content-Type Missing\r\n\r\n");
}

// A client that asks before it sends its body is told to go on, on HTTP/1.1; on HTTP/1.0 the
// word means nothing and the body comes with the head.
TEST(KeepAlive, AClientThatAsksBeforeItsBodyIsToldToGoOn) {
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(
        client.Send("POST /p HTTP/1.1\r\nExpect: 100-continue\r\nConnection: close\r\n"
                    "Content-Length: 7\r\n\r\n"));
    const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    EXPECT_EQ(client.Read(proceed.size()), proceed);
    ASSERT_TRUE(client.Send("a=1&b=2"));
    EXPECT_EQ(WithoutDate(client.ReadAll()),
              Ok("HTTP/1.1", "close", std::string("POST /p HTTP/1.1|a=1&b=2") + '\0'));
    EXPECT_EQ(Replies(server.Port(),
                      "POST /p HTTP/1.0\r\nExpect: 100-continue\r\n"
                      "Content-Length: 7\r\n\r\na=1&b=2"),
              std::vector<std::string>{
                  Ok("HTTP/1.0", "close", std::string("POST /p HTTP/1.0|a=1&b=2") + '\0')});
}

// A coded body has no length in its head: read as the next request it would be answered. Every
// Transfer-Encoding field counts: a second one used to go unseen, the request was answered as
// bodiless and its chunks as the next request. One coding is answered as it always was, a list
// of them (in one field or several) is one the server does not take.
TEST(KeepAlive, ARequestWithATransferCodingIsRefused) {
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    const std::string chunks = "13\r\nGET /x HTTP/1.1\r\n\r\n\r\n0\r\n\r\n";
    const struct {
        const char* name;
        const char* fields;
        const char* status;
    } cases[] = {
        {"chunked", "Transfer-Encoding: chunked\r\n", "411 Length Required"},
        {"identity, then chunked in a second field",
         "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n", "501 Not Implemented"},
        {"chunked, then identity in a second field",
         "Transfer-Encoding: chunked\r\ntransfer-encoding: identity\r\n", "501 Not Implemented"},
        {"a list in one field", "Transfer-Encoding: gzip, chunked\r\n", "501 Not Implemented"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(server.Port(),
                           std::string("POST /p HTTP/1.1\r\n") + c.fields + "\r\n" + chunks),
                  std::string("HTTP/1.0 ") + c.status + "\r\n\r\n");
    }
    // Identity alone is no coding: the length says where the body ends.
    EXPECT_EQ(Replies(server.Port(),
                      "POST /p HTTP/1.0\r\nTransfer-Encoding: identity\r\n"
                      "Content-Length: 3\r\n\r\nabc"),
              std::vector<std::string>{
                  Ok("HTTP/1.0", "close", std::string("POST /p HTTP/1.0|abc") + '\0')});
}

// Curl and Python keep their connection for the next request, and each reply ends where its
// length says.
TEST(KeepAlive, CurlAndPythonSendTwoRequestsOnOneConnection) {
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(Shell("curl -s -w '|%{num_connects}\\n' " + url + "/a " + url + "/b"),
              "GET /a HTTP/1.1||1\nGET /b HTTP/1.1||0\n");
    EXPECT_EQ(Shell("curl -s -0 -D - " + url + "/a | tr -d '\\r' | grep -v '^Date'"),
              "HTTP/1.0 200 OK\nServer: Tolvane/3.x\nConnection: close\nContent-Type: "
              "text/plain\nContent-Length: 16\n\nGET /a HTTP/1.0|\n");
    const std::string python =
        COMMTEST_PYTHON
        " -c \"import http.client as h\n"
        "c = h.HTTPConnection('127.0.0.1', " +
        std::to_string(server.Port()) +
        ")\nsockets = []\n"
        "for path in ['/a', '/b']:\n"
        "  c.request('GET', path); r = c.getresponse()\n"
        "  print(r.version, r.read(), r.will_close); sockets.append(c.sock)\n"
        "print(sockets[0] is sockets[1])\"";
    EXPECT_EQ(Shell(python), "11 b'GET /a HTTP/1.1|' False\n11 b'GET /b HTTP/1.1|' False\nTrue\n");
}

// The session's own thread answering with results that have a semaphore: waiting for the
// session to hand them back would wait for itself, and a full port would never empty.
TEST(KeepAlive, ASessionAnsweringOnItsOwnThreadNeitherWaitsForItselfNorBlocks) {
    const int32_t limit = CCommResult::WaitLimit();
    CCommResult::SetWaitLimit(kPatienceMs / 4);
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    EXPECT_EQ(Replies(server.Port(), "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.0\r\n\r\n").size(), 2u);
    // The port holds eight commands: the ninth is refused, the eight queued go out.
    EXPECT_EQ(Replies(server.Port(), "GET /flood HTTP/1.1\r\n\r\n"),
              std::vector<std::string>(size_t(CComm::sessionCapacity),
                                       Ok("HTTP/1.1", "keep-alive", "x")));
    CCommResult::SetWaitLimit(limit);
}

// A session answering on its own thread finds itself as the endpoint's dictionary would: once
// the dictionary no longer lists it, it is no session of the endpoint's, and nothing goes out.
TEST(KeepAlive, ASessionTakenOutOfTheDictionaryIsNotFoundFromItsOwnThreadEither) {
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    EXPECT_EQ(Replies(server.Port(), "GET /a HTTP/1.0\r\n\r\n").size(), 1u);
    EXPECT_TRUE(Replies(server.Port(), "GET /unlisted HTTP/1.1\r\n\r\n").empty());
    EXPECT_EQ(unlistedAnswer.load(), errCommNoSession);
    EXPECT_EQ(Replies(server.Port(), "GET /b HTTP/1.0\r\n\r\n").size(), 1u);
    const std::lock_guard<std::mutex> hold(unlistedLock);
    ASSERT_EQ(unlisted.size(), 1u);
    ASSERT_TRUE(unlisted[0]);
    EXPECT_FALSE(unlisted[0]->ListedIn());
    unlisted.clear();
}

// Until the first request a connection costs a session and shows nothing of its client: it
// gets less time than a kept-alive connection, which has been answered before, gets for its next.
TEST(KeepAlive, ANewConnectionWaitsLessForItsFirstRequestThanAKeptOneForItsNext) {
    const int32_t limit = CSocket::WaitLimit();
    CSocket::SetWaitLimit(3000);
    ASSERT_EQ(CSession::FirstRequestWait(), 1000);
    KeepServer server;
    ASSERT_TRUE(server.Comm());
    using Clock = std::chrono::steady_clock;
    RawClient silent(server.Port());
    RawClient kept(server.Port());
    ASSERT_TRUE(kept.Send("GET /a HTTP/1.1\r\n\r\n"));
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(silent.ReadAll(), "");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_TRUE(kept.ReadAll().starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2000));
    CSocket::SetWaitLimit(limit);
}

}  // namespace

// The endpoint as a server: requests from curl, Python and raw sockets, the error replies, and
// peers that misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/core/factory.h"
#include "tests/base/comm/commtest.h"
#include "tests/support/syscallfault.h"

namespace {

using namespace commtest;
using namespace std::string_literals;

std::string Reply(uint16_t port, const std::string& body, const std::string& type = "text/plain") {
    return "HTTP/1.0 200 OK\r\nServer: Tolvane/3.x\r\nDate: *\r\nPort: " + std::to_string(port) +
           "\r\nConnection: close\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(Server, AnswersTheKivRequestOfTheProtocolByteForByte) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    const std::string request =
        "KIV /OB HTTP/1.0\r\nDate: Mon, 14 Dec 2026 10:00:00 GMT\r\nFrom: u\r\n"
        "Connection: keep-alive\r\nContent-Type: text/xml\r\nContent-Length: 3\r\n\r\nabc";
    // A block body arrives as its bytes and one zero byte.
    EXPECT_EQ(WithoutDate(Exchange(server.Port(), request)),
              Reply(server.Port(), std::string("KIV /OB HTTP/1.0|6|abc") + '\0'));
}

TEST(Server, AnswersCurlAndPython) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(Shell("curl -s --http1.0 " + url + "/a.html"), "GET /a.html HTTP/1.0|0|");
    EXPECT_EQ(
        Shell("curl -s --http1.0 -X KIV -H 'Content-Type: text/xml' --data-binary '<request/>' " +
              url + "/TOLVANE?OB"),
        std::string("KIV /TOLVANE?OB HTTP/1.0|6|<request/>") + '\0');
    const std::string python =
        COMMTEST_PYTHON " -c \"import http.client as h; c = h.HTTPConnection('127.0.0.1', " +
        std::to_string(server.Port()) +
        "); c.request('POST', '/p', body=b'xy', headers={'Content-Type': 'text/plain; charset=x'});"
        " r = c.getresponse(); print(r.status, r.reason, r.getheader('Content-Type'),"
        " repr(r.read()))\"";
    EXPECT_EQ(Shell(python), "200 OK text/plain b'POST /p HTTP/1.1|6|xy\\x00'\n");
}

TEST(Server, BodiesOfEveryMimeKind) {
    ASSERT_TRUE(CFactory::CreateInstance() || CFactory::GetInstance());
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    struct Case {
        const char* type;
        const char* code;
    };
    const Case cases[] = {
        {"text/html", "6"},          {"TEXT/PLAIN; charset=utf-8", "6"},
        {"text/xml", "6"},           {"text/abst", "3"},
        {"image/bmp", "6"},          {"image/gif", "6"},
        {"image/jpg", "6"},          {"image/png", "6"},
        {"audio/midi", "6"},         {"audio/mp3", "6"},
        {"audio/wav", "6"},          {"application/xml", "6"},
        {"application/binary", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string reply =
            Exchange(server.Port(), std::string("KIV /X HTTP/1.0\r\nContent-Type: ") + c.type +
                                        "\r\nContent-Length: 9\r\n\r\nName=abcd");
        EXPECT_NE(reply.find("\r\n\r\nKIV /X HTTP/1.0|" + std::string(c.code) + "|"),
                  std::string::npos)
            << reply;
    }
    CFactory::DeleteInstance();
}

TEST(Server, RefusesFaultyRequestsWithOneErrorReplyEach) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
    };
    const std::string big(100 * 1024, 'x');
    const Case cases[] = {
        {"kiv without HTTP/1.0", "KIV /OB HTTP/1.1\r\n\r\n", "400 Bad Request - Invalid Header"},
        {"garbage", std::string("\x01\x02 zz\xff\r\n\r\n"), "400 Bad Request - Invalid Header"},
        {"line of 100 KB", "GET /" + big + " HTTP/1.0\r\n\r\n", "400 Bad Request - Invalid Header"},
        {"header of 100 KB", "GET / HTTP/1.0\r\nX: " + big + "\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"body too large",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 2500001\r\n\r\n",
         "413 Request Entity Too Large"},
        {"negative length", "KIV /OB HTTP/1.0\r\nContent-Length: -1\r\n\r\n",
         "413 Request Entity Too Large"},
        {"no content type", "KIV /OB HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello",
         "400 Bad Request - Content-Type Missing"},
        {"video", "KIV /OB HTTP/1.0\r\nContent-Type: video/?\r\nContent-Length: 1\r\n\r\nv",
         "400 Bad Request - MIME Type Not Recognized"},
        {"rtf", "KIV /OB HTTP/1.0\r\nContent-Type: text/rtf\r\nContent-Length: 1\r\n\r\nr",
         "400 Bad Request - MIME Type Not Recognized"},
        {"type of 200 bytes",
         "KIV /OB HTTP/1.0\r\nContent-Type: " + std::string(200, 't') +
             "\r\nContent-Length: 1\r\n\r\nr",
         "400 Bad Request - MIME Type Not Recognized"},
        {"two lengths", "GET / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 5\r\n\r\nhello",
         "400 Bad Request - Conflicting Content-Length"},
        {"two lengths of a kiv request",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n"
         "content-length: 0\r\n\r\nhello",
         "400 Bad Request - Conflicting Content-Length"},
        // A field name ends at its colon: one that a proxy in front reads and this server
        // would not (or the other way round) leaves the body's end to whoever reads it.
        {"a blank before a length's colon",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length : 24\r\n\r\n"
         "GET /x HTTP/1.0\r\n\r\n   ",
         "400 Bad Request - Invalid Header"},
        {"a blank before a coding's colon",
         "POST / HTTP/1.1\r\nTransfer-Encoding : chunked\r\n\r\n0\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a tab before a length's colon", "KIV /OB HTTP/1.0\r\nContent-Length\t: 1\r\n\r\nx",
         "400 Bad Request - Invalid Header"},
        {"a blank before any field's colon", "GET / HTTP/1.0\r\nHost : a\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a folded field", "GET / HTTP/1.0\r\nX: a\r\n Content-Length: 3\r\n\r\nabc",
         "400 Bad Request - Invalid Header"},
        // A value continued on the next line (obs-fold): read as an empty length, the body was
        // answered as a second request, and a folded coding went unseen.
        {"a length folded onto the next line",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length:\r\n 57\r\n\r\n"
         "GET /Smuggled HTTP/1.1\r\nHost: a\r\nContent-Length: 16\r\n\r\nsmuggled request",
         "400 Bad Request - Invalid Header"},
        {"a coding folded onto the next line",
         "POST / HTTP/1.1\r\nTransfer-Encoding:\r\n chunked\r\n\r\n0\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a value folded with a tab", "GET / HTTP/1.0\r\nX: a\r\n\tb\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a fold of a kiv request's length",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: \r\n\t3\r\n\r\nabc",
         "400 Bad Request - Invalid Header"},
        // A length is digits only.
        {"a length with letters after it",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3abc\r\n\r\nabc",
         "400 Bad Request - Invalid Content-Length"},
        {"a length with a plus sign",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: +3\r\n\r\nabc",
         "400 Bad Request - Invalid Content-Length"},
        {"a length in hexadecimal",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 0x3\r\n\r\nabc",
         "400 Bad Request - Invalid Content-Length"},
        // An empty length used to read as 0: no body, whatever follows being the next request.
        {"an empty length",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length:\r\n\r\n"
         "GET /Smuggled HTTP/1.1\r\n\r\n",
         "400 Bad Request - Invalid Content-Length"},
        {"a length of blanks", "KIV /OB HTTP/1.0\r\nContent-Length:   \r\n\r\n",
         "400 Bad Request - Invalid Content-Length"},
        {"an empty length beside a good one",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3\r\n"
         "Content-Length:\r\n\r\nabc",
         "400 Bad Request - Invalid Content-Length"},
        {"a second length with letters",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3\r\n"
         "Content-Length: 3abc\r\n\r\nabc",
         "400 Bad Request - Invalid Content-Length"},
        {"a length beyond 32 bits",
         "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 4294967299\r\n\r\nabc",
         "413 Request Entity Too Large"},
        {"a negative zero length", "GET / HTTP/1.0\r\nContent-Length: -0\r\n\r\n",
         "413 Request Entity Too Large"},
        // A CR that does not end its line, or a NUL, used to be dropped: a proxy in front that
        // ends a line at the CR, or stops at the NUL, frames the request otherwise.
        {"a field after a bare CR",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nX-A: a\rContent-Length: 42\r\n\r\n"
         "GET /Smuggled HTTP/1.1\r\nHost: a\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a bare CR inside a length",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 4\r2\r\n\r\n" +
             std::string(42, 'x'),
         "400 Bad Request - Invalid Header"},
        {"a NUL inside a length",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 4"s + '\0' + "2\r\n\r\n" +
             std::string(42, 'x'),
         "400 Bad Request - Invalid Header"},
        {"a NUL inside a field's name",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Le"s + '\0' + "ngth: 42\r\n\r\n" +
             std::string(42, 'x'),
         "400 Bad Request - Invalid Header"},
        {"a NUL inside the target", "GET /r"s + '\0' + "26 HTTP/1.0\r\n\r\n",
         "400 Bad Request - Invalid Header"},
        {"a bare CR before the line end", "GET / HTTP/1.0\r\nX-A: a\r\r\n\r\n",
         "400 Bad Request - Invalid Header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(server.Port(), c.request), "HTTP/1.0 " + c.reply + "\r\n\r\n");
    }
}

TEST(Server, RepliesAreNeitherHandedToTheRequestHandlerNorAnswered) {
    ServerOf<CountingComm> server;
    ASSERT_TRUE(server.Comm());
    struct Case {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"200 without a body", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"},
        {"404", "HTTP/1.0 404 Not Found\r\n\r\n"},
        {"the answer to a KIV request", Reply(server.Port(), "<reply/>", "text/xml")},
    };
    // The session reads the reply, closes the connection without a word and ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(server.Port(), c.reply), "");
        EXPECT_EQ(server.Comm()->requests.load(), 0);
    }
    EXPECT_EQ(Exchange(server.Port(), "KIV /OB HTTP/1.0\r\n\r\n"),
              "HTTP/1.0 501 Not Implemented\r\n\r\n");
    EXPECT_EQ(server.Comm()->requests.load(), 1);
}

TEST(Server, ABodyThatEndsEarlyGetsOneReplyAndALongerOneIsCut) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    RawClient early(server.Port());
    ASSERT_TRUE(
        early.Send("KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 10\r\n\r\nabc"));
    early.EndOutput();
    EXPECT_EQ(early.ReadAll(),
              "HTTP/1.0 500 Internal Service Error - Failed to receive data\r\n\r\n");
    const std::string reply =
        Exchange(server.Port(),
                 "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3\r\n\r\nabcdef");
    EXPECT_EQ(WithoutDate(reply),
              Reply(server.Port(), std::string("KIV /OB HTTP/1.0|6|abc") + '\0'));
}

TEST(Server, HeaderFieldsAreMatchedByTheirWholeName) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    // Only the field named Content-Length counts, in any case.
    EXPECT_EQ(WithoutDate(
                  Exchange(server.Port(), "KIV /OB HTTP/1.0\r\nX-Content-Length: 5\r\n\r\nhello")),
              Reply(server.Port(), "KIV /OB HTTP/1.0|0|"));
    EXPECT_EQ(WithoutDate(Exchange(server.Port(),
                                   "KIV /OB HTTP/1.0\r\ncontent-type: text/xml\r\n"
                                   "content-length: 4\r\n\r\nwxyz")),
              Reply(server.Port(), std::string("KIV /OB HTTP/1.0|6|wxyz") + '\0'));
    // A length given twice alike is one length.
    EXPECT_EQ(WithoutDate(Exchange(server.Port(),
                                   "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\n"
                                   "Content-Length: 4\r\nContent-Length: 04\r\n\r\nwxyz")),
              Reply(server.Port(), std::string("KIV /OB HTTP/1.0|6|wxyz") + '\0'));
    // A length of 0, written out, is no body; only an empty one is refused.
    EXPECT_EQ(WithoutDate(Exchange(server.Port(), "KIV /OB HTTP/1.0\r\nContent-Length: 0\r\n\r\n")),
              Reply(server.Port(), "KIV /OB HTTP/1.0|0|"));
    // Lines ended by a line feed alone are lines as ever: only a CR before the line end is one.
    EXPECT_EQ(WithoutDate(Exchange(server.Port(),
                                   "KIV /OB HTTP/1.0\nContent-Type: text/xml\n"
                                   "Content-Length: 4\n\nwxyz")),
              Reply(server.Port(), std::string("KIV /OB HTTP/1.0|6|wxyz") + '\0'));
}

TEST(Server, SilentAndHalfDonePeersDoNotStopTheOthersOrTheClose) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    RawClient silent(server.Port());
    RawClient halfway(server.Port());
    ASSERT_TRUE(halfway.Send("KIV /OB HTTP/1.0\r\nContent-Le"));
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 2; }));
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n").find("HTTP/1.0 200 OK"), 0u);
    // Both blocked sessions are woken, and every thread is joined before CloseComm returns.
    server.Close();
    EXPECT_EQ(server.Comm()->LiveSessions(), 0);
    EXPECT_EQ(server.Comm()->Sessions()->Count(), 0);
    EXPECT_EQ(silent.ReadAll(), "");
}

// A session whose handler hands over its reply and returns only once the close is queued behind
// it, as a script does that answers and then ends the program.
class LateSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList>, TPtr<CAtom>) override {
        TPtr<CAtom> reply = new CBlock("bye", 3);
        Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain", reply, dispClose,
                             new CCommResult(false));
        // Only now is the reply handed over: a close that came first would find no session.
        handling.store(true);
        WaitFor([&] { return GetPort()->Count() >= 2; });
        return true;
    }
    static inline std::atomic<bool> handling{false};
};

class LateComm : public CComm {
public:
    explicit LateComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "second", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new LateSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                               ListenPort(), sessionCapacity);
    }
};

TEST(Server, AReplyHandedOverBeforeTheCloseStillGoesOut) {
    ServerOf<LateComm> server;
    ASSERT_TRUE(server.Comm());
    RawClient client(server.Port());
    ASSERT_TRUE(client.Send("GET / HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(WaitFor([] { return LateSession::handling.load(); }));
    server.Close();
    EXPECT_EQ(WithoutDate(client.ReadAll()), Reply(server.Port(), "bye"));
    EXPECT_EQ(server.Comm()->LiveSessions(), 0);
}

TEST(Server, APeerDrippingItsHeadersIsCutOffAtTheWaitLimit) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    const int32_t limit = CSocket::WaitLimit();
    CSocket::SetWaitLimit(300);
    RawClient dripping(server.Port());
    ASSERT_TRUE(dripping.Send("GET / HTTP/1.0\r\nX: "));
    const auto start = std::chrono::steady_clock::now();
    // Each byte comes well within the limit; the header block as a whole does not.
    while (dripping.Send("x") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    CSocket::SetWaitLimit(limit);
}

TEST(Server, ThousandsOfConnectionsLeaveNoSessionOrDescriptorBehind) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    const int32_t before = OpenDescriptors();
    const std::string expected = Reply(server.Port(), "GET / HTTP/1.0|0|");
    // Four clients in loops of their own: the server serves them side by side.
    std::atomic<int32_t> answered{0};
    std::vector<std::thread> clients;
    for (int32_t c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            for (int32_t i = 0; i < 2500; ++i)
                if (WithoutDate(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n")) == expected)
                    answered.fetch_add(1);
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(answered.load(), 10000);
    EXPECT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Server, BeyondTheSessionLimitAnIdleSessionGivesWayElseThePeerIsToldSo) {
    HoldingServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(2);
    std::unique_ptr<RawClient> one = Working(server, 1);
    ASSERT_TRUE(one);
    RawClient idle(server.Port());
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 2; }));
    // Once the idle connection's first moment has passed (a client accepted before its request
    // has come cannot wait it out), it gives way to a client that asks.
    ASSERT_TRUE(SomeSessionGivesWay(*server.Comm()));
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n").find("HTTP/1.0 200 OK"), 0u);
    EXPECT_EQ(idle.ReadAll(), "");
    // With every session working on a request, a peer hears at once that there is no room.
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 1; }));
    std::unique_ptr<RawClient> two = Working(server, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n"),
              "HTTP/1.0 503 Service Unavailable\r\n\r\n");
    server.Comm()->Release();
    EXPECT_EQ(one->ReadAll().find("HTTP/1.0 200 OK"), 0u);
    EXPECT_EQ(two->ReadAll().find("HTTP/1.0 200 OK"), 0u);
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n").find("HTTP/1.0 200 OK"), 0u);
}

// A request has its time to come whole from its first byte, and a second more for every
// CSession::leastRate bytes: one that falls behind is closed, one that keeps up is read
// however long it takes.
TEST(Server, ARequestThatFallsBehindItsPaceIsClosedAndOneThatKeepsUpIsRead) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetRequestTime(300);
    const std::string head = "POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: ";
    RawClient dripping(server.Port());
    ASSERT_TRUE(dripping.Send(head + "100000\r\n\r\n"));
    const auto start = std::chrono::steady_clock::now();
    // A byte every 20 ms: each within the wait for the next, the whole far behind.
    while (!dripping.LetGo() && dripping.Send("b") &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kPatienceMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dripping.ReadAll(),
              "HTTP/1.0 500 Internal Service Error - Waited too long for data\r\n\r\n");

    // Eight parts of 32 KB, 100 ms apart: past the request's time, at twenty times the rate.
    constexpr size_t kPart = 32 * 1024;
    RawClient steady(server.Port());
    ASSERT_TRUE(steady.Send(head + std::to_string(8 * kPart) + "\r\n\r\n"));
    for (int32_t i = 0; i < 8; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(steady.Send(std::string(kPart, char('a' + i))));
    }
    EXPECT_EQ(steady.ReadAll().find("HTTP/1.0 200 OK"), 0u);
}

TEST(Server, SystemFailuresOnTheWayAreSurvived) {
    {
        // No descriptor free for a moment: the listener stays and takes the next connection.
        tltest::SyscallFault<&os::Syscalls::accept4> accept;
        accept.Fail(1, EMFILE);
        EchoServer server;
        ASSERT_TRUE(server.Comm());
        EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.0\r\n\r\n").find("HTTP/1.0 200 OK"), 0u);
        server.Close();
    }
    {
        // A listening socket that cannot be made is reported by OpenComm.
        TPtr<CComm> comm = new EchoComm(FreePort());
        tltest::SyscallFault<&os::Syscalls::socket> socket;
        socket.Fail(1, EMFILE);
        TPtr<CCommResult> result = new CCommResult();
        EXPECT_FALSE(comm->OpenComm(result));
        EXPECT_EQ(result->GetResult(), errCommListen);
    }
}

TEST(Server, ABodyIsReadWholeWhateverItsSize) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    for (const uint32_t length :
         {1u, 1024u, 65535u, 65536u, 65537u, 131072u, 300000u, CSession::maxBodySize}) {
        SCOPED_TRACE(length);
        std::string body(length, '\0');
        for (uint32_t i = 0; i < length; ++i) body[i] = char('a' + i % 26);
        const std::string reply = WithoutDate(Exchange(
            server.Port(), "KIV /OB HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(length) + "\r\n\r\n" + body));
        // The block holds the bytes and one zero.
        EXPECT_TRUE(reply == Reply(server.Port(), "KIV /OB HTTP/1.0|6|" + body + '\0'));
    }
}

TEST(Server, BodiesAreNotDumpedWithoutTheTraceSwitch) {
    std::filesystem::remove("recvbody.log");
    std::filesystem::remove("sendbody.log");
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    Exchange(server.Port(),
             "KIV /OB HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3\r\n\r\nabc");
    server.Close();
    EXPECT_FALSE(std::filesystem::exists("recvbody.log"));
    EXPECT_FALSE(std::filesystem::exists("sendbody.log"));
}

}  // namespace

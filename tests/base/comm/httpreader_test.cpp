/*
 * Drives HTTPReader against a local HttpServer that plays scripted replies, and checks both ends
 * of each exchange: what the reader returns and the bytes the server recorded. Tables of cases
 * cover the request head, URL parsing, reply framing and limits, repeated tries, refusals before
 * sending, and the debug log. A server is given its steps first, then a reader makes a request,
 * and then Status(), Error(), the reply block and Requests() are compared. Expected heads come
 * from one helper, so a change to the head the reader sends has to be made there too.
 */
#include "base/comm/httpreader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/errors.h"
#include "tests/support/httpserver.h"
#include "tests/support/scratch.h"

namespace {

using tltest::HttpServer;
using namespace std::string_literals;

// Short waits, so that the silent servers of the tests cost little.
constexpr int32_t kShortWaitMs = 300;

std::string text(TPtr<CBlock> block) { return block->ToString(); }

// Builds the exact head a request must have, with the fields in the order they are sent. The blank
// line is added here, so each field in more must bring its own "\r\n": an empty more ends the head
// with "identity\r\n\r\n".
std::string head(const std::string& requestLine, uint16_t port, const std::string& more = "") {
    return requestLine +
           " HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\nAccept-Encoding: identity\r\n" + more + "\r\n";
}

// A null body makes a GET, and any other pointer a POST, even with length 0, which goes out
// without a Content-Length. The length counts, not the terminating NUL: "x=1&y" with length 3
// sends "x=1". The Content-Length stands before the caller's own field.
TEST(HTTPReader, SendsTheRequestHeadByteForByte) {
    HttpServer server({{HttpServer::Ok("text/plain", "fine")}});
    const uint16_t port = server.Port();
    struct Case {
        const char* name;
        std::string url;
        const char* headers;
        const char* body;
        int32_t length;
        std::string expected;
        // clang-format off
    } cases[] = {
        {"no path", "http://127.0.0.1:" + std::to_string(port), nullptr, nullptr, 0,
         head("GET /", port)},
        {"path and query", server.Url("/a?b=1"), "", nullptr, 0, head("GET /a?b=1", port)},
        {"scheme in capitals", "HTTP://127.0.0.1:" + std::to_string(port) + "/x", nullptr,
         nullptr, 0, head("GET /x", port)},
        {"post with a header", server.Url("/post"), "X-Test: yes\r\n", "x=1&y", 3,
         head("POST /post", port, "Content-Length: 3\r\nX-Test: yes\r\n") + "x=1"},
        {"empty post", server.Url("/"), nullptr, "", 0, head("POST /", port)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases and its list of requests grows, so each case checks
        // for one more than before and then looks at the last.
        const size_t before = server.Requests().size();
        HTTPReader reader;
        TPtr<CBlock> reply(new CBlock);
        ASSERT_TRUE(reader.Request(c.url.c_str(), c.headers, c.body, c.length, reply))
            << reader.Error();
        EXPECT_EQ(text(reply), "fine");
        EXPECT_EQ(reader.Status(), 200);
        ASSERT_EQ(server.Requests().size(), before + 1);
        EXPECT_EQ(server.Requests().back(), c.expected);
    }
}

// A missing port becomes 80 and a missing path "/", while the query stays part of the path. Port
// 99999 is refused because ports end at 65535, and a blank or line end in the path because it
// would break up the request line.
TEST(HTTPReader, ParsesURLs) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int32_t port;
        const char* path;
        // clang-format off
    } cases[] = {
        {"http://example.org", true, "example.org", 80, "/"},
        {"http://example.org:8080/a?b=1", true, "example.org", 8080, "/a?b=1"},
        {"example.org/page", true, "example.org", 80, "/page"},
        {"http://example.org:80/p", true, "example.org", 80, "/p"},
        // Without a scheme the text before the first ':' is taken as one.
        {"example.org:8080/page", false, "", 0, ""},
        {"ftp://example.org/", false, "", 0, ""},
        {"http:///nohost", false, "", 0, ""},
        {"http://example.org:99999/", false, "", 0, ""},
        {"http://example.org/a b", false, "", 0, ""},
        {"http://example.org/a\r\nX-Evil: 1", false, "", 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host, path;
        int32_t port = 0;
        ASSERT_EQ(HTTPReader::ParseURL(c.url, host, port, path), c.ok);
        // After a refusal the outputs are not compared, so the host, port and path columns of
        // those rows have no effect.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
    }
}

// The framing decides where a body ends: "CONTENT-LENGTH: 3" before "abcdef" gives "abc", and
// chunks of 4 and 6 bytes join to the 10 of "Wikipedia ". With a limit of 10, a body of 11 bytes
// fails whether announced or read to the close, and so do two chunks of 6, which make 12.
TEST(HTTPReader, ReadsRepliesAndFailsOnBadOnes) {
    struct Case {
        const char* name;
        // The text is what the server sends; a second member of true leaves the connection open
        // afterwards, so the reader must stop by the length or run into its time limit.
        HttpServer::Step step;
        uint32_t limit;
        uint32_t error;  // 0: success
        // Stays 0 when no status line could be read, and keeps the reply's code when the failure
        // comes later.
        int32_t status;
        const char* body;
        // clang-format off
    } cases[] = {
        {"length on an open connection", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", true},
         HTTPReader::kBodyLimit, 0, 200, "0123456789"},
        {"length in capitals", {"HTTP/1.0 201 Created\r\nCONTENT-LENGTH: 3\r\n\r\nabcdef"},
         HTTPReader::kBodyLimit, 0, 201, "abc"},
        {"no length: read to the close", {"HTTP/1.1 200 OK\r\n\r\nall of it"},
         HTTPReader::kBodyLimit, 0, 200, "all of it"},
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n6;x=1\r\npedia \r\n0\r\n\r\n"},
         HTTPReader::kBodyLimit, 0, 200, "Wikipedia "},
        {"error status", {"HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing"},
         HTTPReader::kBodyLimit, errHttpStatus, 404, "missing"},
        {"redirect", {"HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n"},
         HTTPReader::kBodyLimit, errHttpStatus, 302, ""},
        {"announced length over the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789a"},
         10, errHttpTooLarge, 200, ""},
        {"body over the limit", {"HTTP/1.1 200 OK\r\n\r\n0123456789a"}, 10, errHttpTooLarge, 200, ""},
        {"chunks over the limit", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n678901\r\n0\r\n\r\n"},
         10, errHttpTooLarge, 200, ""},
        {"closed before the length", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"},
         HTTPReader::kBodyLimit, errHttpReply, 200, "01234"},
        {"silent in the body", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234", true},
         HTTPReader::kBodyLimit, errHttpTimeOut, 200, "01234"},
        {"not HTTP", {"hello there\r\n\r\n"}, HTTPReader::kBodyLimit, errHttpReply, 0, ""},
        {"damaged chunk", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
         HTTPReader::kBodyLimit, errHttpReply, 200, ""},
        // A CR that does not end its line, or a NUL: another reader frames the body otherwise.
        {"a field after a bare CR", {"HTTP/1.1 200 OK\r\nX-A: a\rContent-Length: 3\r\n\r\nabcdef"},
         HTTPReader::kBodyLimit, errHttpReply, 200, ""},
        {"a NUL inside a field's name", {"HTTP/1.1 200 OK\r\nContent-Le"s + '\0' + "ngth: 3\r\n\r\nabcdef"},
         HTTPReader::kBodyLimit, errHttpReply, 200, ""},
        {"lines ended by a line feed alone", {"HTTP/1.1 200 OK\nContent-Length: 3\n\nabcdef"},
         HTTPReader::kBodyLimit, 0, 200, "abc"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server({c.step});
        HTTPReader reader;
        reader.SetLimits(kShortWaitMs, c.limit);
        TPtr<CBlock> reply(new CBlock);
        EXPECT_EQ(reader.Request(server.Url("/").c_str(), nullptr, nullptr, 0, reply),
                  c.error == 0);
        EXPECT_EQ(reader.Error(), c.error);
        EXPECT_EQ(reader.Status(), c.status);
        // Other failures are compared too: a 404 still delivers "missing", and a reply cut short
        // leaves the "01234" that arrived.
        if (c.error != errHttpTooLarge) {
            EXPECT_EQ(text(reply), c.body);
        }
        // One request even in the failing cases: once part of a reply has come, the reader does
        // not ask again.
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

// A POST may already have taken effect at the server when no reply comes, so repeating it could do
// the work twice. A GET can be repeated.
TEST(HTTPReader, TriesAGetAgainOnANewConnectionButNeverAPost) {
    struct Case {
        const char* name;
        HttpServer::Step first;
        const char* body;  // null: a GET
        bool ok;
        size_t connections;
        // clang-format off
    } cases[] = {
        {"get, closed without a reply", {""}, nullptr, true, 2},
        {"get, silent", {"", true}, nullptr, true, 2},
        {"post, closed without a reply", {""}, "data", false, 1},
        {"post, silent", {"", true}, "data", false, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first connection gets the failing step, the second a good reply, so "second" as the
        // body proves that the retry delivered it.
        HttpServer server({c.first, {HttpServer::Ok("text/plain", "second")}});
        HTTPReader reader;
        reader.SetLimits(kShortWaitMs, HTTPReader::kBodyLimit);
        TPtr<CBlock> reply(new CBlock);
        const int32_t length = c.body ? 4 : 0;
        EXPECT_EQ(reader.Request(server.Url("/r").c_str(), nullptr, c.body, length, reply), c.ok);
        const std::vector<std::string> requests = server.Requests();
        // Stops the test on a wrong count, which also keeps requests[0] below within the list.
        ASSERT_EQ(requests.size(), c.connections);
        // Each connection carries the request exactly once.
        for (const std::string& request : requests) EXPECT_EQ(request, requests[0]);
        if (c.ok) {
            EXPECT_EQ(text(reply), "second");
        }
    }
    // With silence on each connection the GET gives up after kTries connections and reports the
    // time-out.
    HttpServer silent({{"", true}});
    HTTPReader reader;
    reader.SetLimits(kShortWaitMs, HTTPReader::kBodyLimit);
    EXPECT_FALSE(reader.Request(silent.Url("/").c_str(), nullptr, nullptr, 0, new CBlock));
    EXPECT_EQ(reader.Error(), errHttpTimeOut);
    EXPECT_EQ(silent.Requests().size(), size_t(HTTPReader::kTries));
}

// One extra field is accepted with or without its closing "\r\n", as other tests here show, but a
// line end inside it would start a further field or request.
TEST(HTTPReader, RefusesBadRequestsBeforeSending) {
    HttpServer server({{HttpServer::Ok("text/plain", "x")}});
    struct Case {
        const char* name;
        std::string url;
        const char* headers;
        uint32_t error;
        // clang-format off
    } cases[] = {
        {"line end inside the header", server.Url("/"), "X-A: 1\r\nX-B: 2\r\n", errHttpHeader},
        {"bare line feed", server.Url("/"), "X-A: 1\nGET / HTTP/1.1", errHttpHeader},
        {"other scheme", "https://127.0.0.1:" + std::to_string(server.Port()) + "/", nullptr,
         errHttpUrl},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPReader reader;
        EXPECT_FALSE(reader.Request(c.url.c_str(), c.headers, nullptr, 0, new CBlock));
        EXPECT_EQ(reader.Error(), c.error);
    }
    EXPECT_TRUE(server.Requests().empty());

    uint16_t port = 0;
    {
        // The block ends the server's life and leaves a port number on which nothing should be
        // listening, so the connection itself fails.
        HttpServer gone({{""}});
        port = gone.Port();
    }
    HTTPReader reader;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_FALSE(reader.Request(url.c_str(), nullptr, nullptr, 0, new CBlock));
    EXPECT_EQ(reader.Error(), errCommConnect);
}

TEST(HTTPReader, LogsHeadsOnlyForDebuggingAndHidesTheExtraHeader) {
    tltest::ScratchDir dir;
    const auto home = std::filesystem::current_path();
    // The log file is looked up from the current directory, so the test works in a scratch one.
    // The checks up to the return home are EXPECT, not ASSERT: an early return would leave the
    // process in the scratch directory, and possibly the 'D' flag set, for later tests.
    std::filesystem::current_path(dir.Path());
    HttpServer server({{HttpServer::Ok("text/plain", "x")}});
    HTTPReader reader;
    EXPECT_TRUE(reader.Request(server.Url("/a").c_str(), "Authorization: Basic c2VjcmV0", nullptr,
                               0, new CBlock));
    EXPECT_FALSE(std::filesystem::exists(HTTPReader::kLogFile));
    CArgs::SetFArg('D');
    // Two requests show that the log is appended to, not overwritten.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(reader.Request(server.Url("/a").c_str(), "Authorization: Basic c2VjcmV0\r\n",
                                   nullptr, 0, new CBlock));
    CArgs::ClrFArg('D');
    const std::string logged = tltest::ReadText(HTTPReader::kLogFile);
    std::filesystem::current_path(home);
    // The log keeps the field's name and hides its value.
    const std::string once = head("GET /a", server.Port(), "Authorization: (hidden)\r\n");
    EXPECT_EQ(logged, once + once);
    ASSERT_EQ(server.Requests().size(), 3u);
    // The third request was made while logging was on: the hiding changes the log only, and the
    // server still gets the real value.
    EXPECT_EQ(server.Requests()[2],
              head("GET /a", server.Port(), "Authorization: Basic c2VjcmV0\r\n"));
}

}  // namespace

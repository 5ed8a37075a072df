// Requests that scripts answer, with the real runtime: HTTP handlers and filters named in the
// preferences, served to curl, Python and raw connections, and the FP and TE commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/server/servertest.h"
#include "window/system/events/system.h"

namespace {

using commtest::Shell;
using servertest::Body;
using servertest::Connection;
using servertest::Field;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;

// The modules the requests run, written into the book's folder, where the runtime finds them.
// "echo" answers "<request line>|<X-Id, read before and after a pause>|<body>"; the filters
// f1 and f2 and echo write their names into order.txt for a request of "/order".
const char* const kModules[][2] = {
    {"echo",
     "module echo\n"
     "glb System : CSystem\n"
     "proc header$(name$)\n"
     "  var headers : CStrList := System.CommHeaders\n"
     "  var value$ := ''\n"
     "  if headers.GotoHead then\n"
     "    loop\n"
     "      exitif not headers.GotoNext\n"
     "      if pos(headers.StrItem, name + ': ', 1) = 0 then\n"
     "        value := after(headers.StrItem, name + ': ')\n"
     "      endif\n"
     "    endloop\n"
     "  endif\n"
     "  return value\n"
     "endproc\n"
     "var headers : CStrList := System.CommHeaders\n"
     "headers.GotoHead\n"
     "var line$ := headers.StrItem\n"
     "if pos(line, '/order', 1) >= 0 then\n"
     "  var f : CFile := CFile(System.BookPath + 'order.txt')\n"
     "  f.SetEOLDelim('\\n')\n"
     "  f.OpenAppend\n"
     "  f.WriteString('h')\n"
     "  f.Close\n"
     "endif\n"
     "var id$ := header('X-Id')\n"
     "if not isempty(id) then\n"
     "  sleep(20)\n"
     "endif\n"
     "var text$ := line + '|' + id + ',' + header('X-Id') + '|'\n"
     "var sent : CAtom := System.CommBody\n"
     "if valid(sent) then\n"
     "  text := text + sent.ToString\n"
     "endif\n"
     "var session : CSession := System.Session\n"
     "var comm : CComm := System.Comm\n"
     "comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/plain', "
     "CBlock(text, length(text)), 1, CCommResult())\n"
     "endmodule\n"},
    {"other",
     "module other\n"
     "glb System : CSystem\n"
     "var headers : CStrList := System.CommHeaders\n"
     "headers.GotoHead\n"
     "var text$ := 'other ' + headers.StrItem\n"
     "var session : CSession := System.Session\n"
     "System.Comm.SendMessageA(session.CommID, 'ACK', '', '202 Accepted', 'text/plain', "
     "CBlock(text, length(text)), 1, session.GetResult)\n"
     "endmodule\n"},
    {"f1",
     "module f1\n"
     "glb System : CSystem\n"
     "var headers : CStrList := System.CommHeaders\n"
     "headers.GotoHead\n"
     "if pos(headers.StrItem, '/order', 1) >= 0 then\n"
     "  var f : CFile := CFile(System.BookPath + 'order.txt')\n"
     "  f.SetEOLDelim('\\n')\n"
     "  f.OpenAppend\n"
     "  f.WriteString('f1')\n"
     "  f.Close\n"
     "endif\n"
     "endmodule\n"},
    {"broken", "module broken\nvar x# := 'text'\nendmodule\n"},
    {"silent", "module silent\nvar x# := 1\nendmodule\n"},
    {"pages",
     "module pages\n"
     "glb System : CSystem\n"
     "proc refresh\n"
     "  var text$ := 'refreshed ' + System.Parameter\n"
     "  var session : CSession := System.Session\n"
     "  System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/plain', "
     "CBlock(text, length(text)), 1, session.GetResult)\n"
     "endproc\n"
     "endmodule\n"},
    // Runs until the file release.txt appears, having written spun.txt first.
    {"spin",
     "module spin\n"
     "glb System : CSystem\n"
     "var f : CFile := CFile(System.BookPath + 'spun.txt')\n"
     "f.SetEOLDelim('\\n')\n"
     "f.OpenAppend\n"
     "f.WriteString('spun')\n"
     "f.Close\n"
     "var n# := 0\n"
     "while not fileExists(System.BookPath + 'release.txt') do\n"
     "  n := n + 1\n"
     "endwhile\n"
     "var text$ := 'released'\n"
     "var session : CSession := System.Session\n"
     "System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/plain', "
     "CBlock(text, length(text)), 1, session.GetResult)\n"
     "endmodule\n"},
    {"reports",
     "module reports\n"
     "glb System : CSystem\n"
     "proc monthly\n"
     "  var text$ := 'monthly ' + System.Parameter\n"
     "  var session : CSession := System.Session\n"
     "  System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/plain', "
     "CBlock(text, length(text)), 1, session.GetResult)\n"
     "endproc\n"
     "endmodule\n"},
};

// f2 is f1 under another name.
std::string filterTwo() {
    std::string text = kModules[2][1];
    for (size_t at = text.find("f1"); at != std::string::npos; at = text.find("f1", at))
        text.replace(at, 2, "f2");
    return text;
}

class ScriptRequests : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_TRUE(CSystem::CreateInstance());
        CSystem* system = CSystem::GetInstance();
        system->KivsPath(TL_KIVS);
        system->BookPath((dir.Path() + "/").c_str());
        system->Comm(server.Ptr());
        for (const auto& module : kModules)
            tltest::WriteText(dir / (std::string(module[0]) + ".kiv"), module[1]);
        tltest::WriteText(dir / "f2.kiv", filterTwo());
        tltest::WriteText(dir / "scripts.kpf",
                          "<preferences><comm>"
                          "<http><get>echo</get><post>echo</post><unknown>other</unknown>"
                          "<put>broken</put><trace>missing</trace><connect>silent</connect>"
                          "<head>state</head>"
                          "<filters><filter>f1</filter><filter>f2</filter></filters></http>"
                          "<report>|reports|monthly</report><blank>|  |monthly</blank>"
                          "<quiet>|silent</quiet><spinning>|spin</spinning>"
                          "</comm></preferences>\n");
        ASSERT_TRUE(CPreferences::GetInstance()->Load((dir / "scripts.kpf").c_str()));
    }
    void TearDown() override {
        ServerTest::TearDown();
        if (CSystem* system = CSystem::GetInstance()) system->Comm(nullptr);
        CSystem::DeleteInstance();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // A module of that name in the folder that answers its text, written that many seconds
    // ago.
    static void writeModule(const std::filesystem::path& folder, const char* name,
                            const char* text, int32_t age) {
        const std::filesystem::path file = folder / (std::string(name) + ".kiv");
        tltest::WriteText(file, std::string("module ") + name +
                                    "\nglb System : CSystem\nvar text$ := '" + text +
                                    "'\nvar session : CSession := System.Session\n"
                                    "System.Comm.SendMessageA(session.CommID, 'ACK', '', "
                                    "'200 OK', 'text/plain', CBlock(text, length(text)), 1, "
                                    "session.GetResult)\nendmodule\n");
        setAge(file, age);
    }
    // The file's or folder's write time made that many seconds ago.
    static void setAge(const std::filesystem::path& path, int32_t seconds) {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(seconds));
    }
};

// The filters run in document order, then the handler, whose reply each client gets.
TEST_F(ScriptRequests, CurlAndPythonGetTheHandlersReplyAfterTheFilters) {
    EXPECT_EQ(Shell("curl -s -0 " + url("/order")), "GET /order HTTP/1.0|,|");
    EXPECT_EQ(tltest::ReadText(dir / "order.txt"), "f1\nf2\nh\n");
    // Two URLs on one connection.
    EXPECT_EQ(Shell("curl -s -w '|%{num_connects}\\n' " + url("/a") + " " + url("/b")),
              "GET /a HTTP/1.1|,||1\nGET /b HTTP/1.1|,||0\n");
    EXPECT_EQ(Shell("curl -s -d 'a=1&b=2' " + url("/form")),
              std::string("POST /form HTTP/1.1|,|a=1&b=2"));
    const std::string python = COMMTEST_PYTHON
                               " -c \"import http.client as h\n"
                               "c = h.HTTPConnection('127.0.0.1', " +
                               std::to_string(port) +
                               ")\nfor path in ['/p', '/q']:\n"
                               "  c.request('GET', path, headers={'X-Id': path}); "
                               "r = c.getresponse(); print(r.status, r.read())\"";
    EXPECT_EQ(Shell(python), "200 b'GET /p HTTP/1.1|/p,/p|'\n200 b'GET /q HTTP/1.1|/q,/q|'\n");
}

// What each request line gets, and that the connection goes on after it (HTTP/1.1).
TEST_F(ScriptRequests, EveryRequestIsAnsweredAndTheConnectionGoesOn) {
    const struct {
        const char* name;
        const char* line;
        const char* status;
        const char* body;
    } cases[] = {
        {"a handler", "GET /x HTTP/1.1", "200 OK", "GET /x HTTP/1.1|,|"},
        {"OPTIONS", "OPTIONS * HTTP/1.1", "202 Accepted", "other OPTIONS * HTTP/1.1"},
        {"get in lower case", "get /x HTTP/1.1", "202 Accepted", "other get /x HTTP/1.1"},
        {"a method word only at the start", "X-GET /x HTTP/1.1", "202 Accepted",
         "other X-GET /x HTTP/1.1"},
        {"a method without a handler", "DELETE /x HTTP/1.1",
         "500 Internal Server Error - No HTTP Handler", ""},
        {"a handler that does not compile", "PUT /x HTTP/1.1", "500 Internal Server Error", ""},
        {"a handler that is not there", "TRACE /x HTTP/1.1", "500 Internal Server Error", ""},
        {"a handler that sends nothing", "CONNECT x:1 HTTP/1.1", "500 Internal Server Error", ""},
        // The system's own client's form of a command that is none.
        {"a KIV request", "KIV /XYZ HTTP/1.0", "202 Accepted", "other KIV /XYZ HTTP/1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        ASSERT_TRUE(connection.Send(std::string(c.line) + "\r\n\r\n"));
        const std::string reply = connection.Reply();
        EXPECT_EQ(Status(reply), std::string(c.line).ends_with("1.0")
                                     ? std::string("HTTP/1.0 ") + c.status
                                     : std::string("HTTP/1.1 ") + c.status);
        EXPECT_EQ(Body(reply), c.body);
        EXPECT_EQ(Field(reply, "Content-Length"), std::to_string(std::string(c.body).size()));
        ASSERT_TRUE(connection.Send("GET /next HTTP/1.1\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(Body(connection.Reply()), "GET /next HTTP/1.1|,|");
        EXPECT_TRUE(connection.Closed());
    }
}

// Each script sees the request of its own session, however many run at once.
TEST_F(ScriptRequests, TwentyConcurrentGetsEachSeeOnlyTheirOwnHeaders) {
    constexpr int32_t kClients = 20;
    std::vector<std::string> replies(kClients);
    std::vector<std::thread> clients;
    for (int32_t i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            Connection connection(port);
            if (connection.Send("GET /c HTTP/1.1\r\nX-Id: " + std::to_string(i) +
                                "\r\nConnection: close\r\n\r\n"))
                replies[size_t(i)] = connection.Reply();
        });
    }
    for (std::thread& client : clients) client.join();
    for (int32_t i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        const std::string id = std::to_string(i);
        EXPECT_EQ(Body(replies[size_t(i)]), "GET /c HTTP/1.1|" + id + "," + id + "|");
    }
    EXPECT_TRUE(idle());
}

// The handler of HEAD, "state", sets a global and a module variable; a later request sees neither, on the
// same connection (the same thread) or another.
TEST_F(ScriptRequests, NoRequestSeesWhatAnEarlierOneLeft) {
    tltest::WriteText(dir / "state.kiv",
                      "module state\n"
                      "glb System : CSystem\n"
                      "glb Left$\n"
                      "var mine$\n"
                      "var text$ := 'left [' + Left + '] [' + mine + ']'\n"
                      "Left := 'global'\n"
                      "mine := 'variable'\n"
                      "var session : CSession := System.Session\n"
                      "System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', "
                      "'text/plain', CBlock(text, length(text)), 1, session.GetResult)\n"
                      "endmodule\n");
    Connection kept(port);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(kept.Send("HEAD /s HTTP/1.1\r\n\r\n"));
        EXPECT_EQ(Body(kept.Reply()), "left [] []");
        Connection other(port);
        ASSERT_TRUE(other.Send("HEAD /s HTTP/1.1\r\nConnection: close\r\n\r\n"));
        EXPECT_EQ(Body(other.Reply()), "left [] []");
    }
}

// The server keeps what it read of the preferences until they change.
TEST_F(ScriptRequests, AHandlerOrFilterChangedInThePreferencesServesTheNextRequest) {
    CPreferences* preferences = CPreferences::GetInstance();
    Connection connection(port);
    const auto served = [&] {
        return connection.Send("GET /order HTTP/1.1\r\n\r\n") ? Body(connection.Reply()) : "";
    };
    EXPECT_EQ(served(), "GET /order HTTP/1.1|,|");
    ASSERT_TRUE(preferences->SetPreference("comm/http", "get", "other"));
    EXPECT_EQ(served(), "other GET /order HTTP/1.1");
    ASSERT_TRUE(preferences->SetPreference("comm/http/filters", "filter", "f2"));
    EXPECT_EQ(served(), "other GET /order HTTP/1.1");
    EXPECT_EQ(tltest::ReadText(dir / "order.txt"), "f1\nf2\nh\nf1\nf2\nf2\nf2\n");
}

// The runtimes keep what they read of modules and folders: a module changed, or one that
// appears, between requests is what the next request runs.
TEST_F(ScriptRequests, AModuleChangedOnDiskIsWhatTheNextRequestRuns) {
    namespace fs = std::filesystem;
    const auto module = [&](const char* name, const char* text, int32_t age) {
        writeModule(dir.Path(), name, text, age);
    };
    const auto age = [&](const std::string& file, int32_t seconds) { setAge(dir / file, seconds); };
    Connection connection(port);
    const auto served = [&] {
        return connection.Send("HEAD /r HTTP/1.1\r\n\r\n") ? Body(connection.Reply()) : "";
    };
    // Not there yet, in a folder that has not changed for a while.
    age("", 30);
    EXPECT_EQ(served(), "");
    module("state", "one", 20);
    EXPECT_EQ(served(), "one");  // compiled
    age("state.kob", 10);
    age("", 10);
    EXPECT_EQ(served(), "one");  // read from its compiled file
    EXPECT_EQ(served(), "one");  // as read before
    module("state", "two", 5);
    EXPECT_EQ(served(), "two");
    age("state.kob", 3);
    EXPECT_EQ(served(), "two");
    fs::remove(dir / "state.kob");
    fs::remove(dir / "state.kiv");
    EXPECT_EQ(served(), "");
}

// The runtimes keep where they found a module while the folders they looked in stand: a
// module added to a folder searched before the one that held it, or removed, is what the next
// request runs (or misses). The book's "kivs" folder is searched before the book's.
TEST_F(ScriptRequests, AModuleAddedOrRemovedInASearchedFolderIsSeenByTheNextRequest) {
    namespace fs = std::filesystem;
    const fs::path kivs = dir / "kivs";
    fs::create_directory(kivs);
    Connection connection(port);
    const auto served = [&] {
        return connection.Send("HEAD /r HTTP/1.1\r\n\r\n") ? Body(connection.Reply()) : "";
    };
    writeModule(dir.Path(), "state", "book", 20);
    EXPECT_EQ(served(), "book");  // compiled
    setAge(dir / "state.kob", 10);
    setAge(kivs, 30);
    setAge(dir / "", 30);
    EXPECT_EQ(served(), "book");  // found along the path
    EXPECT_EQ(served(), "book");  // where it was found before
    writeModule(kivs, "state", "kivs", 5);
    setAge(kivs, 25);
    EXPECT_EQ(served(), "kivs");
    setAge(kivs / "state.kob", 3);
    setAge(kivs, 20);
    EXPECT_EQ(served(), "kivs");
    EXPECT_EQ(served(), "kivs");
    fs::remove(kivs / "state.kiv");
    fs::remove(kivs / "state.kob");
    setAge(kivs, 15);
    EXPECT_EQ(served(), "book");
    EXPECT_EQ(served(), "book");
    fs::remove(dir / "state.kiv");
    fs::remove(dir / "state.kob");
    setAge(dir / "", 5);
    EXPECT_EQ(served(), "");
}

// Each request's global "System" takes a load of the system's module and a reference on its
// descriptor, and gives both back: the counts stay put however many requests come (each grew by
// one a request, and wrapped in time).
TEST_F(ScriptRequests, ARequestGivesBackItsLoadOfTheSystemModule) {
    Connection connection(port);
    const auto served = [&] {
        return connection.Send("GET /x HTTP/1.1\r\n\r\n") ? Body(connection.Reply()) : "";
    };
    ASSERT_EQ(served(), "GET /x HTTP/1.1|,|");
    TPtr<CZintrel> runtime = new CZintrel;
    TPtr<CModDesc> module = runtime->findMod("CSystem");
    ASSERT_TRUE(module);
    const int32_t before = module->refs;
    const uint32_t references = module->RefCount();
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(served(), "GET /x HTTP/1.1|,|");
    EXPECT_EQ(module->refs, before);
    EXPECT_EQ(module->RefCount(), references);
}

// FP: the action of the request line names a setting under "comm", a record of module and
// procedure; the rest of the text is the procedure's parameter.
TEST_F(ScriptRequests, FpRunsTheProcedureOfTheActionOrSaysWhyNot) {
    const struct {
        const char* name;
        std::string line;
        std::string reply;
    } cases[] = {
        {"an action", "KIV /FP/|report|2024|x HTTP/1.0", "monthly |2024|x"},
        {"the other form of the line", "KIV TOLVANE?fp/|report HTTP/1.0", "monthly "},
        {"no text", "KIV /FP HTTP/1.0", "400 Bad Request - Misformed header - no action"},
        {"an empty text", "KIV /FP/ HTTP/1.0", "400 Bad Request - Misformed header - no action"},
        {"no action name", "KIV /FP/|| HTTP/1.0", "400 Bad Request - Missing action name"},
        {"an action without a setting", "KIV /FP/|other|1 HTTP/1.0",
         "400 Bad Request - No user-specified module equivalent"},
        {"a setting without a module", "KIV /FP/|blank HTTP/1.0",
         "400 Bad Request - No user-specified module equivalent"},
        // The action is a name, never a part of a path: "*" would select any setting.
        {"an action that is a path", "KIV /FP/|* HTTP/1.0",
         "400 Bad Request - No user-specified module equivalent"},
        {"an action with quotes", "KIV /FP/|a'\"b HTTP/1.0",
         "400 Bad Request - No user-specified module equivalent"},
        {"a procedure that sends nothing", "KIV /FP/|quiet HTTP/1.0", "500 Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(port);
        ASSERT_TRUE(connection.Send(c.line + "\r\n\r\n"));
        const std::string reply = connection.Reply();
        if (Status(reply) == "HTTP/1.0 200 OK") {
            EXPECT_EQ(Body(reply), c.reply);
        } else {
            // A refusal is the status line alone, and the session ends.
            EXPECT_EQ(reply, "HTTP/1.0 " + c.reply + "\r\n\r\n");
        }
        EXPECT_TRUE(connection.Closed());
    }
    EXPECT_TRUE(idle());
}

// Scripts that spin until the test lets them go (spin.kiv): release.txt is written when the
// object goes, whatever the test found.
class SpinningScripts : public ScriptRequests {
protected:
    void SetUp() override {
        ScriptRequests::SetUp();
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("comm/http", "get", "spin"));
    }
    void TearDown() override {
        release();
        ScriptRequests::TearDown();
    }
    void release() { tltest::WriteText(dir / "release.txt", "go"); }
    // Once spin has begun as often.
    bool spun(size_t times) {
        return commtest::WaitFor([&] {
            return tltest::ReadText(dir / "spun.txt").size() == times * std::string("spun\n").size();
        });
    }
};

// A handler ran on after its client had gone, for as long as it liked. Its scripts are stopped
// once the client has gone, and the session ends.
TEST_F(SpinningScripts, AScriptWhoseClientHasGoneIsStopped) {
    // Far beyond the test: the time is not what stops it.
    server->ScriptTime(600000);
    {
        Connection client(port);
        ASSERT_TRUE(client.Send("GET /spin HTTP/1.1\r\n\r\n"));
        ASSERT_TRUE(spun(1));
    }
    EXPECT_TRUE(idle());
    EXPECT_EQ(server->ScriptTurns().Running(), 0);
}

// Scripts that run past their request's time are stopped, and the request is answered as one
// whose scripts sent no reply; an HTTP connection then goes on, an FP request ends.
TEST_F(SpinningScripts, AScriptPastItsRequestsTimeIsStoppedAndTheRequestAnswered) {
    server->ScriptTime(300);
    const struct {
        const char* name;
        const char* request;
        const char* status;
        bool goesOn;
    } cases[] = {
        {"an HTTP handler", "GET /spin HTTP/1.1\r\n\r\n", "HTTP/1.1 500 Internal Server Error",
         true},
        {"an FP procedure", "KIV /FP/|spinning HTTP/1.0\r\n\r\n",
         "HTTP/1.0 500 Internal Server Error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection client(port);
        ASSERT_TRUE(client.Send(c.request));
        EXPECT_EQ(Status(client.Reply()), c.status);
        if (c.goesOn) {
            ASSERT_TRUE(client.Send("POST /next HTTP/1.1\r\nConnection: close\r\n\r\n"));
            EXPECT_EQ(Body(client.Reply()), "POST /next HTTP/1.1|,|");
        }
        EXPECT_TRUE(client.Closed());
    }
    EXPECT_TRUE(idle());
}

// However many requests come, no more of them run their scripts at once than the listener's
// turns: one beyond them waits for its turn within its time, and is told the server is busy
// when none comes.
TEST_F(SpinningScripts, NoMoreScriptsRunAtOnceThanTheTurns) {
    server->ScriptTurns().Most(1);
    server->ScriptTime(600000);
    Connection spinning(port);
    ASSERT_TRUE(spinning.Send("GET /spin HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(spun(1));
    server->ScriptTime(300);
    Connection waiting(port);
    ASSERT_TRUE(waiting.Send("POST /w HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(Status(waiting.Reply()), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(server->ScriptTurns().Running(), 1);
    // Its connection goes on: once the turn is free, its next request is served.
    release();
    EXPECT_EQ(Body(spinning.Reply()), "released");
    ASSERT_TRUE(waiting.Send("POST /next HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(Body(waiting.Reply()), "POST /next HTTP/1.1|,|");
}

// Requests that came together to a handler that loops were all answered 500 at the end of their
// time: the turn that the first gave up as its time ran out went to the next, whose time ran out
// a moment later, as if its scripts had run. A turn comes only while a tenth of the request's
// time is left; a request that gets none is answered 503.
TEST_F(SpinningScripts, ARequestThatGetsNoTurnInItsTimeIsAnswered503) {
    server->ScriptTurns().Most(2);
    // A tenth of it is far more than the moment between the requests below, once the module
    // is compiled.
    server->ScriptTime(4000);
    release();
    Connection warm(port);
    ASSERT_TRUE(warm.Send("GET /spin HTTP/1.0\r\n\r\n"));
    ASSERT_EQ(Body(warm.Reply()), "released");
    std::filesystem::remove(dir / "release.txt");
    std::vector<std::unique_ptr<Connection>> clients;
    const auto ask = [&] {
        clients.push_back(std::make_unique<Connection>(port));
        return clients.back()->Send("GET /spin HTTP/1.1\r\n\r\n");
    };
    // Two take the turns, then two come a moment later.
    ASSERT_TRUE(ask() && ask());
    ASSERT_TRUE(spun(3));
    ASSERT_TRUE(ask() && ask());
    std::vector<std::string> statuses;
    for (const auto& client : clients) statuses.push_back(Status(client->Reply()));
    EXPECT_EQ(statuses, (std::vector<std::string>{"HTTP/1.1 500 Internal Server Error",
                                                  "HTTP/1.1 500 Internal Server Error",
                                                  "HTTP/1.1 503 Service Unavailable",
                                                  "HTTP/1.1 503 Service Unavailable"}));
}

// The sample's page reads a form of 64 KiB at most, but every request's body was read whole,
// up to 2.5 MB, before its handler saw it. A method's handler may name the largest body it
// takes: a longer one is answered 413 unread; other methods and the book commands keep theirs.
TEST_F(ScriptRequests, ABodyBeyondWhatItsHandlerTakesIsRefusedUnread) {
    ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("comm/http", "post/@maxbody", "16"));
    const struct {
        const char* name;
        std::string request;
        std::string status;
    } cases[] = {
        {"a POST at the bound", "POST /p HTTP/1.1\r\nContent-Length: 16\r\n\r\n" +
                                    std::string(16, 'b'),
         "HTTP/1.1 200 OK"},
        {"a POST beyond it", "POST /p HTTP/1.1\r\nContent-Length: 17\r\n\r\n",
         "HTTP/1.0 413 Request Entity Too Large"},
        {"a GET, whose handler names none", "GET /g HTTP/1.1\r\nContent-Length: 17\r\n\r\n" +
                                                std::string(17, 'b'),
         "HTTP/1.1 200 OK"},
        {"a book command", Kiv("OB", {"<request book='demo' user='ann' id='x'/>" +
                                      std::string(64, ' ')}),
         "HTTP/1.0 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection client(port);
        ASSERT_TRUE(client.Send(c.request));
        EXPECT_EQ(Status(client.Reply()), c.status);
    }
}

// A method without a handler, and a command that is not known or needs a book not opened, used
// to have its body read whole, up to 2.5 MB, before its answer: from many addresses at once
// that held hundreds of megabytes. Each is answered before its body is sent, and so are a
// book command's element beyond what an element takes and an RF block beyond a file's block.
TEST_F(ScriptRequests, ABodyNoHandlerTakesIsAnsweredUnread) {
    ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("comm/http", "put", ""));
    ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("comm/http", "unknown", ""));
    const std::string large = std::to_string(CSession::maxBodySize - 100000);
    const std::string kiv = " HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: ";
    const std::string noHandler = "HTTP/1.0 500 Internal Server Error - No HTTP Handler";
    const struct {
        const char* name;
        std::string head;
        std::string status;
    } cases[] = {
        {"PUT", "PUT / HTTP/1.1\r\nContent-Length: " + large + "\r\n\r\n", noHandler},
        {"DELETE", "DELETE / HTTP/1.1\r\nContent-Length: " + large + "\r\n\r\n", noHandler},
        {"an unknown method", "BREW / HTTP/1.1\r\nContent-Length: " + large + "\r\n\r\n",
         noHandler},
        {"OB", "KIV /OB" + kiv + large + "\r\n\r\n", "HTTP/1.0 413 Request Entity Too Large"},
        {"an unknown command", "KIV /QQ" + kiv + large + "\r\n\r\n",
         "HTTP/1.0 400 Bad Request - Command Not Recognized"},
        {"a command that needs a book", "KIV /WP" + kiv + large + "\r\n\r\n",
         "HTTP/1.0 400 Bad Request - Book Not Open"},
        {"RF beyond a file's block",
         "KIV /RF HTTP/1.0\r\nContent-Type: application/binary\r\nContent-Length: " +
             std::to_string(CServer::kLongestFileElement + 1 + CServer::kFileBlock + 1) +
             "\r\n\r\n",
         "HTTP/1.0 413 Request Entity Too Large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection client(port);
        ASSERT_TRUE(client.Send(c.head));
        EXPECT_EQ(client.Reply(), c.status + "\r\n\r\n");
        EXPECT_TRUE(client.Closed());
    }
    // Without a body, a method without a handler is answered as ever, and the connection goes
    // on.
    Connection bodiless(port);
    ASSERT_TRUE(bodiless.Send("DELETE / HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(Status(bodiless.Reply()), "HTTP/1.1 500 Internal Server Error - No HTTP Handler");
    EXPECT_EQ(Body(bodiless.Reply()), "GET /next HTTP/1.1|,|");
}

// The runtimes a burst of requests took stayed for good, up to 64 of them, each with what its
// last request left in its heap. Those idle for a while go, down to a few.
TEST(RuntimePool, RuntimesIdleForAWhileGoDownToAFew) {
    aRuntimePool pool;
    std::vector<TPtr<CZintrel>> taken;
    for (int32_t i = 0; i < 12; ++i) taken.push_back(pool.Take());
    CZintrel* last = taken.back().Ptr();
    for (TPtr<CZintrel>& runtime : taken) pool.GiveBack(runtime);
    pool.Trim();
    // Given back a moment ago: all stay for the next requests.
    EXPECT_EQ(pool.Idle(), 12u);
    EXPECT_TRUE(commtest::WaitFor([&] {
        pool.Trim();
        return pool.Idle() == 4;
    }));
    // The last given back stays, and is the first taken again.
    TPtr<CZintrel> again = pool.Take();
    EXPECT_EQ(again.Ptr(), last);
    EXPECT_EQ(pool.Idle(), 3u);
    pool.GiveBack(again);
}

// TE: the node's events document names the script of the event. Home answers onRefresh, and
// onQuiet with a module that sends nothing.
class TopicEvents : public ScriptRequests {
protected:
    void SetUp() override {
        ScriptRequests::SetUp();
        TPtr<CLocalBook> book = new CLocalBook((dir / "demo.tov").c_str());
        ASSERT_TRUE(book->Open());
        TPtr<CManifest> manifest = new CManifest;
        for (const char* line : {"[Manifest]", "Name=Home",
                                 "Events=onRefresh=\"|pages|refresh|now\" onQuiet=\"|silent\""})
            manifest->StrInsert(line, atTail);
        ASSERT_TRUE(book->WritePart(new CRef(nodes["Home"]), 0, TPtr<CAtom>(manifest), ""));
        ASSERT_TRUE(book->Close());
    }

    // The reply to the line on a connection of its own, after the lines before it.
    std::string ask(const std::string& line, const std::vector<std::string>& before = {}) {
        Connection connection(port);
        for (const std::string& request : before) {
            if (!connection.Send(request)) return "not sent";
            connection.Reply();
        }
        if (!connection.Send(line + "\r\n\r\n")) return "not sent";
        const std::string reply = connection.Reply();
        EXPECT_TRUE(connection.Closed());
        return Status(reply) == "HTTP/1.0 200 OK" ? Body(reply) : reply;
    }
    static std::string refused(const std::string& status) {
        return "HTTP/1.0 " + status + "\r\n\r\n";
    }
};

// Without a book of its own the session reaches the topics of the listener's book (Run mode's).
TEST_F(TopicEvents, TeRunsTheTopicsHandlerOrSaysWhyNot) {
    server->TopicBook((dir / "demo.tov").c_str());
    const struct {
        const char* name;
        std::string line;
        std::string reply;
    } cases[] = {
        {"an event", "KIV /TE/Home.onRefresh HTTP/1.0", "refreshed now"},
        {"the other form, more fields", "KIV TOLVANE?te/Home.onRefresh.x HTTP/1.0",
         "refreshed now"},
        {"names ignore case", "KIV /TE/home.ONREFRESH HTTP/1.0", "refreshed now"},
        {"no text", "KIV /TE HTTP/1.0", refused("400 Bad Request - Misformed header")},
        {"an empty text", "KIV /TE/ HTTP/1.0", refused("400 Bad Request - Misformed header")},
        {"no node name", "KIV /TE/.onRefresh HTTP/1.0",
         refused("400 Bad Request - Missing module name")},
        {"no event name", "KIV /TE/Home HTTP/1.0", refused("400 Bad Request - Missing event name")},
        {"a node that is not there", "KIV /TE/Nobody.onRefresh HTTP/1.0",
         refused("400 Bad Request - Receiver Node Not Recognized")},
        {"an event without a script", "KIV /TE/Home.onOther HTTP/1.0",
         refused("500 Internal Server Error")},
        {"a script that sends nothing", "KIV /TE/Home.onQuiet HTTP/1.0",
         refused("500 Internal Server Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.line), c.reply);
    }
    server->TopicBook((dir / "none.tov").c_str());
    EXPECT_EQ(ask("KIV /TE/Home.onRefresh HTTP/1.0"),
              refused("400 Bad Request - No Receiver Node Specified"));
    EXPECT_TRUE(idle());
}

// A session that opened a book sends its events there, to the nodes its user may read.
TEST_F(TopicEvents, TeUsesTheSessionsBookWithItsUsersKeys) {
    const std::string open = Kiv("OB", {"<request op='ob' book='demo' user='bob' id='x'/>"});
    EXPECT_EQ(ask("KIV /TE/Home.onRefresh HTTP/1.0"),
              refused("400 Bad Request - No Receiver Node Specified"));
    EXPECT_EQ(ask("KIV /TE/Home.onRefresh HTTP/1.0", {open}), "refreshed now");
    EXPECT_EQ(ask("KIV /TE/Staff.onRefresh HTTP/1.0", {open}),
              refused("400 Bad Request - Receiver Node Not Recognized"));
    EXPECT_TRUE(idle());
}

}  // namespace

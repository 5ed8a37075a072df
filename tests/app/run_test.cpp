// Run mode: the module named by Run runs, the cache folder is emptied, the log "kivrun.log"
// records the run, and the event loop serves until SIGINT or SIGTERM ends the program with
// status 0, its preferences written back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/apptest.h"

namespace {

using apptest::Program;
using apptest::ProgramTree;
using apptest::RunProgram;
using apptest::WaitFor;
using tltest::ReadText;
using tltest::WriteText;

std::string runPreferences(const std::string& listen = "<active>no</active>",
                           const std::string& comm = "") {
    return "<preferences><comm><listen>" + listen + "</listen>" + comm +
           "</comm></preferences>\n";
}

// A listening socket on every address; its port, 0 when none can be had.
class TakenPort {
public:
    TakenPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() {
        if (fd_ >= 0) close(fd_);
    }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;

    uint16_t Port() const { return port_; }
    // Lets the port go, for a program that is to have it.
    uint16_t Free() {
        close(fd_);
        fd_ = -1;
        return port_;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A connection to the port of the address, from the same address (any of 127.0.0.0/8 is this
// machine); -1 when none is made.
int connectTo(uint16_t port, const char* to) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, to, &address.sin_addr);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    address.sin_port = htons(port);
    if (bound && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    close(fd);
    return -1;
}

// The reply of the server on the port to one request, read until the server closes the
// connection; empty when no connection is made.
std::string askServer(uint16_t port, const std::string& request, const char* to = "127.0.0.1") {
    const int fd = connectTo(port, to);
    std::string reply;
    const timeval patience{apptest::kPatienceMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[1024];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, size_t(n));
    }
    if (fd >= 0) close(fd);
    return reply;
}

// The reply to a request whose body comes a byte every 20 ms, read once the server answers or
// closes; empty when no connection is made or five seconds pass first (half the default time of
// a request).
std::string dripBody(uint16_t port) {
    const int fd = connectTo(port, "127.0.0.1");
    if (fd < 0) return "";
    const std::string head =
        "GET / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pollfd wanted{fd, POLLIN, 0};
    while (poll(&wanted, 1, 20) == 0 && std::chrono::steady_clock::now() < end)
        send(fd, "b", 1, MSG_NOSIGNAL);
    std::string reply;
    char buffer[1024];
    for (ssize_t n; wanted.revents != 0 && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    close(fd);
    return reply;
}

// The text with each "WORK/" naming the tree's work folder.
std::string inWork(const ProgramTree& tree, std::string text) {
    const std::string folder = tree.work + "/";
    for (size_t at = text.find("WORK/"); at != std::string::npos;
         at = text.find("WORK/", at + folder.size())) {
        text.replace(at, 5, folder);
    }
    return text;
}

// The module "boot" of a tree: its initialisation writes init.txt into the work folder, its
// procedure main notes the parameter in the preferences and then writes a file named by it.
void writeBoot(const ProgramTree& tree) {
    WriteText(tree.kivs + "/boot.kiv",
              inWork(tree,
                     "module boot\n"
                     "glb System : CSystem\n"
                     "var f : CFile := CFile('WORK/init.txt')\n"
                     "f.OpenOutput\nf.WriteString('init')\nf.Close\n"
                     "proc main?\n"
                     "  var p : CPreferences := System.Preferences\n"
                     "  p.SetPreference('comm', 'listen/active', System.Parameter)\n"
                     "  var g : CFile := CFile('WORK/' + System.Parameter + '.txt')\n"
                     "  g.OpenOutput\n  g.WriteString('main')\n  g.Close\n"
                     "  return true\n"
                     "endproc\n"
                     "endmodule\n"));
}

class RunMode : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(tree.work + "/demo.kpf", runPreferences());
        writeBoot(tree);
    }
    // The script's files appear when opened and hold their line once closed: wait for that.
    bool WaitForFile(const std::string& name) const {
        const std::string path = tree.work + "/" + name;
        return WaitFor([&] { return tree.Exists(path) && ReadText(path).ends_with("\r\n"); });
    }
    std::string Log() const { return ReadText(tree.work + "/kivrun.log"); }
    static bool Holds(const std::string& text, const std::string& what) {
        return text.find(what) != std::string::npos;
    }

    ProgramTree tree;
};

TEST_F(RunMode, TheProcedureRunsTheCacheIsEmptiedAndSigtermEndsTheLoopWithStatusZero) {
    std::filesystem::create_directories(tree.cache + "/keep");
    WriteText(tree.cache + "/page.html", "old");
    WriteText(tree.cache + "/.hidden", "old");
    WriteText(tree.cache + "/keep/inner.txt", "kept");
    Program program(tree, {"-XYZ", "demo", "Run=|boot|main|x"});
    ASSERT_TRUE(WaitForFile("x.txt")) << program.Errors();
    EXPECT_EQ(ReadText(tree.work + "/x.txt"), "main\r\n");
    EXPECT_EQ(ReadText(tree.work + "/init.txt"), "init\r\n");
    EXPECT_FALSE(tree.Exists(tree.cache + "/page.html"));
    EXPECT_FALSE(tree.Exists(tree.cache + "/.hidden"));
    EXPECT_EQ(ReadText(tree.cache + "/keep/inner.txt"), "kept");
    EXPECT_TRUE(Holds(Log(), "Run: Running |boot|main|x"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    // The preferences the procedure changed were written back, their old text kept.
    EXPECT_EQ(ReadText(tree.work + "/demo.kpf.bak"), runPreferences());
    EXPECT_TRUE(Holds(ReadText(tree.work + "/demo.kpf"), "<active>x</active>"));
    EXPECT_TRUE(Holds(Log(), "Tolvane terminates"));
}

// A bare module name runs only the module's initialisation; the lines the log still buffers
// (switch Y without Z) are written when the program ends.
TEST_F(RunMode, ABareModuleRunsItsInitialisationAndSigintEndsTheLoop) {
    Program program(tree, {"-XY", "demo", "Run=boot"});
    ASSERT_TRUE(WaitForFile("init.txt")) << program.Errors();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_FALSE(tree.Exists(tree.work + "/.txt"));
    EXPECT_FALSE(tree.Exists(tree.work + "/x.txt"));
    const std::string log = Log();
    EXPECT_TRUE(Holds(log, "LoadMod: Initializing boot"));
    EXPECT_TRUE(Holds(log, "Tolvane terminates"));
}

TEST_F(RunMode, AModuleCompiledByCompileModeRuns) {
    WriteText(tree.kivs + "/index.kiv",
              inWork(tree,
                     "module index\n"
                     "proc main?\n"
                     "  var g : CFile := CFile('WORK/compiled.txt')\n"
                     "  g.OpenOutput\n  g.WriteString('compiled')\n  g.Close\n"
                     "  return true\n"
                     "endproc\n"
                     "endmodule\n"));
    ASSERT_EQ(RunProgram(tree, {"demo", "Compile=1"}), 0) << ReadText(tree.errors);
    ASSERT_TRUE(tree.Exists(tree.kivs + "/index.kob"));
    Program program(tree, {"demo", "Run=|index|main|"});
    ASSERT_TRUE(WaitForFile("compiled.txt")) << program.Errors();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// The preferences file: the book's bare name with ".kpf" in the current directory, then in
// the program's folder, then "tolvane.kpf" in each; the book's own folder is not searched.
// Every file but the one to be found is no XML: the mode runs only on that one. Settings that
// nothing changed are not written back.
TEST_F(RunMode, ThePreferencesAreLookedForInTheCurrentDirectoryThenTheProgramsFolder) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* chosen;  // none found when null
    } cases[] = {
        {"the book's name here",
         {"work/demo.kpf", "exe/demo.kpf", "work/tolvane.kpf", "exe/tolvane.kpf"},
         "work/demo.kpf"},
        {"the book's name in the program's folder",
         {"exe/demo.kpf", "work/tolvane.kpf", "exe/tolvane.kpf", "work/books/demo.kpf"},
         "exe/demo.kpf"},
        {"tolvane.kpf here",
         {"work/tolvane.kpf", "exe/tolvane.kpf", "work/books/demo.kpf"},
         "work/tolvane.kpf"},
        {"tolvane.kpf in the program's folder",
         {"exe/tolvane.kpf", "work/books/demo.kpf", "work/books/tolvane.kpf"},
         "exe/tolvane.kpf"},
        {"only in the book's folder", {"work/books/demo.kpf", "work/books/tolvane.kpf"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree each;
        writeBoot(each);
        std::filesystem::create_directories(each.work + "/books");
        for (const std::string& file : c.files) {
            WriteText(each.dir / file, c.chosen && file == c.chosen ? runPreferences() : "no XML");
        }
        Program program(each, {"books/demo", "Run=boot"});
        if (c.chosen) {
            ASSERT_TRUE(WaitFor([&] { return each.Exists(each.work + "/init.txt"); }))
                << program.Errors();
            program.Signal(SIGTERM);
            EXPECT_EQ(program.Wait(), 0);
        } else {
            EXPECT_EQ(program.Wait(), 1);
            EXPECT_TRUE(
                Holds(program.Errors(), "Opening Preferences: Couldn't find the preferences file"));
            EXPECT_FALSE(each.Exists(each.work + "/init.txt"));
        }
        for (const std::string& file : c.files) {
            EXPECT_FALSE(each.Exists(each.dir / (file + ".bak"))) << file;
        }
    }
}

// The book server listens on the port the preferences name, once the runtime stands, and
// closes with the loop; a port that cannot be had stops the mode.
TEST_F(RunMode, TheListenerOpensOnItsPortAndAPortThatCannotBeHadStopsTheMode) {
    TakenPort taken;
    ASSERT_NE(taken.Port(), 0);
    const std::string port = std::to_string(taken.Port());
    WriteText(tree.work + "/demo.kpf",
              runPreferences("<active>Yes</active><port>" + port + "</port>"));
    EXPECT_EQ(RunProgram(tree, {"demo", "Run=|boot|main|x"}), 1);
    EXPECT_TRUE(Holds(ReadText(tree.errors), "Tolvane: Cannot listen on port " + port));
    EXPECT_FALSE(tree.Exists(tree.work + "/x.txt"));

    taken.Free();
    Program program(tree, {"demo", "Run=|boot|main|x"});
    ASSERT_TRUE(WaitForFile("x.txt")) << program.Errors();
    // The book server answers: a book command without its body is refused.
    EXPECT_TRUE(Holds(askServer(taken.Port(), "KIV /OB HTTP/1.0\r\n\r\n"), "415"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// The listener binds the loopback address unless the preferences name another (or all), holds
// as many sessions for one address as they say, gives a request the time they say, an address
// the bytes of bodies in flight they say, and script requests the time and turns they say.
TEST_F(RunMode, TheListenerBindsTheAddressAndKeepsTheLimitsThePreferencesName) {
    struct Case {
        const char* name;
        const char* rules;
        bool otherAddress;
        bool idleClosed;
        // A request whose body drips is cut within the test's patience (the default time is
        // not waited for).
        bool dripCut;
        // Sixteen bytes of bodies an address, one script request at once for a second, one
        // request a connection.
        bool fewBytesAndScripts;
    };
    const Case cases[] = {
        {"defaults", "", false, false, false, false},
        {"every address, one session an address, a second a request",
         "<address>all</address><peerlimit>1</peerlimit><requesttime>1</requesttime>", true,
         true, true, false},
        {"sixteen bytes an address, one script request at once, a second each, one request a "
         "connection",
         "<peerbytes>16</peerbytes><scripts>1</scripts><scripttime>1</scripttime>"
         "<connrequests>1</connrequests>",
         false, false, false, true},
    };
    // GET answers after two seconds.
    WriteText(tree.kivs + "/slow.kiv",
              "module slow\nglb System : CSystem\nsleep(2000)\n"
              "var session : CSession := System.Session\n"
              "System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', 'text/plain', "
              "CBlock('slow', 4), 1, session.GetResult)\nendmodule\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakenPort taken;
        ASSERT_NE(taken.Port(), 0);
        const uint16_t port = taken.Free();
        WriteText(tree.work + "/demo.kpf",
                  runPreferences("<active>Yes</active><port>" + std::to_string(port) + "</port>" +
                                     c.rules,
                                 "<http><get>slow</get></http>"));
        std::filesystem::remove(tree.work + "/x.txt");
        Program program(tree, {"demo", "Run=|boot|main|x"});
        ASSERT_TRUE(WaitForFile("x.txt")) << program.Errors();
        const int idle = connectTo(port, "127.0.0.1");
        ASSERT_GE(idle, 0);
        // Refused ("503") while the idle connection's session is still starting, it is served
        // once that session waits.
        EXPECT_TRUE(
            WaitFor([&] { return Holds(askServer(port, "KIV /OB HTTP/1.0\r\n\r\n"), "415"); }));
        EXPECT_EQ(Holds(askServer(port, "KIV /OB HTTP/1.0\r\n\r\n", "127.0.0.2"), "415"),
                  c.otherAddress);
        char byte;
        EXPECT_EQ(recv(idle, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0, c.idleClosed);
        close(idle);
        if (c.dripCut) {
            EXPECT_TRUE(Holds(dripBody(port), "500 Internal Service Error - Waited too long"));
        }
        // (With one session an address, the one before may still be ending.)
        if (!c.otherAddress) {
            // (A method without a handler would be answered so before its body counts.)
            EXPECT_EQ(Holds(askServer(port, "GET / HTTP/1.0\r\nContent-Length: 17\r\n\r\n" +
                                                std::string(17, 'b')),
                            "503 Service Unavailable"),
                      c.fewBytesAndScripts);
            // Two requests on one connection, or only the first.
            const std::string two = askServer(port,
                                              "DELETE / HTTP/1.1\r\n\r\n"
                                              "DELETE / HTTP/1.1\r\nConnection: close\r\n\r\n");
            int32_t answered = 0;
            for (size_t at = two.find("No HTTP Handler"); at != std::string::npos;
                 at = two.find("No HTTP Handler", at + 1))
                ++answered;
            EXPECT_EQ(answered, c.fewBytesAndScripts ? 1 : 2) << two;
            // Two at once: each runs its two seconds, or one is stopped at its second and the
            // other gets no turn while a tenth of its own is left, or gets one by then (its
            // session slow to start) and is stopped at its second as well.
            std::string first;
            std::thread asking([&] { first = askServer(port, "GET / HTTP/1.0\r\n\r\n"); });
            const std::string second = askServer(port, "GET / HTTP/1.0\r\n\r\n");
            asking.join();
            const std::string both = first + "|" + second;
            EXPECT_EQ(Holds(first, "slow") && Holds(second, "slow"), !c.fewBytesAndScripts)
                << both;
            const auto cut = [](const std::string& reply) {
                return Holds(reply, "500 Internal Server Error") ||
                       Holds(reply, "503 Service Unavailable");
            };
            EXPECT_EQ(cut(first) && cut(second) && Holds(both, "500 Internal Server Error"),
                      c.fewBytesAndScripts)
                << both;
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
}

// Every host module must load: one that does not stops the mode with its name.
TEST_F(RunMode, AHostModuleThatDoesNotLoadStopsTheMode) {
    std::filesystem::remove(tree.kivs + "/CARGS.kob");
    EXPECT_EQ(RunProgram(tree, {"demo", "Run=boot"}), 1);
    EXPECT_TRUE(Holds(ReadText(tree.errors), "Tolvane: The module CArgs cannot be loaded"));
    EXPECT_FALSE(tree.Exists(tree.work + "/init.txt"));
}

}  // namespace

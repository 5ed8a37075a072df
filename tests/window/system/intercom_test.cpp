// The same-machine channel: requests from another process reach the window's server and get
// its reply; requests too long, unanswered or from another user get none.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/window/system/apptest.h"
#include "window/system/graphics/intercom.h"

namespace intercom_test {

// Answers "|open" and anything beginning "|ask" with a reply text; everything else without.
class ChannelServer : public CReceiver {
public:
    bool OnEvent(CEvent* event) override {
        const std::string request = reinterpret_cast<const char*>(event->GetArg());
        requests.push_back(request);
        if (request == "|open" || request.rfind("|ask", 0) == 0) {
            reply = "reply to " + request;
            event->SetReply(reply.c_str());
        }
        return true;
    }
    std::vector<std::string> requests;
    std::string reply;
};

// "|" and 254 characters: the longest request that goes.
std::string longFirst() { return std::string(254, 'a'); }

// The client's requests, one line of results each.
struct ClientCase {
    const char* name;
    std::function<std::string(CInterCom&)> run;
    std::string expected;
};
std::vector<ClientCase> clientCases() {
    const std::string first = longFirst();
    return {
        {"first only, with a reply",
         [](CInterCom& c) {
             char buffer[64] = "";
             const bool ok = c.Receive("open", nullptr, buffer, sizeof buffer);
             return std::to_string(ok) + " " + buffer;
         },
         "1 reply to |open"},
        {"neither part, sent",
         [](CInterCom& c) { return std::to_string(c.Send(nullptr, nullptr)); }, "1"},
        {"second only, no reply text",
         [](CInterCom& c) {
             char buffer[8] = "";
             const bool ok = c.Receive(nullptr, "x", buffer, sizeof buffer);
             return std::to_string(ok) + " " + std::to_string(c.Result());
         },
         "0 4011"},
        {"both parts, reply cut to the buffer",
         [](CInterCom& c) {
             char buffer[6] = "";
             const bool ok = c.Receive("ask", "it", buffer, sizeof buffer);
             return std::to_string(ok) + " " + buffer;
         },
         "1 reply"},
        {"255 characters go",
         [first](CInterCom& c) { return std::to_string(c.Send(first.c_str(), nullptr)); }, "1"},
        {"256 characters fail with 4011",
         [first](CInterCom& c) {
             const std::string over = first + "b";
             const bool ok = c.Send(over.c_str(), nullptr);
             return std::to_string(ok) + " " + std::to_string(c.Result());
         },
         "0 4011"},
    };
}

class Channel : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = new CWindow(app, new CRect(10, 10, 100, 100), WDW_POPUP, "Book \"Server\"/1");
        ASSERT_TRUE(window->Open());
        ASSERT_TRUE(CEvent::InitServer(server.Ptr(), 0, 0));
    }
    void TearDown() override {
        window->Close();
        window = nullptr;
        AppTest::TearDown();
    }

    std::string className() const { return window->GetClassName(); }

    // Runs this binary's client test in another process with the window's names, serving the
    // channel meanwhile; answers the lines it wrote (empty when it did not end within the
    // bound). As another user when asked.
    std::string inClient(bool asNobody) {
        const std::string out = runtime / "client.out";
        tltest::Setenv client("TOLVANE_CHANNEL_CLIENT", out.c_str());
        tltest::Setenv title("TOLVANE_CHANNEL_TITLE", window->GetTextPtr());
        tltest::Setenv klass("TOLVANE_CHANNEL_CLASS", className().c_str());
        tltest::Setenv nobody("TOLVANE_CHANNEL_NOBODY", asNobody ? "1" : "");
        std::string self(4096, '\0');
        self.resize(size_t(std::max<ssize_t>(0, readlink("/proc/self/exe", self.data(), 4095))));
        char filter[] = "--gtest_filter=ChannelClient.*";
        char brief[] = "--gtest_brief=1";
        char* argv[] = {self.data(), filter, brief, nullptr};
        pid_t pid = 0;
        // The client runs its one test whole, whatever shard this run is.
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
        }
        env.push_back(nullptr);
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return {};
        const int done = int(syscall(SYS_pidfd_open, pid, 0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pump();
            pollfd p{done, POLLIN, 0};
            ended = poll(&p, 1, 10) > 0;
        }
        close(done);
        // The descriptor tells of the exit as it begins; the wait takes the child once it ends.
        if (!ended) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return ended ? tltest::ReadText(out) : std::string();
    }

    tltest::ScratchDir runtime;
    tltest::Setenv xdg{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    TPtr<ChannelServer> server{new ChannelServer};
    TPtr<CWindow> window;
};

TEST_F(Channel, TheSocketIsTheUsersOwnAndNamedFromClassAndTitle) {
    ASSERT_TRUE(app->OpenChannel(window));
    const std::string path = app->Channel().Path();
    EXPECT_EQ(path, ChannelPath(className().c_str(), window->GetTextPtr()));
    EXPECT_EQ(path.rfind(runtime.Path() + "/tolvane-", 0), 0u) << path;
    EXPECT_EQ(path.find('"'), std::string::npos) << "the title is written plainly";
    EXPECT_EQ(path.find('/', runtime.Path().size() + 1), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ChannelPath(className().c_str(), "other"), path);
    // A second instance under the same names does not take the socket from the first.
    CChannelServer second;
    EXPECT_FALSE(
        second.Open(window->GetWindowPtr(), 0xC100, className().c_str(), window->GetTextPtr()));
    app->TermInstance();
    app = nullptr;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "removed at the end";
}

TEST_F(Channel, ALongTitleGivesAShortName) {
    const std::string title(300, 't');
    const std::string path = ChannelPath("TLWindow", title.c_str());
    EXPECT_LT(path.size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_NE(path, ChannelPath("TLWindow", std::string(301, 't').c_str()));
}

// Requests of another process, one line of results per case.
TEST_F(Channel, RequestsFromAnotherProcessGetTheServersReply) {
    ASSERT_TRUE(app->OpenChannel(window));
    const std::string out = inClient(false);
    std::string expected;
    for (const ClientCase& c : clientCases()) expected += c.expected + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(server->requests,
              (std::vector<std::string>{"|open", "||", "||x", "|ask|it", "|" + longFirst()}));
}

TEST_F(Channel, NoServerOrASilentOneGives4011) {
    CInterCom::SetReplyWait(300);
    CInterCom channel;
    EXPECT_FALSE(channel.Connect());
    EXPECT_FALSE(channel.Connect("nobody listens", "TLWindow"));
    // A socket that takes the connection and never answers.
    const std::string path = ChannelPath("TLWindow", "silent");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_TRUE(channel.Connect("silent", "TLWindow"));
    EXPECT_FALSE(channel.Send("open", nullptr));
    EXPECT_EQ(channel.Result(), errNoReply);
    char buffer[8];
    EXPECT_FALSE(channel.Receive("open", nullptr, buffer, sizeof buffer));
    EXPECT_EQ(channel.Result(), errNoReply);
    close(fd);
    unlink(path.c_str());
    CInterCom::SetReplyWait(5000);
}

// The socket's mode keeps other users out; past it, the server still serves only its own.
TEST_F(Channel, AnotherUsersRequestIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to become another user";
    ASSERT_TRUE(app->OpenChannel(window));
    const std::string path = app->Channel().Path();
    chmod(runtime.Path().c_str(), 0755);
    chmod(path.c_str(), 0666);
    tltest::WriteText(runtime / "client.out", "");
    chmod((runtime / "client.out").c_str(), 0666);
    const std::string out = inClient(true);
    EXPECT_EQ(out, "0 4011\nno answer\n");
    EXPECT_TRUE(server->requests.empty());
}

// Sends the request by hand and answers "answered" or "no answer".
std::string rawRequest(const std::string& path, const std::string& request) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "no connection";
    }
    std::string wire(4, '\0');
    wire[0] = char(request.size());
    wire += request;
    // The server may have shut the connection already: no SIGPIPE for that.
    (void)!send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
    char answer[8];
    const ssize_t n = read(fd, answer, sizeof answer);
    close(fd);
    return n > 0 ? "answered" : "no answer";
}

// The other process of the tests above: runs when they start it, and writes its lines.
class ChannelClient : public wdtest::AppTest {};

TEST_F(ChannelClient, SendsTheRequestsOfTheTestThatStartedIt) {
    const char* out = std::getenv("TOLVANE_CHANNEL_CLIENT");
    if (!out || !*out) GTEST_SKIP() << "started by the channel tests";
    std::string lines;
    const char* nobody = std::getenv("TOLVANE_CHANNEL_NOBODY");
    if (nobody && *nobody) {
        CInterCom::SetReplyWait(1000);
        if (setgid(65534) != 0 || setuid(65534) != 0) lines = "no other user\n";
    }
    CInterCom channel;
    if (!channel.Connect(std::getenv("TOLVANE_CHANNEL_TITLE"),
                         std::getenv("TOLVANE_CHANNEL_CLASS"))) {
        lines += "no connection\n";
    } else if (nobody && *nobody) {
        // The client refuses a server of another user; the server, a client of another user,
        // which a raw request shows: it gets no answer.
        char buffer[32] = "";
        const bool ok = channel.Receive("open", nullptr, buffer, sizeof buffer);
        lines += std::to_string(ok) + " " + std::to_string(channel.Result()) + "\n";
        lines += rawRequest(ChannelPath(std::getenv("TOLVANE_CHANNEL_CLASS"),
                                        std::getenv("TOLVANE_CHANNEL_TITLE")),
                            "|open") +
                 "\n";
    } else {
        for (const ClientCase& c : clientCases()) lines += c.run(channel) + "\n";
    }
    tltest::WriteText(out, lines);
}

}  // namespace intercom_test

// Sockets, session commands, sessions and endpoints through scripts, against a peer of plain
// sockets that the test runs on 127.0.0.1.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/comm/comm.h"
#include "language/runtime/registry.h"
#include "platform/os/serial.h"
#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

constexpr int kPatienceMs = 10000;

// One connection's peer on a free port of 127.0.0.1: it sends its greeting as soon as the
// client is there, then reads until the client closes or, when it has a reply, until a whole
// request has come (the header block and the body its Content-Length gives), which it answers
// before it closes.
class LoopbackPeer {
public:
    LoopbackPeer(std::string greeting, std::string reply)
        : greeting_(std::move(greeting)), reply_(std::move(reply)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackPeer() {
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    // What the client sent; complete once the peer has closed.
    std::string Received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    bool readable(int fd) {
        pollfd wanted{fd, POLLIN, 0};
        return poll(&wanted, 1, kPatienceMs) > 0;
    }
    bool wholeRequest() const {
        const size_t end = received_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const size_t field = received_.find("Content-Length: ");
        const size_t length =
            field < end ? size_t(std::atoi(received_.c_str() + field + 16)) : size_t(0);
        return received_.size() >= end + 4 + length;
    }
    void serve() {
        if (!readable(listener_)) return;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        send(client, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
        char buffer[4096];
        while (!(!reply_.empty() && wholeRequest()) && readable(client)) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received_.append(buffer, size_t(n));
        }
        send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        close(client);
    }

    std::string greeting_;
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::string received_;
    std::thread thread_;
};

class NetworkBindings : public ScriptTest {
protected:
    // The body with every PORT replaced by the port.
    static std::string withPort(std::string body, int port) {
        for (size_t at = body.find("PORT"); at != std::string::npos; at = body.find("PORT"))
            body.replace(at, 4, std::to_string(port));
        return body;
    }
    void TearDown() override {
        // Whatever the scripts made has gone with them: no socket, and no endpoint stays the
        // process's default.
        EXPECT_EQ(CSocket::NrSocketsOpen(), 0);
        EXPECT_EQ(CComm::TheComm(), nullptr);
        ScriptTest::TearDown();
    }
};

TEST_F(NetworkBindings, ASocketTalksToALoopbackPeer) {
    LoopbackPeer peer("hello\r\n", "");
    ASSERT_GT(peer.Port(), 0);
    // GetLine is given a text far shorter than its size; Printf's text is no format.
    ASSERT_TRUE(Run(
        withPort("var s : CSocket := CSocket(-1, true)\n"
                 "out := '' + s.GetPeerPort + ' ' + s.ClientConnect('127.0.0.1', PORT)\n"
                 "out := out + ' ' + s.IsConnected + ' ' + s.GetPeerAddress + ' ' + "
                 "(s.GetPeerPort - PORT)\n"
                 "out := out + ' ' + s.GetLine('', 200, true)\n"
                 "out := out + ' ' + s.Printf('abc') + s.Printf('%s%n') + "
                 "s.Send('xyz', 300) + s.Printf('')\n"
                 "out := out + ' ' + s.Printf(pad('a', 1023) + 'x') + s.Printf(pad('b', 1023))\n"
                 "out := out + ' ' + s.SendEmpty + ' ' + s.GetErrorMessage\n"
                 "s.Disconnect\n"
                 "out := out + ' ' + s.IsConnected + ' ' + s.Ima + ' ' + "
                 "CSocket:GetErrorString(10004)",
                 peer.Port())))
        << errorText;
    EXPECT_EQ(
        Out(),
        "-1 True True 127.0.0.1 0 True TrueTrueTrueFalse FalseTrue False send message is empty "
        "False 47 Interrupted system call");
    // A text of 1,024 characters or more is not sent; one of 1,023 goes with its zero.
    EXPECT_EQ(peer.Received(),
              std::string("abc\0%s%n\0xyz\0", 13) + "b" + std::string(1022, ' ') + '\0');
}

TEST_F(NetworkBindings, AKivMessageGoesThroughASession) {
    LoopbackPeer peer("",
                      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_GT(peer.Port(), 0);
    ASSERT_TRUE(
        Run(withPort("var r : CCommResult := CCommResult(true)\n"
                     "var c : CComm := CComm(nil, 'tester', '', 0, 100, 4)\n"
                     "out := '' + c.OpenComm(r) + c.IsListening\n"
                     "out := out + ' ' + c.OpenSession('K1', '127.0.0.1', PORT, 'tester', r)\n"
                     "out := out + c.SendMessageA('K1', 'KIV', 'OB', 'x', '', nil, 1, r)\n"
                     "out := out + c.ReceiveMessage('K1', r, false)\n"
                     "r.Wait\n"
                     "out := out + ' ' + r.GetResult + ' ' + r.GetCode + ' ' + r.GetMssg + "
                     "' ' + r.GetType\n"
                     "out := out + ' ' + c.CloseSession('K1', r) + c.CloseComm(r)",
                     peer.Port())))
        << errorText;
    EXPECT_EQ(Out(), "TrueFalse TrueTrueTrue 0 200 OK TEXT/PLAIN TrueTrue");
    EXPECT_EQ(peer.Received().substr(0, 20), "KIV /OB/x HTTP/1.0\r\n");
}

struct aNetworkScript {
    const char* name;
    const char* body;
    const char* out;
};

// Values the classes would stop on, and calls that would reach freed or missing objects: the
// script goes on and the process survives.
TEST_F(NetworkBindings, ScriptsCannotStopTheProcessThroughTheNetworkClasses) {
    const aNetworkScript scripts[] = {
        {"a descriptor is not adopted",
         "out := '' + valid(CSocket(0, true)) + valid(CSocket(-1, false))", "FalseTrue"},
        {"the socket layer starts only without sockets",
         "out := '' + CSocket:Initialize(10)\n"
         "CSocket:UnInitialize()\n"
         "var s : CSocket := CSocket(-1, true)\n"
         "var c : CComm := CComm(nil, 'u', '', 0, 10, 4)\n"
         "out := out + CSocket:Initialize(10) + c.OpenComm(CCommResult(false))",
         "TrueFalseFalse"},
        {"payloads and sessions need an id",
         "out := '' + valid(CCloseSession('')) + valid(COpenConnect('')) + "
         "valid(CReceiveMessage('', true)) + valid(CSendMessage('', 'KIV', 'OB', '', '', nil, nil, "
         "0)) + "
         "valid(CSession(nil, nil, 'u', '', '', '127.0.0.1', 1, 0, 4)) + valid(CComm(nil, '', '', "
         "0, 1, 4))",
         "FalseFalseFalseFalseFalseFalse"},
        {"endpoint operations without a result",
         "var c : CComm := CComm(nil, 'u', '', 0, 10, 4)\n"
         "out := '' + c.OpenComm(nil) + c.OpenSession('S', '127.0.0.1', 1, 'u', nil) + "
         "c.SendMessageA('S', 'KIV', 'OB', '', '', nil, 0, nil) + c.ReceiveMessage('S', nil, "
         "false) + "
         "c.CloseSession('S', nil) + c.CloseComm(nil)",
         "FalseFalseFalseFalseFalseFalse"},
        {"a session whose endpoint was dropped",
         "var c : CComm := CComm(nil, 'u', '', 0, 10, 4)\n"
         "var s : CSession := CSession(c, nil, 'u', '', 'S1', '127.0.0.1', 1, 0, 4)\n"
         "c := CComm(nil, 'v', '', 0, 10, 4)\n"
         "s.Run\n"
         "out := '' + s.GetState + ' ' + s.CommID + ' ' + s.CommIP + ' ' + s.CommPort",
         "0 S1 127.0.0.1 1"},
        {"a session's own calls without a connection",
         "var s : CSession := CSession(nil, nil, 'u', '', 'S1', '127.0.0.1', 1, 0, 4)\n"
         "out := '' + s.Send(CSendMessage('S1', 'KIV', 'OB', '', '', nil, nil, 0)) + ' ' + "
         "s.GetResult.GetResult\n"
         "out := out + ' ' + s.Receive(CReceiveMessage('S1', false)) + ' ' + "
         "s.GetResult.GetResult\n"
         "out := out + ' ' + s.Send(nil) + s.Receive(nil) + valid(s.GetSocket)",
         "False 2207 False 2211 FalseFalseFalse"},
        {"a running session ignores what is no command",
         "var s : CSession := CSession(nil, nil, 'u', '', 'S2', '127.0.0.1', 1, 0, 4)\n"
         "out := '' + (s.Start(0) > 0) + ' ' + s.Start(0) + ' ' + s.Send(nil)\n"
         "s.GetPort.Post(CCloseSession('S2'))\n"
         "s.Stop\n"
         "out := out + ' ' + (s.GetState > 1)\n"
         "s.Close\n"
         "s.Join\n"
         "out := out + ' ' + s.GetState",
         "True -1 False True 3"},
        {"a plain thread does not start and is not stopped",
         "var t : CThread := CThread(1)\n"
         "t.Stop\n"
         "out := '' + t.Start(0) + ' ' + t.GetState\n"
         "t.Join",
         "-1 0"},
    };
    for (const aNetworkScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Run(s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
    // Standard input is still open.
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

// The threads of the process.
int threadsOfProcess() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// A script that starts fifty sessions and lets go of each, closed or not, leaves no thread
// behind: the last handle ends the session's thread. (A thread is started and joined first:
// ThreadSanitizer starts one of its own, which stays, with the process's first.)
TEST_F(NetworkBindings, SessionsAScriptLetsGoOfLeaveNoThreads) {
    std::thread([] {}).join();
    const int before = threadsOfProcess();
    ASSERT_TRUE(
        Run("var i# := 0\n"
            "var started# := 0\n"
            "var s : CSession := CSession(nil, nil, 'u', '', 'D', '127.0.0.1', 1, 0, 4)\n"
            "while i < 50 do\n"
            "  s := CSession(nil, nil, 'u', '', 'D' + i, '127.0.0.1', 1, 0, 4)\n"
            "  if s.Start(0) > 0 then started := started + 1 endif\n"
            "  if odd(i) then s.Close endif\n"
            "  i := i + 1\n"
            "endwhile\n"
            "out := '' + started"))
        << errorText;
    EXPECT_EQ(Out(), "50");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (threadsOfProcess() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threadsOfProcess(), before);
}

TEST_F(NetworkBindings, ADictionaryRefusesNilAndFindsSessionsById) {
    // The dictionary's module needs its base's, the hash list's.
    if (!FindBuiltIn("CHSHLIST")->table) GTEST_SKIP() << "the hash list is not bound";
    ASSERT_TRUE(
        Run("var d : CSessionDict := CSessionDict(4)\n"
            "d.InsertSession('S', nil)\n"
            "d.InsertSession('S', CSession(nil, nil, 'u', '', 'S', '127.0.0.1', 1, 0, 4))\n"
            "out := '' + valid(d.GetFirstSession('T')) + valid(d.GetFirstSession('S')) + "
            "valid(d.RemoveSession('S')) + valid(d.RemoveSession('S'))"))
        << errorText;
    EXPECT_EQ(Out(), "FalseTrueTrueFalse");
}

// The serial port is a pseudo-terminal named as COM7; its settings are read on the terminal.
// Byte size, parity and stop bits come as texts whose first character's code is the value: the
// digit "8" is 56, which no port takes.
TEST_F(NetworkBindings, ASerialPortTakesItsByteValuesFromTexts) {
    int far = -1;
    int near = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&far, &near, name, nullptr, nullptr), 0);
    setenv("TOLVANE_SERIAL_COM7", name, 1);
    // Nothing comes from the far end: the read gives up after its time-out.
    const bool ran =
        Run("var s : CSerial := CSerial()\n"
            "out := '' + s.OpenPort('COM7')\n"
            "out := out + ' ' + s.ConfigurePortA(9600, char(8), 0, '', char(2))\n"
            "out := out + s.SetCommunicationTimeouts(0, 0, 50, 0, 1000)\n"
            "out := out + ' ' + s.WriteChar(65) + s.GetBytesWritten + ' ' + s.ReadChar + "
            "s.GetBytesRead\n"
            "out := out + ' ' + s.ConfigurePortA(9600, '8', 0, '', '')");
    unsetenv("TOLVANE_SERIAL_COM7");
    termios line{};
    tcgetattr(near, &line);
    char sent = 0;
    pollfd ready{far, POLLIN, 0};
    const bool got = poll(&ready, 1, kPatienceMs) == 1 && read(far, &sent, 1) == 1;
    close(far);
    close(near);
    ASSERT_TRUE(ran) << errorText;
    EXPECT_EQ(Out(), "True TrueTrue True1 00 False");
    EXPECT_EQ(line.c_cflag & (CSIZE | CSTOPB | PARENB), tcflag_t(CS8 | CSTOPB));
    EXPECT_TRUE(got);
    EXPECT_EQ(sent, 'A');
}

}  // namespace

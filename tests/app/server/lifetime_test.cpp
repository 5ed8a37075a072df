// How long sessions live: a session that opens a book is watched by the heartbeat under its own
// id, a silent one is closed and its node locks freed, a book opened again replaces the first;
// and the listener's queue of connections not yet accepted.
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/comm/socket.h"
#include "tests/app/server/servertest.h"

namespace {

using servertest::Body;
using servertest::Connection;
using servertest::Kiv;
using servertest::ServerTest;
using servertest::Status;

class Lifetimes : public ServerTest {
protected:
    // A request on the connection and the body of its reply.
    std::string ask(Connection& connection, const std::string& code, const std::string& element) {
        EXPECT_TRUE(connection.Send(Kiv(code, {element})));
        return Body(connection.Reply());
    }
    std::string open(Connection& connection, const std::string& book = "demo") {
        return ask(connection, "OB", "<request book='" + book + "' user='ann' id='same'/>");
    }
    std::string lock(Connection& connection, const char* wait) {
        return ask(connection, "LL",
                   "<request loc='" + std::to_string(nodes["Home"]) + "' wait='" + wait +
                       "' id='same'/>");
    }
};

// Items used to be named by the client's id: a second session of the same id got none, and
// nothing closed a session whose client went silent, so its locks stayed.
TEST_F(Lifetimes, ASilentClientIsClosedAndItsLocksFreed) {
    Connection silent(port);
    Connection other(port);
    ASSERT_EQ(open(silent), "<obr err='0' ok='1'/>");
    ASSERT_EQ(open(other), "<obr err='0' ok='1'/>");
    EXPECT_EQ(hartbeat->Count(), 2);
    ASSERT_EQ(lock(silent, "1"), "<llr err='0' ok='1'/>");
    EXPECT_EQ(lock(other, "0"), "<llr err='2325' ok='0'/>");

    beat(CServer::kTouchBeats - 1);
    EXPECT_TRUE(other.Send(Kiv("TC", {"<request id='same'/>"})));
    EXPECT_EQ(ask(other, "IK", "<request mark='N' key='Home' id='same'/>"),
              "<ikr err='0' ok='1'/>");
    beat(1);
    EXPECT_TRUE(silent.Closed());
    EXPECT_TRUE(sessionsLeft(1));
    EXPECT_EQ(hartbeat->Count(), 1);
    EXPECT_EQ(lock(other, "0"), "<llr err='0' ok='1'/>");

    // A touch gives the session its full count again.
    beat(CServer::kTouchBeats - 2);
    EXPECT_TRUE(other.Send(Kiv("TC", {"<request id='same'/>"})));
    EXPECT_EQ(ask(other, "IK", "<request mark='N' key='Home' id='same'/>"),
              "<ikr err='0' ok='1'/>");
    beat(CServer::kTouchBeats - 1);
    EXPECT_EQ(ask(other, "UL", "<request loc='" + std::to_string(nodes["Home"]) + "' id='x'/>"),
              "<ulr err='0' ok='1'/>");
    beat(1);
    EXPECT_TRUE(other.Closed());
    EXPECT_TRUE(idle());
    EXPECT_EQ(hartbeat->Count(), 0);
}

// CB used to remove the item of its id, whichever session had made it.
TEST_F(Lifetimes, CloseTakesOnlyItsOwnSessionOffTheHeartbeat) {
    Connection first(port);
    Connection second(port);
    ASSERT_EQ(open(first), "<obr err='0' ok='1'/>");
    ASSERT_EQ(open(second), "<obr err='0' ok='1'/>");
    EXPECT_EQ(ask(first, "CB", "<request id='same'/>"), "<cbr err='0' ok='1'/>");
    EXPECT_TRUE(first.Closed());
    EXPECT_EQ(hartbeat->Count(), 1);
    beat(CServer::kTouchBeats);
    EXPECT_TRUE(second.Closed());
    EXPECT_TRUE(idle());
}

// A kept-alive session whose client sends nothing more is closed when its read times out.
TEST_F(Lifetimes, AnIdleSessionEndsWithItsRead) {
    struct Limit {
        Limit() { CSocket::SetWaitLimit(300); }
        ~Limit() { CSocket::SetWaitLimit(60000); }
    } limit;
    Connection idleClient(port);
    Connection mute(port);
    ASSERT_EQ(open(idleClient), "<obr err='0' ok='1'/>");
    ASSERT_EQ(lock(idleClient, "1"), "<llr err='0' ok='1'/>");
    EXPECT_TRUE(idleClient.Closed());
    EXPECT_TRUE(mute.Closed());
    EXPECT_TRUE(idle());
    Connection other(port);
    ASSERT_EQ(open(other), "<obr err='0' ok='1'/>");
    EXPECT_EQ(lock(other, "0"), "<llr err='0' ok='1'/>");
}

// A kept session waiting for its client's next command counted as idle as any other: a flood of
// idle connections closed an editor's session, and its lock on Root went to the next who asked,
// mid-edit. Connections from other addresses take the places of their own kind; from the
// editor's own address (at its bound) those that have sent nothing go before it.
TEST_F(Lifetimes, AnEditorsSessionAndItsLockOutlastAFloodOfIdleConnections) {
    // Connections from these addresses, a to b (round), count of them.
    struct Wave {
        int32_t a;
        int32_t b;
        int32_t count;
    };
    const struct {
        const char* name;
        int32_t peerLimit;
        Wave first;
        Wave second;
        // Let go (closed, or told the server is busy) after each wave: the places left are
        // taken.
        int32_t letGoFirst;
        int32_t letGoAll;
    } cases[] = {
        {"from ten other addresses", 4, {2, 6, 20}, {7, 11, 20}, 14, 34},
        {"from its own address", 5, {1, 1, 3}, {1, 1, 3}, 0, 3},
    };
    server->SetSessionLimit(8);
    const std::string root = "loc='" + std::to_string(nodes["Root"]) + "'";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->SetPeerLimit(c.peerLimit);
        Connection editor(port);
        Connection other(port);
        ASSERT_EQ(open(editor), "<obr err='0' ok='1'/>");
        ASSERT_EQ(open(other), "<obr err='0' ok='1'/>");
        ASSERT_EQ(ask(editor, "LL", "<request " + root + " wait='1' id='same'/>"),
                  "<llr err='0' ok='1'/>");
        std::vector<std::unique_ptr<commtest::RawClient>> flood;
        const auto come = [&](const Wave& wave) {
            for (int32_t i = 0; i < wave.count; ++i) {
                const std::string from =
                    "127.0.0." + std::to_string(wave.a + i % (wave.b - wave.a + 1));
                flood.push_back(
                    std::make_unique<commtest::RawClient>(port, "127.0.0.1", from.c_str()));
            }
        };
        const auto letGo = [&](int32_t count) {
            return commtest::WaitFor([&] {
                return std::count_if(flood.begin(), flood.end(), [](const auto& client) {
                           return client->LetGo();
                       }) == count;
            });
        };
        come(c.first);
        EXPECT_TRUE(letGo(c.letGoFirst));
        // The second wave once the first may give way to it.
        const std::string second = "127.0.0." + std::to_string(c.second.a);
        EXPECT_TRUE(commtest::SomeSessionGivesWay(*server, second.c_str()));
        come(c.second);
        EXPECT_TRUE(letGo(c.letGoAll));
        EXPECT_EQ(ask(editor, "IK", "<request mark='N' key='Home' id='same'/>"),
                  "<ikr err='0' ok='1'/>");
        EXPECT_EQ(ask(other, "LL", "<request " + root + " wait='0' id='same'/>"),
                  "<llr err='2325' ok='0'/>");
        EXPECT_EQ(ask(editor, "UL", "<request " + root + " id='same'/>"),
                  "<ulr err='0' ok='1'/>");
        flood.clear();
        EXPECT_EQ(ask(editor, "CB", "<request id='same'/>"), "<cbr err='0' ok='1'/>");
        EXPECT_EQ(ask(other, "CB", "<request id='same'/>"), "<cbr err='0' ok='1'/>");
        EXPECT_TRUE(idle());
    }
}

// OB used to keep a book that failed to open, and to replace an open one without closing it.
TEST_F(Lifetimes, OpeningAgainClosesTheBookFirst) {
    Connection first(port);
    Connection second(port);
    ASSERT_EQ(open(first), "<obr err='0' ok='1'/>");
    ASSERT_EQ(lock(first, "1"), "<llr err='0' ok='1'/>");
    ASSERT_EQ(open(first), "<obr err='0' ok='1'/>");
    ASSERT_EQ(open(second), "<obr err='0' ok='1'/>");
    EXPECT_EQ(lock(second, "0"), "<llr err='0' ok='1'/>");
    EXPECT_EQ(hartbeat->Count(), 2);

    ASSERT_EQ(open(first, "missing"), "<obr err='2303' ok='0'/>");
    EXPECT_EQ(hartbeat->Count(), 1);
    EXPECT_TRUE(first.Send(Kiv("IK", {"<request mark='N' key='Home' id='same'/>"})));
    EXPECT_EQ(Status(first.Reply()), "HTTP/1.0 400 Bad Request - Book Not Open");
    EXPECT_TRUE(first.Closed());
}

// With a queue of ten, a burst of clients found it full and the system dropped their attempts.
TEST(Listener, ItsQueueHoldsABurstOfConnections) {
    TPtr<CSocket> listener = new CSocket(-1, true);
    ASSERT_TRUE(listener->ServerConnect(commtest::FreePort()));
    constexpr int32_t kBurst = 200;
    std::vector<int> clients;
    for (int32_t i = 0; i < kBurst; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener->LocalPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        clients.push_back(fd);
    }
    // Nothing accepts: an attempt is done once the system has queued it.
    std::vector<pollfd> pending;
    for (int fd : clients) pending.push_back({fd, POLLOUT, 0});
    int32_t connected = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(commtest::kPatienceMs);
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        if (poll(pending.data(), pending.size(), 100) <= 0) continue;
        std::vector<pollfd> still;
        for (const pollfd& entry : pending) {
            int error = 0;
            socklen_t size = sizeof error;
            if (entry.revents == 0) {
                still.push_back({entry.fd, POLLOUT, 0});
            } else if (getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                       error == 0) {
                ++connected;
            }
        }
        pending.swap(still);
    }
    for (int fd : clients) close(fd);
    EXPECT_EQ(connected, kBurst);
}

}  // namespace

// How long sessions live: a session that opens a book is watched by the heartbeat under its own
// id, a silent one is closed and its node locks freed, a book opened again replaces the first;
// and the listener's queue of connections not yet accepted.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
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
    // Room for every connection of a full table beside the server's own descriptors.
    static void roomForConnections() {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
        setrlimit(RLIMIT_NOFILE, &files);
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

// The address of one of many clients: 127.0.0.2, 127.0.0.3 and on, past 127.0.0.255.
std::string CrowdAddress(int32_t i) {
    const int32_t n = i + 2;
    return "127.0." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

// As many addresses as the server holds sessions, each with one connection, used to lock every
// newcomer out: no address held two more than the newcomer's, so none gave way. One that has
// sent nothing, a kept-alive one and one that opened a book, once settled, give way whatever
// their address holds; a newcomer from 127.0.0.1 is served again and again.
TEST_F(Lifetimes, AFullTableOfOneConnectionAnAddressMakesRoomForANewcomer) {
    roomForConnections();
    constexpr int32_t kAddresses = CComm::defaultSessionLimit;
    ASSERT_EQ(server->SessionLimit(), kAddresses);
    // Settled sooner than by default: the rule is the same.
    server->SetSettleTime(300);
    const struct {
        const char* name;
        std::string request;
        std::string reply;
    } cases[] = {
        {"a connection that sends nothing", "", ""},
        {"a kept-alive HTTP/1.1 request", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error - No HTTP Handler"},
        {"a book opened", Kiv("OB", {"<request book='demo' user='ann' id='crowd'/>"}),
         "HTTP/1.0 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Connection>> crowd;
        for (int32_t i = 0; i < kAddresses; ++i) {
            crowd.push_back(std::make_unique<Connection>(port, CrowdAddress(i).c_str()));
            ASSERT_TRUE(crowd.back()->Connected()) << CrowdAddress(i);
            if (c.request.empty()) continue;
            ASSERT_TRUE(crowd.back()->Send(c.request));
            ASSERT_EQ(Status(crowd.back()->Reply()), c.reply) << CrowdAddress(i);
        }
        ASSERT_TRUE(sessionsLeft(kAddresses));
        ASSERT_TRUE(commtest::SomeSessionGivesWay(*server, "127.0.0.1"));
        for (int32_t i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            Connection newcomer(port);
            ASSERT_TRUE(newcomer.Send(Kiv("OB", {"<request book='demo' user='ann' id='new'/>"})));
            EXPECT_EQ(Body(newcomer.Reply()), "<obr err='0' ok='1'/>");
        }
        crowd.clear();
        EXPECT_TRUE(idle());
    }
}

// A session whose peer holds a lock gives way after every other, settled or not; the others,
// once settled, give way whatever their address holds: one that has sent nothing, then a
// kept-alive one, then one that keeps a book open, the longest idle first.
TEST_F(Lifetimes, ALockHoldersSessionGivesWayLast) {
    server->SetSessionLimit(4);
    server->SetSettleTime(300);
    const std::string home = "loc='" + std::to_string(nodes["Home"]) + "'";
    Connection editor(port, "127.0.0.2");
    ASSERT_EQ(open(editor), "<obr err='0' ok='1'/>");
    ASSERT_EQ(ask(editor, "LL", "<request " + home + " wait='1' id='same'/>"),
              "<llr err='0' ok='1'/>");
    Connection reader(port, "127.0.0.3");
    ASSERT_EQ(open(reader), "<obr err='0' ok='1'/>");
    Connection kept(port, "127.0.0.4");
    ASSERT_TRUE(kept.Send("GET / HTTP/1.1\r\n\r\n"));
    kept.Reply();
    Connection bare(port, "127.0.0.5");
    ASSERT_TRUE(sessionsLeft(4));
    // Each newcomer, from an address of its own, opens the book and stays, once the one that
    // goes first has settled.
    const auto nextToGo = [&](const std::string& from) {
        CSession::aStanding standing;
        TPtr<CSession> next = server->NextToGiveWay(from.c_str(), false, standing);
        return next ? next->CommIP() : std::string();
    };
    std::vector<std::unique_ptr<Connection>> newcomers;
    const std::pair<Connection*, const char*> order[] = {
        {&bare, "127.0.0.5"}, {&kept, "127.0.0.4"}, {&reader, "127.0.0.3"}};
    for (const auto& [goes, address] : order) {
        const std::string from = "127.0.0." + std::to_string(6 + newcomers.size());
        const std::string going = address;
        SCOPED_TRACE(from);
        ASSERT_TRUE(commtest::WaitFor([&] { return nextToGo(from) == going; }))
            << nextToGo(from);
        newcomers.push_back(std::make_unique<Connection>(port, from.c_str()));
        EXPECT_EQ(open(*newcomers.back()), "<obr err='0' ok='1'/>");
        EXPECT_TRUE(goes->Closed());
    }
    // The editor still holds its lock, and gives it back.
    EXPECT_EQ(ask(editor, "UL", "<request " + home + " id='same'/>"), "<ulr err='0' ok='1'/>");
}

// As many addresses as the server holds sessions, each an editor holding a lock on a node of
// its own, used to lock every newcomer out for as long as they touched their books: a lock
// holder never settles, and no address held two more than the newcomer's. Last is not never:
// the holder idle longest goes, and its lock is free.
TEST_F(Lifetimes, AFullTableOfLockHoldersMakesRoomByTheHolderIdleLongest) {
    roomForConnections();
    constexpr int32_t kHolders = CComm::defaultSessionLimit;
    ASSERT_EQ(server->SessionLimit(), kHolders);
    std::vector<std::unique_ptr<Connection>> holders;
    std::vector<std::string> locked;
    for (int32_t i = 0; i < kHolders; ++i) {
        SCOPED_TRACE(CrowdAddress(i));
        holders.push_back(std::make_unique<Connection>(port, CrowdAddress(i).c_str()));
        Connection& holder = *holders.back();
        ASSERT_EQ(open(holder), "<obr err='0' ok='1'/>");
        const std::string made =
            ask(holder, "CR",
                "<request type='49' name='' id='same'>\n<manifest>\n[Manifest]\nName=Held" +
                    std::to_string(i) + "\n</manifest>\n<body>\n</body>\n</request>");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(made, match, std::regex("<crr loc='(\\d+)' err='0' ok='1'/>")))
            << made;
        locked.push_back("loc='" + match[1].str() + "'");
        ASSERT_EQ(ask(holder, "LL", "<request " + locked.back() + " wait='0' id='same'/>"),
                  "<llr err='0' ok='1'/>");
    }
    ASSERT_TRUE(sessionsLeft(kHolders));
    // Each newcomer, from an address of its own, opens the book and stays, and takes the lock
    // of the holder that went for it.
    std::vector<std::unique_ptr<Connection>> newcomers;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string from = "127.0.3." + std::to_string(i + 1);
        newcomers.push_back(std::make_unique<Connection>(port, from.c_str()));
        Connection& newcomer = *newcomers.back();
        ASSERT_EQ(open(newcomer), "<obr err='0' ok='1'/>");
        EXPECT_TRUE(holders[i]->Closed());
        EXPECT_EQ(ask(newcomer, "LL", "<request " + locked[i] + " wait='1' id='same'/>"),
                  "<llr err='0' ok='1'/>");
    }
    // The others still hold theirs.
    EXPECT_EQ(ask(*newcomers.back(), "LL", "<request " + locked.back() + " wait='0' id='same'/>"),
              "<llr err='2325' ok='0'/>");
    holders.clear();
    newcomers.clear();
    EXPECT_TRUE(idle());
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

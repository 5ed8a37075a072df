// How long sessions live: a session that opens a book is watched by the heartbeat under its own
// id, a silent one is closed and its node locks freed, a book opened again replaces the first;
// which sessions give way to newcomers, and when; and the listener's queue of connections not
// yet accepted.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/book/localbook.h"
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
    // Makes a node of the holder's own (named after i) and locks it; the lock's location
    // attribute, empty when either fails.
    std::string lockOwnNode(Connection& holder, int32_t i) {
        const std::string made =
            ask(holder, "CR",
                "<request type='49' name='' id='same'>\n<manifest>\n[Manifest]\nName=Held" +
                    std::to_string(i) + "\n</manifest>\n<body>\n</body>\n</request>");
        std::smatch match;
        if (!std::regex_match(made, match, std::regex("<crr loc='(\\d+)' err='0' ok='1'/>")))
            return "";
        const std::string locked = "loc='" + match[1].str() + "'";
        const bool held = ask(holder, "LL", "<request " + locked + " wait='0' id='same'/>") ==
                          "<llr err='0' ok='1'/>";
        return held ? locked : "";
    }
    // The address of the session that would give way to a newcomer from `from` whose request
    // has come, once one would (the newcomer's own at its address's bound); empty when none
    // does within the patience.
    std::string givesWayTo(const char* from) {
        std::string address;
        commtest::WaitFor([&] {
            CSession::aStanding standing;
            const bool ownOnly = server->PeerSessions(from) >= server->PeerLimit();
            TPtr<CSession> next = server->NextToGiveWay(from, ownOnly, standing);
            address = next ? next->CommIP() : "";
            return next;
        });
        return address;
    }
    // A second handle of the demo book in this process, whose region locks hold the server's
    // sessions off as another program's would.
    TPtr<CLocalBook> otherHandle() {
        TPtr<CLocalBook> book = new CLocalBook((dir / "demo.tov").c_str());
        EXPECT_TRUE(book->Open()) << book->Error();
        return book;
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
// holder never settled, and no address held two more than the newcomer's. Last is not never:
// once settled, the holder idle longest goes, and its lock is free.
TEST_F(Lifetimes, AFullTableOfLockHoldersMakesRoomByTheHolderIdleLongest) {
    roomForConnections();
    constexpr int32_t kHolders = CComm::defaultSessionLimit;
    ASSERT_EQ(server->SessionLimit(), kHolders);
    // Settled sooner than by default: the rule is the same.
    server->SetSettleTime(300);
    std::vector<std::unique_ptr<Connection>> holders;
    std::vector<std::string> locked;
    for (int32_t i = 0; i < kHolders; ++i) {
        SCOPED_TRACE(CrowdAddress(i));
        holders.push_back(std::make_unique<Connection>(port, CrowdAddress(i).c_str()));
        Connection& holder = *holders.back();
        ASSERT_EQ(open(holder), "<obr err='0' ok='1'/>");
        locked.push_back(lockOwnNode(holder, i));
        ASSERT_FALSE(locked.back().empty());
    }
    ASSERT_TRUE(sessionsLeft(kHolders));
    ASSERT_EQ(givesWayTo("127.0.3.1"), CrowdAddress(0));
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

// A full table of lock holders, each stalled with a request that stopped half-way behind an
// answered one (a piped connection): such holders never gave way, and every newcomer was
// refused. A holder stalled for the settle time goes, for a newcomer whose request has come;
// the request it was reading is dropped, and its lock goes with it.
TEST_F(Lifetimes, AFullTableOfStalledLockHoldersMakesRoomForANewcomer) {
    roomForConnections();
    constexpr int32_t kHolders = CComm::defaultSessionLimit;
    server->SetSettleTime(300);
    // The stalled requests outlast the test however slowly it runs.
    server->SetRequestTime(10 * commtest::kPatienceMs);
    std::vector<std::unique_ptr<Connection>> holders;
    std::vector<std::string> locked;
    for (int32_t i = 0; i < kHolders; ++i) {
        SCOPED_TRACE(CrowdAddress(i));
        holders.push_back(std::make_unique<Connection>(port, CrowdAddress(i).c_str()));
        Connection& holder = *holders.back();
        ASSERT_EQ(open(holder), "<obr err='0' ok='1'/>");
        locked.push_back(lockOwnNode(holder, i));
        ASSERT_FALSE(locked.back().empty());
        ASSERT_TRUE(holder.Send(Kiv("IK", {"<request mark='N' key='Home' id='same'/>"}) +
                                "KIV /IK HTTP/1.0\r\nContent-Type: text/xml\r\n"));
        ASSERT_EQ(Body(holder.Reply()), "<ikr err='0' ok='1'/>");
    }
    ASSERT_TRUE(sessionsLeft(kHolders));
    const auto gone = [&] {
        std::vector<size_t> closed;
        for (size_t i = 0; i < holders.size(); ++i)
            if (!holders[i]->Quiet(0)) closed.push_back(i);
        return closed;
    };
    std::vector<std::unique_ptr<Connection>> newcomers;
    for (size_t i = 0; i < 4; ++i) {
        const std::string from = "127.0.3." + std::to_string(i + 1);
        SCOPED_TRACE(from);
        newcomers.push_back(std::make_unique<Connection>(port, from.c_str()));
        ASSERT_EQ(open(*newcomers.back()), "<obr err='0' ok='1'/>");
        EXPECT_EQ(gone().size(), i + 1);
    }
    EXPECT_TRUE(sessionsLeft(kHolders));
    for (const size_t i : gone()) {
        EXPECT_TRUE(holders[i]->Closed()) << CrowdAddress(int32_t(i));
        EXPECT_EQ(ask(*newcomers.back(), "LL", "<request " + locked[i] + " wait='1' id='same'/>"),
                  "<llr err='0' ok='1'/>");
    }
    holders.clear();
    newcomers.clear();
    EXPECT_TRUE(idle());
}

// As many addresses as the server holds sessions, each a lock holder whose client asks to lock a
// node held elsewhere again and again without waiting for the answers. A holder that gave way
// kept its place while its wait went on, so that each newcomer made another give way until none
// was left, and newcomers were refused for as long as the waits lasted; and until its first wait
// was answered such a holder counted as working, and gave way to none. A wait with the client's
// next request there already is a pipelined one: the holder settles and gives way, and leaves
// its place at once; it goes after the reply of the wait under way.
TEST_F(Lifetimes, LockHoldersThatAskOnWhileTheyWaitMakeRoomForNewcomers) {
    constexpr int32_t kHolders = 4;
    constexpr int32_t kWaits = 20;
    server->SetSessionLimit(kHolders);
    server->SetSettleTime(300);
    const struct {
        const char* name;
        // Answered before the waits, which come with it.
        std::string before;
    } cases[] = {
        {"behind an answered request", Kiv("IK", {"<request mark='N' key='Home' id='same'/>"})},
        {"from the first wait on", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(idle());
        TPtr<CLocalBook> book = otherHandle();
        std::vector<std::unique_ptr<Connection>> holders;
        std::vector<std::string> own;
        std::vector<std::string> waited;
        for (int32_t i = 0; i < kHolders; ++i) {
            holders.push_back(std::make_unique<Connection>(port, CrowdAddress(i).c_str()));
            Connection& holder = *holders.back();
            ASSERT_EQ(open(holder), "<obr err='0' ok='1'/>");
            own.push_back(lockOwnNode(holder, 2 * i));
            waited.push_back(lockOwnNode(holder, 2 * i + 1));
            ASSERT_FALSE(own.back().empty() || waited.back().empty());
            // The node it waits for is held by another program from now on.
            ASSERT_EQ(ask(holder, "UL", "<request " + waited.back() + " id='same'/>"),
                      "<ulr err='0' ok='1'/>");
            ASSERT_TRUE(book->Lock(new CRef(std::stoul(waited.back().substr(5))), noWait));
            std::string waits;
            for (int32_t n = 0; n < kWaits; ++n)
                waits += Kiv("LL", {"<request " + waited.back() + " wait='1' id='same'/>"});
            ASSERT_TRUE(holder.Send(c.before + waits));
            if (!c.before.empty()) {
                ASSERT_EQ(Body(holder.Reply()), "<ikr err='0' ok='1'/>");
            }
        }
        const std::string going = givesWayTo("127.0.3.1");
        ASSERT_FALSE(going.empty());
        // No wait has been answered yet.
        for (const auto& holder : holders) EXPECT_TRUE(holder->Quiet(0));
        // Each newcomer comes, is served and goes.
        for (int32_t i = 0; i < 3 * kHolders; ++i) {
            SCOPED_TRACE(i);
            {
                Connection newcomer(port, "127.0.3.1");
                EXPECT_EQ(open(newcomer), "<obr err='0' ok='1'/>");
            }
            ASSERT_TRUE(commtest::WaitFor([&] { return server->PeerSessions("127.0.3.1") == 0; }));
        }
        // Once the waited nodes are free, the holder that gave way is answered its wait under
        // way and closed, and its own lock goes with it; the others are answered every wait and
        // keep theirs.
        for (const std::string& node : waited)
            ASSERT_TRUE(book->Unlock(new CRef(std::stoul(node.substr(5)))));
        for (int32_t i = 0; i < kHolders; ++i) {
            SCOPED_TRACE(CrowdAddress(i));
            Connection& holder = *holders[i];
            const TPtr<CRef> ownNode = new CRef(std::stoul(own[i].substr(5)));
            const bool gone = CrowdAddress(i) == going;
            for (int32_t n = 0; n < (gone ? 1 : kWaits); ++n)
                EXPECT_EQ(Body(holder.Reply()), "<llr err='0' ok='1'/>") << n;
            if (gone) {
                EXPECT_TRUE(holder.Closed());
                EXPECT_TRUE(commtest::WaitFor([&] { return book->Lock(ownNode, noWait); }));
            } else {
                EXPECT_FALSE(book->Lock(ownNode, noWait));
            }
        }
        holders.clear();
        book->Close();
    }
}

// A lock holder that works (a request every few milliseconds here) was evicted for a newcomer:
// from another address by the first one, and from its own address, at its bound, by one that
// sent nothing; its lock was then free for another peer. A lock holder goes only once settled,
// and only for a newcomer whose request has come.
TEST_F(Lifetimes, AWorkingLockHolderGivesWayToNoNewcomer) {
    server->SetSessionLimit(1);
    server->SetPeerLimit(1);
    const std::string home = "loc='" + std::to_string(nodes["Home"]) + "'";
    Connection editor(port, "127.0.0.2");
    ASSERT_EQ(open(editor), "<obr err='0' ok='1'/>");
    ASSERT_EQ(ask(editor, "LL", "<request " + home + " wait='0' id='same'/>"),
              "<llr err='0' ok='1'/>");
    const struct {
        const char* name;
        const char* from;
        const char* request;
        int32_t count;
    } cases[] = {
        {"newcomers that ask, from another address", "127.0.0.3", "GET / HTTP/1.0\r\n\r\n", 8},
        {"newcomers that send nothing, from its own address", "127.0.0.2", "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Connection>> newcomers;
        for (int32_t i = 0; i < c.count; ++i) {
            newcomers.push_back(std::make_unique<Connection>(port, c.from));
            ASSERT_TRUE(newcomers.back()->Send(c.request));
        }
        // Told the server is busy (one that sends nothing once its time to send is up).
        for (const auto& newcomer : newcomers) {
            EXPECT_EQ(Status(newcomer->Reply()), "HTTP/1.0 503 Service Unavailable");
            EXPECT_EQ(ask(editor, "IK", "<request mark='N' key='Home' id='same'/>"),
                      "<ikr err='0' ok='1'/>");
        }
    }
    EXPECT_FALSE(otherHandle()->Lock(new CRef(nodes["Home"]), noWait));
}

// Of two lock holders, the one that worked was evicted and the stalled one spared, whose queued
// lock requests were then granted the working one's node. A holder stalled behind a request
// that waits goes (after that request's reply); the working one stays.
TEST_F(Lifetimes, AStalledLockHolderGivesWayAndAWorkingOneStays) {
    server->SetSessionLimit(2);
    server->SetSettleTime(1000);
    const std::string home = "loc='" + std::to_string(nodes["Home"]) + "'";
    const std::string staff = "loc='" + std::to_string(nodes["Staff"]) + "'";
    Connection editor(port, "127.0.0.2");
    ASSERT_EQ(open(editor), "<obr err='0' ok='1'/>");
    ASSERT_EQ(ask(editor, "LL", "<request " + home + " wait='0' id='same'/>"),
              "<llr err='0' ok='1'/>");
    Connection stalled(port, "127.0.0.3");
    ASSERT_EQ(open(stalled), "<obr err='0' ok='1'/>");
    ASSERT_EQ(ask(stalled, "LL", "<request " + staff + " wait='0' id='same'/>"),
              "<llr err='0' ok='1'/>");
    // Three requests for the editor's node behind an answered one: the first waits for it.
    std::string queued = Kiv("IK", {"<request mark='N' key='Home' id='same'/>"});
    for (int32_t i = 0; i < 3; ++i)
        queued += Kiv("LL", {"<request " + home + " wait='1' id='same'/>"});
    ASSERT_TRUE(stalled.Send(queued));
    ASSERT_EQ(Body(stalled.Reply()), "<ikr err='0' ok='1'/>");
    std::atomic<bool> working{true};
    std::thread work([&] {
        while (working.load()) {
            EXPECT_EQ(ask(editor, "IK", "<request mark='N' key='Home' id='same'/>"),
                      "<ikr err='0' ok='1'/>");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(givesWayTo("127.0.0.4"), "127.0.0.3");
    Connection newcomer(port, "127.0.0.4");
    EXPECT_EQ(open(newcomer), "<obr err='0' ok='1'/>");
    working.store(false);
    work.join();
    // The editor keeps its node until it lets go; the stalled holder's waiting request is then
    // answered, and its connection closed with the rest unanswered.
    EXPECT_EQ(ask(editor, "UL", "<request " + home + " id='same'/>"), "<ulr err='0' ok='1'/>");
    EXPECT_EQ(Body(stalled.Reply()), "<llr err='0' ok='1'/>");
    EXPECT_TRUE(stalled.Closed());
    EXPECT_EQ(ask(newcomer, "LL", "<request " + staff + " wait='1' id='same'/>"),
              "<llr err='0' ok='1'/>");
}

// A connection made to give way was shut at once, also while a request of it was served: the
// request was applied and its reply lost (a node made that no reply named, a lock holder's part
// written as its lock was freed). It now gives way after the reply of the request it serves.
// Each write names a file of its own, which is there once the write is applied; the book is
// held here so that the first write is served for as long as the test needs.
TEST_F(Lifetimes, AConnectionGivesWayOnlyAfterTheReplyOfTheRequestItServes) {
    server->SetSessionLimit(1);
    server->SetPeerLimit(1);
    server->SetSettleTime(300);
    const std::string home = std::to_string(nodes["Home"]);
    const struct {
        const char* name;
        const char* command;
        bool holdsLock;
        // From another address (beyond the table's bound) or the writer's own (at its bound).
        const char* newcomer;
    } cases[] = {
        {"nodes made, a newcomer beyond the table's bound", "CR", false, "127.0.0.3"},
        {"a lock holder's parts, a newcomer at its address's bound", "WP", true, "127.0.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = [&](int32_t i) {
            return std::string("giveway-") + c.command + std::to_string(i) + ".txt";
        };
        const auto write = [&](int32_t i) {
            if (std::string(c.command) == "WP")
                return Kiv("WP", {"<request loc='" + home + "' part='1' type='49' name='" +
                                      file(i) + "' id='same'/>",
                                  "x"});
            return Kiv("CR", {"<request type='49' name='" + file(i) + "' id='same'>", "<manifest>",
                              "[Manifest]", "Name=" + file(i), "</manifest>", "<body>", "x",
                              "</body>", "</request>"});
        };
        ASSERT_TRUE(idle());
        auto writer = std::make_unique<Connection>(port, "127.0.0.2");
        ASSERT_EQ(open(*writer), "<obr err='0' ok='1'/>");
        if (c.holdsLock) {
            ASSERT_EQ(ask(*writer, "LL", "<request loc='" + home + "' wait='0' id='same'/>"),
                      "<llr err='0' ok='1'/>");
        }
        TPtr<CLocalBook> book = otherHandle();
        ASSERT_TRUE(book->Lock(new CRef(0), noWait));
        // Three writes behind an answered request: the connection pipelines.
        std::string queued = Kiv("IK", {"<request mark='N' key='Home' id='same'/>"});
        for (int32_t i = 0; i < 3; ++i) queued += write(i);
        ASSERT_TRUE(writer->Send(queued));
        ASSERT_EQ(Body(writer->Reply()), "<ikr err='0' ok='1'/>");
        ASSERT_EQ(givesWayTo(c.newcomer), "127.0.0.2");
        Connection newcomer(port, c.newcomer);
        ASSERT_TRUE(newcomer.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(Status(newcomer.Reply()), "HTTP/1.1 500 Internal Server Error - No HTTP Handler");
        ASSERT_TRUE(book->Unlock(new CRef(0)));
        // The first write is answered, and nothing is applied that is not.
        std::vector<bool> answered;
        for (int32_t i = 0; i < 3; ++i)
            answered.push_back(Status(writer->Reply()) == "HTTP/1.0 200 OK");
        EXPECT_TRUE(writer->Closed());
        writer.reset();
        ASSERT_TRUE(sessionsLeft(1));
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(file(i));
            EXPECT_EQ(answered[i], i == 0);
            EXPECT_EQ(std::filesystem::exists(dir / file(i)), answered[i]);
        }
        book->Close();
    }
}

// TC has no reply: an LL written together with it was taken for a request the client
// pipelined, and cut for a newcomer while it waited for its node. A request counts as pipelined
// only when it was there before a reply went out, and what follows a request without a reply
// is given the benefit of the doubt.
TEST_F(Lifetimes, ARequestSentWithATouchIsNotTakenForAPipelinedOne) {
    server->SetSessionLimit(1);
    server->SetSettleTime(300);
    const std::string home = "loc='" + std::to_string(nodes["Home"]) + "'";
    const std::string touchAndLock = Kiv("TC", {"<request id='same'/>"}) +
                                     Kiv("LL", {"<request " + home + " wait='1' id='same'/>"});
    const std::string asked = Kiv("IK", {"<request mark='N' key='Home' id='same'/>"});
    const struct {
        const char* name;
        // Answered before the touch and the lock request, which come with it.
        std::string before;
    } cases[] = {
        {"after the last reply was read", ""},
        {"behind a request the client pipelined", asked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(idle());
        Connection editor(port, "127.0.0.2");
        ASSERT_EQ(open(editor), "<obr err='0' ok='1'/>");
        TPtr<CLocalBook> book = otherHandle();
        ASSERT_TRUE(book->Lock(new CRef(nodes["Home"]), noWait));
        ASSERT_TRUE(editor.Send(c.before + touchAndLock));
        if (!c.before.empty()) {
            ASSERT_EQ(Body(editor.Reply()), "<ikr err='0' ok='1'/>");
        }
        // Newcomers ask while the lock is waited for, well past the time a piped connection
        // takes to settle.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * server->SettleTime());
        while (std::chrono::steady_clock::now() < until) {
            Connection newcomer(port, "127.0.0.3");
            ASSERT_TRUE(newcomer.Send("GET / HTTP/1.0\r\n\r\n"));
            ASSERT_EQ(Status(newcomer.Reply()), "HTTP/1.0 503 Service Unavailable");
        }
        ASSERT_TRUE(book->Unlock(new CRef(nodes["Home"])));
        EXPECT_EQ(Body(editor.Reply()), "<llr err='0' ok='1'/>");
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

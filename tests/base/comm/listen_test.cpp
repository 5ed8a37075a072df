// The listener under idle and hostile clients: idle connections hold no thread and give way to
// clients that ask, one address takes no more than its share, a refused client reads its
// status, a body that is announced and not sent takes no memory, the threads of a burst end,
// and the address the listener binds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/comm/commtest.h"
#include "tests/support/resident.h"

namespace {

using namespace commtest;
using Clock = std::chrono::steady_clock;

constexpr const char* kAskRoot = "GET / HTTP/1.0\r\n\r\n";
const std::string kBusyStatus = "HTTP/1.0 503 Service Unavailable\r\n\r\n";

bool AnsweredOk(const std::string& reply) { return reply.starts_with("HTTP/1.0 200 OK\r\n"); }

std::string AskFrom(uint16_t port, const char* from) {
    RawClient client(port, "127.0.0.1", from);
    if (!client.Connected() || !client.Send(kAskRoot)) return "(not sent)";
    return client.ReadAll();
}

using Clients = std::vector<std::unique_ptr<RawClient>>;

Clients Connections(uint16_t port, int32_t count) {
    Clients clients;
    for (int32_t i = 0; i < count; ++i) clients.push_back(std::make_unique<RawClient>(port));
    return clients;
}

int32_t EndedOf(const Clients& clients) {
    return int32_t(std::count_if(clients.begin(), clients.end(),
                                 [](const std::unique_ptr<RawClient>& c) { return c->Ended(); }));
}

int32_t LetGoOf(const Clients& clients) {
    return int32_t(std::count_if(clients.begin(), clients.end(),
                                 [](const std::unique_ptr<RawClient>& c) { return c->LetGo(); }));
}

TEST(Listen, IdleConnectionsGiveWayToAClientThatAsksAndTheirThreadsEnd) {
    const int32_t threadsBefore = TaskCountBefore();
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(24);
    Clients idle = Connections(server.Port(), 120);
    // Once every connection beyond the limit has been let go, and those left may give way.
    ASSERT_TRUE(WaitFor([&] { return LetGoOf(idle) == 96; })) << LetGoOf(idle);
    ASSERT_TRUE(SomeSessionGivesWay(*server.Comm()));
    for (int32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(AnsweredOk(Exchange(server.Port(), kAskRoot)));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    }
    idle.clear();
    EXPECT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
    // The listener, the watcher and the few threads the sessions' pool keeps.
    EXPECT_TRUE(WaitFor([&] { return server.Comm()->SessionThreads() <= 4; }))
        << server.Comm()->SessionThreads() << " threads for sessions";
    EXPECT_TRUE(WaitFor([&] { return TaskCount() <= threadsBefore + 7; }))
        << TaskCount() << " threads, " << threadsBefore << " before";
}

TEST(Listen, AConnectionHoldsNoThreadUntilItsClientSends) {
    const int32_t threadsBefore = TaskCountBefore();
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    Clients idle = Connections(server.Port(), 50);
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 50; }));
    EXPECT_EQ(server.Comm()->SessionThreads(), 0u);
    // The listener and the watcher.
    EXPECT_LE(TaskCount(), threadsBefore + 2);
    ASSERT_TRUE(idle[7]->Send(kAskRoot));
    EXPECT_TRUE(AnsweredOk(idle[7]->ReadAll()));
}

TEST(Listen, OneAddressTakesNoMoreThanItsShareAndLeavesTheOthersAlone) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(8);
    server.Comm()->SetPeerLimit(4);
    RawClient other(server.Port(), "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 1; }));
    // Each connection beyond its share closes the address's own connection idle longest, but
    // none of those that came a moment ago: then it is told the server is busy.
    Clients flood = Connections(server.Port(), 4);
    ASSERT_TRUE(SomeSessionGivesWay(*server.Comm()));
    for (std::unique_ptr<RawClient>& more : Connections(server.Port(), 16))
        flood.push_back(std::move(more));
    EXPECT_TRUE(WaitFor([&] { return EndedOf(flood) == 4; })) << EndedOf(flood);
    EXPECT_TRUE(WaitFor([&] { return LetGoOf(flood) == 16; })) << LetGoOf(flood);
    EXPECT_TRUE(WaitFor([&] { return server.Comm()->PeerSessions("127.0.0.1") == 4; }));
    EXPECT_TRUE(AnsweredOk(AskFrom(server.Port(), "127.0.0.3")));
    ASSERT_TRUE(other.Send(kAskRoot));
    EXPECT_TRUE(AnsweredOk(other.ReadAll()));
    // The session leaves its address's count as its thread ends, just after the close.
    EXPECT_TRUE(WaitFor([&] { return server.Comm()->PeerSessions("127.0.0.2") == 0; }));
}

TEST(Listen, ARefusedClientReadsItsStatusAndMaySendItsBodyFirst) {
    HoldingServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(1);
    std::unique_ptr<RawClient> busy = Working(server, 1);
    ASSERT_TRUE(busy);
    RawClient refused(server.Port());
    ASSERT_TRUE(
        refused.Send("POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 524288\r\n\r\n"));
    EXPECT_EQ(refused.Read(kBusyStatus.size()), kBusyStatus);
    // What it sends after the status is taken, not answered with a reset.
    EXPECT_TRUE(refused.Send(std::string(524288, 'b')));
    refused.EndOutput();
    EXPECT_EQ(refused.ReadAll(), "");
    server.Comm()->Release();
}

// Connections from each of the addresses that announce a body of the largest size and send a
// byte of it now and then, each connecting again when the server cuts it, until they go.
class Drippers {
public:
    Drippers(uint16_t port, const std::vector<const char*>& addresses, int32_t each)
        : port_(port) {
        for (int32_t i = 0; i < each; ++i)
            for (const char* address : addresses) slots_.push_back({address, nullptr});
        thread_ = std::thread([this] { drip(); });
    }
    ~Drippers() {
        stop_.store(true);
        thread_.join();
    }

private:
    struct Slot {
        const char* from;
        std::unique_ptr<RawClient> client;
    };
    void drip() {
        const std::string head =
            "POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: " +
            std::to_string(CSession::maxBodySize) + "\r\n\r\n";
        while (!stop_.load()) {
            for (Slot& slot : slots_) {
                if (slot.client && !slot.client->LetGo() && slot.client->Send("b")) continue;
                slot.client = std::make_unique<RawClient>(port_, "127.0.0.1", slot.from);
                slot.client->Send(head);
            }
            // A byte of each every 20 ms: far below any rate a body is read at.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    uint16_t port_;
    std::vector<Slot> slots_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A session reading a body is never idle: slow bodies from a few addresses used to hold every
// session, and everyone else was answered 503.
TEST(Listen, SlowBodiesFromSeveralAddressesLeaveAClientServed) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(12);
    server.Comm()->SetPeerLimit(4);
    Drippers drippers(server.Port(), {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 4);
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 12; }));
    // Each time one of the bodies has come long enough to be judged: the place the client
    // leaves is taken at once by a body that must come that long again.
    for (int32_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SomeSessionGivesWay(*server.Comm()));
        EXPECT_TRUE(AnsweredOk(AskFrom(server.Port(), "127.0.0.1")));
    }
}

// The connections the listener of the port has yet to accept: the queue of its listening
// socket (/proc/net/tcp reads it as the listener's receive queue); -1 when it is not found.
int64_t NotYetAccepted(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        char ours[64] = {};
        unsigned state = 0;
        unsigned long sent = 0;
        unsigned long queued = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %*s %x %lx:%lx", ours, &state, &sent, &queued) != 4)
            continue;
        // 0A: listening.
        if (state == 0x0A && std::string(ours).ends_with(local)) return int64_t(queued);
    }
    return -1;
}

// A burst of connections from one address fills its share with sessions a moment old; the next
// one, accepted before its request came, used to be told at once that the server was busy. It
// waits for room as one whose request has come does, and is served.
TEST(Listen, TheFirstRequestAfterABurstWaitsForRoomRatherThanHearingTheServerIsBusy) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetPeerLimit(4);
    for (int32_t round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Clients burst = Connections(server.Port(), 4);
        ASSERT_TRUE(WaitFor([&] { return server.Comm()->PeerSessions("127.0.0.1") == 4; }));
        RawClient next(server.Port());
        ASSERT_TRUE(WaitFor([&] { return NotYetAccepted(server.Port()) == 0; }));
        ASSERT_TRUE(next.Send(kAskRoot));
        EXPECT_TRUE(AnsweredOk(next.ReadAll()));
        burst.clear();
        ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
    }
}

// A burst of bare connections fills its address's share with sessions and the waiting list
// with the rest; the burst's own request, on a connection of its own, was told at once that
// the server was busy. It takes the place of a waiting connection that has sent nothing.
TEST(Listen, ABurstsOwnRequestIsServed) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    Clients burst = Connections(server.Port(), 200);
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RawClient own(server.Port());
        ASSERT_TRUE(own.Send(kAskRoot));
        EXPECT_TRUE(AnsweredOk(own.ReadAll()));
    }
}

// Connections that write their requests at once and read nothing: each is answered its first,
// then works on its second until the test lets go. Such a connection was never offered to give
// way, and four addresses of 64 locked every newcomer out for as long as their requests
// lasted. Answered with its next request there, it stands as one waiting for its next.
TEST(Listen, PipelinedRequestsOfFourAddressesLeaveAClientServed) {
    HoldingServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->KeepConnections();
    std::string pipeline = "GET /a HTTP/1.1\r\n\r\n";
    for (int32_t i = 0; i < 99; ++i) pipeline += "GET /hold HTTP/1.1\r\n\r\n";
    Clients piped;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        for (int32_t i = 0; i < CComm::defaultPeerLimit; ++i) {
            piped.push_back(std::make_unique<RawClient>(server.Port(), "127.0.0.1", from));
            ASSERT_TRUE(piped.back()->Send(pipeline));
        }
    }
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->Held() == CComm::defaultSessionLimit; }));
    for (int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(AnsweredOk(AskFrom(server.Port(), "127.0.0.1")));
    }
    server.Comm()->Release();
}

// A session blocked sending to a client that reads nothing was working, never in the way: it
// gives way once it has settled, and not before.
TEST(Listen, AReplyItsClientDoesNotReadGivesWayOnceSettled) {
    HoldingServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->KeepConnections();
    server.Comm()->SetSessionLimit(4);
    server.Comm()->SetSettleTime(300);
    Clients unread;
    for (int32_t i = 0; i < 4; ++i) {
        unread.push_back(std::make_unique<RawClient>(server.Port(), "127.0.0.1", "127.0.0.2"));
        ASSERT_TRUE(unread.back()->Send("GET /big HTTP/1.1\r\n\r\n"));
    }
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 4; }));
    const auto settled = [&] {
        CSession::aStanding standing;
        const bool found = bool(server.Comm()->NextToGiveWay("127.0.0.1", false, standing));
        const int64_t still = CSession::NowMs() - standing.since;
        return found && standing.sending && still >= server.Comm()->SettleTime() ? 1
               : found                                                           ? -1
                                                                                 : 0;
    };
    int32_t seen = 0;
    ASSERT_TRUE(WaitFor([&] { return (seen = settled()) != 0; }));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(AnsweredOk(AskFrom(server.Port(), "127.0.0.1")));
}

// Clients of the addresses, each with a connection of its own, that pipeline requests and read
// nothing, and connect again at once whenever the server lets their connection go, keeping the
// ended ones open, until they go.
class Rejoiners {
public:
    Rejoiners(uint16_t port, const std::vector<const char*>& addresses, int32_t each) {
        std::string pipeline;
        for (int32_t i = 0; i < 50; ++i) pipeline += "GET /a HTTP/1.1\r\n\r\n";
        for (const char* from : addresses)
            for (int32_t i = 0; i < each; ++i)
                threads_.emplace_back(
                    [this, port, from, pipeline] { rejoin(port, from, pipeline); });
    }
    ~Rejoiners() {
        stop_.store(true);
        for (std::thread& thread : threads_) thread.join();
    }
    // Connections let go of so far.
    int32_t LetGo() const { return letGo_.load(); }

private:
    void rejoin(uint16_t port, const char* from, const std::string& pipeline) {
        // The ended connections kept open, the oldest closed beyond these.
        constexpr size_t kKept = 32;
        std::deque<std::unique_ptr<RawClient>> ended;
        while (!stop_.load()) {
            auto client = std::make_unique<RawClient>(port, "127.0.0.1", from);
            client->Send(pipeline);
            while (!stop_.load() && !client->LetGo())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            letGo_.fetch_add(1);
            ended.push_back(std::move(client));
            if (ended.size() > kKept) ended.pop_front();
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int32_t> letGo_{0};
    std::vector<std::thread> threads_;
};

// Clients that pipeline and connect again at once, keeping the connections the server ended: a
// connection chosen to give way stayed in the table while its request was served and while what
// its client sent was drained (a second, its client keeping it open), and each newcomer made
// another give way meanwhile. The address held many times its bound, the table more than its
// limit, and a faithful client of the address was told the server was busy. A connection that
// gives way leaves its place at once, and is drained off its thread.
TEST(Listen, ConnectionsThatGaveWayHoldNoPlaceWhileTheyLinger) {
    constexpr int32_t kLimit = 12;
    constexpr int32_t kPeerLimit = 6;
    const struct {
        const char* name;
        std::vector<const char*> addresses;
        const char* faithful;
    } cases[] = {
        {"at the address's bound", {"127.0.0.2"}, "127.0.0.2"},
        {"at the table's limit", {"127.0.0.3", "127.0.0.4", "127.0.0.5"}, "127.0.0.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoldingServer server;
        ASSERT_TRUE(server.Comm());
        server.Comm()->KeepConnections();
        server.Comm()->SetSessionLimit(kLimit);
        server.Comm()->SetPeerLimit(kPeerLimit);
        std::atomic<bool> watching{true};
        std::atomic<int32_t> mostOfAnAddress{0};
        std::atomic<int32_t> mostInTheTable{0};
        std::thread watch([&] {
            while (watching.load()) {
                for (const char* address : c.addresses) {
                    const int32_t held = server.Comm()->PeerSessions(address);
                    if (held > mostOfAnAddress.load()) mostOfAnAddress.store(held);
                }
                const int32_t table = server.Comm()->TableSessions();
                if (table > mostInTheTable.load()) mostInTheTable.store(table);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        int32_t refused = 0;
        {
            Rejoiners rejoiners(server.Port(), c.addresses, kPeerLimit + 2);
            for (int32_t i = 0; i < 30; ++i)
                refused += !AnsweredOk(AskFrom(server.Port(), c.faithful));
            EXPECT_TRUE(WaitFor([&] { return rejoiners.LetGo() >= 100; })) << rejoiners.LetGo();
        }
        watching.store(false);
        watch.join();
        // Now and then every place is working at the moment the client comes: it is told the
        // server is busy (most of its requests were, and the others waited on the bounds).
        EXPECT_LE(refused, 3);
        EXPECT_LE(mostOfAnAddress.load(), kPeerLimit);
        EXPECT_LE(mostInTheTable.load(), kLimit);
    }
}

// A client may pipeline without end: a connection is answered at most its bound of requests,
// the last as one that closes, and the client reads every answer rather than a reset.
TEST(Listen, AConnectionIsAnsweredNoMoreRequestsThanItsBound) {
    HoldingServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->KeepConnections();
    server.Comm()->SetConnectionRequests(3);
    RawClient client(server.Port());
    std::string pipeline;
    for (int32_t i = 0; i < 5; ++i) pipeline += "GET /a HTTP/1.1\r\n\r\n";
    ASSERT_TRUE(client.Send(pipeline));
    const std::string replies = client.ReadAll();
    const auto count = [&](const std::string& what) {
        int32_t n = 0;
        for (size_t at = replies.find(what); at != std::string::npos;
             at = replies.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("HTTP/1.1 200 OK"), 3) << replies;
    EXPECT_EQ(count("Connection: keep-alive"), 2) << replies;
    EXPECT_TRUE(replies.ends_with("Connection: close\r\nContent-Type: text/plain\r\n"
                                  "Content-Length: 15\r\n\r\nGET /a HTTP/1.1"))
        << replies;
}

// Connections from each of the addresses that announce a body of that length and send it at
// that pace (bytes every 10 ms, far above the least rate), each connecting again a moment after
// the server lets it go, until they go.
class Pacers {
public:
    Pacers(uint16_t port, const std::vector<const char*>& addresses, int32_t each,
           uint32_t length, uint32_t perTick)
        : port_(port), length_(length), perTick_(perTick) {
        for (int32_t i = 0; i < each; ++i)
            for (const char* address : addresses) slots_.push_back(Slot{address, nullptr});
        thread_ = std::thread([this] { pace(); });
    }
    ~Pacers() {
        stop_.store(true);
        thread_.join();
    }

private:
    struct Slot {
        const char* from;
        std::unique_ptr<RawClient> client;
        uint32_t sent = 0;
        Clock::time_point again{};
    };
    void pace() {
        const std::string head = "POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(length_) + "\r\n\r\n";
        const std::string part(perTick_, 'b');
        while (!stop_.load()) {
            const Clock::time_point now = Clock::now();
            for (Slot& slot : slots_) {
                if (slot.client && slot.client->LetGo()) {
                    slot.client = nullptr;
                    slot.again = now + std::chrono::milliseconds(100);
                }
                if (!slot.client && now >= slot.again) {
                    slot.client = std::make_unique<RawClient>(port_, "127.0.0.1", slot.from);
                    slot.client->Send(head);
                    slot.sent = 0;
                }
                if (!slot.client) continue;
                slot.client->Drain();
                const uint32_t n = std::min(perTick_, length_ - slot.sent);
                if (n > 0 && slot.client->Send(part.substr(0, n))) slot.sent += n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    uint16_t port_;
    uint32_t length_;
    uint32_t perTick_;
    std::vector<Slot> slots_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Bodies that keep up their pace were never chosen to give way, and each was kept whole in
// memory before its handler saw it: paced bodies from a few addresses held every session and
// as much memory as they announced. Beyond the session limit a request read at its pace gives
// way when its address holds the most; an address has at most PeerBytes of bodies in flight.
TEST(Listen, PacedBodiesFromSeveralAddressesLeaveAClientServedAndTheMemoryBounded) {
    const std::vector<const char*> addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4",
                                                "127.0.0.5"};
    const struct {
        const char* name;
        uint32_t length;
        uint32_t perTick;
        // Each address's bodies in flight fit its bound (or only one at a time does).
        bool fit;
    } cases[] = {
        {"bodies that take seconds", 256 * 1024, 512, true},
        {"large bodies at half a megabyte a second", CSession::maxBodySize, 5 * 1024, false},
    };
    // One server for both: the sessions' threads that the first case makes serve the second,
    // so that only the bodies' memory is new there.
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetSessionLimit(32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
        if (!c.fit) server.Comm()->SetPeerBytes(uint64_t(c.length) + c.length / 5);
        const int64_t before = tltest::Resident();
        int64_t peak = before;
        Pacers pacers(server.Port(), addresses, 8, c.length, c.perTick);
        if (c.fit) {
            ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 32; }));
        }
        // The client asks again and again while the bodies come (for two seconds and more
        // where they are large).
        for (int32_t i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            if (c.fit) {
                ASSERT_TRUE(SomeSessionGivesWay(*server.Comm()));
            }
            EXPECT_TRUE(AnsweredOk(AskFrom(server.Port(), "127.0.0.1")));
            peak = std::max(peak, tltest::Resident());
            if (!c.fit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Thirty-two large bodies held a megabyte each by then, and as much again in the
        // copies their blocks grew from (over 100 MB with what AddressSanitizer adds); four at
        // a time hold an eighth of that (about 50 MB under ThreadSanitizer, whose shadow of
        // each byte is the largest).
        if (!c.fit) {
            EXPECT_LT(peak - before, int64_t(80) << 20) << (peak - before) << " bytes more";
        }
    }
}

// A connection of which nothing has been read yet may be a client whose request is on its way:
// it used to be closed unanswered when the next connection of its address needed its place.
TEST(Listen, ConnectionsThatComeAndGoLeaveNoAskingClientUnanswered) {
    EchoServer server;
    ASSERT_TRUE(server.Comm());
    server.Comm()->SetPeerLimit(4);
    std::atomic<bool> asking{true};
    std::thread churn([&] {
        while (asking.load()) RawClient(server.Port());
    });
    int32_t unanswered = 0;
    for (int32_t i = 0; i < 300; ++i) {
        const std::string reply = Exchange(server.Port(), kAskRoot);
        unanswered += !AnsweredOk(reply) && reply != kBusyStatus;
    }
    asking.store(false);
    churn.join();
    EXPECT_EQ(unanswered, 0);
}

// The server's side of the connection from that client port has read everything sent to it.
bool ServerHasRead(uint16_t serverPort, uint16_t clientPort) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char local[16];
    char remote[16];
    std::snprintf(local, sizeof local, ":%04X", serverPort);
    std::snprintf(remote, sizeof remote, ":%04X", clientPort);
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue ...
        char ours[64] = {};
        char theirs[64] = {};
        unsigned state = 0;
        unsigned long sent = 0;
        unsigned long unread = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %63s %x %lx:%lx", ours, theirs, &state, &sent,
                        &unread) != 5)
            continue;
        if (std::string(ours).ends_with(local) && std::string(theirs).ends_with(remote))
            return unread == 0;
    }
    return false;
}

// Sessions whose reads wait long, and whose requests have long to come: the bodies below
// outlast the test, however slowly a loaded machine runs it.
class PatientComm : public CComm {
public:
    explicit PatientComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "", port, 3000, 8) {
        SetRequestTime(10 * kPatienceMs);
    }
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new EchoSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                               ListenPort(), sessionCapacity);
    }
};

// Connections that announce a body of that length and send one byte of it, once their sessions
// have read that byte.
Clients AnnouncingBodies(uint16_t port, int32_t count, int32_t length) {
    Clients clients = Connections(port, count);
    const std::string head = "POST / HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(length) + "\r\n\r\nb";
    for (const std::unique_ptr<RawClient>& client : clients) client->Send(head);
    WaitFor([&] {
        return std::all_of(clients.begin(), clients.end(), [&](const auto& client) {
            return ServerHasRead(port, client->LocalPort());
        });
    });
    return clients;
}

TEST(Listen, AnAnnouncedBodyTakesMemoryAsItsBytesComeNotAsItsLengthSays) {
    ServerOf<PatientComm> server;
    ASSERT_TRUE(server.Comm());
    // Every announced body of the one address in flight at once: this rule alone is looked at.
    server.Comm()->SetPeerBytes(UINT64_MAX);
    constexpr int32_t kClients = 48;
    // The sessions' threads made first, so that only the bodies' memory is new below.
    AnnouncingBodies(server.Port(), kClients, 100).clear();
    ASSERT_TRUE(WaitFor([&] { return server.Comm()->LiveSessions() == 0; }));
    const int64_t before = tltest::Resident();
    Clients announcing = AnnouncingBodies(server.Port(), kClients, int32_t(CSession::maxBodySize));
    ASSERT_EQ(server.Comm()->LiveSessions(), kClients);
    // A block of the announced length each would be 120 MB; half of that leaves room for what
    // a sanitizer adds to the sessions' own memory.
    EXPECT_LT(tltest::Resident() - before, int64_t(60) << 20);
}

// An endpoint listening on the address (none: the default), on a free port.
TPtr<EchoComm> ListeningOn(const char* address) {
    for (int32_t attempt = 0; attempt < 20; ++attempt) {
        TPtr<EchoComm> comm = new EchoComm(FreePort());
        if (address) comm->ListenAddress(address);
        if (comm->OpenComm(new CCommResult(false))) return comm;
    }
    return TPtr<EchoComm>();
}

TEST(Listen, TheListenerBindsTheLoopbackAddressUnlessToldAnother) {
    struct Case {
        const char* name;
        const char* address;
        bool loopback;
        bool other;
    };
    // 127.0.0.2 is this machine too, but not the address 127.0.0.1.
    const Case cases[] = {
        {"by default", nullptr, true, false},
        {"another address", "127.0.0.2", false, true},
        {"every address", "0.0.0.0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<EchoComm> comm = ListeningOn(c.address);
        ASSERT_TRUE(comm);
        const uint16_t port = uint16_t(comm->ListenPort());
        EXPECT_EQ(RawClient(port, "127.0.0.1").Connected(), c.loopback);
        EXPECT_EQ(RawClient(port, "127.0.0.2").Connected(), c.other);
        comm->CloseComm(new CCommResult(false));
    }
    TPtr<EchoComm> nowhere = new EchoComm(FreePort());
    nowhere->ListenAddress("nowhere");
    TPtr<CCommResult> result = new CCommResult();
    EXPECT_FALSE(nowhere->OpenComm(result));
    EXPECT_EQ(result->GetResult(), errCommListen);
}

}  // namespace

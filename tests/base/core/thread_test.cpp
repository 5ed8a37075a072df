/*
 * Exercises ports, semaphores, critical sections and CThread objects, held mostly through counted
 * TPtr handles. Tests order their threads with os::Semaphore: a wait that must succeed blocks
 * until the event, and one that must fail gets a short time in which a wrong early return would
 * show. Small CThread subclasses act as probes whose Run reports through atomics and semaphores. A
 * run goes from THREAD_READY or THREAD_STOPPED to THREAD_RUNNING, THREAD_ENDING and
 * THREAD_STOPPED, and Join both asks for the end and waits for it. Programmer errors are checked
 * in death tests, and the thread's log lines through a fixture with a log of its own.
 */
#include "base/core/thread.h"
#include "tests/support/scratch.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/core/args.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/semaphore.h"

namespace {

namespace fs = std::filesystem;

// How long a test lets something that must not happen have its chance to happen.
constexpr uint32_t kHeldMs = 50;

// An item with a value that counts its deletions.
class Numbered : public CItem {
public:
    explicit Numbered(int32_t value, std::atomic<int32_t>* deleted = nullptr)
        : value(value), deleted_(deleted) {}
    // Runs on whichever thread drops the last handle, which is why the counter is atomic.
    ~Numbered() override {
        if (deleted_) deleted_->fetch_add(1);
    }
    const int32_t value;

private:
    // Not owned; it may be null when nobody counts, and otherwise must outlive the item.
    std::atomic<int32_t>* deleted_;
};

// The cast is not checked at run time, so the handle must hold a Numbered.
int32_t valueOf(const TPtr<CItem>& item) { return static_cast<Numbered*>(item.Ptr())->value; }

// Counts the holders of an item that reached a receiver, on the receiver's own thread.
struct Receipt {
    int32_t value;
    // Taken while the receiver has its one handle, so 1 means that neither the port nor the poster
    // still refers to the item.
    uint32_t holders;
};

TEST(Semaphore, TimedWaitGivesUpOrTakesTheCount) {
    TPtr<CSemaphore> semaphore = new CSemaphore(0, 1);
    EXPECT_EQ(semaphore->Wait(uint32_t(0)), waitTimeout);
    EXPECT_EQ(semaphore->Wait(uint32_t(kHeldMs)), waitTimeout);
    EXPECT_TRUE(semaphore->Release());
    // The release came before this wait and was kept as a count, so the wait succeeds without
    // another thread.
    EXPECT_EQ(semaphore->Wait(uint32_t(kHeldMs)), waitSignaled);
}

// ---- Ports ----

TEST(Port, FullPortHoldsItsPosterUntilAReceiveAndKeepsPostingOrder) {
    TPtr<CPort> port = new CPort(2);
    EXPECT_EQ(port->Ima(), iPort);
    EXPECT_TRUE(port->Empty());
    os::Semaphore posted(0, 3);
    std::thread poster([&] {
        for (int32_t value = 1; value <= 3; ++value) {
            port->Post(new Numbered(value));
            posted.Release();
        }
    });
    // Two successful waits prove that two posts have returned, so the port is full before its
    // count is read.
    ASSERT_TRUE(posted.Wait());
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(port->Count(), 2);
    EXPECT_FALSE(posted.Wait(kHeldMs)) << "a third item went into a port of two places";
    // Taking item 1 frees a place, which lets the blocked third post return and release posted
    // once more.
    EXPECT_EQ(valueOf(port->Receive()), 1);
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(valueOf(port->Receive()), 2);
    EXPECT_EQ(valueOf(port->Receive()), 3);
    poster.join();
    EXPECT_TRUE(port->Empty());
}

TEST(Port, TryPostRefusesAFullPortAndLeavesTheItemWithTheCaller) {
    TPtr<CPort> port = new CPort(1);
    TPtr<CItem> first = new Numbered(1);
    EXPECT_TRUE(port->TryPost(first));
    // A successful TryPost empties the caller's handle, since the item now belongs to the port. A
    // refused one leaves the handle as it was, so the same handle can be posted again below.
    EXPECT_FALSE(first);
    TPtr<CItem> second = new Numbered(2);
    EXPECT_FALSE(port->TryPost(second));
    EXPECT_EQ(valueOf(second), 2);
    EXPECT_EQ(valueOf(port->Receive()), 1);
    EXPECT_TRUE(port->TryPost(second));
    EXPECT_EQ(valueOf(port->Receive()), 2);
    TPtr<CSemaphore> sema4 = new CSemaphore(0, 1);
    EXPECT_EQ(sema4->Wait(0), waitTimeout);
}

TEST(Port, ReceiveWaitsForAPostAndGetsTheItemAsSoleHolder) {
    TPtr<CPort> port = new CPort(4);
    os::Semaphore ready(0, 1);
    os::Semaphore got(0, 1);
    Receipt receipt{0, 0};
    std::thread receiver([&] {
        // Released just before Receive, so that the short wait in the test starts when the
        // receiver is about to block and not while its thread is still being created.
        ready.Release();
        TPtr<CItem> item = port->Receive();
        receipt = {valueOf(item), item->RefCount()};
        got.Release();
    });
    ASSERT_TRUE(ready.Wait());
    EXPECT_FALSE(got.Wait(kHeldMs)) << "Receive returned from an empty port";
    std::atomic<int32_t> deleted{0};
    TPtr<CItem> item = new Numbered(7, &deleted);
    // Moving the handle hands over the sole reference. A copy left here would make the receiver
    // count 2 holders and would keep the item alive after the receiver's release.
    port->Post(std::move(item));
    ASSERT_TRUE(got.Wait());
    receiver.join();
    EXPECT_EQ(receipt.value, 7);
    EXPECT_EQ(receipt.holders, 1u) << "the poster kept a reference to a posted item";
    EXPECT_EQ(deleted.load(), 1) << "the receiver's release did not free the item";
}

// Several posters and receivers through a small port: every item arrives once, whole, as the
// receiver's alone, and each poster's items arrive in their posting order.
TEST(Port, ManyPostersAndReceiversShareAPort) {
    constexpr int32_t kPosters = 4;
    constexpr int32_t kReceivers = 2;
    constexpr int32_t kEach = 300;
    // Lies outside the posted values, which run from 0 to 4 * 300 - 1 = 1199.
    constexpr int32_t kStop = -1;
    TPtr<CPort> port = new CPort(3);
    std::atomic<int32_t> deleted{0};
    // Each receiver appends to a list of its own, so no lock is needed, and the lists are read
    // after the threads are joined.
    std::vector<std::vector<Receipt>> received(kReceivers);
    std::vector<std::thread> threads;
    for (int32_t r = 0; r < kReceivers; ++r) {
        threads.emplace_back([&, r] {
            for (;;) {
                TPtr<CItem> item = port->Receive();
                received[r].push_back({valueOf(item), item->RefCount()});
                if (valueOf(item) == kStop) return;
            }
        });
    }
    std::vector<std::thread> posters;
    for (int32_t p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            // The value carries both poster and position: 905 is poster 905 / 300 = 3, item 5.
            for (int32_t i = 0; i < kEach; ++i) port->Post(new Numbered(p * kEach + i, &deleted));
        });
    }
    for (std::thread& poster : posters) poster.join();
    // Posted after the posters are joined, so the stops queue behind all the work. A receiver
    // returns at its first stop, so one for each receiver ends them all and leaves the port empty.
    for (int32_t r = 0; r < kReceivers; ++r) port->Post(new Numbered(kStop, &deleted));
    for (std::thread& receiver : threads) receiver.join();

    std::set<int32_t> values;
    for (const std::vector<Receipt>& list : received) {
        // Starts below the smallest value, 0, so that the first item of poster 0 also counts as
        // rising.
        std::vector<int32_t> last(kPosters, -1);
        for (const Receipt& receipt : list) {
            EXPECT_EQ(receipt.holders, 1u);
            if (receipt.value == kStop) continue;
            EXPECT_TRUE(values.insert(receipt.value).second) << receipt.value << " twice";
            const int32_t poster = receipt.value / kEach;
            // A receiver gets only part of a poster's items, but that part must still rise. Order
            // between the two receivers' lists is not compared, as nothing fixes it.
            EXPECT_GT(receipt.value, last[poster]) << "out of posting order";
            last[poster] = receipt.value;
        }
    }
    EXPECT_EQ(values.size(), size_t(kPosters * kEach));
    // 1200 items and 2 stops make 1202 deletions. The receivers' handles went before their threads
    // were joined, so the count is final.
    EXPECT_EQ(deleted.load(), kPosters * kEach + kReceivers);
    EXPECT_TRUE(port->Empty());
}

TEST(Port, QueuedItemsAreReleasedWithThePort) {
    std::atomic<int32_t> deleted{0};
    TPtr<CPort> port = new CPort(3);
    port->Post(new Numbered(1, &deleted));
    port->Post(new Numbered(2, &deleted));
    // Drops the only handle to the port, which must give up its references to the two items nobody
    // received.
    port = nullptr;
    EXPECT_EQ(deleted.load(), 2);
}

// ---- Semaphores and critical sections ----

TEST(Semaphore, ReleasesUpToItsMaximumAndWaitsTakeWhatIsCounted) {
    struct Case {
        int16_t initial;
        int16_t maximum;
    };
    // For 2 of 3, one release reaches the maximum, the next is refused, three waits bring the
    // count to zero and a release works again. For 3 of 3 the first release is already refused.
    // The waits have no time limit, so a lost count would show as a hang.
    for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{0, 3}, Case{3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.initial << " of " << c.maximum);
        TPtr<CSemaphore> sema4 = new CSemaphore(c.initial, c.maximum);
        EXPECT_TRUE(sema4->Isa(iSemaphore) && sema4->Isa(iAtom));
        for (int16_t n = c.initial; n < c.maximum; ++n) EXPECT_TRUE(sema4->Release());
        EXPECT_FALSE(sema4->Release());
        for (int16_t n = 0; n < c.maximum; ++n) EXPECT_EQ(sema4->Wait(), waitSignaled);
        EXPECT_TRUE(sema4->Release());
    }
}

TEST(Semaphore, WaitSleepsUntilAnotherThreadReleases) {
    TPtr<CSemaphore> sema4 = new CSemaphore(0, 1);
    os::Semaphore taken(0, 1);
    std::thread waiter([&] {
        EXPECT_EQ(sema4->Wait(), waitSignaled);
        taken.Release();
    });
    EXPECT_FALSE(taken.Wait(kHeldMs));
    EXPECT_TRUE(sema4->Release());
    EXPECT_TRUE(taken.Wait());
    waiter.join();
}

TEST(Semaphore, ImpossibleCountsAreProgrammerErrors) {
    // The threadsafe style runs the test program again for the child instead of going on from a
    // fork, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int16_t initial;
        int16_t maximum;
    };
    // The pairs cover an initial count above the maximum, a negative one, and a maximum of zero or
    // below.
    for (const Case& c : {Case{2, 1}, Case{-1, 1}, Case{0, 0}, Case{0, -4}}) {
        EXPECT_DEATH(CSemaphore(c.initial, c.maximum), "m_hSema4") << c.initial << " " << c.maximum;
    }
}

TEST(CriticalSection, LockHoldsTheSectionForItsScopeAndItsHolderMayReenter) {
    TPtr<CCriticalSection> section = new CCriticalSection;
    os::Semaphore entered(0, 1);
    std::thread other;
    // Starts with the wrong answer, so the check fails if the other thread never writes it.
    bool heldThere = true;
    {
        TPtr<CLock> outer = new CLock(section);
        EXPECT_EQ(outer->Ima(), iLock);
        {
            CLock inner(section);  // the holder enters again without blocking
        }
        // The inner lock has gone and undone its own entry; the outer one still keeps the section.
        EXPECT_TRUE(section->IsHeld());
        other = std::thread([&] {
            // Asked before this thread enters: IsHeld speaks of the calling thread, so it must be
            // false although the section is taken.
            heldThere = section->IsHeld();
            CLock lock(section);
            entered.Release();
        });
        EXPECT_FALSE(entered.Wait(kHeldMs)) << "another thread entered a held section";
    }
    EXPECT_TRUE(entered.Wait());
    // Waits for the other thread's lock to go and makes heldThere ready to be read here.
    other.join();
    // The other thread did not hold it before it entered; nobody holds it now.
    EXPECT_FALSE(heldThere);
    EXPECT_FALSE(section->IsHeld());
    CLock again(section);  // free again once the other thread's lock is gone
    EXPECT_TRUE(section->IsHeld());
}

TEST(CriticalSection, OnlyItsHolderMayLeaveIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CCriticalSection().Leave(), "owner == this thread");
    EXPECT_DEATH(
        {
            TPtr<CCriticalSection> section = new CCriticalSection;
            section->Enter();
            std::thread([&] { section->Leave(); }).join();
        },
        "owner == this thread");
}

TEST(CriticalSection, ALockDroppedOnAnotherThreadLeavesTheSectionToItsHolder) {
    TPtr<CCriticalSection> section = new CCriticalSection;
    TPtr<CLock> lock = new CLock(section);
    bool left = true;
    std::thread([&] {
        left = section->LeaveIfHeld();
        // This is the last handle, so the lock is destroyed on a thread that does not hold the
        // section. It must then leave the section alone instead of failing the owner check that
        // Leave makes.
        lock = nullptr;
    }).join();
    EXPECT_FALSE(left);
    section->Leave();  // still entered once, by this thread
    // Enters from another thread to prove that the single Leave undid the only entry; a remaining
    // one would block this thread and hang the join.
    std::thread([&] { CLock other(section); }).join();
    section->Enter();
    EXPECT_TRUE(section->LeaveIfHeld());
}

// ---- Threads ----

// Runs until asked to end: tells when it has begun and notes the state in which it saw the end.
class Looper : public CThread {
public:
    Looper() : CThread(1) {}
    void Run() override {
        runs.fetch_add(1);
        // Tells the test that the run is under way; there is one release for each run, and the
        // test takes it before it calls Join.
        begun.Release();
        while (Running()) Pause(1);
        // The loop ends as soon as the thread is no longer running, so this records the state
        // between the request to end and the stop.
        seen.store(GetState());
    }
    os::Semaphore begun{0, 8};
    std::atomic<int32_t> runs{0};
    std::atomic<int32_t> seen{-1};
};

// Returns from Run at once.
class OneShot : public CThread {
public:
    OneShot() : CThread(1) {}
    void Run() override { runs.fetch_add(1); }
    std::atomic<int32_t> runs{0};
};

// Takes work from its port until it is no longer running; the value kSelfStop makes Run ask
// for its own end.
class Server : public CThread {
public:
    static constexpr int32_t kSelfStop = -1;
    Server() : CThread(4) {}
    void Run() override {
        while (Running()) {
            TPtr<CItem> item = GetPort()->Receive();
            // Called on the thread itself, Stop only asks: the loop still finishes this round and
            // leaves at its next check.
            if (valueOf(item) == kSelfStop) Stop();
            // Released after Stop, so a test that has waited for this item already sees the
            // changed state.
            handled.Release();
        }
    }
    os::Semaphore handled{0, 8};
};

TEST(Thread, APoolRunsThreadsOneAfterAnotherAndJoinWaitsForTheStop) {
    os::ThreadPool pool(0, 0, std::chrono::seconds(60));
    TPtr<Looper> looper = new Looper;
    for (int32_t run = 1; run <= 2; ++run) {
        ASSERT_TRUE(looper->Start(pool));
        // The limit turns a run that never begins into a failed test instead of a hang.
        ASSERT_TRUE(looper->begun.Wait(10000));
        looper->Join();
        EXPECT_EQ(looper->GetState(), THREAD_STOPPED);
        EXPECT_EQ(looper->seen.load(), THREAD_ENDING);
    }
    EXPECT_EQ(looper->runs.load(), 2);
}

using tltest::CountOf;
using tltest::ReadText;

// The threads log at level D: each test has a log of its own that writes every line through
// to a file in a fresh directory.
class ThreadLog : public ::testing::Test {
protected:
    void SetUp() override {
        CArgs::NewArgs(0, nullptr);
        dir_ = scratch_.Path();
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/system.log";
        for (char letter : {'D', 'Y', 'Z'}) CArgs::SetFArg(letter);
        log_ = std::make_unique<SysLog>(file_.c_str(), "");
        ASSERT_TRUE(log_->Create());
    }
    // The test's local handles are gone by now, so its thread objects have written their last
    // lines before the log is closed.
    void TearDown() override {
        log_.reset();
        CArgs::NewArgs(0, nullptr);
    }

    std::string logged() const { return ReadText(file_); }

    tltest::ScratchDir scratch_;
    std::string dir_;
    std::string file_;
    std::unique_ptr<SysLog> log_;
};

TEST_F(ThreadLog, StatesOfARunAndACleanJoin) {
    TPtr<Looper> thread = new Looper;
    // Kept apart because the object no longer exists when its "deleted" line is looked up.
    const int32_t n = thread->GetNumber();
    EXPECT_TRUE(thread->Isa(iThread) && thread->Isa(iItem));
    EXPECT_EQ(thread->GetState(), THREAD_READY);
    EXPECT_FALSE(thread->Running());

    ASSERT_TRUE(thread->Start(0));
    // The state has changed by the time Start returns, whether or not Run has begun yet.
    EXPECT_EQ(thread->GetState(), THREAD_RUNNING);
    EXPECT_TRUE(thread->Running());
    ASSERT_TRUE(thread->begun.Wait());
    thread->Join();
    EXPECT_EQ(thread->seen.load(), THREAD_ENDING);
    EXPECT_EQ(thread->GetState(), THREAD_STOPPED);
    EXPECT_FALSE(thread->Running());
    // Join returns only after the thread has finished with the object, its log line included.
    const std::string text = logged();
    EXPECT_EQ(CountOf(text, "Thread " + std::to_string(n) + " starting"), 1u) << text;
    EXPECT_EQ(CountOf(text, "Thread " + std::to_string(n) + " stopping (1)"), 1u) << text;

    thread = nullptr;
    EXPECT_EQ(CountOf(logged(), "Thread " + std::to_string(n) + " deleted (0)"), 1u);
}

TEST_F(ThreadLog, AStoppedThreadStartsAgain) {
    TPtr<Looper> thread = new Looper;
    for (int32_t run = 1; run <= 3; ++run) {
        ASSERT_TRUE(thread->Start(0));
        ASSERT_TRUE(thread->begun.Wait());
        thread->Join();
        EXPECT_EQ(thread->GetState(), THREAD_STOPPED);
        EXPECT_EQ(thread->runs.load(), run);
    }
    EXPECT_EQ(CountOf(logged(), "Thread " + std::to_string(thread->GetNumber()) + " stopping"), 3u);
}

// The owner may free the object as soon as Join returns: the thread must have finished with it.
// Under AddressSanitizer a late use of the object is reported.
TEST_F(ThreadLog, ThreadThatEndsByItselfCanBeFreedRightAfterJoin) {
    // Repeated because a thread touching its object too late is a matter of timing that a single
    // round could miss.
    for (int32_t round = 0; round < 50; ++round) {
        TPtr<OneShot> thread = new OneShot;
        ASSERT_TRUE(thread->Start(0));
        thread->Join();
        EXPECT_EQ(thread->GetState(), THREAD_STOPPED);
        EXPECT_EQ(thread->runs.load(), 1);
        // The word after the number matters: "Thread 1" alone would also be found in "Thread 12".
        const std::string stopping = "Thread " + std::to_string(thread->GetNumber()) + " stopping";
        EXPECT_EQ(CountOf(logged(), stopping), 1u) << "Join returned before the thread's end";
    }
}

TEST_F(ThreadLog, StopFromRunOrFromAnotherThreadAsksForTheEnd) {
    TPtr<Server> server = new Server;
    ASSERT_TRUE(server->Start(0));
    server->GetPort()->Post(new Numbered(1));
    server->GetPort()->Post(new Numbered(Server::kSelfStop));
    ASSERT_TRUE(server->handled.Wait());
    ASSERT_TRUE(server->handled.Wait());
    // The thread may be ending or already stopped at this moment, so the check excludes only the
    // running state.
    EXPECT_NE(server->GetState(), THREAD_RUNNING);
    server->Join();
    EXPECT_EQ(server->GetState(), THREAD_STOPPED);

    ASSERT_TRUE(server->Start(0));
    server->Stop();
    EXPECT_EQ(server->GetState(), THREAD_ENDING);
    server->GetPort()->Post(new Numbered(2));  // wakes a Run waiting for work
    server->Join();
    EXPECT_EQ(server->GetState(), THREAD_STOPPED);
    EXPECT_EQ(CountOf(logged(), "Thread " + std::to_string(server->GetNumber()) + " stopping"), 2u);
}

TEST(Thread, JoinOfAThreadNeverStartedReturnsAtOnce) {
    TPtr<Looper> thread = new Looper;
    // Must leave the state alone and return, since there is no run whose end could be waited for.
    thread->Join();
    EXPECT_EQ(thread->GetState(), THREAD_READY);
    EXPECT_EQ(thread->runs.load(), 0);
}

TEST(Thread, NumbersFollowOneAnotherAcrossThreads) {
    TPtr<CThread> first = new CThread(1);
    TPtr<CThread> second = new CThread(1);
    EXPECT_EQ(second->GetNumber(), first->GetNumber() + 1);
    EXPECT_EQ(first->GetPort()->Ima(), iPort);

    constexpr int32_t kMakers = 4;
    constexpr int32_t kEach = 200;
    std::vector<std::vector<int32_t>> numbers(kMakers);
    std::vector<std::thread> makers;
    for (int32_t m = 0; m < kMakers; ++m) {
        makers.emplace_back([&, m] {
            for (int32_t i = 0; i < kEach; ++i) {
                TPtr<CThread> thread = new CThread(1);
                numbers[m].push_back(thread->GetNumber());
            }
        });
    }
    for (std::thread& maker : makers) maker.join();
    std::set<int32_t> distinct;
    for (const std::vector<int32_t>& list : numbers) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), size_t(kMakers * kEach));
    // 800 distinct numbers with the lowest at second + 1 and the highest at second + 800 leave no
    // room for a gap.
    EXPECT_EQ(*distinct.begin(), second->GetNumber() + 1);
    EXPECT_EQ(*distinct.rbegin(), second->GetNumber() + kMakers * kEach);
}

TEST(Thread, TheFirstThreadOfAProcessIsNumberOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test alone, so no thread object was made before.
    EXPECT_EXIT(
        {
            TPtr<CThread> thread = new CThread(1);
            std::_Exit(thread->GetNumber());
        },
        testing::ExitedWithCode(1), "");
}

TEST(Thread, StartOfARunningThreadAndTheBaseRunAreProgrammerErrors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A Looper runs until it is told to end, so the second Start is sure to meet a running thread.
    EXPECT_DEATH(
        {
            TPtr<Looper> thread = new Looper;
            thread->Start(0);
            thread->Start(0);
        },
        "state == THREAD_READY \\|\\| state == THREAD_STOPPED");
    // Join keeps the child alive until the new thread has reached the assertion in the base
    // class's Run.
    EXPECT_DEATH(
        {
            TPtr<CThread> thread = new CThread(1);
            thread->Start(0);
            thread->Join();
        },
        "Assert:\nfalse\n");
}

// For a caller that cannot know the state: a running thread is refused with a code and runs
// on; once stopped, it starts again and the code is cleared.
TEST(Thread, TryStartRefusesARunningThreadAndStartsAStoppedOne) {
    TPtr<Looper> thread = new Looper;
    ASSERT_TRUE(thread->TryStart(0));
    ASSERT_TRUE(thread->begun.Wait(10000));
    // Start fails an assertion in this state; TryStart returns false, sets a code and leaves the
    // run untouched.
    EXPECT_FALSE(thread->TryStart(0));
    EXPECT_EQ(thread->Error(), errThreadStarted);
    EXPECT_EQ(thread->GetState(), THREAD_RUNNING);
    thread->Join();
    ASSERT_TRUE(thread->TryStart(0));
    EXPECT_EQ(thread->Error(), 0u);
    ASSERT_TRUE(thread->begun.Wait(10000));
    thread->Join();
    EXPECT_EQ(thread->runs.load(), 2);
}

TEST(Thread, StopFromAnotherThreadLeavesAThreadThatDoesNotRunAsItIs) {
    TPtr<CThread> ready = new CThread(1);
    // The state must not become THREAD_ENDING here: Start accepts only ready and stopped threads,
    // so the object could never be started again.
    ready->Stop();
    EXPECT_EQ(ready->GetState(), THREAD_READY);
    TPtr<OneShot> stopped = new OneShot;
    ASSERT_TRUE(stopped->Start(0));
    stopped->Join();
    stopped->Stop();
    EXPECT_EQ(stopped->GetState(), THREAD_STOPPED);
}

// Waits for items on its port until it is to end; Interrupt wakes it with one. Says whether
// its run had ended when the object went.
class Waiter : public CThread {
public:
    // Both references belong to the test and must outlive the object, since they are read after it
    // has gone.
    Waiter(os::Semaphore& gone, std::atomic<bool>& ranOut)
        : CThread(2), gone_(gone), ranOut_(ranOut) {}
    ~Waiter() override {
        // Stored before gone_ is released, so whoever takes gone_ reads the final value.
        ranOut_.store(ended_.load());
        gone_.Release();
    }
    void Run() override {
        while (Running()) GetPort()->Receive();
        ended_.store(true);
    }
    // Uses TryPost so that it cannot block. If the port is full, the items already in it wake the
    // run just as well.
    void Interrupt() override {
        TPtr<CItem> wake = new CItem;
        GetPort()->TryPost(wake);
    }

private:
    os::Semaphore& gone_;
    std::atomic<bool>& ranOut_;
    std::atomic<bool> ended_{false};
};

TEST(Thread, TheLastHandleEndsWakesAndJoinsTheRun) {
    os::Semaphore gone(0, 1);
    std::atomic<bool> ranOut{false};
    TPtr<Waiter> thread = new Waiter(gone, ranOut);
    ASSERT_TRUE(thread->Start(0));
    // Releasing the last handle asks for the end, calls Interrupt so that Receive returns, and
    // waits for the run. All this must come before the destructor of Waiter, because Run still
    // uses ended_.
    thread = nullptr;
    // Gone by the time the release returned, and only after its run.
    EXPECT_TRUE(gone.Wait(0));
    EXPECT_TRUE(ranOut.load());
    // Never started, or started and stopped: it simply goes.
    thread = new Waiter(gone, ranOut);
    thread = nullptr;
    EXPECT_TRUE(gone.Wait(0));
}

// An item that holds a thread.
class Holder : public CItem {
public:
    explicit Holder(TPtr<CThread> thread) : thread_(std::move(thread)) {}
    // Goes with the Holder, so a thread's last handle can travel through that thread's own port
    // and be dropped there.
    TPtr<CThread> thread_;
};

// Lets go of the handle it receives, which may be its own object's last, and works on after.
class SelfRelease : public CThread {
public:
    SelfRelease(os::Semaphore& gone, std::atomic<int32_t>& seen)
        : CThread(1), gone_(gone), seen_(seen) {}
    ~SelfRelease() override { gone_.Release(); }
    void Run() override {
        TPtr<CItem> holder = GetPort()->Receive();
        // Frees the Holder and with it possibly the last handle to this very object. The thread
        // cannot wait for itself, so the object has to stay until Run returns.
        holder = nullptr;
        // Still the object's: it goes once the run has returned.
        after_ = GetState();
        // The value passes through the member after_ first, so that the run really uses its
        // object's memory after the release.
        seen_.store(after_);
    }

private:
    os::Semaphore& gone_;
    std::atomic<int32_t>& seen_;
    int32_t after_ = -1;
};

TEST(Thread, ARunThatLetsGoOfTheLastHandleEndsAndFreesItsObjectOnReturn) {
    os::Semaphore gone(0, 1);
    std::atomic<int32_t> seen{-1};
    TPtr<SelfRelease> thread = new SelfRelease(gone, seen);
    ASSERT_TRUE(thread->Start(0));
    // The holder's handle becomes the last before the run receives it.
    const TPtr<CPort> port = thread->GetPort();
    // Makes a second counted handle from the raw pointer. Once the test drops its own, the one in
    // the Holder is the last, and port is the test's remaining way to reach the thread.
    TPtr<CItem> holder = new Holder(TPtr<CThread>(thread.Ptr()));
    thread = nullptr;
    port->Post(std::move(holder));
    EXPECT_TRUE(gone.Wait());
    // Losing the last handle on the thread itself also asks for the end, so the run already sees
    // the ending state.
    EXPECT_EQ(seen.load(), THREAD_ENDING);
}

// Caps the address space a little above what the process uses, for a scope, so that a large
// thread stack is refused.
class AddressSpaceCap {
public:
    AddressSpaceCap() {
        getrlimit(RLIMIT_AS, &saved_);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // The first number in statm is the total size of the process in pages; 0 stands for a
            // failed read and prevents the cap.
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        rlimit capped = saved_;
        // Allows 256 MiB beyond the present size. Only the soft limit changes, so the destructor
        // may raise it again without privileges.
        capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        capped_ = pages > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

    bool Capped() const { return capped_; }

private:
    rlimit saved_{};
    bool capped_ = false;
};

TEST(Thread, AStartTheSystemRefusesKeepsTheStateItHad) {
    // Start takes a stack size; this is one byte short of 4 GiB, far above the 256 MiB that the
    // cap leaves.
    constexpr uint32_t kHugeStack = 0xFFFFFFFFu;
    TPtr<Looper> thread = new Looper;
    // The first round meets a thread never started, and its successful run at the end leaves a
    // stopped one for the second.
    for (int32_t before : {THREAD_READY, THREAD_STOPPED}) {
        SCOPED_TRACE(before);
        EXPECT_EQ(thread->GetState(), before);
        {
            AddressSpaceCap cap;
            ASSERT_TRUE(cap.Capped());
            EXPECT_FALSE(thread->Start(kHugeStack));
        }
        // A refused start must put back the state it found, not simply THREAD_READY.
        EXPECT_EQ(thread->GetState(), before);
        thread->Join();  // nothing to wait for
        ASSERT_TRUE(thread->Start(0));
        ASSERT_TRUE(thread->begun.Wait());
        thread->Join();
    }
    // Each round had one start that succeeded; the refused ones never reached Run.
    EXPECT_EQ(thread->runs.load(), 2);
}

TEST_F(ThreadLog, LogPrefixesTheNumberAndTheTicks) {
    TPtr<CThread> thread = new CThread(1);
    const std::string number = std::to_string(thread->GetNumber());
    // The ticks are read before and after the call, so the value in the line can be checked
    // against a range.
    const uint32_t before = GetTicks();
    thread->Log('D', "x %s %d", "y", 5);
    const uint32_t after = GetTicks();
    const std::string text = logged();
    std::smatch match;
    const std::regex line("D [^\\n]* GMT \\((\\d+): (\\d+)\\) x y 5\\n");
    ASSERT_TRUE(std::regex_search(text, match, line)) << text;
    EXPECT_EQ(match[1].str(), number);
    const uint32_t ticks = uint32_t(std::stoul(match[2].str()));
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, after);
}

TEST_F(ThreadLog, LogWritesNothingForAnEmptyFormatAndCutsALongText) {
    TPtr<CThread> thread = new CThread(1);
    const std::string empty;
    thread->Log('D', empty.c_str(), 1);
    EXPECT_EQ(logged(), "");

    const std::string longText(3000, 'a');
    thread->Log('D', "%s", longText.c_str());
    const std::string text = logged();
    EXPECT_EQ(CountOf(text, "\r\n"), 1u) << "one line";
    const size_t start = text.find(") a");
    ASSERT_NE(start, std::string::npos);
    // Counts the run of letters from just after ") ". The checks use bounds and not an exact
    // length, because the number and the ticks in the prefix vary in width.
    const size_t as = text.find_first_not_of('a', start + 2) - (start + 2);
    EXPECT_GT(as, 900u);
    EXPECT_LT(as, size_t(sizeString));
}

}  // namespace

/*
 * Covers the life of a thread object: the stack it gets, waiting for its routine, starting it
 * again, its ids, and its destruction from inside. Latches and promises fix the order between the
 * test and the routine, so the results do not depend on timing. Plain variables written by a
 * routine are read only after a join or a promise has made them visible.
 */
#include "platform/os/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <latch>

namespace {

// Gives 0 when the attributes cannot be read, which fails the caller's lower bound.
size_t StackOfThisThread() {
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

TEST(Thread, StackIsAtLeastTheAskedSizeAndNeverUnder64K) {
    struct Ask {
        uint32_t requested;
        size_t atLeast;
    };
    // Requests of 0, 1 and 40000 are raised to 65536. The last one is a byte over 1 MiB, so
    // rounding it down to whole pages would fail.
    for (const Ask& ask : {Ask{0, 64 * 1024}, Ask{1, 64 * 1024}, Ask{40000, 64 * 1024},
                           Ask{64 * 1024, 64 * 1024}, Ask{(1 << 20) + 1, (1 << 20) + 1}}) {
        os::Thread thread;
        size_t stack = 0;
        bool used = false;
        ASSERT_TRUE(thread.Start(
            [&] {
                stack = StackOfThisThread();
                // A thread of the smallest stack must hold a 1024-byte line buffer many times.
                char room[32 * 1024];
                std::memset(room, 'x', sizeof room);
                used = room[sizeof room - 1] == 'x';
            },
            ask.requested))
            << thread.Error();
        ASSERT_TRUE(thread.Join());
        EXPECT_GE(stack, ask.atLeast) << ask.requested;
        EXPECT_TRUE(used);
    }
}

TEST(Thread, JoinWaitsForTheRoutineToEnd) {
    os::Thread thread;
    EXPECT_FALSE(thread.Running());
    EXPECT_TRUE(thread.Join());  // never started: nothing to wait for
    // The latch holds the routine back, so Running must be true until the count goes down.
    std::latch go(1);
    int result = 0;
    ASSERT_TRUE(thread.Start(
        [&] {
            go.wait();
            result = 42;
        },
        0));
    EXPECT_TRUE(thread.Running());
    go.count_down();
    ASSERT_TRUE(thread.Join());
    EXPECT_FALSE(thread.Running());
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(thread.Join());
}

TEST(Thread, StartsAgainOnceThePreviousRunEnds) {
    os::Thread thread;
    std::promise<void> returning;
    ASSERT_TRUE(thread.Start([&] { returning.set_value(); }, 0));
    // The routine is on its way out but may not have ended: the next start waits for it.
    returning.get_future().wait();
    std::atomic<int> runs{0};
    // There is no join between the starts: each waits for the run before it, and the one join
    // below covers the last.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(thread.Start([&] { ++runs; }, 64 * 1024));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(runs, 3);

    bool restarted = true;
    int32_t error = 0;
    std::promise<void> tried;
    ASSERT_TRUE(thread.Start(
        [&] {
            // Starting again from inside would mean waiting for itself, so it is refused with
            // EDEADLK.
            restarted = thread.Start([] {}, 0);
            error = thread.Error();
            tried.set_value();
        },
        0));
    tried.get_future().wait();  // the owner touches the object only after the routine did
    ASSERT_TRUE(thread.Join());
    EXPECT_FALSE(restarted);
    EXPECT_EQ(error, EDEADLK);
}

TEST(Thread, IdsNameTheStartedThread) {
    os::Thread thread;
    EXPECT_EQ(thread.Id(), 0);
    std::atomic<int32_t> inside{0};
    // Both start with values the checks below reject, so a routine that never stored its results
    // would fail the test.
    int32_t joinedItself = -1;
    bool joinResult = true;
    std::promise<void> tried;
    ASSERT_TRUE(thread.Start(
        [&] {
            inside = os::Thread::CurrentId();
            joinResult = thread.Join();
            joinedItself = thread.Error();
            tried.set_value();
        },
        0));
    const int32_t id = thread.Id();
    tried.get_future().wait();
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(id, inside.load());
    EXPECT_NE(id, os::Thread::CurrentId());
    EXPECT_FALSE(joinResult);
    EXPECT_EQ(joinedItself, EDEADLK);
}

TEST(Thread, ARoutineMayDestroyItsOwnThreadObject) {
    auto* thread = new os::Thread;
    std::latch started(1);
    std::promise<void> done;
    ASSERT_TRUE(thread->Start(
        [&, thread] {
            // Keeps the object alive until Start has returned on the other thread.
            started.wait();
            delete thread;
            // The lambda still reads its captures after the delete, so the running routine must
            // not live inside the object.
            done.set_value();
        },
        0));
    started.count_down();
    // The object is gone, so the promise takes the place of a join.
    done.get_future().wait();
}

}  // namespace

#include "platform/os/threadpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/semaphore.h"

namespace {

TEST(ThreadPool, RoutinesReuseIdleThreadsAndRunSideBySideWhenBusy) {
    std::atomic<int32_t> ran{0};
    {
        // Declared before the pool so that they outlive its end, which waits for the routines.
        os::Semaphore done(0, 1);
        os::Semaphore gate(0, 1);
        os::ThreadPool pool(0);
        // One after another, each once the thread is idle again: the one thread does all.
        for (int32_t i = 0; i < 20; ++i) {
            ASSERT_TRUE(pool.Run([&] {
                ran.fetch_add(1);
                done.Release();
            }));
            ASSERT_TRUE(done.Wait(10000));
            while (pool.Idle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(pool.Threads(), 1u);
        // A routine that waits for another needs a second thread, which the pool makes.
        ASSERT_TRUE(pool.Run([&] {
            gate.Wait();
            ran.fetch_add(1);
        }));
        ASSERT_TRUE(pool.Run([&] {
            gate.Release();
            ran.fetch_add(1);
        }));
    }
    // The pool's end waited for both.
    EXPECT_EQ(ran.load(), 22);
}

}  // namespace

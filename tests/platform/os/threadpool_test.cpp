#include "platform/os/threadpool.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/os/semaphore.h"

namespace {

TEST(ThreadPool, RoutinesReuseIdleThreadsAndRunSideBySideWhenBusy) {
    std::atomic<int32_t> ran{0};
    {
        // Declared before the pool so that they outlive its end, which waits for the routines.
        os::Semaphore done(0, 1);
        os::Semaphore gate(0, 1);
        os::ThreadPool pool(0, 0, std::chrono::seconds(60));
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

// The system threads of the process.
int32_t SystemThreads() {
    int32_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

bool Within10s(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ThreadPool, ThreadsIdleForTheIdleTimeEndDownToTheFloor) {
    // The first thread a process starts can bring one of the sanitizer's, which stays.
    std::thread([] {}).join();
    const int32_t before = SystemThreads();
    constexpr int32_t kBurst = 12;
    std::atomic<int32_t> ran{0};
    os::Semaphore gate(0, kBurst);
    os::ThreadPool pool(0, 2, std::chrono::milliseconds(50));
    // A burst of routines that wait for each other: one thread each.
    for (int32_t i = 0; i < kBurst; ++i) {
        ASSERT_TRUE(pool.Run([&] {
            gate.Wait();
            ran.fetch_add(1);
        }));
    }
    EXPECT_EQ(pool.Threads(), size_t(kBurst));
    for (int32_t i = 0; i < kBurst; ++i) gate.Release();
    EXPECT_TRUE(Within10s([&] { return pool.Threads() == 2; }));
    // The threads that left have ended in the system too (one may wait for the next to join it).
    EXPECT_TRUE(Within10s([&] { return SystemThreads() <= before + 3; }));
    EXPECT_EQ(ran.load(), kBurst);
    // What stays still serves.
    os::Semaphore done(0, 1);
    ASSERT_TRUE(pool.Run([&] { done.Release(); }));
    EXPECT_TRUE(done.Wait(10000));
    EXPECT_LE(pool.Threads(), 2u);
}

}  // namespace

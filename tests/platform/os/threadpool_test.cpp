#include "platform/os/threadpool.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

// A server's burst of connections used to make a thread for every routine that found none idle:
// hundreds beyond the sessions it serves. At its ceiling the pool lets routines wait for a thread
// that finishes its own, in the order they came, and raising the ceiling gives them new ones.
TEST(ThreadPool, NoMoreThreadsThanTheCeilingAndTheRestWaitInTurn) {
    constexpr int32_t kRoutines = 12;
    constexpr size_t kCeiling = 3;
    std::atomic<int32_t> ran{0};
    std::mutex orderLock;
    std::vector<int32_t> started;
    os::Semaphore gate(0, kRoutines);
    os::ThreadPool pool(0, 0, std::chrono::seconds(60), kCeiling);
    for (int32_t i = 0; i < kRoutines; ++i) {
        ASSERT_TRUE(pool.Run([&, i] {
            {
                const std::lock_guard<std::mutex> hold(orderLock);
                started.push_back(i);
            }
            gate.Wait();
            ran.fetch_add(1);
        }));
    }
    EXPECT_EQ(pool.Threads(), kCeiling);
    EXPECT_EQ(pool.Waiting(), size_t(kRoutines) - kCeiling);
    const auto startedCount = [&] {
        const std::lock_guard<std::mutex> hold(orderLock);
        return started.size();
    };
    // A thread can be slow to start: the gate opens only once each running routine has begun, so
    // the order recorded is the order the pool handed routines out.
    ASSERT_TRUE(Within10s([&] { return startedCount() == kCeiling; }));
    // One routine let through at a time: each that ends hands its thread to the next waiting.
    for (int32_t i = 0; i < 6; ++i) {
        gate.Release();
        ASSERT_TRUE(Within10s([&] { return ran.load() == i + 1; }));
        ASSERT_TRUE(Within10s([&] { return startedCount() == kCeiling + size_t(i) + 1; }));
        EXPECT_EQ(pool.Threads(), kCeiling);
    }
    // The thread of the last one takes the next as soon as it is done.
    EXPECT_TRUE(Within10s([&] { return pool.Waiting() == size_t(kRoutines - 6) - kCeiling; }));
    // A higher ceiling: the waiting routines get threads at once.
    pool.Ceiling(kRoutines);
    EXPECT_EQ(pool.Waiting(), 0u);
    EXPECT_EQ(pool.Threads(), size_t(kRoutines - 6));
    for (int32_t i = 6; i < kRoutines; ++i) gate.Release();
    ASSERT_TRUE(Within10s([&] { return ran.load() == kRoutines; }));
    // The first three took the threads; the waiting ones started in the order they came.
    const std::lock_guard<std::mutex> hold(orderLock);
    ASSERT_EQ(started.size(), size_t(kRoutines));
    EXPECT_EQ(std::vector<int32_t>(started.begin() + 3, started.begin() + 6),
              (std::vector<int32_t>{3, 4, 5}));
}

}  // namespace

/*
 * Exercises the counting semaphore alone, then under threads. The early tests follow the count
 * through refused, immediate and timed calls on one thread; the later ones start waiters and a
 * producer to show that each release lets exactly one wait through.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/semaphore.h"

namespace {

TEST(Semaphore, UnusableCountsRefuseAtOnce) {
    struct Counts {
        int32_t initial, maximum;
        bool valid;
    };
    for (const Counts& c : {Counts{0, 1, true}, Counts{3, 3, true}, Counts{0, 0, false},
                            Counts{2, 1, false}, Counts{-1, 1, false}, Counts{0, -4, false}}) {
        os::Semaphore s(c.initial, c.maximum);
        EXPECT_EQ(s.Valid(), c.valid) << c.initial << "/" << c.maximum;
        if (c.valid) continue;
        EXPECT_FALSE(s.Release());
        EXPECT_FALSE(s.Wait(0));
        EXPECT_FALSE(s.Wait());  // returns instead of waiting for ever
    }
}

TEST(Semaphore, ReleaseStopsAtTheMaximum) {
    // The count goes from 1 to 2, where a release is refused, then down to 0, where a wait without
    // time fails, and up to 1 and back.
    os::Semaphore s(1, 2);
    EXPECT_TRUE(s.Release());
    EXPECT_FALSE(s.Release());
    EXPECT_TRUE(s.Wait(0));
    EXPECT_TRUE(s.Wait());
    EXPECT_FALSE(s.Wait(0));
    EXPECT_TRUE(s.Release());
    EXPECT_TRUE(s.Wait(0));
}

TEST(Semaphore, TimedWaitGivesUpAfterItsTime) {
    os::Semaphore s(0, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.Wait(30));
    // Only the lower bound is checked, since a loaded system may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Semaphore, EachReleaseWakesOneWaiter) {
    constexpr int32_t kWaiters = 8;
    // With the maximum equal to the number of waiters, all the releases fit even if no thread has
    // begun to wait.
    os::Semaphore s(0, kWaiters);
    std::vector<std::thread> waiters;
    // Elements are int because each thread writes its own; the packed bits of a vector of bool
    // would share memory.
    std::vector<int> passed(kWaiters, 0);
    for (int i = 0; i < kWaiters; ++i) waiters.emplace_back([&, i] { passed[i] = s.Wait(); });
    for (int i = 0; i < kWaiters; ++i) EXPECT_TRUE(s.Release());
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(passed, std::vector<int>(kWaiters, 1));
    EXPECT_FALSE(s.Wait(0));
}

// A bounded queue in the way the ports build theirs: free places, queued items and a guard.
// It overflows or underflows if a Wait ever passes without a count to take.
TEST(Semaphore, BoundedQueueKeepsOrderAndBounds) {
    constexpr int32_t kCapacity = 3;
    constexpr int kItems = 20000;
    os::Semaphore freePlaces(kCapacity, kCapacity), queued(0, kCapacity), guard(1, 1);
    std::deque<int> queue;
    size_t largest = 0;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            // The place is taken before the guard: waiting for one with the guard held would lock
            // out the consumer that frees places.
            freePlaces.Wait();
            guard.Wait();
            queue.push_back(i);
            largest = std::max(largest, queue.size());
            guard.Release();
            queued.Release();
        }
    });
    int expected = 0;
    bool inOrder = true;
    for (int i = 0; i < kItems; ++i) {
        ASSERT_TRUE(queued.Wait(10000));
        guard.Wait();
        ASSERT_FALSE(queue.empty());
        // Once an item is out of order the flag stays false and the expected number stops
        // advancing.
        inOrder = inOrder && queue.front() == expected++;
        queue.pop_front();
        guard.Release();
        freePlaces.Release();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_LE(largest, size_t(kCapacity));
    EXPECT_FALSE(queued.Wait(0));
}

}  // namespace

/*
 * Checks three small primitives against real time and real threads: a millisecond tick counter,
 * generated GUID text, and a lock its owner may take more than once.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/guid.h"
#include "platform/os/sync.h"

namespace {

TEST(Clock, TickAdvancesWithSleep) {
    const uint32_t start = os::TickCount();
    os::SleepMs(20);
    // The difference is cast back to uint32_t so a counter that wraps still passes: 0x0000000C
    // less 0xFFFFFFF8 is 20.
    EXPECT_GE(uint32_t(os::TickCount() - start), 20u);
}

TEST(Guid, RegistryFormAndUniqueness) {
    const std::string a = os::GuidText(os::NewGuid());
    const std::string b = os::GuidText(os::NewGuid());
    EXPECT_TRUE(std::regex_match(a, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")))
        << a;
    EXPECT_NE(a, b);
}

TEST(RecursiveLock, ReentrantForOwnerExclusiveForOthers) {
    os::RecursiveLock lock;
    lock.Enter();
    lock.Enter();
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = lock.TryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    // Two Enters need two Leaves before another thread can get the lock.
    lock.Leave();
    lock.Leave();
    std::thread([&] {
        otherGotIt = lock.TryEnter();
        if (otherGotIt) lock.Leave();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

}  // namespace

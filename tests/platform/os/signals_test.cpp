// SIGINT and SIGTERM taken by the waiter thread: the program's answer runs there, and neither
// signal ends the process, whichever thread the system picks to deliver it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/signals.h"
#include "tests/support/child.h"

namespace {

// Waits at most ten seconds for the count.
bool reached(const std::atomic<int>& count, int wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count.load() < wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(StopSignals, EverySignalRunsTheAnswerOnTheWaiterInsteadOfEndingTheProcess) {
    const int code = tltest::RunInChild([] {
        std::atomic<int> taken{0};
        std::atomic<bool> onMainThread{false};
        const std::thread::id main = std::this_thread::get_id();
        {
            os::StopSignals signals;
            // Sent before the waiter runs: held until it does.
            kill(getpid(), SIGTERM);
            // A thread started after the signals were blocked inherits the block.
            std::thread busy([&] {
                while (taken.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            if (!signals.Start([&] {
                    if (std::this_thread::get_id() == main) onMainThread = true;
                    ++taken;
                }))
                return 2;
            if (!reached(taken, 1)) return 3;
            kill(getpid(), SIGINT);
            if (!reached(taken, 2)) return 4;
            kill(getpid(), SIGTERM);
            if (!reached(taken, 3)) return 5;
            busy.join();
        }
        // The waiter has ended: a signal now is held and dropped.
        kill(getpid(), SIGTERM);
        return onMainThread ? 6 : 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(StopSignals, WithoutAWaiterTheSignalsActAsBefore) {
    const int code = tltest::RunInChild([] {
        // From the default action, whatever the runner of the tests ignores (a shell's
        // background job ignores SIGINT).
        signal(SIGINT, SIG_DFL);
        { os::StopSignals signals; }
        kill(getpid(), SIGINT);
        return 0;
    });
    EXPECT_EQ(code, -1);  // ended by the signal
}

}  // namespace

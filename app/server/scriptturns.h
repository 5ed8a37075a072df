// The turns of a listener's script requests (HTTP, FP, TE): at most Most() run their scripts at
// once, fewer than the sessions, so that requests whose scripts cost much (a flood of searches)
// leave the processors, the memory and the other requests room. A request beyond them waits for
// its turn, the requests in the order they came, as long as its own wait allows. Safe from any
// thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class aScriptTurns {
public:
    static constexpr int32_t defaultMost = 32;

    int32_t Most();
    // At least one.
    void Most(int32_t most);
    // The turns taken now.
    int32_t Running();
    // Waits for a turn until the moment passes or keepWaiting (asked every kAskMs, outside the
    // lock) answers false; false, with no turn taken, then. Each turn taken is given back.
    bool Take(std::chrono::steady_clock::time_point until,
              const std::function<bool()>& keepWaiting);
    void Give();

private:
    static constexpr int32_t kAskMs = 50;

    std::mutex lock_;
    std::condition_variable changed_;
    int32_t most_ = defaultMost;
    int32_t running_ = 0;
    // The tickets of the requests waiting, in the order they came.
    uint64_t nextTicket_ = 0;
    std::deque<uint64_t> waiting_;
};

// A pool of system threads that run short-lived routines one after another: a server that
// starts a thread per connection pays for making and ending a system thread only when all the
// pool's threads are busy.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/thread.h"

namespace os {

class ThreadPool {
public:
    // Threads get at least stackSize bytes of stack (see Thread::Start).
    explicit ThreadPool(uint32_t stackSize);
    // Waits for the routines still running, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs the routine on an idle thread of the pool, or on a new one when none is idle; never
    // waits for a routine. False when the system refuses a new thread.
    bool Run(std::function<void()> routine);
    // Threads made so far, and those of them waiting for a routine.
    size_t Threads();
    size_t Idle();

private:
    void work();

    const uint32_t stackSize_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> routines_;
    std::vector<std::unique_ptr<Thread>> threads_;
    size_t idle_ = 0;
    bool ending_ = false;
};

}  // namespace os

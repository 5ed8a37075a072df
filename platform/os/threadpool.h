// A pool of system threads that run short-lived routines one after another: a server that
// starts a thread per connection pays for making and ending a system thread only when all the
// pool's threads are busy. A thread left idle for the pool's idle time ends, down to the pool's
// floor, so that a burst of routines leaves no crowd of threads behind.
#pragma once
#include <chrono>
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
    // Threads get at least stackSize bytes of stack (see Thread::Start); of the threads idle
    // for idleTime, all but `floor` end.
    ThreadPool(uint32_t stackSize, size_t floor, std::chrono::milliseconds idleTime);
    // Waits for the routines still running, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs the routine on an idle thread of the pool, or on a new one when none is idle; never
    // waits for a routine. False when the system refuses a new thread.
    bool Run(std::function<void()> routine);
    // Threads made and not yet ended, and those of them waiting for a routine.
    size_t Threads();
    size_t Idle();

private:
    void work(Thread* self);
    // Takes the thread out of the pool; the threads that ended before it are joined on its way
    // out, and it is joined by the next one (or the pool's end).
    void retire(Thread* self, std::unique_lock<std::mutex>& hold);

    const uint32_t stackSize_;
    const size_t floor_;
    const std::chrono::milliseconds idleTime_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> routines_;
    std::vector<std::unique_ptr<Thread>> threads_;
    // Threads that have left the pool and whose system threads are not yet joined.
    std::vector<std::unique_ptr<Thread>> retired_;
    size_t idle_ = 0;
    bool ending_ = false;
};

}  // namespace os

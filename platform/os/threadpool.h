// A pool of system threads that run short-lived routines one after another: a server that
// starts a thread per connection pays for making and ending a system thread only when all the
// pool's threads are busy. A thread left idle for the pool's idle time ends, down to the pool's
// floor, so that a burst of routines leaves no crowd of threads behind. The pool never has more
// threads than its ceiling: beyond it a routine waits for a thread that finishes the one before,
// in the order they came.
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
    // for idleTime, all but `floor` end; there are never more than `ceiling` (0: no bound).
    ThreadPool(uint32_t stackSize, size_t floor, std::chrono::milliseconds idleTime,
               size_t ceiling = 0);
    // Waits for the routines still running, then ends every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs the routine on an idle thread of the pool, or on a new one when none is idle, or
    // (at the ceiling) once a thread is free; never waits for a routine. False when the system
    // refuses a new thread and none is left to take the routine later.
    bool Run(std::function<void()> routine);
    // Changes the ceiling (0: no bound); routines waiting for a thread may get new ones.
    void Ceiling(size_t ceiling);
    // Threads made and not yet ended, those of them waiting for a routine, and the routines
    // waiting for a thread.
    size_t Threads();
    size_t Idle();
    size_t Waiting();

private:
    void work(Thread* self);
    // Makes threads for the routines that no idle thread will take, up to the ceiling; false
    // when the system refuses one and no thread is left to take them. Under the lock.
    bool staff();
    // Takes the thread out of the pool; the threads that ended before it are joined on its way
    // out, and it is joined by the next one (or the pool's end).
    void retire(Thread* self, std::unique_lock<std::mutex>& hold);

    const uint32_t stackSize_;
    const size_t floor_;
    const std::chrono::milliseconds idleTime_;
    size_t ceiling_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> routines_;
    std::vector<std::unique_ptr<Thread>> threads_;
    // Threads that have left the pool and whose system threads are not yet joined.
    std::vector<std::unique_ptr<Thread>> retired_;
    size_t idle_ = 0;
    // Threads made that have not yet come to take a routine.
    size_t starting_ = 0;
    bool ending_ = false;
};

}  // namespace os

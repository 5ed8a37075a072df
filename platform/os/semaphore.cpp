/*
 * Keeps a count under one mutex: both waits sleep on a condition variable until the count is above
 * zero and then take one, and Release adds one and wakes a single waiter.
 */
#include "platform/os/semaphore.h"

#include <chrono>

namespace os {

// An initial of 5 with a maximum of 3 stores maximum_ as 0, which is what Valid() tests.
Semaphore::Semaphore(int32_t initial, int32_t maximum)
    : count_(initial), maximum_(initial >= 0 && initial <= maximum ? maximum : 0) {}

bool Semaphore::Wait() {
    if (!Valid()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return count_ > 0; });
    --count_;
    return true;
}

bool Semaphore::Wait(uint32_t timeoutMs) {
    if (!Valid()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!available_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

bool Semaphore::Release() {
    if (!Valid()) return false;
    // Notified under the lock: a waiter that wakes may destroy the semaphore at once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= maximum_) return false;
    ++count_;
    available_.notify_one();
    return true;
}

}  // namespace os

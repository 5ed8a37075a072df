#include "platform/os/threadpool.h"

#include <algorithm>

namespace os {

ThreadPool::ThreadPool(uint32_t stackSize, size_t floor, std::chrono::milliseconds idleTime,
                       size_t ceiling)
    : stackSize_(stackSize), floor_(floor), idleTime_(idleTime), ceiling_(ceiling) {}

ThreadPool::~ThreadPool() {
    std::vector<std::unique_ptr<Thread>> threads;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
        // No thread retires from here on: both lists are final.
        threads.swap(threads_);
        std::move(retired_.begin(), retired_.end(), std::back_inserter(threads));
        retired_.clear();
    }
    ready_.notify_all();
    for (std::unique_ptr<Thread>& thread : threads) thread->Join();
}

bool ThreadPool::Run(std::function<void()> routine) {
    std::unique_lock<std::mutex> hold(lock_);
    routines_.push_back(std::move(routine));
    if (!staff()) {
        routines_.pop_back();
        return false;
    }
    hold.unlock();
    ready_.notify_one();
    return true;
}

void ThreadPool::Ceiling(size_t ceiling) {
    const std::lock_guard<std::mutex> hold(lock_);
    ceiling_ = ceiling;
    staff();
}

bool ThreadPool::staff() {
    while (routines_.size() > idle_ + starting_ &&
           (ceiling_ == 0 || threads_.size() < ceiling_)) {
        auto thread = std::make_unique<Thread>();
        Thread* self = thread.get();
        // The new thread waits for the lock, held until it is listed. One refused leaves the
        // routine to a thread that finishes its own.
        if (!thread->Start([this, self] { work(self); }, stackSize_)) return !threads_.empty();
        threads_.push_back(std::move(thread));
        ++starting_;
    }
    return true;
}

size_t ThreadPool::Waiting() {
    const std::lock_guard<std::mutex> hold(lock_);
    const size_t taken = idle_ + starting_;
    return routines_.size() > taken ? routines_.size() - taken : 0;
}

size_t ThreadPool::Threads() {
    const std::lock_guard<std::mutex> hold(lock_);
    return threads_.size();
}

size_t ThreadPool::Idle() {
    const std::lock_guard<std::mutex> hold(lock_);
    return idle_;
}

void ThreadPool::work(Thread* self) {
    std::unique_lock<std::mutex> hold(lock_);
    --starting_;
    for (;;) {
        ++idle_;
        const bool woken =
            ready_.wait_for(hold, idleTime_, [this] { return ending_ || !routines_.empty(); });
        --idle_;
        if (routines_.empty()) {
            if (ending_) return;
            if (!woken && threads_.size() > floor_) return retire(self, hold);
            continue;
        }
        std::function<void()> routine = std::move(routines_.front());
        routines_.pop_front();
        hold.unlock();
        routine();
        // Whatever the routine captured is let go before the thread counts as idle again.
        routine = nullptr;
        hold.lock();
    }
}

void ThreadPool::retire(Thread* self, std::unique_lock<std::mutex>& hold) {
    const auto own = std::find_if(threads_.begin(), threads_.end(),
                                  [self](const std::unique_ptr<Thread>& t) { return t.get() == self; });
    std::vector<std::unique_ptr<Thread>> earlier;
    earlier.swap(retired_);
    retired_.push_back(std::move(*own));
    threads_.erase(own);
    hold.unlock();
    // They have left their routines already: each join is a short wait.
    for (std::unique_ptr<Thread>& thread : earlier) thread->Join();
}

}  // namespace os

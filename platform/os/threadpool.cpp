#include "platform/os/threadpool.h"

#include <algorithm>

namespace os {

ThreadPool::ThreadPool(uint32_t stackSize, size_t floor, std::chrono::milliseconds idleTime)
    : stackSize_(stackSize), floor_(floor), idleTime_(idleTime) {}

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
    if (routines_.size() <= idle_) {
        hold.unlock();
        ready_.notify_one();
        return true;
    }
    auto thread = std::make_unique<Thread>();
    Thread* self = thread.get();
    // The new thread waits for the lock, held until it is listed.
    if (!thread->Start([this, self] { work(self); }, stackSize_)) {
        routines_.pop_back();
        return false;
    }
    threads_.push_back(std::move(thread));
    return true;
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

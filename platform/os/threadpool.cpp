#include "platform/os/threadpool.h"

namespace os {

ThreadPool::ThreadPool(uint32_t stackSize) : stackSize_(stackSize) {}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    ready_.notify_all();
    for (std::unique_ptr<Thread>& thread : threads_) thread->Join();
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
    if (!thread->Start([this] { work(); }, stackSize_)) {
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

void ThreadPool::work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ++idle_;
        ready_.wait(hold, [this] { return ending_ || !routines_.empty(); });
        --idle_;
        if (routines_.empty()) return;
        std::function<void()> routine = std::move(routines_.front());
        routines_.pop_front();
        hold.unlock();
        routine();
        // Whatever the routine captured is let go before the thread counts as idle again.
        routine = nullptr;
        hold.lock();
    }
}

}  // namespace os

/*
 * Keeps used runtimes in a vector that serves as a stack: Take pops the back, GiveBack pushes
 * there with the time, and Trim cuts from the front. One mutex guards the vector and the shared
 * watch; runtimes are made and reset outside it, so other threads need not wait.
 */
#include "app/server/runtimes.h"

#include <iterator>

TPtr<CZintrel> aRuntimePool::Take() {
    std::shared_ptr<os::PathWatch> watch;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!idle_.empty()) {
            TPtr<CZintrel> runtime = std::move(idle_.back().runtime);
            idle_.pop_back();
            return runtime;
        }
        if (!watch_) watch_ = std::make_shared<os::PathWatch>();
        watch = watch_;
    }
    TPtr<CZintrel> runtime = new CZintrel;
    runtime->WatchFiles(std::move(watch));
    return runtime;
}

void aRuntimePool::GiveBack(TPtr<CZintrel>& runtime) {
    TPtr<CZintrel> given = std::move(runtime);
    runtime = nullptr;
    // The count can be one only because the caller's handle was emptied first.
    if (!given || given->RefCount() != 1 || !given->Reusable()) return;
    given->Reset();
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_.size() < kIdle) idle_.push_back({std::move(given), std::chrono::steady_clock::now()});
}

void aRuntimePool::Trim() {
    std::vector<anIdle> going;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto before = std::chrono::steady_clock::now() - kIdleTime;
        // With ten runtimes all idle too long, n stops at 6 and the four given back last stay.
        size_t n = 0;
        while (n < idle_.size() && idle_.size() - n > kFloor && idle_[n].since < before) ++n;
        going.assign(std::make_move_iterator(idle_.begin()),
                     std::make_move_iterator(idle_.begin() + std::ptrdiff_t(n)));
        idle_.erase(idle_.begin(), idle_.begin() + std::ptrdiff_t(n));
    }
    // They go outside the lock: a runtime's end takes a while.
}

size_t aRuntimePool::Idle() {
    std::lock_guard<std::mutex> hold(lock_);
    return idle_.size();
}

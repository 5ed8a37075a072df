#include "app/server/runtimes.h"

TPtr<CZintrel> aRuntimePool::Take() {
    std::shared_ptr<os::PathWatch> watch;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!idle_.empty()) {
            TPtr<CZintrel> runtime = std::move(idle_.back());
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
    if (!given || given->RefCount() != 1 || !given->Reusable()) return;
    given->Reset();
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_.size() < kIdle) idle_.push_back(std::move(given));
}

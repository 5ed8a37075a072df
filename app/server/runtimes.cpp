#include "app/server/runtimes.h"

TPtr<CZintrel> aRuntimePool::Take() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!idle_.empty()) {
            TPtr<CZintrel> runtime = std::move(idle_.back());
            idle_.pop_back();
            return runtime;
        }
    }
    return new CZintrel;
}

void aRuntimePool::GiveBack(TPtr<CZintrel>& runtime) {
    TPtr<CZintrel> given = std::move(runtime);
    runtime = nullptr;
    if (!given || given->RefCount() != 1 || !given->Reusable()) return;
    given->Reset();
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_.size() < kIdle) idle_.push_back(std::move(given));
}

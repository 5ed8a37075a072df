// Locks that stand in for the original platform's critical sections.
#pragma once
#include <mutex>

namespace os {

// A lock that the thread holding it may take again (each Enter needs its Leave).
class RecursiveLock {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace os

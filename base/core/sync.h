// CSemaphore, CCriticalSection and CLock: the counting semaphore and the re-entrant lock that
// threads share, and the lock object that holds a section for the lifetime of a scope.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "base/core/atom.h"
#include "base/core/ptr.h"
#include "platform/os/semaphore.h"
#include "platform/os/sync.h"

// Results of CSemaphore::Wait, numbered as the original platform's waits (scripts see them).
constexpr uint32_t waitSignaled = 0;
constexpr uint32_t waitFailed = 0xFFFFFFFF;
constexpr uint32_t waitTimeout = 0x102;

class CSemaphore : public CAtom {
    TL_TYPE(Semaphore, CAtom)
public:
    // Counts that no semaphore can have (initial below 0 or above maximum, maximum not above
    // 0) are a programmer's error; callers that take counts from scripts check them first.
    CSemaphore(int16_t initial, int16_t maximum);

    // Waits without a time limit until the count is above 0 and takes one.
    virtual uint32_t Wait();
    // The same, giving up with waitTimeout after that many milliseconds (0: only a try).
    virtual uint32_t Wait(uint32_t timeoutMs);
    // Adds one to the count; false, with the count unchanged, when it is at its maximum.
    virtual bool Release();

private:
    os::Semaphore sema4_;
};

// A lock that the thread holding it may enter again; each Enter needs its Leave on that thread.
class CCriticalSection : public CAtom {
    TL_TYPE(CriticalSection, CAtom)
public:
    CCriticalSection();

    virtual void Enter();
    // Only the holder may leave: a Leave from any other thread stops the process, where the
    // system lock underneath would be corrupted silently.
    virtual void Leave();
    // The calling thread holds the section.
    bool IsHeld() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Leaves when this thread holds the section; from any other thread it logs the attempt
    // and leaves the section to its holder (false). For callers that cannot know the thread
    // they run on, such as the last reference to a lock.
    bool LeaveIfHeld();

private:
    os::RecursiveLock lock_;
    // The holder (none when free) and its number of entries, which only the holder touches.
    std::atomic<std::thread::id> owner_{};
    int32_t depth_ = 0;
};

// Holds a critical section from its construction to its destruction. Inline, so that every
// library using a lock compiles it.
class CLock : public CAtom {
    TL_TYPE(Lock, CAtom)
public:
    explicit CLock(TPtr<CCriticalSection> section) : section_(std::move(section)) {
        SetTypeCode(kType);
        TL_ASSERT(section_);
        section_->Enter();
    }
    // Dropped on another thread than the one that entered, it leaves the section alone.
    ~CLock() override { section_->LeaveIfHeld(); }

private:
    TPtr<CCriticalSection> section_;
};

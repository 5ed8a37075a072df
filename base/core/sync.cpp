/*
 * Wraps the platform semaphore and re-entrant lock, turning wait results into script-visible codes
 * and recording which thread holds the lock, so that leaving can be checked.
 */
#include "base/core/sync.h"

#include "base/core/syslog.h"

CSemaphore::CSemaphore(int16_t initial, int16_t maximum) : sema4_(initial, maximum) {
    SetTypeCode(kType);
    TL_ASSERT_AS(sema4_.Valid(), "m_hSema4");
}

uint32_t CSemaphore::Wait() { return sema4_.Wait() ? waitSignaled : waitFailed; }

uint32_t CSemaphore::Wait(uint32_t timeoutMs) {
    // Tested first because a false from the timed wait below is reported as a timeout.
    if (!sema4_.Valid()) return waitFailed;
    return sema4_.Wait(timeoutMs) ? waitSignaled : waitTimeout;
}

bool CSemaphore::Release() { return sema4_.Release(); }

CCriticalSection::CCriticalSection() { SetTypeCode(kType); }

void CCriticalSection::Enter() {
    lock_.Enter();
    // Counted under the lock: two Enters make depth_ 2, and the owner stays until the second
    // Leave.
    if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

// A thread reads its own id here only if it stored it itself and has not left since.
void CCriticalSection::Leave() {
    TL_ASSERT_AS(owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(),
                 "owner == this thread");
    // Cleared before unlocking, or it could erase the next holder's id.
    if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
    lock_.Leave();
}

bool CCriticalSection::LeaveIfHeld() {
    if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        Leave();
        return true;
    }
    SysLog::Log('D', "CCriticalSection.Leave: * Not held by this thread, left alone");
    return false;
}

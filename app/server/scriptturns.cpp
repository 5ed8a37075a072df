/*
 * Admits callers through a queue of tickets and a running count, both guarded by one mutex. Take
 * queues a ticket and succeeds once it is at the front and the count is below the limit; Give
 * lowers the count. Changes that may let the front ticket go wake all waiters, since notify_one
 * could pick one further back.
 */
#include "app/server/scriptturns.h"

#include <algorithm>

int32_t aScriptTurns::Most() {
    const std::lock_guard<std::mutex> hold(lock_);
    return most_;
}

void aScriptTurns::Most(int32_t most) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Lowering the limit takes no turn back: with 5 running and a new limit of 3, three must
        // be given back before another starts.
        most_ = std::max(most, 1);
    }
    changed_.notify_all();
}

int32_t aScriptTurns::Running() {
    const std::lock_guard<std::mutex> hold(lock_);
    return running_;
}

bool aScriptTurns::Take(std::chrono::steady_clock::time_point until,
                        const std::function<bool()>& keepWaiting) {
    std::unique_lock<std::mutex> hold(lock_);
    const uint64_t ticket = nextTicket_++;
    waiting_.push_back(ticket);
    for (;;) {
        // A free turn is taken even when the deadline has passed, as that is checked only after a
        // wait.
        if (waiting_.front() == ticket && running_ < most_) {
            waiting_.pop_front();
            ++running_;
            hold.unlock();
            // The next in line may have a turn too.
            changed_.notify_all();
            return true;
        }
        const auto ask = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAskMs);
        changed_.wait_until(hold, std::min(ask, until));
        if (waiting_.front() == ticket && running_ < most_) continue;
        // The ticket keeps its place in the queue while keepWaiting runs unlocked.
        hold.unlock();
        const bool waits = std::chrono::steady_clock::now() < until && keepWaiting();
        hold.lock();
        if (!waits) break;
    }
    // The ticket may stand anywhere in the queue; if it was at the front, the one behind it may
    // now go, hence the wake below.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    hold.unlock();
    changed_.notify_all();
    return false;
}

void aScriptTurns::Give() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        --running_;
    }
    changed_.notify_all();
}

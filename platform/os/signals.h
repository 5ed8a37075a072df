// The signals that ask the program to stop (SIGINT, SIGTERM), taken by a thread that waits for
// them. A signal handler may interrupt any thread anywhere and may take no lock; the waiter
// runs the program's answer on a thread of its own, where it may.
//
// Both signals are blocked in the thread that makes the object and in every thread it starts
// afterwards (a thread inherits the mask of the thread that starts it): make the object before
// any other thread exists, or a signal can still reach a thread started earlier and end the
// process at once.
#pragma once
#include <signal.h>

#include <atomic>
#include <functional>

#include "platform/os/thread.h"

namespace os {

class StopSignals {
public:
    StopSignals();
    // Ends the waiter; the signals stay blocked, so that one that comes later is dropped. Without
    // a waiter ever started, the thread's mask is put back: the signals then act as before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Starts the waiter: onSignal runs on its thread for every signal taken, also for one
    // that came before the start. False when no thread can be had.
    bool Start(std::function<void()> onSignal);

private:
    void wait();

    sigset_t signals_;
    sigset_t before_;
    bool started_ = false;
    std::atomic<bool> ending_{false};
    std::function<void()> onSignal_;
    Thread waiter_;
};

}  // namespace os

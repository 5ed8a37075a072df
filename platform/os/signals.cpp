#include "platform/os/signals.h"

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// The waiter waits on little more than the system's own frames.
constexpr uint32_t kWaiterStack = 64 * 1024;

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sys.pthread_sigmask(SIG_BLOCK, &signals_, &before_);
}

// The waiter is woken by a signal of its set sent to it alone, which it then takes as the
// word to end.
StopSignals::~StopSignals() {
    if (!started_) {
        sys.pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        return;
    }
    if (!waiter_.Running()) return;
    ending_.store(true);
    sys.tgkill(pid_t(waiter_.Id()), SIGTERM);
    waiter_.Join();
}

bool StopSignals::Start(std::function<void()> onSignal) {
    onSignal_ = std::move(onSignal);
    started_ = waiter_.Start([this] { wait(); }, kWaiterStack);
    return started_;
}

void StopSignals::wait() {
    for (;;) {
        const int taken = sys.sigtimedwait(&signals_, nullptr, nullptr);
        if (ending_.load()) return;
        if (taken < 0) {
            if (errno == EINTR) continue;
            return;
        }
        onSignal_();
    }
}

}  // namespace os

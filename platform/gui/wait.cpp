// The GUI thread's sleep between messages. Another thread that queues something for it writes
// an event counter that the sleep polls beside the display's connection; the GUI thread itself
// only marks that it queued something, since it looks at its queues before it sleeps again.
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/wintable.h"
#include "platform/os/syscalls.h"

namespace gui {

namespace {

// Without a counter (the process is out of descriptors) the sleep looks again this often.
constexpr uint32_t uncountedWaitMs = 10;

struct Waker {
    Waker() : fd(os::sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    const int fd;
    std::atomic<bool> queuedByGui{false};
    std::atomic<bool> asleep{false};
};

// Never destroyed: other threads may still post while the process ends.
Waker& waker() {
    static Waker* one = new Waker;
    return *one;
}

int pollTimeout(uint32_t ms) { return ms == INFINITE ? -1 : int(std::min<uint32_t>(ms, INT_MAX)); }

}  // namespace

void WakeGuiThread() {
    Waker& w = waker();
    if (IsGuiThread()) {
        w.queuedByGui.store(true, std::memory_order_relaxed);
        return;
    }
    const uint64_t one = 1;
    // A counter at its limit is readable already.
    [[maybe_unused]] const ssize_t written = os::sys.write(w.fd, &one, sizeof one);
}

bool WaitMessage(uint32_t timeoutMs) {
    Waker& w = waker();
    if (w.queuedByGui.exchange(false, std::memory_order_relaxed)) return true;
    Driver& driver = CurrentDriver();
    if (driver.InputPending()) return true;
    uint32_t wait = std::min(timeoutMs, detail::LayerTimerWait());
    if (w.fd < 0) wait = std::min(wait, uncountedWaitMs);
    pollfd watched[2] = {{w.fd, POLLIN, 0}, {driver.InputHandle(), POLLIN, 0}};
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    w.asleep.store(true);
    const int ready = os::sys.poll(watched, count, pollTimeout(wait));
    w.asleep.store(false);
    if (watched[0].revents & POLLIN) {
        uint64_t woken = 0;
        [[maybe_unused]] const ssize_t read = os::sys.read(w.fd, &woken, sizeof woken);
    }
    return ready != 0;
}

bool test::GuiThreadAsleep() { return waker().asleep.load(); }

}  // namespace gui

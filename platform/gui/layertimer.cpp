// The layer's own timers (scroll bars repeating while held), run when the queue is looked at.
#include <algorithm>
#include <vector>

#include "platform/gui/message.h"
#include "platform/gui/wintable.h"
#include "platform/os/clock.h"

namespace gui::detail {

namespace {

struct LayerTimer {
    uintptr_t key;
    uint32_t due;
    std::function<void()> fire;
};

std::vector<LayerTimer>& layerTimers() {
    static std::vector<LayerTimer> timers;
    return timers;
}

// Whether the tick has reached the due time, across the tick's wrap.
bool timerDue(uint32_t due, uint32_t now) { return int32_t(now - due) >= 0; }

}  // namespace

void StartLayerTimer(uintptr_t key, uint32_t delayMs, std::function<void()> fire) {
    StopLayerTimer(key);
    layerTimers().push_back({key, os::TickCount() + delayMs, std::move(fire)});
}

void StopLayerTimer(uintptr_t key) {
    auto& timers = layerTimers();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [key](const LayerTimer& t) { return t.key == key; }),
                 timers.end());
}

uint32_t LayerTimerWait() {
    const uint32_t now = os::TickCount();
    uint32_t wait = INFINITE;
    for (const LayerTimer& t : layerTimers()) {
        wait = std::min(wait, timerDue(t.due, now) ? 0 : t.due - now);
    }
    return wait;
}

void RunLayerTimers() {
    const uint32_t now = os::TickCount();
    std::vector<LayerTimer> due;
    auto& timers = layerTimers();
    for (auto at = timers.begin(); at != timers.end();) {
        if (timerDue(at->due, now)) {
            due.push_back(std::move(*at));
            at = timers.erase(at);
        } else {
            ++at;
        }
    }
    // A callback starts its timer again when it wants another round.
    for (LayerTimer& t : due) t.fire();
}

}  // namespace gui::detail

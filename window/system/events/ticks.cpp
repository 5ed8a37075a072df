#include "window/system/events/ticks.h"

#include <atomic>

#include "base/core/strings.h"

namespace {

std::atomic<TickSource> tickSource{nullptr};

}  // namespace

uint32_t WdTicks() {
    const TickSource source = tickSource.load(std::memory_order_relaxed);
    return source ? source() : GetTicks();
}

void SetTickSource(TickSource source) { tickSource.store(source); }

namespace {

std::atomic<uint32_t> began{0};
std::atomic<bool> beganMarked{false};

}  // namespace

void MarkTimeBegan() {
    if (!beganMarked.exchange(true)) began.store(WdTicks());
}

uint32_t TimeBegan() { return began.load(); }

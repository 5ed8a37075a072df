/*
 * Keeps one start tick for the application: the exchange lets only the first caller store it.
 */
#include "window/system/events/ticks.h"

#include <atomic>

#include "base/core/strings.h"

namespace {

std::atomic<uint32_t> began{0};
std::atomic<bool> beganMarked{false};

}  // namespace

void MarkTimeBegan() {
    if (!beganMarked.exchange(true)) began.store(GetTicks());
}

uint32_t TimeBegan() { return began.load(); }

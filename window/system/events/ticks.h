// Ticks of the window system: events are stamped and timers fall due by the base library's
// millisecond tick (GetTicks), which wraps after about 49 days; compare ticks by their signed
// difference.
#pragma once
#include <cstdint>

// Whether tick a lies before tick b, across a wrap of the counter.
constexpr bool TickBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// The tick at which the application started (the first call of MarkTimeBegan; 0 before).
void MarkTimeBegan();
uint32_t TimeBegan();

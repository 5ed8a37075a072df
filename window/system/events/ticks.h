// The millisecond tick of the window system: events are stamped and timers fall due by it.
//
// It is the base library's GetTicks unless a tick source is installed; tests install one to
// drive timers without waiting. Install it before events flow and remove it after.
#pragma once
#include <cstdint>

using TickSource = uint32_t (*)();

// The current tick (wraps after about 49 days: compare ticks by their signed difference).
uint32_t WdTicks();
// Installs a tick source; null goes back to GetTicks.
void SetTickSource(TickSource source);
// Whether tick a lies before tick b, across a wrap of the counter.
constexpr bool TickBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// The tick at which the application started (the first call of MarkTimeBegan; 0 before).
void MarkTimeBegan();
uint32_t TimeBegan();

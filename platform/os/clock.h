// Time services: the millisecond tick and sleeping.
#pragma once
#include <cstdint>

namespace os {

// Milliseconds of a monotonic clock, cut to 32 bits (wraps after about 49 days).
uint32_t TickCount();

void SleepMs(uint32_t milliseconds);

}  // namespace os

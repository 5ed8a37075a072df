// Time services: the wall clock as a calendar date and time of day, the millisecond tick and
// sleeping. Every reading goes through the system-call table, so a test can fix the instant.
#pragma once
#include <cstdint>

namespace os {

struct CivilTime {
    int32_t year;
    int32_t month;  // 1-12
    int32_t day;    // 1-31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t weekDay = 0;  // 0 = Sunday to 6 = Saturday
};

// Now, in the local time zone and in UTC.
CivilTime LocalNow();
CivilTime UtcNow();

// The local calendar date and time of an instant given as seconds since 1970 UTC.
CivilTime LocalCivil(int64_t unixSeconds);
// Seconds east of UTC of the local zone at that instant.
int64_t LocalOffset(int64_t unixSeconds);

// Milliseconds of a monotonic clock, cut to 32 bits (wraps after about 49 days).
uint32_t TickCount();

void SleepMs(uint32_t milliseconds);

}  // namespace os

/*
 * Reads the wall clock in whole seconds and breaks it into calendar fields, while ticks come from
 * the monotonic clock, which setting the date does not move.
 */
#include "platform/os/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// A tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
CivilTime Civil(const std::tm& t) {
    return CivilTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min,         t.tm_sec,     t.tm_wday};
}

int64_t WallSeconds() {
    timespec now{};
    sys.clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

}  // namespace

CivilTime LocalCivil(int64_t unixSeconds) {
    const time_t seconds = time_t(unixSeconds);
    std::tm local{};
    sys.localtime_r(&seconds, &local);
    return Civil(local);
}

int64_t LocalOffset(int64_t unixSeconds) {
    const time_t seconds = time_t(unixSeconds);
    std::tm local{};
    if (!sys.localtime_r(&seconds, &local)) return 0;
    return local.tm_gmtoff;
}

CivilTime LocalNow() { return LocalCivil(WallSeconds()); }

// UTC is arithmetic on the clock's reading: no zone to consult.
CivilTime UtcNow() {
    const time_t seconds = time_t(WallSeconds());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return Civil(utc);
}

uint32_t TickCount() {
    timespec now{};
    sys.clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so only the final cast wraps; unsigned differences stay right
    // across one wrap.
    return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

void SleepMs(uint32_t milliseconds) {
    timespec wanted{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep stores the time left in wanted, so the next round sleeps only the
    // remainder.
    while (sys.nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {}
}

}  // namespace os

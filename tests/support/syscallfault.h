// Swaps entries of the system-call table (platform/os/syscalls.h) for the life of an object.
//
//   SyscallFault<&os::Syscalls::write> disk;
//   disk.Short(1, 10).Fail(2, ENOSPC);     // the next write takes 10 bytes, the one after fails
//   SyscallFault<&os::Syscalls::fsync> sync;
//   sync.FailFrom(1, EIO);                 // every fsync from the next one fails
//   SyscallFault<&os::Syscalls::pwrite> crash;
//   crash.Exit(3, 9);                      // the process ends before the third pwrite (in a child)
//
//   TestClock clock(kLeapDay, 3600);       // now is that instant, in a zone one hour east of UTC
//
// Calls are counted from the swap: 1 is the next call. A call no rule names goes to the system.
// One object per entry at a time; make and drop them while no other thread calls the system.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/os/syscalls.h"

namespace tltest {

template <auto Entry>
class SyscallFault {
    using Fn = std::remove_reference_t<decltype(os::sys.*Entry)>;

public:
    SyscallFault() {
        real_ = os::sys.*Entry;
        rules_.clear();
        calls_ = 0;
        os::sys.*Entry = Hook(Fn{});
    }
    ~SyscallFault() { os::sys.*Entry = real_; }
    SyscallFault(const SyscallFault&) = delete;
    SyscallFault& operator=(const SyscallFault&) = delete;

    // The nth call fails with the errno value and answers the failure result: -1, a null
    // pointer, or the given result for calls that answer an error number (the pthread ones).
    SyscallFault& Fail(uint32_t nth, int error) {
        return add({nth, false, kFail, error, 0, false});
    }
    SyscallFault& Fail(uint32_t nth, int error, long result) {
        return add({nth, false, kFail, error, result, true});
    }
    // The same for the nth call and every one after it.
    SyscallFault& FailFrom(uint32_t nth, int error) {
        return add({nth, true, kFail, error, 0, false});
    }
    // The nth call (a read or a write) is made with its count cut to at most bytes.
    SyscallFault& Short(uint32_t nth, size_t bytes) {
        return add({nth, false, kShort, 0, long(bytes), false});
    }
    // The process ends with the code at the nth call, before the call is made.
    SyscallFault& Exit(uint32_t nth, int code) { return add({nth, false, kExit, 0, code, false}); }
    // The process is killed (SIGKILL) at the nth call, before the call is made, whatever its
    // other threads are doing: nothing of it runs on, not even a sanitizer's exit checks.
    SyscallFault& Kill(uint32_t nth) { return add({nth, false, kKill, 0, 0, false}); }

    // The calls made since the swap, failed or not.
    uint32_t Calls() const { return calls_.load(); }

private:
    enum Action { kFail, kShort, kExit, kKill };
    struct Rule {
        uint32_t nth;
        bool from;
        Action action;
        int error;
        long value;
        bool explicitResult;
    };

    SyscallFault& add(const Rule& rule) {
        rules_.push_back(rule);
        return *this;
    }

    static const Rule* ruleFor(uint32_t call) {
        for (const Rule& r : rules_) {
            if (r.nth == call || (r.from && call > r.nth)) return &r;
        }
        return nullptr;
    }

    template <typename R>
    static R failed(const Rule& rule) {
        errno = rule.error;
        if constexpr (std::is_pointer_v<R>) {
            return nullptr;
        } else if constexpr (std::is_void_v<R>) {
            return;
        } else {
            return rule.explicitResult ? R(rule.value) : R(-1);
        }
    }

    template <typename R, typename... A>
    static R Call(A... args) {
        const Rule* rule = ruleFor(++calls_);
        if (!rule) return real_(args...);
        switch (rule->action) {
            case kExit: _exit(int(rule->value));
            case kKill:
                kill(getpid(), SIGKILL);
                for (;;) pause();
            case kFail: return failed<R>(*rule);
            case kShort: break;
        }
        std::tuple<A...> cut(args...);
        if constexpr (sizeof...(A) >= 3) {
            if constexpr (std::is_same_v<std::tuple_element_t<2, std::tuple<A...>>, size_t>) {
                auto& count = std::get<2>(cut);
                if (count > size_t(rule->value)) count = size_t(rule->value);
            }
        }
        return std::apply(real_, cut);
    }

    template <typename R, typename... A>
    static constexpr Fn Hook(R (*)(A...)) {
        return &Call<R, A...>;
    }

    static inline Fn real_ = nullptr;
    static inline std::vector<Rule> rules_;
    static inline std::atomic<uint32_t> calls_{0};
};

// The wall clock stopped at an instant (seconds since 1970 UTC) in a zone the given seconds east
// of UTC, with no summer time; the tick starts at 0 there. Advance moves both.
class TestClock {
public:
    explicit TestClock(int64_t unixSeconds, int64_t zoneOffset = 0) {
        now_ = unixSeconds;
        tick_ = 0;
        offset_ = zoneOffset;
        realClock_ = os::sys.clock_gettime;
        realZone_ = os::sys.localtime_r;
        os::sys.clock_gettime = &Now;
        os::sys.localtime_r = &Local;
    }
    ~TestClock() {
        os::sys.clock_gettime = realClock_;
        os::sys.localtime_r = realZone_;
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(int64_t milliseconds) {
        tick_ += milliseconds;
        now_ += milliseconds / 1000;
    }

    // Seconds since 1970 UTC of a date and time written in UTC.
    static int64_t At(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                      int32_t minute = 0, int32_t second = 0) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return int64_t(timegm(&t));
    }

private:
    static int Now(clockid_t clock, timespec* now) {
        if (clock == CLOCK_MONOTONIC) {
            now->tv_sec = time_t(tick_ / 1000);
            now->tv_nsec = long(tick_ % 1000) * 1000000;
        } else {
            now->tv_sec = time_t(now_);
            now->tv_nsec = 0;
        }
        return 0;
    }

    static std::tm* Local(const time_t* seconds, std::tm* local) {
        const time_t shifted = *seconds + time_t(offset_);
        if (!gmtime_r(&shifted, local)) return nullptr;
        local->tm_gmtoff = long(offset_);
        local->tm_isdst = 0;
        return local;
    }

    static inline int64_t now_ = 0;
    static inline int64_t tick_ = 0;
    static inline int64_t offset_ = 0;
    static inline decltype(os::Syscalls::clock_gettime) realClock_ = nullptr;
    static inline decltype(os::Syscalls::localtime_r) realZone_ = nullptr;
};

}  // namespace tltest

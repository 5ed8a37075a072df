/*
 * Formats printf-style text and event records into strings and passes them to the virtual Write,
 * where a concrete log decides the destination. Logf and Log both end there, while EventRecord
 * only builds the text. All logs share one atomic pointer to the current log, set on construction
 * and withdrawn on destruction.
 */
#include "window/system/graphics/log.h"

#include <cstdarg>
#include <cstdio>

#include "base/core/syslog.h"
#include "window/system/events/event.h"

namespace {

std::string formatted(const char* format, va_list args) {
    // Measuring uses up an argument list, so it runs on a copy and leaves args for the second
    // pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return std::string();
    // The extra byte holds the terminating zero that vsnprintf writes; pop_back drops it. "ab"
    // takes 3 bytes, then 2.
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    return text;
}

}  // namespace

CLog::CLog() { theLog.store(this, std::memory_order_release); }

CLog::~CLog() {
    // Only a log that is still current clears the pointer; a later one stays current.
    CLog* self = this;
    theLog.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void CLog::Logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    Write(text.c_str());
}

void CLog::Log(CEvent& event) { Write(EventRecord(event).c_str()); }

std::string CLog::EventRecord(const CEvent& event) {
    int16_t l = 0;
    int16_t t = 0;
    int16_t w = 0;
    int16_t h = 0;
    event.GetRect(&l, &t, &w, &h);
    const auto receiver = (unsigned long)(uintptr_t)event.Receiver();
    const auto arg = (long)event.GetArg();
    const auto when = (long)event.When();
    const auto key = (long)event.Key();
    const auto mods = (long)event.GetMods();
    // Code 0x8001 prints as what=1, code 0xF as wind=f and without a sender.
    if (event.What() > 0x7FFF) {
        return printed(
            "what=%x, rec=%lx, snd=%lx, arg=%ld, tim=%ld, key=%ld, mod=%ld, l=%d, t=%d, w=%d, h=%d",
            event.What() - 0x8000, receiver, (unsigned long)(uintptr_t)event.Sender(), arg, when,
            key, mods, l, t, w, h);
    }
    return printed("wind=%x, rec=%lx, arg=%ld, tim=%ld, key=%ld, mod=%ld, l=%d, t=%d, w=%d, h=%d",
                   event.What(), receiver, arg, when, key, mods, l, t, w, h);
}

void CSysLogLog::Write(const char* text) { SysLog::Log('E', "%s", text); }

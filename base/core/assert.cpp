#include "base/core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/syslog.h"
#include "platform/os/debugout.h"

namespace {

// Set while this thread reports a failure: an assertion raised by the log itself while it
// writes the message ends the process at once instead of logging again.
thread_local bool failing = false;

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    if (!failing && SysLog::Logger()) {
        failing = true;
        SysLog::Log('X', "%s", message);
        // Buffered lines would be lost with the process.
        SysLog::Flush();
    } else {
        os::DebugOutput(message);
    }
    std::abort();
}

// The module's name alone, as the message names it.
const char* baseName(const char* file) {
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    return slash ? slash + 1 : (file ? file : "");
}

}  // namespace

int tlAssert(const char* expression, const char* file, int line) {
    char message[1024];
    std::snprintf(message, sizeof message, "Assert:\n%s\n%s at line %d", expression, baseName(file),
                  line);
    fail(message);
}

int tlAssertM(const char* expression, const char* text, const char* file, int line) {
    char message[1024];
    std::snprintf(message, sizeof message, "Assert: %s\n%s\n%s at line %d", text, expression,
                  baseName(file), line);
    fail(message);
}

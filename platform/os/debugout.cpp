#include "platform/os/debugout.h"

#include <cerrno>
#include <cstring>

#include "platform/os/syscalls.h"

namespace os {

// Straight to descriptor 2, unbuffered as standard error is; a line that cannot be written
// is dropped, as a debugger that is not listening would drop it.
void DebugOutput(const char* text) {
    static const bool enabled = sys.getenv("TOLVANE_DEBUG_OUTPUT") != nullptr;
    if (!enabled || !text) return;
    for (size_t done = 0, n = std::strlen(text); done < n;) {
        const ssize_t written = sys.write(2, text + done, n - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += size_t(written);
    }
}

}  // namespace os

#include "platform/os/debugout.h"

#include <cstdio>
#include <cstdlib>

namespace os {

void DebugOutput(const char* text) {
    static const bool enabled = std::getenv("TOLVANE_DEBUG_OUTPUT") != nullptr;
    if (enabled && text) std::fputs(text, stderr);
}

}  // namespace os

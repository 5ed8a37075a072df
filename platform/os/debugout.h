// The debugger output: silent unless TOLVANE_DEBUG_OUTPUT is set, then standard error.
#pragma once

namespace os {

void DebugOutput(const char* text);

}  // namespace os

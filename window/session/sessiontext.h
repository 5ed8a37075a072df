// Text helpers the session's handlers share over texts of any length.
// Internal to the session's handlers: not part of window/wendra.h.
#pragma once
#include <string>

#include "base/core/strings.h"

// Every run of blanks as one blank.
inline std::string SessionSqueeze(const std::string& text) {
    std::string squeezed;
    for (char c : text) {
        if (IsBlank(c) && !squeezed.empty() && IsBlank(squeezed.back())) continue;
        squeezed += c;
    }
    return squeezed;
}

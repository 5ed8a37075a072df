// Text helpers the session's handlers share over texts of any length.
// Internal to the session's handlers: not part of window/wendra.h.
#pragma once
#include <string>

#include "base/core/strings.h"

// The text without blanks at either end.
inline std::string SessionTrim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Every run of blanks as one blank.
inline std::string SessionSqueeze(const std::string& text) {
    std::string squeezed;
    for (char c : text) {
        if (IsBlank(c) && !squeezed.empty() && IsBlank(squeezed.back())) continue;
        squeezed += c;
    }
    return squeezed;
}

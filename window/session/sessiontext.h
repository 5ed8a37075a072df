// Text helpers the session's handlers share over texts of any length.
// Internal to the session's handlers: not part of window/wendra.h.
#pragma once
#include <string>

#include "base/core/strings.h"

// Whether a manifest field holds a value: one that holds only blanks counts as missing. A book
// whose template is its root topic's manifest cleared gives every new topic Font, Wrap and
// Rect without values, and they must not place that topic's window at 0,0 or switch its word
// wrap off.
inline bool SessionFieldHolds(const std::string& field) { return !Trimmed(field).empty(); }

// Every run of blanks as one blank.
inline std::string SessionSqueeze(const std::string& text) {
    std::string squeezed;
    for (char c : text) {
        if (IsBlank(c) && !squeezed.empty() && IsBlank(squeezed.back())) continue;
        squeezed += c;
    }
    return squeezed;
}

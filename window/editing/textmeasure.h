// Measuring one line of text for the views that draw it themselves (the text window, the XUL
// editor, the text box). Columns are byte offsets that stand on character starts: valid UTF-8
// makes one character of its bytes, any other byte is one of its own, as the font draws them.
// Searches along a line halve over its character starts, so that a line costs a few
// measurements rather than one per prefix.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "window/system/graphics/font.h"

namespace textmeasure {

// The offset after the character that starts at (or holds) column; the text's length at its end.
int32_t CharAfter(const std::string& text, int32_t column);
// The start of the character before column; 0 at the start.
int32_t CharBefore(const std::string& text, int32_t column);
// The start of the character that holds column (column itself beyond the text).
int32_t CharStart(const std::string& text, int32_t column);
// The number of characters in text[from, to).
int32_t CharCount(const std::string& text, int32_t from, int32_t to);
// The character starts of text[from, to), in order.
std::vector<int32_t> CharStarts(const std::string& text, int32_t from, int32_t to);
// The width of text[from, to) in the font, of any length.
int32_t Width(CFont* font, const std::string& text, int32_t from, int32_t to);
// Whether the text is exactly one character of two or more bytes of valid UTF-8.
bool OneWideChar(const std::string& text);

// The first k of 0 .. n - 1 for which passes(k) holds, where passes holds for every k from some
// point on and for none before it; n when it never holds.
template <class Passes>
size_t FirstPassing(size_t n, Passes passes) {
    size_t low = 0;
    size_t high = n;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (passes(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

}  // namespace textmeasure

/*
 * Steps through and measures one line of text by byte offset. CEditWindow decides where characters
 * begin and end, so counting, listing and stepping here agree with one another on what a character
 * is.
 */
#include "window/editing/textmeasure.h"

#include <algorithm>

#include "window/editing/editwin.h"

namespace textmeasure {

namespace {

// The font measures at most this many bytes at a time.
constexpr int32_t kMeasuredAtOnce = 32767;

}  // namespace

int32_t CharAfter(const std::string& text, int32_t column) {
    // Column is first moved back to its character's start, so a column inside a character still
    // answers that character's end.
    return CEditWindow::charAfter(text, CharStart(text, column));
}

int32_t CharBefore(const std::string& text, int32_t column) {
    return CEditWindow::charBefore(text, CharStart(text, column));
}

int32_t CharStart(const std::string& text, int32_t column) {
    return CEditWindow::charStart(text, column);
}

int32_t CharCount(const std::string& text, int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t at = std::max(from, 0); at < std::min(to, int32_t(text.size()));
         at = CEditWindow::charAfter(text, at)) {
        ++n;
    }
    return n;
}

std::vector<int32_t> CharStarts(const std::string& text, int32_t from, int32_t to) {
    std::vector<int32_t> starts;
    to = std::min(to, int32_t(text.size()));
    for (int32_t at = std::max(from, 0); at < to; at = CEditWindow::charAfter(text, at)) {
        starts.push_back(at);
    }
    return starts;
}

int32_t Width(CFont* font, const std::string& text, int32_t from, int32_t to) {
    from = std::clamp(from, 0, int32_t(text.size()));
    to = std::clamp(to, from, int32_t(text.size()));
    if (!font) return 0;
    int32_t wide = 0;
    for (int32_t at = from; at < to; at += kMeasuredAtOnce) {
        // The font takes a 16-bit count, so 40000 bytes are measured as 32767 and 7233 and the
        // widths added.
        const int32_t n = std::min(to - at, kMeasuredAtOnce);
        wide += font->GetTextWide(text.c_str() + at, int16_t(n));
    }
    return wide;
}

bool OneWideChar(const std::string& text) {
    // 0xC2 is the lowest byte that can lead a multi-byte UTF-8 character; the first character must
    // also end where the text does.
    return text.size() >= 2 && uint8_t(text[0]) >= 0xC2 &&
           CEditWindow::charAfter(text, 0) == int32_t(text.size());
}

}  // namespace textmeasure

// Reading text that is valid UTF-8 where it can be and Latin-1 where it is not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gui::detail {

// The character at text[at], and at moved past it: a well-formed UTF-8 sequence gives its
// code point; any other byte (a stray continuation, a truncated or overlong sequence, a
// surrogate, beyond U+10FFFF) stands for itself, its Latin-1 character.
inline uint32_t NextChar(std::string_view text, size_t& at) {
    const uint8_t lead = uint8_t(text[at++]);
    if (lead < 0xC2 || lead > 0xF4) return lead;
    const int32_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (at + size_t(more) > text.size()) return lead;
    uint32_t ch = lead & (0x3F >> more);
    for (int32_t i = 0; i < more; ++i) {
        const uint8_t next = uint8_t(text[at + size_t(i)]);
        if ((next & 0xC0) != 0x80) return lead;
        ch = ch << 6 | (next & 0x3F);
    }
    const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return lead;
    at += size_t(more);
    return ch;
}

}  // namespace gui::detail

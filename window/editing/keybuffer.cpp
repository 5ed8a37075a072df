/*
 * Gathers keys in the caller's zero-terminated buffer until the application's translator resolves
 * them; an unfinished sequence stays for the next key, and a wide character skips translation.
 */
#include "window/editing/keybuffer.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "window/editing/commands.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"

namespace keybuffer {

void Clear(std::span<char> buffer) { std::fill(buffer.begin(), buffer.end(), '\0'); }

void Append(std::span<char> buffer, const std::string& key, uint8_t modifiers) {
    size_t used = strnlen(buffer.data(), buffer.size());
    const size_t needed = (used == 0 && modifiers ? 1 : 0) + key.size();
    // Keeps room for a closing zero: of 128 bytes, 126 used plus one fits, while 127 plus one
    // drops the pending sequence.
    if (used + needed >= buffer.size()) {
        Clear(buffer);
        used = 0;
    }
    if (used == 0 && modifiers) buffer[used++] = char(modifiers);
    for (char c : key) {
        // After a prefix, even the key's first byte goes through CapChr.
        if (used > 0) CapChr(c);
        buffer[used++] = c;
    }
}

bool Translate(std::span<char> buffer) {
    CApplication* app = CApplication::App();
    TPtr<CTranslate> translator = app ? app->Translator() : TPtr<CTranslate>();
    const int16_t result =
        translator ? translator->TranslateString(buffer.data(), int16_t(buffer.size())) : trNone;
    // A missing translator counts as trNone, so the keys are dropped.
    if (result == trNone) Clear(buffer);
    return result == trFound;
}

void TypeWide(std::span<char> buffer, const std::string& character) {
    Clear(buffer);
    buffer[0] = char(ED_UTF8);
    // Two bytes stay reserved, for ED_UTF8 and the closing zero.
    std::memcpy(buffer.data() + 1, character.data(), std::min(character.size(), buffer.size() - 2));
}

}  // namespace keybuffer

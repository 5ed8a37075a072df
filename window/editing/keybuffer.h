// The key buffer of the editing views (the edit field, the text window, the XUL editor and text
// box): typed keys gather in a fixed array as a C string until the application's key translator
// finds the command bytes they stand for, which replace them. GUI thread.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace keybuffer {

// Appends the key's bytes, after the modifier prefix when the buffer is empty and one is given;
// every byte after the buffer's first is upper-cased. A sequence longer than the buffer holds
// matches no binding: it is dropped, and the key begins a new one.
void Append(std::span<char> buffer, const std::string& key, uint8_t modifiers);
// Translates the keys in place: true when they make a binding, the buffer then holding its
// command bytes; the buffer is cleared when they can begin none (or there is no translator).
bool Translate(std::span<char> buffer);
// A character beyond ASCII binds to nothing: the buffer holds it as typed text, which ends any
// pending sequence.
void TypeWide(std::span<char> buffer, const std::string& character);
void Clear(std::span<char> buffer);

}  // namespace keybuffer

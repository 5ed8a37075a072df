/*
 * Stores a text in the object or on the heap, by its length. The init step overwrites the bytes
 * without freeing, so it may run only on an object that owns no allocation. Replacing a text
 * therefore builds a fresh one and moves it in.
 */
#include "base/core/shorttext.h"

#include <cstring>
#include <utility>

void ShortText::setInline(size_t size) {
    inline_[size] = '\0';
    inline_[kInline] = char(kInline - size);
}

void ShortText::init(std::string_view text) {
    if (text.size() <= kInline) {
        std::memcpy(inline_, text.data(), text.size());
        setInline(text.size());
        return;
    }
    heap_.text = new char[text.size() + 1];
    std::memcpy(heap_.text, text.data(), text.size());
    heap_.text[text.size()] = '\0';
    // A text of 20 bytes gives 0x8000000000000014.
    heap_.sizeAndTag = uint64_t(text.size()) | (uint64_t(kHeapTag) << 56);
}

void ShortText::free() {
    if (onHeap()) delete[] heap_.text;
}

ShortText::ShortText(ShortText&& other) noexcept {
    std::memcpy(inline_, other.inline_, sizeof inline_);
    // Without this, both objects would delete the same allocation.
    other.setInline(0);
}

ShortText& ShortText::operator=(const ShortText& other) {
    if (this != &other) assign(other.view());
    return *this;
}

ShortText& ShortText::operator=(ShortText&& other) noexcept {
    if (this != &other) {
        free();
        std::memcpy(inline_, other.inline_, sizeof inline_);
        other.setInline(0);
    }
    return *this;
}

// The new text may be a part of the old one: it is copied before the old room goes.
void ShortText::assign(std::string_view text) {
    ShortText fresh;
    fresh.init(text);
    *this = std::move(fresh);
}

// ShortText: an owned, zero-terminated byte text in 16 bytes, half a std::string. A text of up
// to 15 bytes lies in the object itself; a longer one takes one allocation of its exact size.
// Meant for the many small texts that objects of a large tree each keep (a node's name).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ShortText {
public:
    // The longest text kept in the object.
    static constexpr size_t kInline = 15;

    ShortText() { setInline(0); }
    // A null text is the empty text.
    explicit ShortText(const char* text) { init(text); }
    ShortText(const ShortText& other) { init(other.view()); }
    ShortText(ShortText&& other) noexcept;
    ShortText& operator=(const ShortText& other);
    ShortText& operator=(ShortText&& other) noexcept;
    ~ShortText() { free(); }

    // A null text is the empty text.
    void assign(const char* text) { assign(std::string_view(text ? text : "")); }
    void assign(std::string_view text);

    const char* c_str() const { return onHeap() ? heap_.text : inline_; }
    size_t size() const { return onHeap() ? size_t(heap_.sizeAndTag & kSizeMask) : length(); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {c_str(), size()}; }
    std::string str() const { return std::string(view()); }
    const char* begin() const { return c_str(); }
    const char* end() const { return c_str() + size(); }

private:
    // The last byte tells the forms apart: inline, it holds the room left after the text (so a
    // text of 15 bytes ends in the zero that terminates it); on the heap, kHeapTag.
    static constexpr uint8_t kHeapTag = 0x80;
    static constexpr uint64_t kSizeMask = (uint64_t(1) << 56) - 1;
    bool onHeap() const { return uint8_t(inline_[kInline]) == kHeapTag; }
    size_t length() const { return kInline - uint8_t(inline_[kInline]); }
    void setInline(size_t size);
    void init(std::string_view text);
    void init(const char* text) { init(std::string_view(text ? text : "")); }
    void free();

    union {
        char inline_[kInline + 1];
        struct {
            char* text;
            uint64_t sizeAndTag;
        } heap_;
    };
};

static_assert(sizeof(ShortText) == 16);
// The tag is the size word's top byte only where that byte comes last.
static_assert(std::endian::native == std::endian::little);

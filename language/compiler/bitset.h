// CBitset: a set of the integers 0 to 127, passed and returned by value. The compiler's sets of
// expected symbols and the runtime's sets of lines and cells are CBitsets.
//
// An element of maxElm or more is a programmer's error (the callers' largest element is 68).
#pragma once
#include <cstdint>

class CBitset {
public:
    static constexpr uint16_t maxElm = 128;

    constexpr CBitset() = default;
    CBitset(uint16_t i);  // NOLINT: {a} + {b} + fsys is how the parsers build their sets

    bool In(uint16_t i) const { return Test(i); }
    // Every member of s is a member here.
    bool In(CBitset s) const;
    bool Empty() const;
    void Clear();
    void Set(uint16_t i, bool on);
    bool Test(uint16_t i) const;

    bool operator==(CBitset s) const;
    bool operator!=(CBitset s) const { return !(*this == s); }
    CBitset operator&(CBitset s) const;
    CBitset operator|(CBitset s) const;
    CBitset operator+(CBitset s) const { return *this | s; }
    // The members here that are not in s.
    CBitset operator-(CBitset s) const;
    CBitset operator&=(CBitset s) { return *this = *this & s; }
    CBitset operator|=(CBitset s) { return *this = *this | s; }
    CBitset operator+=(CBitset s) { return *this = *this | s; }
    CBitset operator-=(CBitset s) { return *this = *this - s; }

private:
    static constexpr int kWords = maxElm / 32;
    static void check(uint16_t i);

    uint32_t bits_[kWords] = {};
};

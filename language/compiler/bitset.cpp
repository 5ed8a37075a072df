/*
 * Element i is kept as bit i % 32 of word i / 32, so the set operations work a word at a time,
 * while Set and Test check the range before they touch a word.
 */
#include "language/compiler/bitset.h"

#include "base/core/assert.h"

void CBitset::check(uint16_t i) { TL_ASSERT_AS(i < maxElm, "_i < maxElm"); }

CBitset::CBitset(uint16_t i) { Set(i, true); }

// Nothing of s may be left once this set's members are taken out, so the empty set is in every
// set.
bool CBitset::In(CBitset s) const { return (s - *this).Empty(); }

bool CBitset::Empty() const {
    for (uint32_t word : bits_) {
        if (word) return false;
    }
    return true;
}

void CBitset::Clear() {
    for (uint32_t& word : bits_) word = 0;
}

void CBitset::Set(uint16_t i, bool on) {
    check(i);
    // Element 68 is bit 4 of word 2.
    const uint32_t bit = 1u << (i % 32);
    if (on) {
        bits_[i / 32] |= bit;
    } else {
        bits_[i / 32] &= ~bit;
    }
}

bool CBitset::Test(uint16_t i) const {
    check(i);
    return bits_[i / 32] >> (i % 32) & 1;
}

bool CBitset::operator==(CBitset s) const {
    for (int w = 0; w < kWords; ++w) {
        if (bits_[w] != s.bits_[w]) return false;
    }
    return true;
}

CBitset CBitset::operator&(CBitset s) const {
    for (int w = 0; w < kWords; ++w) s.bits_[w] &= bits_[w];
    return s;
}

CBitset CBitset::operator|(CBitset s) const {
    for (int w = 0; w < kWords; ++w) s.bits_[w] |= bits_[w];
    return s;
}

CBitset CBitset::operator-(CBitset s) const {
    // s is a copy, so it can take the result while its old word is still being read.
    for (int w = 0; w < kWords; ++w) s.bits_[w] = bits_[w] & ~s.bits_[w];
    return s;
}

// CBlowfish: the Blowfish block cipher in cipher block chaining mode, applied to buffers in place.
#pragma once
#include <array>

#include "base/core/atom.h"

class CBlowfish : public CAtom {
    TL_TYPE(Blowfish, CAtom)
public:
    static constexpr uint32_t kMaxKey = 56;
    static constexpr uint32_t kBlockSize = 8;

    // Keys the object. A key of 0 or more than kMaxKey bytes leaves it without a key: Error()
    // is errBlowfishKey and Encrypt/Decrypt refuse.
    CBlowfish(const char* key, uint32_t length);

    // The published key schedule, started afresh from the initial tables, so that re-keying
    // gives the same cipher as a new object. False (errBlowfishKey, no key held) for a key
    // of 0 or more than kMaxKey bytes.
    bool initialize(const char* key, uint32_t length);

    // Enciphers or deciphers size bytes in place. Each 8-byte block is two little-endian
    // words, the first the left half. False, with the buffer untouched, when the object holds
    // no key (errBlowfishKey) or size is not a multiple of 8 (errBlowfishSize).
    bool Encrypt(char* buffer, uint32_t size);
    bool Decrypt(char* buffer, uint32_t size);

    // One block, given as its left and right halves, in place.
    void encipher(uint32_t* left, uint32_t* right) const;
    void decipher(uint32_t* left, uint32_t* right) const;

    // XORs the word in place with the value. (`xor` itself is a reserved token in C++.)
    static void Xor(uint32_t* word, uint32_t value) { *word ^= value; }

private:
    uint32_t f(uint32_t x) const;
    void resetTables();
    void mixKey(const unsigned char* key, uint32_t length);
    bool checkCall(const char* buffer, uint32_t size);

    // Each object has its own key schedule.
    std::array<uint32_t, 18> p_;
    std::array<std::array<uint32_t, 256>, 4> s_;
    bool keyed_ = false;
};

// Address tokens (internal to the bindings). Addresses never cross into scripts as numbers,
// and no script number becomes an address: where a member gives the address of bytes that an
// object owns, the script gets a token, a number that stands for the object, where its bytes
// are found and how many from an offset; where a member takes an address, the script gives a
// token back and the binding takes the object's bytes as they are at that moment. 0 is no
// token; an invented number, or one too old, resolves to nothing.
//
// A token holds its object: the newest kTokens tokens stay good, older ones lapse, so the
// objects they held go.
#pragma once
#include <cstdint>

#include "base/core/atom.h"

namespace binding {

// The bytes an object owns now and how many (0 and null when it owns none).
using aLocate = uint8_t* (*)(CAtom* owner, uint32_t& size);

constexpr uint32_t kTokens = 256;

// A token for size bytes from offset of the owner's bytes; 0 without an owner.
uint32_t IssueToken(CAtom* owner, aLocate locate, uint32_t offset, uint32_t size);

struct aBytes {
    TPtr<CAtom> owner;  // keeps the bytes while they are used
    uint8_t* address = nullptr;
    uint32_t size = 0;
};

// The bytes a token stands for, clamped to what its object holds now; false (and no bytes)
// for a number that is no live token.
bool RedeemToken(uint32_t token, aBytes& bytes);

}  // namespace binding

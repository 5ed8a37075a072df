// The bytes of a chunk as address tokens locate them (internal to the bindings).
#pragma once
#include <cstdint>

#include "base/core/atom.h"

namespace binding {

// The data a chunk holds now and how many bytes; null and 0 without data.
uint8_t* ChunkBytes(CAtom* chunk, uint32_t& size);

}  // namespace binding

// Definitions shared by every part of the base library.
#pragma once
#include <cstdint>

#include "base/core/assert.h"
#include "base/core/ptr.h"

// Sizes of the fixed text buffers used throughout the system.
constexpr uint16_t sizeString = 1024;
constexpr uint16_t sizeLine = 512;
constexpr uint16_t sizeName = 128;
constexpr uint16_t sizeWord = 32;

// Where an item goes in, or where the cursor goes after a removal.
enum AtWhere : int32_t {
    atHead = 0,
    atBefore = 1,
    atAfter = 2,
    atTail = 3,
    atSorted = 4,
    atSortedUnique = 5,
};

// Scope of the dirty flag operations.
enum depth : int32_t { depthSelf = 0, depthDeep = 1 };

// Which end of a text a trim works on; other values trim nothing.
enum whichEnd : int32_t { weStart = 0, weBoth = 1, weEnd = 2 };

// How a search text must stand in a line.
enum matchPart : int32_t { mpAnywhere = 1, mpWord = 2, mpLine = 4, mpRegX = 8 };

// Type codes of the language library's classes, beside the base library's (base/core/typecodes.h).
#pragma once
#include <cstdint>

enum : int16_t {
    iGlobal = 204, iGlobals = 205, iImpList = 207, iModDesc = 209, iModDict = 210, iModItem = 211,
};

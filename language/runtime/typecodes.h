// Type codes of the language library's classes, beside the base library's (base/core/typecodes.h).
#pragma once
#include <cstdint>

enum : int16_t {
    iObject = 53,
    iClass = 201,
    iClasses = 202,
    iGlobal = 204,
    iGlobals = 205,
    iZintrel = 206,
    iImpList = 207,
    iMethod = 208,
    iModDesc = 209,
    iModDict = 210,
    iModItem = 211,
    iMthds = 212,
    iTypes = 213,
};

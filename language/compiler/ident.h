// anIdent: one entry of the symbol table that the runtime keeps for its compiler. Entry 0 is never
// a symbol (the search puts the wanted name there as a sentinel); the standard symbols, then the
// library constants, then the compiled unit's symbols follow, and the table is cut back like a
// stack when a scope ends.
#pragma once
#include <cstdint>

#include "language/compiler/modfile.h"
#include "language/compiler/symbols.h"

constexpr int kMaxSymbols = 4096;
// Type indexes of the scalar types, and of a value typed only at run time.
enum : int16_t { typBool = 1, typInt = 2, typReal = 3, typStr = 4, typDynamic = 8 };
// Rows and columns of the parameter-type table.
constexpr int kParamRows = 256;
constexpr int kParamColumns = 8;

struct anIdent {
    virtual ~anIdent() = default;

    // val in two halves: a slot, offset or procedure number (low) and a count (high).
    int16_t Low() const { return int16_t(uint16_t(uint32_t(val) & 0xFFFF)); }
    int16_t High() const { return int16_t(uint16_t(uint32_t(val) >> 16)); }
    void SetLowHigh(int16_t low, int16_t high) {
        val = int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16);
    }

    char name[kMaxWord + 1] = {};  // case is ignored when names are compared
    int16_t lvl = 0;               // nesting level; the standard constants have -1
    int16_t sid = 0;               // a standard procedure's code, 0x4000 set
    int16_t typ = 0;               // type index: 1-4 the scalars, 8 dynamic, 0 not yet known
    int16_t loadTyp = 0;
    anObj knd = anObj(0);
    // A constant's value (a text constant: minus its line in the string-constant list); a
    // procedure's number or parameter-type row with its parameter count.
    int32_t val = 0;
    int16_t size = 0;
};

// The type index of a type character ("?", "#", "%", "$"); 0 for any other character.
inline int16_t ScalarType(char c) {
    switch (c) {
        case '?': return typBool;
        case '#': return typInt;
        case '%': return typReal;
        case '$': return typStr;
        default: return 0;
    }
}

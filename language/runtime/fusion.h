// aFused: an integer operation of three or four instructions that the interpreter runs as one
// step, found once when a module is loaded:
//
//     lod x;  lod y | lit c;  opi k;  [jpz t | jpn t | sto z]
//
// x and y are variables of the running procedure (lod 0) or its parameters (lod 0xFF), c an
// integral literal, k an operator with two operands, and the result goes to the jump, the store
// or the stack. A procedure's table has one entry per code word; only the entry of a lod that
// starts such a sequence holds one. The entry says what the words are; whether the cells hold
// integers, and whether they lie inside their frames, is for the interpreter to check each time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct aFused {
    enum : uint8_t { rNone, rLiteral, rVariable, rParameter };  // where y comes from
    enum : uint8_t { tStack, tJpz, tJpn, tStore };              // what takes the result

    uint8_t right = rNone;  // rNone: no sequence starts at this word
    uint8_t then = tStack;
    int16_t code = 0;      // k
    uint16_t words = 0;    // from the lod to the opi, both included
    int16_t target = 0;    // t (a word) or z (a variable)
    uint32_t operand = 0;  // c, or y's cell number (a parameter's as a signed 16-bit value)
};

// The table of a procedure's words (the end word included).
std::vector<aFused> FuseCode(const uint32_t* code, size_t words);

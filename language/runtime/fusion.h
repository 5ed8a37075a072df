// aFused: what the interpreter runs as one step from an instruction, found once when a module is
// loaded. A procedure's table has one entry per code word; only the entry of an instruction that
// starts one of these holds one (kind other than kNone):
//
//     kPair     lod x;  lod y | lit c;  opi k;  [jpz t | jpn t | sto z]
//     kTop      lod y | lit c;  opi k;  [jpz t | jpn t]        the top cell is the left operand
//     kTest     opi k;  jpz t | jpn t
//     kLine     lin or jmp: the markers and jumps that follow each other from here
//     kPopLoad  pop n;  ldf
//     kReturn   stf;  opi 0
//
// x and y are variables of the running procedure (lod 0) or its parameters (lod 0xFF), c an
// integral literal, k an operator with two operands. The entry says what the words are; whether
// the cells hold integers, and whether they lie inside their frames, is for the interpreter to
// check each time. Where the code goes on after a sequence is found here too: line markers and
// unconditional jumps are followed, so that the interpreter sets the line the last marker on the
// way sets and goes straight to the next other instruction (a conditional jump's target alike).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A power of two in size: the interpreter finds an entry on almost every step.
struct alignas(32) aFused {
    enum : uint8_t { kNone, kPair, kTop, kTest, kLine, kPopLoad, kReturn };
    enum : uint8_t { rNone, rLiteral, rVariable, rParameter };  // where y comes from (kPair)
    enum : uint8_t { tStack, tJpz, tJpn, tStore };              // what takes the result
    static constexpr int32_t kNoLine = INT32_MIN;               // no marker on the way

    uint8_t kind = kNone;
    uint8_t right = rNone;
    uint8_t then = tStack;
    int16_t code = 0;        // k
    uint16_t words = 0;      // from the first instruction to the opi, both included
    int16_t target = 0;      // t (a word) or z (a variable)
    uint32_t operand = 0;    // c, or y's cell number (a parameter's as a signed 16-bit value)
    uint16_t next = 0;       // the word the code goes on at after the whole sequence
    uint16_t landing = 0;    // the word a taken conditional jump goes on at
    int32_t line = kNoLine;  // the line set on the way to next
    int32_t landingLine = kNoLine;  // the line set on the way to landing
};

// The table of a procedure's words (the end word included).
std::vector<aFused> FuseCode(const uint32_t* code, size_t words);

// The symbol codes that the lexer delivers and the parsers test. The reserved words carry the same
// codes in the runtime's word table; "&", "|" and ":" share the codes of and, or and is. Codes 3,
// 28, 32 and 33 are never produced; symMarker is no symbol at all: the parsers put it into symbol
// sets as a marker.
#pragma once
#include <cstdint>

enum symbol : int32_t {
    symNul = 0,  // a character without an entry in the character table
    symNil = 1,
    symIdent = 2,
    symInteger = 4,
    symReal = 5,
    symString = 6,
    symTypeBool = 7,  // "?" where it does not end an identifier
    symTypeInt = 8,   // "#"
    symTypeReal = 9,  // "%"
    symTypeStr = 10,  // "$"
    symPlus = 11,
    symMinus = 12,
    symTimes = 13,
    symSlash = 14,
    symEql = 15,
    symNeq = 16,  // "<>"
    symLss = 17,
    symLeq = 18,  // "<="
    symGtr = 19,
    symGeq = 20,  // ">="
    symLparen = 21,
    symRparen = 22,
    symLbrack = 23,
    symRbrack = 24,
    symLbrace = 25,  // opens a comment, never delivered
    symRbrace = 26,  // an error outside a comment, never delivered
    symComma = 27,
    symSemicolon = 29,
    symPeriod = 30,
    symTilde = 31,
    symBecomes = 34,  // ":="
    symAnd = 35,
    symBegin = 36,
    symCon = 37,
    symContinue = 38,
    symContinueIf = 39,
    symDo = 40,
    symElse = 41,
    symElif = 42,
    symEnd = 43,
    symEndModule = 44,
    symEndProc = 45,
    symEndIf = 46,
    symEndLoop = 47,
    symEndWhile = 48,
    symExit = 49,
    symExitIf = 50,
    symFinal = 51,
    symGlb = 52,
    symIf = 53,
    symIs = 54,
    symLoop = 55,
    symMod = 56,  // also "^"
    symModule = 57,
    symNot = 58,
    symOr = 59,
    symProc = 60,
    symRepeat = 61,
    symReturn = 62,
    symThen = 63,
    symUntil = 64,
    symValid = 65,
    symVar = 66,
    symWhile = 67,
    symMarker = 68,
};

// The number of reserved words, the longest a word may be, and the longest identifier.
constexpr int kReservedWords = 34;
constexpr int kMaxWord = 128;
constexpr int kMaxIdent = 127;

// The type character that a symbol 7 to 10 stands for; 0 for any other symbol.
inline char TypeCharOf(symbol s) {
    switch (s) {
        case symTypeBool: return '?';
        case symTypeInt: return '#';
        case symTypeReal: return '%';
        case symTypeStr: return '$';
        default: return 0;
    }
}

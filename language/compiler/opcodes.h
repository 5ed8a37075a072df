// The Zintra instruction set: the one contract between the code emitter, the compiled module
// file, the interpreter and the dumper. Every other file takes codes, mnemonics, operand
// layouts and inline lengths from here.
//
// An instruction is one 32-bit word, stored little-endian:
//
//     byte   0        1        2   3
//          +--------+--------+--------+
//          |   op   |  lvl   |   a    |    op: code 0-33, lvl: unsigned 8 bits,
//          +--------+--------+--------+    a: signed 16 bits (sign-extended when executed)
//
// Some instructions own the words that follow them: a text copied byte for byte without a
// terminating zero (ceil(len/4) words, the spare bytes of the last word zero), or one literal
// word. The next instruction starts at the word after them. Jump targets are word indexes from
// the procedure's first word; a procedure has at most kMaxCodeWords words, inline words
// included.
//
// Cells named by lvl and a (lod, sto): lvl 0 is the running procedure's variable cell a;
// lvl 1-127 the variable cell a of the procedure lvl static levels out (level 0 holds the
// module's variables); lvl 0xFF the running procedure's parameter a, counted on the caller's
// stack from its top cell (0 the last argument, -1 the one before); lvl 0x80-0xFE a parameter
// of the procedure 0xFF - lvl levels out. var and obj name a cell of the running procedure.
#pragma once
#include <cstdint>

// ORDER OP: the list below is the code order; codes, the mnemonic table and the inline kinds
// all come from it.
//
// clang-format off
//                                 code lvl           a              effect
#define ZINTRA_OPCODES(X)                                                                        \
    X(opNix, " nix ", inSkip)     /*  0 0             n              skips the next n words   */ \
    X(opLin, " lin ", inNone)     /*  1 debug mark    source line    current line := a        */ \
    X(opVar, " var ", inNone)     /*  2 scalar type   cell           cell := false/0/0.0/""   */ \
    X(opGlb, " glb ", inText)     /*  3 scalar type   name length    global made, set as var  */ \
    X(opObj, " obj ", inNone)     /*  4 import        cell           cell := nil of import    */ \
    X(opGob, " gob ", inText)     /*  5 import        name length    global made nil object   */ \
    X(opNtr, " ntr ", inNone)     /*  6 type code     0              top's type := lvl        */ \
    X(opTyp, " typ ", inNone)     /*  7 import/type   1 / 0          top typed by import/code */ \
    X(opFnl, " fnl ", inNone)     /*  8 scalar type   0              converts the top cell    */ \
    X(opLnil, " lnil", inNone)    /*  9 0             0              push unset               */ \
    X(opLit, " lit ", inLiteral)  /* 10 type<<1|long  value          push scalar literal      */ \
    X(opLrel, " lrel", inText)    /* 11 0             text length    push real of its digits  */ \
    X(opLstr, " lstr", inText)    /* 12 0             text length    push string              */ \
    X(opLbj, " lbj ", inNone)     /* 13 import        0              push nil of import       */ \
    X(opLod, " lod ", inNone)     /* 14 level         cell           push copy of the cell    */ \
    X(opLdg, " ldg ", inText)     /* 15 0             name length    push copy of the global  */ \
    X(opSto, " sto ", inNone)     /* 16 level         cell           pop into the cell        */ \
    X(opStg, " stg ", inText)     /* 17 0             name length    pop into the global      */ \
    X(opDrop, " drop", inNone)    /* 18 0             0              release and pop the top  */ \
    X(opOpi, " opi ", inNone)     /* 19 0             operator       integer op; 0 returns    */ \
    X(opOpr, " opr ", inNone)     /* 20 0             operator       real operator            */ \
    X(opOps, " ops ", inNone)     /* 21 0             operator       string operator          */ \
    X(opVld, " vld ", inNone)     /* 22 0             0              top := it has a value    */ \
    X(opChk, " chk ", inNone)     /* 23 import        0              top must be of import    */ \
    X(opCsys, " csys", inNone)    /* 24 operand count group|index    standard procedure       */ \
    X(opCal, " cal ", inNone)     /* 25 callee level  proc number    call in this module      */ \
    X(opCmod, " cmod", inNone)    /* 26 import        export number  call an import's export  */ \
    X(opCobj, " cobj", inMethod)  /* 27 import        n<<11|length   call a method by name    */ \
    X(opLdf, " ldf ", inNone)     /* 28 0             0              push the result cell     */ \
    X(opStf, " stf ", inNone)     /* 29 0             0              pop into caller's result */ \
    X(opPop, " pop ", inNone)     /* 30 0             n              end call, pop n args     */ \
    X(opJmp, " jmp ", inNone)     /* 31 0             target         continue at word a       */ \
    X(opJpz, " jpz ", inNone)     /* 32 0             target         pop boolean, jump if 0   */ \
    X(opJpn, " jpn ", inNone)     /* 33 0             target         pop boolean, jump if not */
// clang-format on

enum anOp : uint8_t {
#define ZINTRA_OP_ENUM(code, mnemonic, inlined) code,
    ZINTRA_OPCODES(ZINTRA_OP_ENUM)
#undef ZINTRA_OP_ENUM
        opCount
};

// What follows an instruction word.
enum anInline : uint8_t {
    inNone,     // nothing
    inSkip,     // a words, not read
    inText,     // a text of a bytes
    inMethod,   // a text of (a & kMethodLengthMask) bytes
    inLiteral,  // one 32-bit literal word when bit 0 of lvl is set
};

constexpr int kMaxCodeWords = 4096;
// Inline texts the emitter writes are at most this long.
constexpr int kMaxInlineText = 127;
// cobj: a = n << kMethodCountShift | text length; n = kMethodOwnClass takes the class from the
// import lvl instead of the receiver cell.
constexpr int kMethodCountShift = 11;
constexpr int kMethodLengthMask = 0x7FF;
constexpr int kMethodOwnClass = 31;
// lit: bit 0 of lvl says that the literal is the next word.
constexpr uint8_t kLiteralLong = 1;
// Parameter addressing in lod and sto.
constexpr uint8_t kLevelParam = 0xFF;
constexpr uint8_t kLevelOuterParam = 0x80;

struct anOpInfo {
    const char* name;      // "nix ": the name padded to four characters
    const char* mnemonic;  // " nix ": a blank and the name padded to four characters
    anInline inlined;
};

extern const anOpInfo kOpInfo[opCount];

// One decoded instruction word, as the interpreter keeps it in ir.
struct anIR {
    uint8_t op = 0;
    uint8_t lvl = 0;
    int16_t a = 0;

    static constexpr anIR Decode(uint32_t word) {
        return anIR{uint8_t(word & 0xFF), uint8_t(word >> 8 & 0xFF), int16_t(uint16_t(word >> 16))};
    }
    constexpr uint32_t Encode() const {
        return uint32_t(op) | uint32_t(lvl) << 8 | uint32_t(uint16_t(a)) << 16;
    }
};

// The number of words a text of length bytes takes inline.
constexpr int InlineWords(int length) { return (length + 3) / 4; }

// The words after the instruction that it owns (0 for an unknown code). The length is not
// checked here: a caller reading outside input bounds it first.
int InlineCount(anIR ir);

// Packs bytes of text into words, first byte lowest, spare bytes zero; and back.
void PackText(const char* text, int length, uint32_t* words);
void UnpackText(const uint32_t* words, int length, char* text);

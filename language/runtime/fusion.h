// aStep: what the interpreter runs from one instruction, made once when a module is loaded. The
// interpreter dispatches on the step's kind instead of decoding the word: operands are decoded
// here, cells of the running procedure are bounded here against its cell count, and the
// sequences below run as one step:
//
//     kLit           lit c                            c of type `type`
//     kLstr          lstr: x the text's length
//     kLodVar        lod 0 x
//     kLodParam      lod 0xFF x
//     kStoVar        sto 0 x
//     kLitSto        lit c;  sto 0 x
//     kJump          jpz t | jpn t
//     kLine          lin | jmp: the markers and jumps that follow each other from here
//     kCal           cal: x the callee's level, y the procedure (one of the module's)
//     kPop           pop x [; ldf]                     type 1 with the ldf
//     kLdf           ldf
//     kStf           stf [; opi 0]                     type 1 with the return
//     kReturn        opi 0
//     kCobj          cobj [; typ t 0]: x the count (kMethodOwnClass: the class is import y),
//                    type t (0: no typ), landing the step of the word after the method's text
//     kVarVar ...    lod x;  lod y | lit c;  opi k;  [jpz t | jpn t | sto 0 z]
//     kTopVar ...    lod y | lit c;  opi k;  ...       the top cell is the left operand
//     kTopTop        opi k;  ...                       both operands on the stack
//
// In the integer operations x and y are a variable (Var), a parameter (Param) or the literal c
// (Lit); k is one of the operators of two operands that need no call. Whether the cells hold
// integers, and whether a parameter lies inside the caller's stack, is for the interpreter to
// check each time. Every other instruction is kGeneric: the interpreter's general path runs it.
//
// Where the code goes on is found here too: next after the step, landing after a taken jump.
// Line markers and unconditional jumps on the way are followed, and marks says whether one set
// the line on the way (line, landingLine), so that a loop dispatches no marker. A procedure's
// steps lie in the order its code runs when nothing jumps: a step goes on at the one after it
// unless marks says mJump.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A power of two in size: the interpreter finds an entry on every step.
struct alignas(32) aStep {
    enum : uint8_t {
        kGeneric,
        kLine,
        kLit,
        kLstr,
        kLodVar,
        kLodParam,
        kStoVar,
        kLitSto,
        kJump,
        kCal,
        kPop,
        kLdf,
        kStf,
        kReturn,
        kVarVar,
        kVarLit,
        kVarParam,
        kParamVar,
        kParamLit,
        kParamParam,
        kTopVar,
        kTopLit,
        kTopParam,
        kTopTop,
        kCobj,
        kKinds
    };
    // The operators, in the order of their codes (2-6, 8-15, 17, 18).
    enum : uint8_t {
        oAdd,
        oSub,
        oMul,
        oDiv,
        oMod,
        oBitAnd,
        oBitOr,
        oEq,
        oNe,
        oLt,
        oLe,
        oGt,
        oGe,
        oAnd,
        oOr,
        oCount
    };
    // What takes an operation's result; kJump's type says which jump it is.
    enum : uint8_t { tStack, tJpz, tJpn, tStore };
    // Which way sets the line; whether the step goes on elsewhere than at the next one.
    enum : uint8_t { mNext = 1, mLanding = 2, mJump = 4 };

    uint8_t kind = kGeneric;
    uint8_t op = 0;    // the operator
    uint8_t then = 0;  // what takes the result (operations, kJump)
    uint8_t type = 0;  // the literal's type (kLit, kLitSto); see above for kPop and kStf
    uint8_t marks = 0;
    uint8_t route = 0;   // operations: op * 4 + then, the handler's index
    int16_t x = 0;       // the left operand's cell; the stored cell (kStoVar, kLitSto)
    int16_t y = 0;       // the right operand's cell
    int16_t target = 0;  // the stored cell (tStore)
    uint32_t value = 0;  // the literal
    uint16_t next = 0;   // the step the code goes on at after this one
    // The step a taken jump goes on at; the step of the word after a call, where its return
    // goes on (kCal), or of the ldf (kPop).
    uint16_t landing = 0;
    int16_t line = 0;
    int16_t landingLine = 0;
    uint16_t word = 0;  // the word the step's first instruction starts at
    uint16_t end = 0;   // the word after the step's own instructions
};

// A procedure's steps, and the step of each code word (the end word included; a word inside an
// instruction has a kGeneric step of its own, which no jump reaches).
struct aStepTable {
    std::vector<aStep> steps;
    std::vector<uint16_t> at;
    bool methodCalls = false;  // whether a kCobj step is among the steps
};

// The steps of a procedure's code of words words (the end word included); cells is the
// procedure's count of variable cells, procs the module's count of procedures.
aStepTable FuseCode(const uint32_t* code, size_t words, int32_t cells, int32_t procs);

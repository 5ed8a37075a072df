/*
 * Builds the code of one procedure in a block of 32-bit words while following the depth of its
 * run-time stack. beginCode must come first; after it, emit traces an instruction, updates the
 * depth through track, then encodes and stores the word with any inline data behind it. Inline
 * text is taken from strWk, which the caller fills beforehand. Where the instruction alone does
 * not tell its stack effect, the caller corrects depth and maxDepth.
 */
#include <cstring>

#include "base/core/syslog.h"
#include "language/compiler/compiler.h"

namespace {

bool pushes(uint8_t op) {
    return op == opLnil || op == opLit || op == opLrel || op == opLstr || op == opLbj ||
           op == opLod || op == opLdg || op == opLdf;
}

bool pops(uint8_t op) {
    return op == opSto || op == opStg || op == opDrop || op == opStf || op == opJpz || op == opJpn;
}

// Operators of opi, opr and ops that take two operands and leave one.
bool binary(int16_t code) {
    switch (code) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 17:
        case 18: return true;
        default: return false;
    }
}

}  // namespace

void aCompiler::beginCode() {
    procBlk = std::make_unique<uint32_t[]>(kMaxCodeWords);
    codeCount = 0;
    depth = 0;
    maxDepth = 0;
}

void aCompiler::trace(int16_t at, uint8_t op, int16_t lvl, int16_t a, int32_t value) {
    if (!SysLog::Wanted('G')) return;
    const char* mnemonic = op < opCount ? kOpInfo[op].mnemonic : " ??? ";
    if (op == opLrel || op == opLstr) {
        SysLog::Log('G', "inst: % 3d %s % 3d % 4d %s", at, mnemonic, lvl, a, strWk);
    } else if (op == opLit) {
        SysLog::Log('G', "inst: % 3d %s % 3d % 4d %08d", at, mnemonic, lvl, a, value);
    } else {
        SysLog::Log('G', "inst: % 3d %s % 3d % 4d", at, mnemonic, lvl, a);
    }
}

// An opCsys takes lvl operands off, but whether it leaves a result is not visible here, so callers
// add that. Instructions that match no branch leave the depth as it is.
void aCompiler::track(uint8_t op, int16_t lvl, int16_t a) {
    if (pushes(op)) {
        depth = int16_t(depth + unit);
    } else if (pops(op)) {
        depth = int16_t(depth - unit);
    } else if ((op == opOpi || op == opOpr || op == opOps) && binary(a)) {
        depth = int16_t(depth - unit);
    } else if (op == opPop && a != 0) {
        depth = int16_t(depth - a);
    } else if (op == opCsys && lvl >= 0) {
        depth = int16_t(depth - lvl);
    }
    if (maxDepth < depth) maxDepth = depth;
    SysLog::Log('G', "                            stk: %04d", depth);
    // A depth of -1 is accepted: a function's result may be stored before anything is pushed.
    if (depth < -1) error("Stack went negative");
}

void aCompiler::store(uint32_t word) { procBlk[size_t(codeCount++)] = word; }

// Inserts an opDrop at an earlier position by moving the later words up by one. A code position
// beyond at that was saved before the call is one too low afterwards.
void aCompiler::dropBefore(int16_t at) {
    TL_ASSERT(procBlk && at >= 0 && at <= codeCount);
    if (codeCount + 1 > kMaxCodeWords) error("Procedure is too long");
    trace(at, opDrop, 0, 0, 0);
    track(opDrop, 0, 0);
    uint32_t* words = procBlk.get();
    std::memmove(words + at + 1, words + at, size_t(codeCount - at) * sizeof(uint32_t));
    words[at] = anIR{opDrop, 0, 0}.Encode();
    ++codeCount;
}

void aCompiler::emit(uint8_t op, int16_t lvl, int16_t a, int32_t value) {
    TL_ASSERT(procBlk);
    if (debug && newLine && op != opLin) {
        // Cleared before the nested call, so that the line instruction is written once, ahead of
        // the first instruction of the line.
        newLine = false;
        emit(opLin, 0, lineNo);
    }
    trace(codeCount, op, lvl, a, value);
    track(op, lvl, a);
    anIR ir{op, uint8_t(lvl), a};
    int extra = 0;
    int length = 0;
    if (op == opLit) {
        // The type moves up one bit to leave room for the long flag. Values from -32768 to 32767
        // travel in the operand; 40000 does not fit, so it sets the flag and takes one extra word.
        ir.lvl = uint8_t(lvl << 1);
        if (value >= INT16_MIN && value <= INT16_MAX) {
            ir.a = int16_t(value);
        } else {
            ir.lvl |= kLiteralLong;
            extra = 1;
        }
    } else if (op < opCount && (kOpInfo[op].inlined == inText || kOpInfo[op].inlined == inMethod)) {
        length = int(std::strlen(strWk));
        if (length > kMaxInlineText) error("String constant too long(%s)", strWk);
        if (op == opCobj) {
            if (a < 0 || a > kMethodOwnClass) error("Too many parameters (%d) in a C++ method", a);
            ir.a = int16_t(a << kMethodCountShift | length);
        } else {
            ir.a = int16_t(length);
        }
        extra = InlineWords(length);
    }
    // Nothing is stored beyond the block: the whole instruction must fit.
    if (codeCount + 1 + extra > kMaxCodeWords) error("Procedure is too long");
    store(ir.Encode());
    if (ir.lvl & kLiteralLong && op == opLit) store(uint32_t(value));
    if (length > 0) {
        PackText(strWk, length, procBlk.get() + codeCount);
        codeCount = int16_t(codeCount + extra);
    }
}

#include "language/runtime/fusion.h"

#include "language/compiler/opcodes.h"

namespace {

// The operators the interpreter computes on two integral operands without a call.
bool fusable(int32_t code) {
    return (code >= 2 && code <= 6) || (code >= 8 && code <= 15) || code == 17 || code == 18;
}

// y of the sequence, from the instruction at word at; false for anything else.
bool secondOperand(const uint32_t* code, size_t at, size_t words, aFused& entry) {
    const anIR ir = anIR::Decode(code[at]);
    if (ir.op == opLit) {
        const uint32_t typ = ir.lvl >> 1;
        if (typ != 1 && typ != 2) return false;
        entry.right = aFused::rLiteral;
        if (ir.lvl & kLiteralLong) {
            if (at + 1 >= words) return false;
            entry.operand = code[at + 1];
            entry.words = 3;
        } else {
            entry.operand = uint32_t(int32_t(ir.a));
            entry.words = 2;
        }
        return true;
    }
    if (ir.op != opLod) return false;
    if (ir.lvl == 0 && ir.a >= 0) {
        entry.right = aFused::rVariable;
    } else if (ir.lvl == kLevelParam && ir.a <= 0) {
        entry.right = aFused::rParameter;
    } else {
        return false;
    }
    entry.operand = uint32_t(int32_t(ir.a));
    entry.words = 2;
    return true;
}

// The sequence that starts with the lod at word at, if one does.
aFused sequenceAt(const uint32_t* code, size_t at, size_t words) {
    aFused entry;
    if (!secondOperand(code, at + 1, words, entry)) return aFused{};
    const size_t opAt = at + entry.words;
    if (opAt >= words) return aFused{};
    const anIR op = anIR::Decode(code[opAt]);
    if (op.op != opOpi || !fusable(op.a)) return aFused{};
    entry.code = op.a;
    ++entry.words;
    if (opAt + 1 < words) {
        const anIR after = anIR::Decode(code[opAt + 1]);
        if (after.op == opJpz || after.op == opJpn) {
            entry.then = after.op == opJpz ? aFused::tJpz : aFused::tJpn;
            entry.target = after.a;
        } else if (after.op == opSto && after.lvl == 0 && after.a >= 0) {
            entry.then = aFused::tStore;
            entry.target = after.a;
        }
    }
    return entry;
}

}  // namespace

// Instructions are walked from the first word, so that no inline word is taken for one.
std::vector<aFused> FuseCode(const uint32_t* code, size_t words) {
    std::vector<aFused> table(words);
    for (size_t at = 0; at < words;) {
        const anIR ir = anIR::Decode(code[at]);
        if (ir.op == opLod && (ir.lvl == 0 || ir.lvl == kLevelParam)) {
            table[at] = sequenceAt(code, at, words);
        }
        const int inlined = InlineCount(ir);
        at += 1 + size_t(inlined > 0 ? inlined : 0);
    }
    return table;
}

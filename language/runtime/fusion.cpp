#include "language/runtime/fusion.h"

#include "language/compiler/opcodes.h"

namespace {

// The operators the interpreter computes on two integral operands without a call.
bool fusable(int32_t code) {
    return (code >= 2 && code <= 6) || (code >= 8 && code <= 15) || code == 17 || code == 18;
}

bool conditional(uint8_t op) { return op == opJpz || op == opJpn; }

// Follows line markers and unconditional jumps from word at: the first other instruction, and
// the line the last marker on the way sets. A few steps at most, so that a jump to itself ends
// where the interpreter will find it again. False when the way leaves the code.
bool landAt(const uint32_t* code, size_t words, size_t at, uint16_t& word, int32_t& line) {
    line = aFused::kNoLine;
    for (int hops = 0; at < words && hops < 8; ++hops) {
        const anIR ir = anIR::Decode(code[at]);
        if (ir.op == opLin) {
            line = ir.a;
            ++at;
        } else if (ir.op == opJmp && ir.a >= 0) {
            at = size_t(ir.a);
        } else {
            break;
        }
    }
    word = uint16_t(at);
    return at < words;
}

// The integral literal of the lit at word at, or y of a lod; false for anything else.
bool secondOperand(const uint32_t* code, size_t at, size_t words, bool variable, aFused& entry) {
    const anIR ir = anIR::Decode(code[at]);
    if (ir.op == opLit) {
        const uint32_t typ = ir.lvl >> 1;
        if (typ != 1 && typ != 2) return false;
        entry.right = aFused::rLiteral;
        if (ir.lvl & kLiteralLong) {
            if (at + 1 >= words) return false;
            entry.operand = code[at + 1];
            entry.words = 2;
        } else {
            entry.operand = uint32_t(int32_t(ir.a));
            entry.words = 1;
        }
        return true;
    }
    if (!variable || ir.op != opLod) return false;
    if (ir.lvl == 0 && ir.a >= 0) {
        entry.right = aFused::rVariable;
    } else if (ir.lvl == kLevelParam && ir.a <= 0) {
        entry.right = aFused::rParameter;
    } else {
        return false;
    }
    entry.operand = uint32_t(int32_t(ir.a));
    entry.words = 1;
    return true;
}

// The opi that ends a sequence at word at (from word start), and what takes its result; false
// when there is none or the code ends before the way on is known.
bool operation(const uint32_t* code, size_t words, size_t start, size_t at, bool store,
               aFused& entry) {
    if (at >= words) return false;
    const anIR op = anIR::Decode(code[at]);
    if (op.op != opOpi || !fusable(op.a)) return false;
    entry.code = op.a;
    entry.words = uint16_t(at + 1 - start);
    size_t after = at + 1;
    if (after < words) {
        const anIR then = anIR::Decode(code[after]);
        if (conditional(then.op)) {
            entry.then = then.op == opJpz ? aFused::tJpz : aFused::tJpn;
            entry.target = then.a;
            if (then.a < 0 ||
                !landAt(code, words, size_t(then.a), entry.landing, entry.landingLine)) {
                return false;
            }
            ++after;
        } else if (store && then.op == opSto && then.lvl == 0 && then.a >= 0) {
            entry.then = aFused::tStore;
            entry.target = then.a;
            ++after;
        }
    }
    return landAt(code, words, after, entry.next, entry.line);
}

// lod x; lod y | lit c; opi k, or lod y | lit c; opi k on the top cell.
aFused operands(const uint32_t* code, size_t at, size_t words) {
    const anIR first = anIR::Decode(code[at]);
    const bool lod = first.op == opLod && (first.lvl == 0 || first.lvl == kLevelParam);
    aFused entry;
    if (lod && at + 1 < words && secondOperand(code, at + 1, words, true, entry)) {
        entry.kind = aFused::kPair;
        if (operation(code, words, at, at + 1 + entry.words, true, entry)) return entry;
        return aFused{};
    }
    entry = aFused{};
    if (first.op == opLit && !secondOperand(code, at, words, false, entry)) return aFused{};
    const size_t op = at + (first.op == opLit ? entry.words : 1);
    entry = aFused{};
    entry.kind = aFused::kTop;
    if (operation(code, words, at, op, false, entry)) return entry;
    return aFused{};
}

aFused entryAt(const uint32_t* code, size_t at, size_t words) {
    const anIR ir = anIR::Decode(code[at]);
    aFused entry;
    const anIR next = at + 1 < words ? anIR::Decode(code[at + 1]) : anIR{};
    switch (ir.op) {
        case opLod:
            if (ir.lvl != 0 && ir.lvl != kLevelParam) break;
            return operands(code, at, words);
        case opLit: return operands(code, at, words);
        case opOpi:
            if (conditional(next.op) && operation(code, words, at, at, false, entry)) {
                entry.kind = aFused::kTest;
                return entry;
            }
            break;
        case opLin:
        case opJmp:
            if (landAt(code, words, at, entry.next, entry.line)) entry.kind = aFused::kLine;
            return entry;
        case opPop:
            if (next.op == opLdf && landAt(code, words, at + 2, entry.next, entry.line)) {
                entry.kind = aFused::kPopLoad;
            }
            return entry;
        case opStf:
            if (next.op == opOpi && next.a == 0) entry.kind = aFused::kReturn;
            return entry;
        default: break;
    }
    return aFused{};
}

}  // namespace

// Instructions are walked from the first word, so that no inline word is taken for one.
std::vector<aFused> FuseCode(const uint32_t* code, size_t words) {
    std::vector<aFused> table(words);
    for (size_t at = 0; at < words;) {
        const anIR ir = anIR::Decode(code[at]);
        table[at] = entryAt(code, at, words);
        const int inlined = InlineCount(ir);
        at += 1 + size_t(inlined > 0 ? inlined : 0);
    }
    return table;
}

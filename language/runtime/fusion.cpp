#include "language/runtime/fusion.h"

#include "language/compiler/opcodes.h"

namespace {

// The operator of an opi code that the interpreter computes on two integral operands without a
// call; oCount for any other.
uint8_t operatorOf(int32_t code) {
    static const uint8_t kSlots[19] = {
        aStep::oCount, aStep::oCount, aStep::oAdd,   aStep::oSub,    aStep::oMul,
        aStep::oDiv,   aStep::oMod,   aStep::oCount, aStep::oBitAnd, aStep::oBitOr,
        aStep::oEq,    aStep::oNe,    aStep::oLt,    aStep::oLe,     aStep::oGt,
        aStep::oGe,    aStep::oCount, aStep::oAnd,   aStep::oOr,
    };
    return code >= 0 && code < 19 ? kSlots[code] : uint8_t(aStep::oCount);
}

// The code's words and the procedure's cell count, for the walks below.
struct aCode {
    const uint32_t* words;
    size_t size;
    int32_t cells;
    int32_t procs;

    anIR at(size_t n) const { return n < size ? anIR::Decode(words[n]) : anIR{0xFF, 0, 0}; }
    bool ownCell(int32_t a) const { return a >= 0 && a < cells; }
};

// Follows line markers and unconditional jumps from word n: the first other instruction, and
// the line the last marker on the way sets. A few hops at most, so that a jump to itself ends
// where the interpreter will find it again. False when the way leaves the code.
bool landAt(const aCode& code, size_t n, uint16_t& word, int16_t& line, bool& marked) {
    marked = false;
    for (int hops = 0; n < code.size && hops < 8; ++hops) {
        const anIR ir = code.at(n);
        if (ir.op == opLin) {
            line = ir.a;
            marked = true;
            ++n;
        } else if (ir.op == opJmp && ir.a >= 0) {
            n = size_t(ir.a);
        } else {
            break;
        }
    }
    word = uint16_t(n);
    return n < code.size;
}

bool goOn(const aCode& code, size_t n, aStep& step) {
    step.end = uint16_t(n);
    bool marked = false;
    if (!landAt(code, n, step.next, step.line, marked)) return false;
    if (marked) step.marks |= aStep::mNext;
    return true;
}

bool landing(const aCode& code, int32_t target, aStep& step) {
    bool marked = false;
    if (target < 0 || !landAt(code, size_t(target), step.landing, step.landingLine, marked)) {
        return false;
    }
    if (marked) step.marks |= aStep::mLanding;
    return true;
}

// Where an operand at word n comes from, and the words it takes.
enum aSource : uint8_t { sNone, sVar, sParam, sLit };

aSource sourceAt(const aCode& code, size_t n, int16_t& cell, uint32_t& value, size_t& length) {
    const anIR ir = code.at(n);
    length = 1;
    if (ir.op == opLod) {
        cell = ir.a;
        if (ir.lvl == 0 && code.ownCell(ir.a)) return sVar;
        if (ir.lvl == kLevelParam && ir.a <= 0) return sParam;
        return sNone;
    }
    if (ir.op != opLit) return sNone;
    const uint32_t typ = ir.lvl >> 1;
    if (typ != 1 && typ != 2) return sNone;
    if (ir.lvl & kLiteralLong) {
        if (n + 1 >= code.size) return sNone;
        value = code.words[n + 1];
        length = 2;
    } else {
        value = uint32_t(int32_t(ir.a));
    }
    return sLit;
}

// The opi at word n, and what takes its result; false when there is none or the way on is
// not known.
bool operation(const aCode& code, size_t n, aStep& step) {
    const anIR op = code.at(n);
    if (op.op != opOpi) return false;
    step.op = operatorOf(op.a);
    if (step.op == aStep::oCount) return false;
    size_t after = n + 1;
    const anIR then = code.at(after);
    if (then.op == opJpz || then.op == opJpn) {
        step.then = then.op == opJpz ? aStep::tJpz : aStep::tJpn;
        if (!landing(code, then.a, step)) return false;
        ++after;
    } else if (then.op == opSto && then.lvl == 0 && code.ownCell(then.a)) {
        step.then = aStep::tStore;
        step.target = then.a;
        ++after;
    }
    step.route = uint8_t(step.op << 2 | step.then);
    return goOn(code, after, step);
}

// The kinds of the operations by where their operands come from.
uint8_t pairKind(aSource left, aSource right) {
    static const uint8_t kKinds[2][3] = {
        {aStep::kVarVar, aStep::kVarParam, aStep::kVarLit},
        {aStep::kParamVar, aStep::kParamParam, aStep::kParamLit},
    };
    return kKinds[left == sParam][right - sVar];
}

uint8_t topKind(aSource right) {
    return right == sVar ? aStep::kTopVar : right == sParam ? aStep::kTopParam : aStep::kTopLit;
}

// A single instruction that goes on at the word after it.
aStep single(const aCode& code, size_t n, uint8_t kind, size_t length = 1) {
    aStep step;
    step.kind = kind;
    if (!goOn(code, n + length, step)) return aStep{};
    return step;
}

// lod or lit: an operation that starts here, or the load alone.
aStep load(const aCode& code, size_t n) {
    aStep step;
    size_t length = 0;
    const aSource left = sourceAt(code, n, step.x, step.value, length);
    if (left == sNone) return aStep{};
    if (left != sLit) {
        size_t second = 0;
        const aSource right = sourceAt(code, n + 1, step.y, step.value, second);
        if (right != sNone && operation(code, n + 1 + second, step)) {
            step.kind = pairKind(left, right);
            return step;
        }
        step = aStep{};
        step.y = code.at(n).a;
    } else {
        const anIR next = code.at(n + length);
        step.type = uint8_t(code.at(n).lvl >> 1);
        if (next.op == opSto && next.lvl == 0 && code.ownCell(next.a)) {
            step.kind = aStep::kLitSto;
            step.x = next.a;
            return goOn(code, n + length + 1, step) ? step : aStep{};
        }
    }
    // The load is the right operand of an operation on the top cell.
    const uint32_t value = step.value;
    const uint8_t type = step.type;
    if (operation(code, n + length, step)) {
        step.kind = topKind(left);
        return step;
    }
    step = aStep{};
    step.x = code.at(n).a;
    step.value = value;
    step.type = type;
    const uint8_t kinds[4] = {aStep::kGeneric, aStep::kLodVar, aStep::kLodParam, aStep::kLit};
    step.kind = kinds[left];
    return goOn(code, n + length, step) ? step : aStep{};
}

aStep stepAt(const aCode& code, size_t n) {
    const anIR ir = code.at(n);
    const anIR next = code.at(n + 1);
    aStep step;
    switch (ir.op) {
        case opLod:
        case opLit: return load(code, n);
        case opSto:
            if (ir.lvl != 0 || !code.ownCell(ir.a)) break;
            step = single(code, n, aStep::kStoVar);
            step.x = ir.a;
            return step;
        case opOpi:
            if (ir.a == 0) {
                step.kind = aStep::kReturn;  // goes on in the caller's code
                return step;
            }
            if (!operation(code, n, step)) break;
            step.kind = aStep::kTopTop;
            return step;
        case opJpz:
        case opJpn:
            step.then = ir.op == opJpz ? aStep::tJpz : aStep::tJpn;
            if (!landing(code, ir.a, step) || !goOn(code, n + 1, step)) break;
            step.kind = aStep::kJump;
            return step;
        case opLin:
        case opJmp:
            if (!goOn(code, n, step)) break;
            step.kind = aStep::kLine;
            return step;
        case opCal:
            if (ir.a < 0 || ir.a >= code.procs) break;
            step = single(code, n, aStep::kCal);
            step.x = ir.lvl;
            step.y = ir.a;
            return step;
        case opPop: {
            if (ir.a < 0) break;
            const bool load = next.op == opLdf;
            step = single(code, n, aStep::kPop, load ? 2 : 1);
            step.x = ir.a;
            step.type = load;
            return step;
        }
        case opLdf: return single(code, n, aStep::kLdf);
        case opCobj: {
            const int32_t length = ir.a & kMethodLengthMask;
            if (length > kMaxInlineText) break;
            const size_t after = n + 1 + size_t(InlineWords(length));
            const anIR then = code.at(after);
            // A native result's scalar type, which the call's binding has mostly given it.
            const bool typed = then.op == opTyp && then.a == 0 && then.lvl >= 1 && then.lvl <= 4;
            step = single(code, n, aStep::kCobj, after - n + (typed ? 1 : 0));
            step.x = int16_t(uint16_t(ir.a) >> kMethodCountShift);
            step.y = ir.lvl;
            step.type = typed ? then.lvl : 0;
            step.landing = uint16_t(after);
            return step;
        }
        case opLstr:
            if (ir.a < 0 || ir.a > kMaxInlineText) break;
            step = single(code, n, aStep::kLstr, 1 + size_t(InlineWords(ir.a)));
            step.x = ir.a;
            return step;
        case opStf: {
            const bool ends = next.op == opOpi && next.a == 0;
            step = single(code, n, aStep::kStf);
            step.type = ends;
            return step;
        }
        default: break;
    }
    return aStep{};
}

// Where each instruction's step goes. The steps that start where the one before ends follow
// each other in word order, so that most steps go on at the next one without reading where;
// the steps inside another's instructions, markers and jumps (which every step follows), and
// inline words (which no jump reaches) come after them.
std::vector<uint16_t> layOut(const std::vector<aStep>& byWord, const std::vector<bool>& starts) {
    std::vector<size_t> order;
    std::vector<size_t> after;
    size_t covered = 0;
    for (size_t n = 0; n < byWord.size(); ++n) {
        const aStep& step = byWord[n];
        if (!starts[n] || n < covered || step.kind == aStep::kLine) {
            after.push_back(n);
            continue;
        }
        order.push_back(n);
        covered = step.end;
    }
    order.insert(order.end(), after.begin(), after.end());
    std::vector<uint16_t> index(byWord.size());
    for (size_t i = 0; i < order.size(); ++i) index[order[i]] = uint16_t(i);
    return index;
}

}  // namespace

// Instructions are walked from the first word, so that no inline word is taken for one.
aStepTable FuseCode(const uint32_t* words, size_t size, int32_t cells, int32_t procs) {
    const aCode code{words, size, cells, procs};
    std::vector<aStep> byWord(size);
    std::vector<bool> starts(size, false);
    for (size_t n = 0; n < size;) {
        const anIR ir = code.at(n);
        const int inlined = InlineCount(ir);
        const size_t length = 1 + size_t(inlined > 0 ? inlined : 0);
        byWord[n] = stepAt(code, n);
        if (byWord[n].kind == aStep::kGeneric || byWord[n].kind == aStep::kReturn) {
            byWord[n].end = uint16_t(n + length);
        }
        starts[n] = true;
        n += length;
    }
    aStepTable table;
    table.at = layOut(byWord, starts);
    table.steps.resize(size);
    for (size_t n = 0; n < size; ++n) {
        const uint16_t i = table.at[n];
        aStep step = byWord[n];
        step.word = uint16_t(n);
        if (step.kind != aStep::kGeneric && step.kind != aStep::kReturn) {
            step.next = table.at[step.next];
            if (step.next != i + 1) step.marks |= aStep::mJump;
        }
        if (step.marks & aStep::mLanding || step.then == aStep::tJpz || step.then == aStep::tJpn) {
            step.landing = table.at[step.landing];
        }
        // A call goes back to the word after it; a pop with its ldf may need the ldf's own step.
        if (step.kind == aStep::kCal || (step.kind == aStep::kPop && step.type)) {
            step.landing = table.at[n + 1];
        }
        // A method call goes back to the word after its text, the typ after it included.
        if (step.kind == aStep::kCobj) {
            step.landing = table.at[step.landing];
            table.methodCalls = true;
        }
        table.steps[i] = step;
    }
    return table;
}

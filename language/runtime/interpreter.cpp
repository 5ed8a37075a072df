#include "language/runtime/interpreter.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/core/args.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/comobject.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/msgbox.h"

namespace {

// The highest cell of a frame's evaluation stack: cell 0 is the result, stkSz cells follow.
aVar* stackLimit(const aFrame* f) { return f->fr + f->stkSz; }

bool owns(uintptr_t typ, uintptr_t val) {
    return typ == tReal || typ == tStr || (typ > tStr && val != 0);
}

// Whether the cell holds a boolean or an integer, the operands of opi's fast path.
bool integral(uintptr_t typ) { return typ - 1 <= 1; }

// opi's operators on two integral operands, as operate computes them: a comparison gives a
// boolean, any other operator a value of the left operand's type. False for an operator left
// to operate (the one-operand ones) and for a division by zero, whose error operate raises.
[[gnu::always_inline]] inline bool intOperator(int32_t code, const aVar& left, uint32_t right,
                                               uintptr_t& typ, uint32_t& result) {
    const int64_t a = int32_t(uint32_t(left.val));
    const int64_t b = int32_t(right);
    typ = left.typ;
    switch (code) {
        case 2: result = uint32_t(uint64_t(a + b)); return true;
        case 3: result = uint32_t(uint64_t(a - b)); return true;
        case 4: result = uint32_t(uint64_t(a * b)); return true;
        case 5: result = b ? uint32_t(uint64_t(a / b)) : 0; return b != 0;
        case 6: result = b ? uint32_t(uint64_t(a % b)) : 0; return b != 0;
        case 8: result = uint32_t(a & b); return true;
        case 9: result = uint32_t(a | b); return true;
        case 10: result = a == b, typ = tBool; return true;
        case 11: result = a != b, typ = tBool; return true;
        case 12: result = a < b, typ = tBool; return true;
        case 13: result = a <= b, typ = tBool; return true;
        case 14: result = a > b, typ = tBool; return true;
        case 15: result = a >= b, typ = tBool; return true;
        case 17: result = a != 0 && b != 0; return true;
        case 18: result = a != 0 || b != 0; return true;
        default: return false;
    }
}

// The second operand of a fused operation: its literal, or an integral variable of the running
// procedure, or an integral parameter (from the running frame's caller). False when there is
// none, or when the cell lies outside its frame or holds no integral value.
bool fusedOperand(const aFused& fused, const aVar* fp, uint32_t cells, const aFrame* running,
                  uint32_t& value) {
    if (fused.right == aFused::rLiteral) {
        value = fused.operand;
        return true;
    }
    const aVar* cell = nullptr;
    if (fused.right == aFused::rVariable) {
        if (fused.operand >= cells) return false;
        cell = fp + fused.operand;
    } else {
        const aFrame* caller = running->dnLnk;
        if (!caller || caller->sp + int32_t(fused.operand) <= caller->fr) return false;
        cell = caller->sp + int32_t(fused.operand);
    }
    if (!integral(cell->typ)) return false;
    value = uint32_t(cell->val);
    return true;
}

}  // namespace

// The state of a run saved when a native call runs the interpreter again: on the way out
// (normally or by a runtime error) the outer run takes its state back.
struct aNativeCall {
    explicit aNativeCall(anInterpreter* in) : i(in), saved(*in) {}
    ~aNativeCall() {
        i->lastCode = saved.lastCode;
        i->line = saved.line;
        i->stop_ = saved.stop_;
        i->debug_ = saved.debug_;
        i->step_ = saved.step_;
        i->validate_ = saved.validate_;
        i->watched_ = saved.watched_;
        i->logCalls_ = saved.logCalls_;
        i->dump_ = saved.dump_;
        i->breaks_ = saved.breaks_;
        i->debugContext_ = saved.debugContext_;
        i->frame_ = saved.frame_;
        i->pc_ = saved.pc_;
        i->bod_ = saved.bod_;
        i->limit_ = saved.limit_;
        i->context_ = saved.context_;
        i->flags_ = saved.flags_;
        i->calls_ = saved.calls_;
        i->ir_ = saved.ir_;
    }
    struct State {
        explicit State(const anInterpreter& in)
            : lastCode(in.lastCode),
              line(in.line),
              stop_(in.stop_),
              debug_(in.debug_),
              step_(in.step_),
              validate_(in.validate_),
              watched_(in.watched_),
              logCalls_(in.logCalls_),
              dump_(in.dump_),
              breaks_(in.breaks_),
              debugContext_(in.debugContext_),
              frame_(in.frame_),
              pc_(in.pc_),
              bod_(in.bod_),
              limit_(in.limit_),
              context_(in.context_),
              flags_(in.flags_),
              calls_(in.calls_),
              ir_(in.ir_) {}
        uint32_t lastCode;
        int32_t line;
        bool stop_, debug_, step_, validate_, watched_, logCalls_, dump_;
        CBitset breaks_;
        void* debugContext_;
        aFrame* frame_;
        const uint32_t *pc_, *bod_;
        aVar* limit_;
        aFrame* context_;
        uint8_t flags_;
        int32_t calls_;
        anIR ir_;
    };
    anInterpreter* i;
    State saved;
};

anInterpreter::anInterpreter(CZintrel* runtime) : runtime_(runtime) {}

// The last stored cell shares its payload with a variable: it is cleared, never released.
anInterpreter::~anInterpreter() {
    for (aFrame* f : spare_) delete f;
    lastStored_.typ = tUnknown;
    lastStored_.val = 0;
}

// ---- the loop ----

void anInterpreter::Interpret(aFrame* frame, CBitset breaks, bool debug, bool step, void* context) {
    TL_ASSERT_AS(frame && frame->pm, "_pFrame");
    // A native binding that runs the interpreter again: the outer run, which made the call,
    // takes its state back on the way out.
    std::optional<aNativeCall> outer;
    if (frame_) outer.emplace(this);
    frame_ = context_ = frame;
    frame->dnLnk = nullptr;
    breaks_ = breaks;
    debug_ = debug;
    step_ = step;
    debugContext_ = context;
    line = 0;
    calls_ = 0;
    stop_ = false;
    pc_ = bod_ = frame->pc;
    sp_ = frame->sp;
    limit_ = stackLimit(frame);
    validate_ = CArgs::FArg('V');
    dump_ = CArgs::FArg('S');
    watched_ = validate_ || debug_;
    logCalls_ = SysLog::Wanted('F');
    if (!frame->bod) error(zeCodeBounds, "Procedure ran past its end");
    breaker(aCodeState::csStart, 0);
    try {
        run();
    } catch (...) {
        unwind(frame);
        frame_ = nullptr;
        throw;
    }
    frame_ = nullptr;
}

// The instructions that loops and calls run most are done here on local copies of pc and sp;
// every other instruction, and every case a fast path does not take (another type, a bound),
// goes through step, which works on the members.
// Each instruction jumps to its handler itself, through a table indexed by its code (codes are
// below 34, or the end word, which the file check and kCodeEnd guarantee; the mask keeps the
// index inside the table whatever the word). A run that is traced, watched (switch V) or debugged
// takes every instruction through step, one at a time, so that each hook sees each instruction;
// otherwise the fast paths run several instructions as one where the loader's table says so.
#define TL_NEXT()                   \
    do {                            \
        ir = anIR::Decode(*pc++);   \
        goto* handlers[ir.op & 63]; \
    } while (0)
// The current frame's fields the handlers use, copied again whenever the frame changes. The
// loader's table serves only while pc runs in the frame's own code (after a return, pc runs in
// the caller's until pop).
#define TL_FRAME()                                            \
    do {                                                      \
        fp = frame_->fp;                                      \
        cells = frame_->dtaSz;                                \
        fr = frame_->fr;                                      \
        limit = limit_;                                       \
        bod = bod_;                                           \
        table = bod == frame_->bod ? frame_->fused : nullptr; \
    } while (0)
// Goes on at a word the table found, with the line its markers on the way set.
#define TL_GOTO(word, marked)                             \
    do {                                                  \
        pc = bod + (word);                                \
        if ((marked) != aFused::kNoLine) line = (marked); \
        TL_NEXT();                                        \
    } while (0)

void anInterpreter::run() {
#define G &&generic
    static void* const kHandlers[64] = {
        G,     &&lin, G, G,     G, G, G, G, G, G,     &&lit, G, G,     G,     &&lod, G,
        &&sto, G,     G, &&opi, G, G, G, G, G, &&cal, G,     G, &&ldf, &&stf, &&pop, &&lin,
        &&jpz, &&jpz, G, G,     G, G, G, G, G, G,     G,     G, G,     G,     G,     G,
        G,     G,     G, G,     G, G, G, G, G, G,     G,     G, G,     G,     G,     G,
    };
    static void* const kStepped[64] = {
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
    };
#undef G
#define T &&traced
    static void* const kTraced[64] = {
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,
        T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T,
    };
#undef T
    void* const* const handlers = SysLog::Wanted('I') ? kTraced : watched_ ? kStepped : kHandlers;
    const uint32_t* pc = pc_;
    aVar* sp = sp_;
    aVar* fp;
    uint32_t cells;
    aVar* fr;
    aVar* limit;
    const uint32_t* bod;
    const aFused* table;
    TL_FRAME();
    anIR ir;
    // An integer operator on the top cell, fused into the instruction before it: the entry that
    // says where its result goes, and the result, for topResult.
    const aFused* fused = nullptr;
    uintptr_t fusedTyp = 0;
    uint32_t fusedResult = 0;
    TL_NEXT();
    {
    traced:
        traceLine(ir);
        goto generic;
    lit : {
        if (sp >= limit) goto generic;
        const uint32_t value = ir.lvl & kLiteralLong ? *pc : uint32_t(int32_t(ir.a));
        // lit c; opi: the top cell is operated on in place (the loader took only an integral c).
        if (table && sp > fr && integral(sp->typ)) {
            fused = table + (pc - 1 - bod);
            if (fused->kind == aFused::kTop &&
                intOperator(fused->code, *sp, value, fusedTyp, fusedResult)) {
                goto topResult;
            }
        }
        if (ir.lvl & kLiteralLong) ++pc;
        ++sp;
        sp->typ = uintptr_t(ir.lvl >> 1);
        sp->val = value;
        TL_NEXT();
    }
    topResult : {
        // The fused operator's result replaces the top cell, unless a conditional jump takes it.
        if (fusedTyp == tBool && fused->then != aFused::tStack) {
            sp->typ = tUnknown;
            sp->val = 0;
            --sp;
            if ((fusedResult != 0) == (fused->then == aFused::tJpn)) {
                TL_GOTO(fused->landing, fused->landingLine);
            }
            TL_GOTO(fused->next, fused->line);
        }
        sp->typ = fusedTyp;
        sp->val = fusedResult;
        if (fused->then == aFused::tStack) TL_GOTO(fused->next, fused->line);
        // The jump refuses what is not a boolean itself.
        pc = bod + (fused - table) + fused->words;
        TL_NEXT();
    }
    lod : {
        if (sp >= limit) goto generic;
        const aVar* cell = nullptr;
        if (ir.lvl == 0) {
            if (uint16_t(ir.a) >= cells) goto generic;
            cell = fp + ir.a;
        } else if (ir.lvl == kLevelParam && frame_->dnLnk) {
            aFrame* caller = frame_->dnLnk;
            cell = caller->sp + ir.a;
            if (ir.a > 0 || cell <= caller->fr) goto generic;
        } else {
            goto generic;
        }
        if (table && integral(cell->typ)) {
            fused = table + (pc - 1 - bod);
            // lod x; lod y / lit c; opi: the operands are read where they are, and the result
            // goes where the next instruction takes it: a conditional jump, a variable that
            // holds no payload, or the stack.
            uint32_t right = 0;
            uintptr_t typ = 0;
            uint32_t result = 0;
            if (fused->kind == aFused::kPair && fusedOperand(*fused, fp, cells, frame_, right) &&
                intOperator(fused->code, *cell, right, typ, result)) {
                const uint8_t then = fused->then;
                if (typ == tBool && (then == aFused::tJpz || then == aFused::tJpn)) {
                    if ((result != 0) == (then == aFused::tJpn)) {
                        TL_GOTO(fused->landing, fused->landingLine);
                    }
                    TL_GOTO(fused->next, fused->line);
                }
                if (then == aFused::tStore && uint16_t(fused->target) < cells &&
                    fp[fused->target].typ < tReal) {
                    fp[fused->target].typ = lastStored_.typ = typ;
                    fp[fused->target].val = lastStored_.val = result;
                    TL_GOTO(fused->next, fused->line);
                }
                ++sp;
                sp->typ = typ;
                sp->val = result;
                if (then == aFused::tStack) TL_GOTO(fused->next, fused->line);
                pc = bod + (fused - table) + fused->words;
                TL_NEXT();
            }
            // lod y; opi: the top cell is operated on in place.
            if (fused->kind == aFused::kTop && sp > fr && integral(sp->typ) &&
                intOperator(fused->code, *sp, uint32_t(cell->val), fusedTyp, fusedResult)) {
                goto topResult;
            }
        }
        ++sp;
        if (cell->typ < tReal) {
            sp->typ = cell->typ;
            sp->val = cell->val;
        } else {
            copyCell(sp, cell);
        }
        TL_NEXT();
    }
    sto : {
        if (ir.lvl != 0 || uint16_t(ir.a) >= cells || sp <= fr) goto generic;
        aVar* cell = fp + ir.a;
        if (cell->typ >= tReal) goto generic;
        cell->typ = lastStored_.typ = sp->typ;
        cell->val = lastStored_.val = sp->val;
        sp->typ = tUnknown;
        sp->val = 0;
        --sp;
        TL_NEXT();
    }
    cal : {
        // A spare frame serves the call: nothing is allocated, and the arguments stay where
        // the caller pushed them.
        if (logCalls_ || dump_ || calls_ == kMaxCalls || spare_.empty()) goto generic;
        aFrame* caller = frame_;
        caller->pc = pc;
        caller->sp = sp;
        caller->savedLvl = caller->lvl;
        caller->savedFp = caller->fp;
        ++calls_;
        aFrame* callee = spare_.back();
        spare_.pop_back();
        callee->Reuse(caller->pm, caller, ir.lvl, ir.a);
        frame_ = callee;
        pc = bod_ = callee->bod;
        sp = callee->sp;
        limit_ = stackLimit(callee);
        TL_FRAME();
        TL_NEXT();
    }
    pop : {
        aFrame* callee = frame_;
        aFrame* caller = callee->dnLnk;
        if (calls_ <= 0 || !caller || ir.a < 0 || caller->sp - caller->fr < ir.a) goto generic;
        --calls_;
        frame_ = caller;
        endFrame(callee);
        resume(caller);
        sp = caller->sp;
        limit_ = stackLimit(caller);
        TL_FRAME();
        for (int32_t i = 0; i < ir.a; ++i, --sp) {
            if (sp->typ >= tReal) sp->Release();
            sp->typ = tUnknown;
            sp->val = 0;
        }
        // pop; ldf: the result goes onto the stack in the same step.
        if (table && sp < limit) {
            fused = table + (pc - 1 - bod);
            if (fused->kind == aFused::kPopLoad) {
                ++sp;
                sp->typ = fr->typ;
                sp->val = fr->val;
                fr->typ = tUnknown;
                fr->val = 0;
                TL_GOTO(fused->next, fused->line);
            }
        }
        TL_NEXT();
    }
    opi : {
        if (ir.a == 0) {
            aFrame* caller = frame_->dnLnk;
            if (!caller || sp != fr || dump_) goto generic;
            pc = caller->pc;
            bod = bod_ = caller->bod;
            table = nullptr;
            TL_NEXT();
        }
        if (sp - fr < 2) goto generic;
        aVar* left = sp - 1;
        if (!integral(left->typ) || !integral(sp->typ)) goto generic;
        if (!intOperator(ir.a, *left, uint32_t(sp->val), fusedTyp, fusedResult)) goto generic;
        sp->typ = tUnknown;
        sp->val = 0;
        --sp;
        // opi; jpz / jpn: a comparison that the jump tests is not pushed.
        if (table) {
            fused = table + (pc - 1 - bod);
            if (fused->kind == aFused::kTest) goto topResult;
        }
        left->typ = fusedTyp;
        left->val = fusedResult;
        TL_NEXT();
    }
    jpz : {
        if (sp <= fr || sp->typ != tBool) goto generic;
        const bool value = sp->val != 0;
        sp->typ = tUnknown;
        sp->val = 0;
        --sp;
        if (value == (ir.op == opJpn)) pc = bod + ir.a;
        TL_NEXT();
    }
    ldf : {
        if (sp >= limit) goto generic;
        aVar* result = fr;
        ++sp;
        sp->typ = result->typ;
        sp->val = result->val;
        result->typ = tUnknown;
        result->val = 0;
        TL_NEXT();
    }
    stf : {
        aFrame* caller = frame_->dnLnk;
        if (!caller || sp <= fr || caller->fr->typ >= tReal) goto generic;
        caller->fr->typ = sp->typ;
        caller->fr->val = sp->val;
        sp->typ = tUnknown;
        sp->val = 0;
        --sp;
        // stf; return: the caller's code goes on in the same step.
        if (table && table[pc - 1 - bod].kind == aFused::kReturn && sp == fr && !dump_) {
            pc = caller->pc;
            bod = bod_ = caller->bod;
            table = nullptr;
        }
        TL_NEXT();
    }
    lin : {
        // Line markers and jumps that follow each other are one step; the last marker on the
        // way gives the line.
        if (table) {
            fused = table + (pc - 1 - bod);
            if (fused->kind == aFused::kLine) TL_GOTO(fused->next, fused->line);
        }
        if (ir.op == opJmp) {
            pc = bod + ir.a;
        } else {
            line = ir.a;
        }
        TL_NEXT();
    }
    }
generic:
    pc_ = pc;
    sp_ = sp;
    ir_ = ir;
    step();
    if (stop_) {
        DumpStack(frame_);
        breaker(aCodeState::csEnd, 0);
        return;
    }
    pc = pc_;
    sp = sp_;
    TL_FRAME();
    TL_NEXT();
}
#undef TL_NEXT
#undef TL_FRAME
#undef TL_GOTO

void anInterpreter::traceLine(anIR ir) {
    if (ir.op < opCount) {
        SysLog::Log('I', "%03d: %s %03d %08x", line, kOpInfo[ir.op].mnemonic, ir.lvl,
                    uint32_t(uint16_t(ir.a)));
    } else {
        SysLog::Log('I', "%03d: %02d %03d %08x", line, ir.op, ir.lvl, uint32_t(uint16_t(ir.a)));
    }
}

void anInterpreter::step() {
    switch (ir_.op) {
        case opNix: pc_ += ir_.a; break;
        case opLin: lineHook(); break;
        case opVar: initCell(cellOf(frame_, ir_.a), ir_.lvl, zeVarType); break;
        case opGlb: {
            aVar* cell = global();
            if (cell->typ == tUnknown) initCell(cell, ir_.lvl, zeGlbType);
            break;
        }
        case opObj: {
            aVar* cell = cellOf(frame_, ir_.a);
            CModDesc* pm = import(ir_.lvl);
            cell->Release();
            cell->typ = reinterpret_cast<uintptr_t>(pm);
            break;
        }
        case opGob: {
            aVar* cell = global();
            if (cell->typ == tUnknown) cell->typ = reinterpret_cast<uintptr_t>(import(ir_.lvl));
            break;
        }
        case opNtr:
            need(1);
            retypeScalar(sp_, ir_.lvl);
            break;
        case opTyp:
            need(1);
            if (ir_.a == 1) {
                retypeObject(sp_, import(ir_.lvl));
            } else {
                retypeScalar(sp_, ir_.lvl);
            }
            break;
        case opFnl:
            need(1);
            convert(ir_.lvl);
            break;
        case opLnil:
            push();
            ++sp_;
            break;
        case opLit: {
            push();
            const uint32_t value = ir_.lvl & kLiteralLong ? *pc_++ : uint32_t(int32_t(ir_.a));
            ++sp_;
            sp_->typ = uintptr_t(ir_.lvl >> 1);
            sp_->val = value;
            break;
        }
        case opLrel: {
            char digits[kMaxInlineText + 1];
            text(ir_.a, digits);
            push();
            (++sp_)->SetReal(StrToDouble(digits));
            break;
        }
        case opLstr: {
            const uint32_t* words = pc_;
            pc_ += InlineWords(ir_.a);
            push();
            literals_.Load(++sp_, words, ir_.a);
            break;
        }
        case opLbj: {
            CModDesc* pm = import(ir_.lvl);
            push();
            (++sp_)->typ = reinterpret_cast<uintptr_t>(pm);
            break;
        }
        case opLod: {
            aVar* cell =
                ir_.lvl == 0 ? (context_ = frame_, cellOf(frame_, ir_.a)) : pVal(ir_.lvl, ir_.a);
            if (validate_) validate(cell, nullptr);
            if (debug_) watchHook(aCodeState::csLoad);
            push();
            copyCell(++sp_, cell);
            break;
        }
        case opLdg: {
            char name[kMaxInlineText + 1];
            text(ir_.a, name);
            aVar* cell = runtime_->Global(name);
            if (validate_) validate(cell, name);
            push();
            copyCell(++sp_, cell);
            break;
        }
        case opSto: {
            need(1);
            aVar* cell =
                ir_.lvl == 0 ? (context_ = frame_, cellOf(frame_, ir_.a)) : pVal(ir_.lvl, ir_.a);
            storeCell(cell);
            if (debug_) watchHook(aCodeState::csStore);
            break;
        }
        case opStg: {
            need(1);
            aVar* cell = global();
            // An unset value keeps the global's type and empties its payload.
            if (sp_->typ == tUnknown) sp_->typ = cell->typ;
            storeCell(cell);
            break;
        }
        case opDrop: popCell(); break;
        case opOpi:
            if (ir_.a == 0) {
                doReturn();
            } else {
                operate(ir_.a);
            }
            break;
        case opOpr: operater(ir_.a); break;
        case opOps: operates(ir_.a); break;
        case opVld: {
            need(1);
            const bool valid =
                sp_->typ == tBool || sp_->typ == tInt || (sp_->typ != tUnknown && sp_->val != 0);
            sp_->SetBool(valid);
            break;
        }
        case opChk: check(ir_.lvl); break;
        case opCsys: csys(ir_.a); break;
        case opCal: callProc(ir_.lvl, ir_.a); break;
        case opCmod: callModule(ir_.lvl, ir_.a); break;
        case opCobj: callObject(ir_.lvl, ir_.a); break;
        case opLdf:
            push();
            ++sp_;
            sp_->typ = frame_->fr->typ;
            sp_->val = frame_->fr->val;
            frame_->fr->typ = tUnknown;
            frame_->fr->val = 0;
            break;
        case opStf: storeResult(); break;
        case opPop: popCall(ir_.a); break;
        case opJmp: pc_ = bod_ + ir_.a; break;
        case opJpz:
        case opJpn: {
            need(1);
            if (sp_->typ != tBool) {
                error(ir_.op == opJpz ? zeJpzType : zeJpnType,
                      "Type of test variable should be boolean");
            }
            const bool value = sp_->val != 0;
            sp_->typ = tUnknown;
            sp_->val = 0;
            --sp_;
            if (value == (ir_.op == opJpn)) pc_ = bod_ + ir_.a;
            break;
        }
        case kCodeEnd: error(zeCodeBounds, "Procedure ran past its end");
        default:
            SysLog::Log('I', "%03d: %02d %03d %08x", line, ir_.op, ir_.lvl,
                        uint32_t(uint16_t(ir_.a)));
            error(zeBadOp, "Zintra instruction not recognized");
    }
}

// The frames the run made go, innermost first; each caller gets its own level and cells back.
void anInterpreter::unwind(aFrame* start) {
    while (frame_ && frame_ != start) {
        aFrame* caller = frame_->dnLnk;
        delete frame_;
        frame_ = caller;
        if (frame_) resume(frame_);
    }
    calls_ = 0;
}

// ---- cells ----

aVar* anInterpreter::cellOf(aFrame* f, int32_t a) {
    if (a < 0 || a >= f->dtaSz || !f->fp) error(zeCellBounds, "Variable cell %d out of range", a);
    return f->fp + a;
}

aVar* anInterpreter::paramOf(aFrame* caller, int32_t a) {
    aVar* cell = caller->sp + a;
    if (a > 0 || cell <= caller->fr) error(zeCellBounds, "Variable cell %d out of range", a);
    return cell;
}

aVar* anInterpreter::pVal(uint8_t lvl, int32_t a) {
    if (lvl == 0) {
        context_ = frame_;
        return cellOf(frame_, a);
    }
    if (lvl == kLevelParam) {
        context_ = frame_->dnLnk;
        if (!context_) error(zeCellBounds, "Variable cell %d out of range", a);
        return paramOf(context_, a);
    }
    if (lvl >= kLevelOuterParam) {
        const int target = (frame_->lvl + lvl + 1) % 256;
        aFrame* f = frame_;
        while (f && f->lvl != target) f = f->stLnk;
        if (!f || !f->dnLnk) error(zeCellBounds, "Variable cell %d out of range", a);
        context_ = f->dnLnk;
        return paramOf(context_, a);
    }
    const int target = frame_->lvl - lvl;
    aFrame* f = frame_;
    while (f && f->lvl != target) f = f->stLnk;
    if (!f) error(zeCellBounds, "Variable cell %d out of range", a);
    context_ = f;
    return cellOf(f, a);
}

void anInterpreter::copyCell(aVar* to, const aVar* from) {
    to->typ = from->typ;
    to->val = from->val;
    if (to->typ < tReal) return;
    if (to->typ == tReal) {
        to->val = reinterpret_cast<uintptr_t>(new double(from->Real()));
    } else if (to->typ == tStr) {
        to->ShareStr();
    } else if (to->val && to->HoldsAtom()) {
        // Only what a release drops is counted: objects of built-in modules, and untyped ones.
        reinterpret_cast<CAtom*>(to->val)->RegRef();
    }
}

void anInterpreter::storeCell(aVar* to) {
    aVar old;
    old.typ = to->typ;
    old.val = to->val;
    to->typ = sp_->typ;
    to->val = sp_->val;
    sp_->typ = tUnknown;
    sp_->val = 0;
    --sp_;
    lastStored_.typ = to->typ;
    lastStored_.val = to->val;
    // old releases its payload as it goes.
}

void anInterpreter::storeResult() {
    need(1);
    aFrame* caller = frame_->dnLnk;
    if (caller) {
        caller->fr->Release();
        caller->fr->typ = sp_->typ;
        caller->fr->val = sp_->val;
    } else {
        runtime_->dropReturn();
        runtime_->setReturn(sp_);
    }
    sp_->typ = tUnknown;
    sp_->val = 0;
    --sp_;
}

void anInterpreter::popCell() {
    need(1);
    sp_->Release();
    --sp_;
}

void anInterpreter::text(int32_t length, char* out) {
    UnpackText(pc_, length, out);
    out[length] = '\0';
    pc_ += InlineWords(length);
}

aVar* anInterpreter::global() {
    char name[kMaxInlineText + 1];
    text(ir_.a, name);
    return runtime_->Global(name);
}

CModDesc* anInterpreter::import(uint8_t index) {
    std::vector<modImport>& imports = frame_->pm->imports;
    CModDesc* pm = index < imports.size() ? imports[index].modDesc : nullptr;
    if (!pm) error(zeNoModule, "Call to nonexistent module");
    return pm;
}

void anInterpreter::initCell(aVar* cell, int32_t type, int32_t code) {
    switch (type) {
        case tBool: cell->SetBool(false); break;
        case tInt: cell->SetInt(0); break;
        case tReal: cell->SetReal(0.0); break;
        case tStr: cell->SetStr(""); break;
        default: error(code, "Variable type (%d) not recognized", type);
    }
}

// A new type over a payload it cannot own is refused: the release of the cell would free what
// it never allocated. A number never becomes an untyped object, and an unset cell holds nothing.
void anInterpreter::retypeScalar(aVar* cell, uintptr_t typ) {
    if (cell->typ == typ) return;
    if (typ == tUnknown) {
        cell->Release();
        return;
    }
    if (typ == tReal || typ == tStr || (typ == tCom && cell->val) || owns(cell->typ, cell->val)) {
        wrongType(kOpInfo[ir_.op].name);
    }
    cell->typ = typ;
}

// Only an object, or nil, takes a class, and only a class it can be: for a built-in class its
// type check must pass. A scalar is left alone.
void anInterpreter::retypeObject(aVar* cell, CModDesc* pm) {
    const bool object = cell->IsObject();
    if (cell->typ != tUnknown && cell->typ != tCom && !object) return;
    if (cell->val && !canTake(cell, pm)) {
        error(zeNotOfClass, "Value is not an object of class %s", pm->name.name.c_str());
    }
    cell->typ = reinterpret_cast<uintptr_t>(pm);
}

// An unset cell with a payload holds a number, not an object. An untyped object comes from a
// native or COM call: it is an object of a built-in class.
bool anInterpreter::canTake(aVar* cell, CModDesc* pm) {
    if (cell->typ == tUnknown) return false;
    const bool builtIn = cell->typ == tCom || cell->Desc()->size < 0;
    if (builtIn != (pm->size < 0)) return false;
    if (cell->typ == reinterpret_cast<uintptr_t>(pm) || !builtIn) return true;
    return !pm->typeCheck || pm->typeCheck(cell);
}

void anInterpreter::convert(uint8_t target) {
    const uintptr_t typ = sp_->typ;
    if (typ == tUnknown || typ == target || typ > tStr) return;
    static const int8_t kCode[5][5] = {
        {},                  // unknown
        {0, 0, 20, 23, 21},  // from boolean to boolean, integer, real, string
        {0, 19, 0, 23, 22},  // from integer
        {0, 19, 20, 0, 22},  // from real
        {0, 19, 20, 23, 0},  // from string
    };
    const int32_t code = kCode[typ][target];
    if (typ <= tInt) {
        operate(code);
    } else if (typ == tReal) {
        operater(code);
    } else {
        operates(code);
    }
}

void anInterpreter::validate(const aVar* cell, const char* global) {
    if (cell->typ != tUnknown && (cell->typ <= tInt || cell->val)) return;
    if (global) {
        SysLog::Log('D', "Value loaded from global %s at line %d is invalid", global, line);
        return;
    }
    SysLog::Log('D', "Variable loaded at line %d is invalid", line);
    error(zeInvalidLoad, "Variable loaded at line %d is invalid", line);
}

void anInterpreter::SetVar(aVar* cell, uintptr_t typ, uintptr_t val) {
    cell->typ = typ;
    cell->val = val;
    if (cell->IsObject() && val && cell->Desc()->size < 0) reinterpret_cast<CAtom*>(val)->RegRef();
}

void anInterpreter::ReleaseVars(aVar* cells, int32_t n) {
    if (!cells) return;
    for (int32_t i = 2; i < n; ++i) cells[i].Release();
    if (n > 1) cells[1].Release();
}

void anInterpreter::overflow() { error(zeStackBounds, "Evaluation stack overflow"); }
void anInterpreter::underflow() { error(zeStackBounds, "Evaluation stack underflow"); }
void anInterpreter::wrongType(const char* what) {
    error(zeOperandType, "Operand of the wrong type for %s", what);
}

// ---- calls ----

void anInterpreter::enterCall(int32_t code) {
    frame_->pc = pc_;
    frame_->sp = sp_;
    frame_->savedLvl = frame_->lvl;
    frame_->savedFp = frame_->fp;
    if (calls_ == kMaxCalls) error(code, "Calls nested too deep (%d)", kMaxCalls);
    ++calls_;
}

aFrame* anInterpreter::newFrame(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc) {
    aFrame* f = nullptr;
    if (spare_.empty()) {
        f = new aFrame(pm, caller, level, proc);
    } else {
        f = spare_.back();
        spare_.pop_back();
        f->Reuse(pm, caller, level, proc);
    }
    frame_ = f;
    pc_ = bod_ = f->bod;
    sp_ = f->sp;
    limit_ = stackLimit(f);
    if (dump_) DumpStack(f);
    return f;
}

void anInterpreter::callProc(uint8_t lvl, int32_t a) {
    enterCall(zeCalDepth);
    CModDesc* pm = frame_->pm;
    if (logCalls_) {
        for (const modExport& e : pm->exports) {
            if (e.procNr == a) SysLog::Log('F', "%s", e.name.c_str());
        }
    }
    newFrame(pm, frame_, lvl, int16_t(a));
}

void anInterpreter::callModule(uint8_t lvl, int32_t a) {
    frame_->pc = pc_;
    frame_->sp = sp_;
    CModDesc* pm = import(lvl);
    if (a < 0 || size_t(a) >= pm->exports.size()) error(zeNoProc, "Call to nonexistent proc");
    const int32_t proc = pm->exports[size_t(a)].procNr;
    if (!pm->frame || proc < 0 || size_t(proc) >= pm->procs.size()) {
        error(zeNoProc, "Call to nonexistent proc");
    }
    enterCall(zeCmodDepth);
    // The callee, at level 1 under this frame, reaches its module's variables as level 0.
    frame_->lvl = 0;
    frame_->fp = pm->frame->fp;
    frame_->dtaSz = pm->frame->dtaSz;
    newFrame(pm, frame_, 1, int16_t(proc));
}

void anInterpreter::callObject(uint8_t lvl, int32_t a) {
    const int32_t count = uint16_t(a) >> kMethodCountShift;
    const int32_t length = a & kMethodLengthMask;
    const uint32_t* name = pc_;
    CModDesc* cls = nullptr;
    if (count == kMethodOwnClass) {
        cls = import(lvl);
    } else {
        need(count + 1);
        const aVar* receiver = sp_ - count;
        if (receiver->IsObject()) cls = receiver->Desc();
    }
    // Every call of a built-in module's method passes here: the instruction remembers what it
    // found for the class it met last.
    aCallSite& site = callSite(name);
    if (cls && site.cls == cls) {
        pc_ += InlineWords(length);
        callBuiltIn(site, count);
        return;
    }
    char method[kMaxInlineText + 1];
    text(length, method);
    if (!cls) error(zeNoMethod, "Couldn't find method %s for specified type", method);
    if (count != kMethodOwnClass) {
        // By the name's length first: every object method call passes here.
        constexpr std::string_view kAutomation = "COBJECT";
        if (EqualNoCase(std::string_view(cls->GetStringPtr(), size_t(cls->StrSize())),
                        kAutomation)) {
            if (logCalls_) SysLog::Log('F', "%s.%s", cls->name.name.c_str(), method);
            lastCode = uint32_t(runMethod(cls, method));
            return;
        }
    }
    // Measured once: most exports differ from it in length and are passed over on that alone.
    const std::string_view wanted(method);
    for (CModDesc* holder = cls; holder; holder = holder->base.Ptr()) {
        for (const modExport& e : holder->exports) {
            if (e.name != wanted) continue;
            if (holder->size < 0) {
                // The binding pops one argument per parameter of the name, whatever the count
                // of the instruction says.
                aCallSite found{cls, holder, &e, int32_t(std::count(method, method + length, ','))};
                if (cls->size < 0) site = found;
                callBuiltIn(found, count);
                return;
            }
            if (logCalls_) SysLog::Log('F', "%s.%s", holder->name.name.c_str(), method);
            if (e.procNr < 0 || size_t(e.procNr) >= holder->procs.size()) break;
            enterCall(zeCobjDepth);
            newFrame(holder, frame_, 0, int16_t(e.procNr));
            if (frame_->dnLnk) DumpStack(frame_->dnLnk);
            return;
        }
    }
    error(zeNoMethod, "Couldn't find method %s for specified type", method);
}

aCallSite& anInterpreter::callSite(const uint32_t* instruction) {
    CModDesc* pm = frame_->pm;
    const size_t proc = size_t(frame_->ip);
    if (pm->sites.size() < pm->procs.size()) pm->sites.resize(pm->procs.size());
    std::vector<aCallSite>& sites = pm->sites[proc];
    if (sites.empty()) sites.resize(pm->code[proc].size());
    return sites[size_t(instruction - pm->procs[proc].code)];
}

void anInterpreter::callBuiltIn(const aCallSite& site, int32_t count) {
    const char* method = site.method->name.c_str();
    if (logCalls_) SysLog::Log('F', "%s.%s", site.holder->name.name.c_str(), method);
    if (count != kMethodOwnClass && !sp_[-count].val) {
        error(zeNilObject, "Method %s called on a nil object", method);
    }
    need(site.params);
    callNative(*site.holder, *site.method, method);
}

void anInterpreter::callNative(const CModDesc& holder, const modExport& method, const char* name) {
    if (!method.native) error(zeNoBinding, "Method %s has no native binding", name);
    // A binding pushes at most one result, which the frame's spare cell above its stack holds;
    // the stack's height is checked once the binding has popped what it takes.
    frame_->pc = pc_;
    frame_->sp = sp_;
    aVar* top = sp_;
    const int32_t answer = method.native(top);
    sp_ = top;
    if (sp_ < frame_->fr) underflow();
    if (sp_ > limit_) overflow();
    frame_->sp = sp_;
    if (answer == kNoReceiver) error(zeNilObject, "Method %s called on a nil object", name);
    if (answer == kWrongClass) {
        error(zeNotOfClass, "Value is not an object of class %s", holder.name.name.c_str());
    }
}

void anInterpreter::popCall(int32_t n) {
    aFrame* callee = frame_;
    aFrame* caller = callee->dnLnk;
    if (calls_ <= 0 || !caller) error(zeUnderflow, "Call stack underflow");
    --calls_;
    frame_ = caller;
    endFrame(callee);
    resume(caller);
    sp_ = caller->sp;
    limit_ = stackLimit(caller);
    need(n);
    for (int32_t i = 0; i < n; ++i) {
        sp_->Release();
        --sp_;
    }
}

void anInterpreter::doReturn() {
    if (sp_ != frame_->fr) error(zeStackNotEmpty, "Stack should be empty");
    DumpStack(frame_);
    aFrame* caller = frame_->dnLnk;
    if (!caller) {
        stop_ = true;
        return;
    }
    // The caller's next instruction (pop) ends the call.
    pc_ = caller->pc;
    bod_ = caller->bod;
}

void anInterpreter::check(uint8_t lvl) {
    need(1);
    CModDesc* pm = import(lvl);
    if (sp_->typ != reinterpret_cast<uintptr_t>(pm) ||
        (pm->size < 0 && pm->typeCheck && !pm->typeCheck(sp_))) {
        error(zeNotOfClass, "Value is not an object of class %s", pm->name.name.c_str());
    }
}

int32_t anInterpreter::runMethod(CModDesc* module, const char* text) {
    TPtr<CRecord> call = new CRecord(text, ",");
    const int32_t count = call->Number() - 1;
    need(count + 1);
    aVar* receiver = sp_ - count;
    if (receiver->typ != reinterpret_cast<uintptr_t>(module)) {
        error(zeNotOfClass, "Value is not an object of class %s", module->name.name.c_str());
    }
    CObject* object = reinterpret_cast<CObject*>(receiver->val);
    if (!object) error(zeNilObject, "Method %s called on a nil object", text);
    const std::string name = object->GetName();
    if (object->Error()) error(int32_t(object->Error()), "Could not initialize %s", name.c_str());
    // The call writes its result over the receiver's cell: the reference it held is ours.
    receiver->typ = tUnknown;
    receiver->val = 0;
    TPtr<CObject> hold(object);
    object->DrgRef();
    // The automation object may call back into the runtime, as a native binding may.
    frame_->pc = pc_;
    frame_->sp = sp_;
    aVar* top = sp_;
    bool done = false;
    {
        aNativeCall saved(this);
        done = object->Run(runtime_, call, top, saved.saved.line);
    }
    sp_ = top;
    frame_->sp = sp_;
    const uint32_t code = object->Error();
    hold = nullptr;
    if (!done || code) error(int32_t(code), "Could not execute %s.%s", name.c_str(), text);
    return 0;
}

// ---- hooks, dumps and errors ----

void anInterpreter::lineHook() {
    line = ir_.a;
    if (!debug_) return;
    if (console && console->CharReady() && console->ReadChar(false) == 'X') {
        breaker(aCodeState::csBreak, 0);
    }
    if (step_) {
        breaker(aCodeState::csStep, ir_.a);
    } else if (ir_.lvl != 0) {
        breaker(aCodeState::csMarked, ir_.a);
    }
}

void anInterpreter::watchHook(int32_t state) {
    if (ir_.a < 0 || ir_.a >= 64 || !context_) return;
    const CBitset* watch = context_->pm->procs[size_t(context_->ip)].watch;
    if (!watch || !watch->In(uint16_t(ir_.a))) return;
    frame_->pc = pc_;
    frame_->sp = sp_;
    breaker(state, ir_.a);
}

void anInterpreter::breaker(int32_t state, int32_t value) {
    if (!debug_ || !debugContext_) return;
    aCodeState record;
    record.context = debugContext_;
    record.stateCode = state;
    record.value = int16_t(value);
    record.pc = &pc_;
    record.sp = &sp_;
    record.line = int16_t(line);
    record.flags = flags_;
    record.frame = context_;
    stop_ = record.stopRequest != 0;
}

void anInterpreter::DumpStack(aFrame* frame) {
    if (!dump_) return;
    SysLog::Log('I', "Dump Stack");
    for (aFrame* f = frame; f; f = f->dnLnk) {
        SysLog::Log('I', "frame: %08lx", reinterpret_cast<unsigned long>(f));
        SysLog::Log('I', "   dnLnk: %08lx", reinterpret_cast<unsigned long>(f->dnLnk));
        SysLog::Log('I', "   stLnk: %08lx", reinterpret_cast<unsigned long>(f->stLnk));
        SysLog::Log('I', "   pm:    %08lx", reinterpret_cast<unsigned long>(f->pm));
        SysLog::Log('I', "   ip:    %08x", uint32_t(f->ip));
        SysLog::Log('I', "   lvl:   %02x", uint32_t(f->lvl));
        SysLog::Log('I', "   bod:   %08lx", reinterpret_cast<unsigned long>(f->bod));
        SysLog::Log('I', "   pc:    %08lx", reinterpret_cast<unsigned long>(f->pc));
        SysLog::Log('I', "   sp:    %08lx", reinterpret_cast<unsigned long>(f->sp));
        SysLog::Log('I', "   fp:    %08lx", reinterpret_cast<unsigned long>(f->fp));
        SysLog::Log('I', "   fr:    %08lx", reinterpret_cast<unsigned long>(f->fr));
        SysLog::Log('I', "   dtaSz: %04x", uint32_t(f->dtaSz));
        SysLog::Log('I', "%s", "");
    }
}

void anInterpreter::error(int32_t code, const char* format, ...) {
    const std::string head = "Error " + std::to_string(code) + " on line " + std::to_string(line);
    SysLog::Log('D', "Zintra interpreter %s", head.c_str());
    std::string message;
    if (format && *format) {
        va_list args;
        va_start(args, format);
        message = FormatV(format, args);
        va_end(args);
        if (message.size() >= sizeString) message.resize(sizeString - 1);
        SysLog::Log('D', "%s", message.c_str());
    }
    const char* module = frame_ && frame_->pm ? frame_->pm->name.name.c_str() : "";
    std::string box = head + " in module " + module + "\n" + message;
    if (box.size() >= sizeString) box.resize(sizeString - 1);
    // Without a display, or off the GUI thread, the box only logs: the caller gets the error.
    gui::MessageBox(0, box.c_str(), "Zintra Interpreter", gui::MB_OK);
    if (debug_) breaker(aCodeState::csError, code);
    anExcept failure;
    failure.code = code;
    failure.message = message;
    throw failure;
}

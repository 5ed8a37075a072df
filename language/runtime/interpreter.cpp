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

// A division of 32-bit operands in 32 bits, which costs far less than one in 64; only the
// quotient of the lowest number by -1 does not fit, and wraps to itself.
uint32_t quotient(int32_t a, int32_t b) { return b == -1 ? 0u - uint32_t(a) : uint32_t(a / b); }
uint32_t remainder(int32_t a, int32_t b) { return b == -1 ? 0u : uint32_t(a % b); }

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
        i->returned_ = saved.returned_;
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
              returned_(in.returned_),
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
        bool returned_;
        anIR ir_;
    };
    anInterpreter* i;
    State saved;
};

anInterpreter::anInterpreter(CZintrel* runtime) : runtime_(runtime) {}

// The last stored cell shares its payload with a variable: it is cleared, never released.
anInterpreter::~anInterpreter() {
    while (spare_) delete spareFrame();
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
    returned_ = false;
    stop_ = false;
    pc_ = frame->pc;
    bod_ = frame->bod;
    sp_ = frame->sp;
    limit_ = stackLimit(frame);
    validate_ = CArgs::FArg('V');
    dump_ = CArgs::FArg('S');
    watched_ = validate_ || debug_;
    logCalls_ = SysLog::Wanted('F');
    if (!frame->bod) error(zeCodeBounds, "Procedure ran past its end");
    breaker(aCodeState::csStart, 0);
    try {
        if (SysLog::Wanted('I') || watched_ || dump_ || logCalls_) {
            run<true>();
        } else {
            run<false>();
        }
    } catch (...) {
        unwind(frame);
        frame_ = nullptr;
        throw;
    }
    frame_ = nullptr;
}

// The loader's steps (fusion.h) run here, on local copies of the stack top and of the running
// frame's fields. Every other instruction, and every case a step does not take (another type, a
// bound, a full stack), goes through step, which works on the members, one instruction at a
// time; so does every instruction of a run that is traced, watched (switch V), debugged, or that
// logs its calls or dumps its frames (switches F and S), so that each hook sees each instruction.
// A return ends its frame at once, so the code that runs is always the running frame's own, and
// its steps serve; in a frame without steps, step runs every instruction (settle).
#define TL_DISPATCH() goto* kinds[s->kind]
// Goes on where the step says, with the line a marker on the way sets.
#define TL_NEXT()                                        \
    do {                                                 \
        if (s->marks) {                                  \
            if (s->marks & aStep::mNext) line = s->line; \
            if (s->marks & aStep::mJump) {               \
                s = steps + s->next;                     \
                TL_COUNT();                              \
                TL_DISPATCH();                           \
            }                                            \
        }                                                \
        ++s;                                             \
        TL_DISPATCH();                                   \
    } while (0)
#define TL_LAND()                                              \
    do {                                                       \
        if (s->marks & aStep::mLanding) line = s->landingLine; \
        s = steps + s->landing;                                \
        TL_COUNT();                                            \
        TL_DISPATCH();                                         \
    } while (0)
// A jump taken or a call made: the guard is asked every kAskEvery of them.
#define TL_COUNT()                         \
    do {                                   \
        if (--untilAsk_ <= 0) goto guarded; \
    } while (0)
// The running frame's fields, copied again whenever the frame changes. Parameters lie on the
// caller's stack, below its top.
#define TL_FRAME()                                          \
    do {                                                    \
        fp = frame_->fp;                                    \
        fr = frame_->fr;                                    \
        limit = limit_;                                     \
        steps = frame_->steps;                              \
        const aFrame* link = frame_->dnLnk;                 \
        args = link ? link->sp : nullptr;                   \
        argCount = link ? int32_t(link->sp - link->fr) : 0; \
    } while (0)
// A copy of the cell onto the stack; the caller checked for room. An object of a built-in
// module, the receiver of most method calls, gains its reference here.
#define TL_PUSH(cell)                                                                \
    do {                                                                             \
        const aVar* from = (cell);                                                   \
        ++sp;                                                                        \
        if (from->typ < tReal) {                                                     \
            sp->typ = from->typ;                                                     \
            sp->val = from->val;                                                     \
        } else if (from->typ > tStr && from->val &&                                  \
                   (from->typ == tCom ||                                             \
                    reinterpret_cast<const CModDesc*>(from->typ)->size < 0)) {       \
            sp->typ = from->typ;                                                     \
            sp->val = from->val;                                                     \
            reinterpret_cast<CAtom*>(from->val)->RegRef();                           \
        } else {                                                                     \
            copyCell(sp, from);                                                      \
        }                                                                            \
    } while (0)
// The top cell goes; only integral cells are dropped this way.
#define TL_DROP()           \
    do {                    \
        sp->typ = tUnknown; \
        sp->val = 0;        \
        --sp;               \
    } while (0)
// The operands of an integer operation, for its operator's handler; a cell that holds no integral
// value, or a parameter outside the caller's stack, leaves the operation to step.
#define TL_OPERANDS(a, b, n)                 \
    do {                                     \
        const aVar* l = (a);                 \
        if (!integral(l->typ)) goto generic; \
        leftType = l->typ;                   \
        left = uint32_t(l->val);             \
        right = (b);                         \
        goto* kOperators[n][s->route];       \
    } while (0)
#define TL_PARAM(cell)                         \
    do {                                       \
        if (-(cell) >= argCount) goto generic; \
    } while (0)
#define TL_INTEGRAL(cell)                    \
    ({                                       \
        const aVar* r = (cell);              \
        if (!integral(r->typ)) goto generic; \
        uint32_t(r->val);                    \
    })

// An operator's handlers, one per place its result goes: onto the stack, to a conditional jump
// (which refuses what is not a boolean itself), or into a variable that holds no payload; and
// one per count of its operands on the stack (n), which the operation takes from there.
#define TL_OPERATOR(name, compute)   \
    TL_OPERATOR_AT(name, 0, compute) \
    TL_OPERATOR_AT(name, 1, compute) \
    TL_OPERATOR_AT(name, 2, compute)
#define TL_OPERATOR_AT(name, n, compute)         \
    name##Stack##n : {                           \
        TL_COMPUTE(compute);                     \
        if (n == 0 && sp >= limit) goto generic; \
        if (n == 2) TL_DROP();                   \
        if (n == 0) ++sp;                        \
        sp->typ = typ;                           \
        sp->val = result;                        \
        TL_NEXT();                               \
    }                                            \
    name##Jpz##n : {                             \
        TL_COMPUTE(compute);                     \
        TL_JUMP(n, result == 0);                 \
    }                                            \
    name##Jpn##n : {                             \
        TL_COMPUTE(compute);                     \
        TL_JUMP(n, result != 0);                 \
    }                                            \
    name##Store##n : {                           \
        TL_COMPUTE(compute);                     \
        aVar* cell = fp + s->target;             \
        if (cell->typ >= tReal) goto generic;    \
        TL_TAKE(n);                              \
        cell->typ = lastStored_.typ = typ;       \
        cell->val = lastStored_.val = result;    \
        TL_NEXT();                               \
    }
#define TL_COMPUTE(compute)           \
    const int64_t l = int32_t(left);  \
    const int64_t r = int32_t(right); \
    uintptr_t typ = leftType;         \
    uint32_t result = 0;              \
    compute
#define TL_TAKE(n)            \
    do {                      \
        if (n > 0) TL_DROP(); \
        if (n > 1) TL_DROP(); \
    } while (0)
#define TL_JUMP(n, taken)               \
    do {                                \
        if (typ != tBool) goto generic; \
        TL_TAKE(n);                     \
        if (taken) TL_LAND();           \
        TL_NEXT();                      \
    } while (0)
#define TL_HANDLERS(name, n) &&name##Stack##n, &&name##Jpz##n, &&name##Jpn##n, &&name##Store##n
#define TL_TABLE(n)                                                                         \
    {                                                                                       \
        TL_HANDLERS(add, n), TL_HANDLERS(sub, n), TL_HANDLERS(mul, n), TL_HANDLERS(div, n), \
            TL_HANDLERS(mod, n), TL_HANDLERS(bitAnd, n), TL_HANDLERS(bitOr, n),             \
            TL_HANDLERS(eq, n), TL_HANDLERS(ne, n), TL_HANDLERS(lt, n), TL_HANDLERS(le, n), \
            TL_HANDLERS(gt, n), TL_HANDLERS(ge, n), TL_HANDLERS(logicalAnd, n),             \
            TL_HANDLERS(logicalOr, n),                                                      \
    }

template <bool kStepped>
void anInterpreter::run() {
#define G &&generic
    static void* const kFast[aStep::kKinds] = {
        G,          &&line,       &&lit,    &&lstr,   &&lodVar,   &&lodParam,
        &&stoVar,   &&litSto,     &&jump,   &&cal,    G,          &&ldf,
        &&stf,      &&ret,        &&varVar, &&varLit, &&varParam, &&paramVar,
        &&paramLit, &&paramParam, &&topVar, &&topLit, &&topParam, &&topTop,
        &&cobj,
    };
    static void* const kSlow[aStep::kKinds] = {
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
    };
#undef G
    static_assert(aStep::kKinds == 25, "a handler per kind");
    // By count of operands on the stack, then by operator (aStep::oAdd to oOr), then by place of
    // the result (tStack to tStore).
    static void* const kOperators[3][aStep::oCount * 4] = {TL_TABLE(0), TL_TABLE(1), TL_TABLE(2)};
    static_assert(aStep::oCount == 15 && aStep::tStore == 3, "a handler per operator and place");
    const bool traced = SysLog::Wanted('I');
    void* const* const kinds = kStepped ? kSlow : kFast;
    aVar* sp = nullptr;
    aVar* fp = nullptr;
    aVar* fr = nullptr;
    aVar* limit = nullptr;
    const aStep* steps = nullptr;
    const aStep* s = nullptr;
    aVar* args = nullptr;
    int32_t argCount = 0;
    uintptr_t leftType = 0;
    uint32_t left = 0;
    uint32_t right = 0;
    // The procedure a call enters.
    CModDesc* into = nullptr;
    int16_t intoLevel = 0;
    int16_t intoProc = 0;
    goto settle;
    {
    line:
        TL_NEXT();
    lit : {
        if (sp >= limit) goto generic;
        ++sp;
        sp->typ = s->type;
        sp->val = s->value;
        TL_NEXT();
    }
    lstr : {
        if (sp >= limit) goto generic;
        literals_.Load(++sp, bod_ + s->word + 1, s->x);
        TL_NEXT();
    }
    lodVar : {
        if (sp >= limit) goto generic;
        TL_PUSH(fp + s->x);
        TL_NEXT();
    }
    lodParam : {
        if (sp >= limit) goto generic;
        TL_PARAM(s->x);
        TL_PUSH(args + s->x);
        TL_NEXT();
    }
    stoVar : {
        // A number or a text the cell held goes here; an object's release is left to step.
        aVar* cell = fp + s->x;
        if (sp <= fr || cell->typ > tStr) goto generic;
        bVar old = *cell;
        cell->typ = lastStored_.typ = sp->typ;
        cell->val = lastStored_.val = sp->val;
        TL_DROP();
        if (old.typ >= tReal) old.Release();
        TL_NEXT();
    }
    litSto : {
        aVar* cell = fp + s->x;
        if (sp >= limit || cell->typ >= tReal) goto generic;
        cell->typ = lastStored_.typ = s->type;
        cell->val = lastStored_.val = s->value;
        TL_NEXT();
    }
    jump : {
        if (sp <= fr || sp->typ != tBool) goto generic;
        const bool taken = (sp->val != 0) == (s->then == aStep::tJpn);
        TL_DROP();
        if (taken) TL_LAND();
        TL_NEXT();
    }
    cal : {
        if (calls_ == kMaxCalls || !spare_) goto generic;
        into = frame_->pm;
        intoLevel = s->x;
        intoProc = s->y;
        goto enter;
    }
    cobj : {
        // A method call whose site knows the class goes straight to the binding, or into the
        // method's procedure as cal goes into one. Anything else (a class the site has not met,
        // a nil receiver, a short stack, no spare frame) is step's, which looks up, reports and
        // remembers.
        CModDesc* cls = nullptr;
        if (s->x == kMethodOwnClass) {
            const std::vector<modImport>& imports = frame_->pm->imports;
            if (size_t(s->y) >= imports.size()) goto generic;
            cls = imports[size_t(s->y)].modDesc;
        } else {
            if (sp - fr < s->x + 1 || !sp[-s->x].IsObject()) goto generic;
            cls = sp[-s->x].Desc();
        }
        const aCallSite& site = frame_->sites[s->word + 1];
        if (!cls || site.cls != cls || site.clsId != cls->Id()) goto generic;
        if (site.holder->size >= 0) {
            if (calls_ == kMaxCalls || !spare_) goto generic;
            into = site.holder;
            intoLevel = 0;
            intoProc = int16_t(site.method->procNr);
            goto enter;
        }
        if ((s->x != kMethodOwnClass && !sp[-s->x].val) || sp - fr < site.params) goto generic;
        pc_ = bod_ + steps[s->landing].word;
        sp_ = sp;
        callNative(*site.holder, *site.method, site.method->name.c_str());
        sp = sp_;
        // The binding has given the result its scalar type, unless the typ after it must change it.
        if (s->type && (sp <= fr || sp->typ != s->type)) {
            s = steps + s->landing;
            goto generic;
        }
        TL_NEXT();
    }
    enter : {
        // A spare frame serves the call: nothing is allocated, and the arguments stay where
        // the caller pushed them.
        aFrame* caller = frame_;
        const aStep* back = steps + s->landing;
        caller->pc = bod_ + back->word;
        caller->back = back;
        caller->sp = sp;
        caller->savedLvl = caller->lvl;
        caller->savedFp = caller->fp;
        ++calls_;
        aFrame* callee = spareFrame();
        callee->Reuse(into, caller, intoLevel, intoProc);
        frame_ = callee;
        bod_ = callee->bod;
        limit = limit_ = stackLimit(callee);
        if (!callee->steps) {
            pc_ = bod_;
            sp_ = callee->sp;
            goto settle;
        }
        // The callee's parameters are what the caller pushed.
        args = sp;
        argCount = int32_t(sp - fr);
        fp = callee->fp;
        fr = sp = callee->fr;
        steps = callee->steps;
        s = steps + callee->stepAt[0];
        // The marker a procedure starts with is passed in the same step.
        if (s->kind == aStep::kLine) {
            if (s->marks & aStep::mNext) line = s->line;
            s = steps + s->next;
        }
        TL_COUNT();
        TL_DISPATCH();
    }
    guarded : {
        // The guard may stop the run: the members say where it is.
        sp_ = sp;
        pc_ = bod_ + s->word;
        ask();
        TL_DISPATCH();
    }
    ldf : {
        if (sp >= limit) goto generic;
        ++sp;
        sp->typ = fr->typ;
        sp->val = fr->val;
        fr->typ = tUnknown;
        fr->val = 0;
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
        if (s->type && sp == fr) goto returned;
        TL_NEXT();
    }
    ret : {
        if (sp != fr || !frame_->dnLnk) goto generic;
        goto returned;
    }
    returned : {
        // The caller's pop, when it comes next, drops the arguments in the same step.
        aFrame* caller = frame_->dnLnk;
        const aStep* at = caller->back;
        if (!at || at->kind != aStep::kPop || calls_ <= 0 || argCount < at->x) {
            sp_ = sp;
            doReturn();
            goto settle;
        }
        s = at;
        bod_ = leaveCall()->bod;
        returned_ = false;
        TL_FRAME();
        sp = caller->sp;
        for (int32_t i = 0; i < s->x; ++i, --sp) {
            if (sp->typ >= tReal) sp->Release();
            sp->typ = tUnknown;
            sp->val = 0;
        }
        // pop; ldf: the result goes onto the stack in the same step.
        if (s->type) {
            if (sp >= limit) {
                s = steps + s->landing;
                TL_DISPATCH();
            }
            ++sp;
            sp->typ = fr->typ;
            sp->val = fr->val;
            fr->typ = tUnknown;
            fr->val = 0;
        }
        TL_NEXT();
    }
    varVar:
        TL_OPERANDS(fp + s->x, TL_INTEGRAL(fp + s->y), 0);
    varLit:
        TL_OPERANDS(fp + s->x, s->value, 0);
    varParam:
        TL_PARAM(s->y);
        TL_OPERANDS(fp + s->x, TL_INTEGRAL(args + s->y), 0);
    paramVar:
        TL_PARAM(s->x);
        TL_OPERANDS(args + s->x, TL_INTEGRAL(fp + s->y), 0);
    paramLit:
        TL_PARAM(s->x);
        TL_OPERANDS(args + s->x, s->value, 0);
    paramParam:
        TL_PARAM(s->x);
        TL_PARAM(s->y);
        TL_OPERANDS(args + s->x, TL_INTEGRAL(args + s->y), 0);
    topVar:
        if (sp <= fr) goto generic;
        TL_OPERANDS(sp, TL_INTEGRAL(fp + s->y), 1);
    topLit:
        if (sp <= fr) goto generic;
        TL_OPERANDS(sp, s->value, 1);
    topParam:
        if (sp <= fr) goto generic;
        TL_PARAM(s->y);
        TL_OPERANDS(sp, TL_INTEGRAL(args + s->y), 1);
    topTop:
        if (sp - fr < 2) goto generic;
        TL_OPERANDS(sp - 1, TL_INTEGRAL(sp), 2);
        // Each operator has a handler per place its result goes. A comparison gives a boolean, any
        // other operator a value of the left operand's type; a division by zero is left to step,
        // which reports it.
        TL_OPERATOR(add, result = uint32_t(uint64_t(l + r)))
        TL_OPERATOR(sub, result = uint32_t(uint64_t(l - r)))
        TL_OPERATOR(mul, result = uint32_t(uint64_t(l * r)))
        TL_OPERATOR(div, if (!r) goto generic; result = quotient(int32_t(l), int32_t(r)))
        TL_OPERATOR(mod, if (!r) goto generic; result = remainder(int32_t(l), int32_t(r)))
        TL_OPERATOR(bitAnd, result = uint32_t(l & r))
        TL_OPERATOR(bitOr, result = uint32_t(l | r))
        TL_OPERATOR(eq, result = l == r; typ = tBool)
        TL_OPERATOR(ne, result = l != r; typ = tBool)
        TL_OPERATOR(lt, result = l < r; typ = tBool)
        TL_OPERATOR(le, result = l <= r; typ = tBool)
        TL_OPERATOR(gt, result = l > r; typ = tBool)
        TL_OPERATOR(ge, result = l >= r; typ = tBool)
        TL_OPERATOR(logicalAnd, result = l != 0 && r != 0)
        TL_OPERATOR(logicalOr, result = l != 0 || r != 0)
    }
generic : {
    // An instruction that leaves the frame as it was goes on at once.
    const aFrame* running = frame_;
    const uint32_t* code = bod_;
    pc_ = code + s->word;
    sp_ = sp;
    ir_ = anIR::Decode(*pc_++);
    if (traced) traceLine(ir_);
    step();
    if (stop_) goto stopped;
    if (--untilAsk_ <= 0) ask();
    if (frame_ == running) {
        sp = sp_;
        s = steps + frame_->stepAt[pc_ - code];
        TL_DISPATCH();
    }
}
settle:
    while (!frame_->steps) {
        ir_ = anIR::Decode(*pc_++);
        if (traced) traceLine(ir_);
        step();
        if (stop_) goto stopped;
        if (--untilAsk_ <= 0) ask();
    }
    sp = sp_;
    TL_FRAME();
    s = steps + frame_->stepAt[pc_ - bod_];
    TL_DISPATCH();
stopped:
    DumpStack(frame_);
    breaker(aCodeState::csEnd, 0);
}
#undef TL_DISPATCH
#undef TL_NEXT
#undef TL_LAND
#undef TL_COUNT
#undef TL_FRAME
#undef TL_PUSH
#undef TL_DROP
#undef TL_OPERANDS
#undef TL_PARAM
#undef TL_INTEGRAL
#undef TL_OPERATOR
#undef TL_COMPUTE
#undef TL_JUMP
#undef TL_HANDLERS
#undef TL_OPERATOR_AT
#undef TL_TAKE
#undef TL_TABLE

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
            sp_->typ = tUnknown;
            sp_->val = 0;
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
    returned_ = false;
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
        // A missing text loads as the empty text, as a missing real loads as 0.0.
        if (to->val) {
            to->ShareStr();
        } else {
            to->SetStr("", 0);
        }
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
    frame_->back = frame_->steps ? frame_->steps + frame_->stepAt[pc_ - bod_] : nullptr;
    frame_->sp = sp_;
    frame_->savedLvl = frame_->lvl;
    frame_->savedFp = frame_->fp;
    if (calls_ == kMaxCalls) error(code, "Calls nested too deep (%d)", kMaxCalls);
    ++calls_;
}

aFrame* anInterpreter::newFrame(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc) {
    TL_ASSERT_AS(pm && proc >= 0 && size_t(proc) < pm->procs.size(), "false");
    aFrame* f = nullptr;
    if (!spare_) {
        f = new aFrame(pm, caller, level, proc);
    } else {
        f = spareFrame();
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
    // Every method call passes here: the instruction remembers what it found for the class it
    // met last.
    aCallSite& site = callSite(name);
    if (cls && site.cls == cls && site.clsId == cls->Id()) {
        pc_ += InlineWords(length);
        if (site.holder->size < 0) {
            callBuiltIn(site, count);
        } else {
            callScript(site);
        }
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
            // A binding pops one argument per parameter of the name, whatever the count of the
            // instruction says.
            const aCallSite found{cls, cls->Id(), int32_t(std::count(method, method + length, ',')),
                                  holder, &e};
            if (holder->size < 0) {
                site = found;
                callBuiltIn(found, count);
                return;
            }
            if (e.procNr < 0 || size_t(e.procNr) >= holder->procs.size()) {
                if (logCalls_) SysLog::Log('F', "%s.%s", holder->name.name.c_str(), method);
                break;
            }
            site = found;
            callScript(found);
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
    if (sites.empty()) {
        sites.resize(pm->code[proc].size());
        pm->procs[proc].sites = sites.data();
    }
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

void anInterpreter::callScript(const aCallSite& site) {
    if (logCalls_) {
        SysLog::Log('F', "%s.%s", site.holder->name.name.c_str(), site.method->name.c_str());
    }
    enterCall(zeCobjDepth);
    newFrame(site.holder, frame_, 0, int16_t(site.method->procNr));
    if (frame_->dnLnk) DumpStack(frame_->dnLnk);
}

void anInterpreter::noBinding(const char* name) {
    error(zeNoBinding, "Method %s has no native binding", name);
}

void anInterpreter::nativeEnded(int32_t answer, const CModDesc& holder, const char* name) {
    if (sp_ < frame_->fr) underflow();
    if (sp_ > limit_) overflow();
    frame_->sp = sp_;
    if (answer == kNoReceiver) error(zeNilObject, "Method %s called on a nil object", name);
    if (answer == kWrongClass) {
        error(zeNotOfClass, "Value is not an object of class %s", holder.name.name.c_str());
    }
}

// The call ended at its return: its pop drops the arguments.
void anInterpreter::popCall(int32_t n) {
    if (!returned_) error(zeUnderflow, "Call stack underflow");
    returned_ = false;
    need(n);
    for (int32_t i = 0; i < n; ++i) {
        sp_->Release();
        --sp_;
    }
}

// The callee's frame ends at its return, so that the code that runs is always the running
// frame's own: a call made before the caller's pop is made from the caller's frame.
void anInterpreter::doReturn() {
    if (sp_ != frame_->fr) error(zeStackNotEmpty, "Stack should be empty");
    DumpStack(frame_);
    if (!frame_->dnLnk) {
        stop_ = true;
        return;
    }
    if (calls_ <= 0) error(zeUnderflow, "Call stack underflow");
    const aFrame* caller = leaveCall();
    pc_ = caller->pc;
    bod_ = caller->bod;
    sp_ = caller->sp;
    returned_ = true;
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

void anInterpreter::ask() {
    untilAsk_ = kAskEvery;
    const char* reason = "";
    if (!guard_ || guard_->KeepOn(reason)) return;
    // The host's choice, no fault of the script's: a line of the log, and no box.
    anExcept stopped;
    stopped.code = zeStopped;
    stopped.message = std::string("Run stopped (") + reason + ")";
    SysLog::Log('D', "Zintra interpreter Error %d on line %d: %s", zeStopped, line,
                stopped.message.c_str());
    throw stopped;
}

void anInterpreter::Sleep(uint32_t ms) {
    // In slices, so that a guard that says to stop ends the sleep soon after.
    constexpr uint32_t kSlice = 50;
    for (uint32_t left = ms;;) {
        ask();
        const uint32_t slice = guard_ ? std::min(left, kSlice) : left;
        Pause(slice);
        left -= slice;
        if (left == 0) return;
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

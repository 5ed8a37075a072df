// anInterpreter: runs compiled Zintra code. The runtime owns one; Interpret runs a frame until
// the procedure it was started with returns, and every call of a procedure of the same module,
// of an imported module, of a native method, of a COM object and of a standard procedure
// happens inside that one loop. A native binding may re-enter Interpret on the same
// interpreter: the state of the outer run is saved and restored around every native call.
// A called procedure's frame ends at its return, and the caller's pop then drops the arguments:
// the code that runs is always the running frame's own.
//
// A runtime error (the codes below) is logged under 'D', shown in a message box titled
// "Zintra Interpreter" (without a display, or off the GUI thread, the box only logs and
// answers at once) and thrown as anExcept, which leaves Interpret; the frames the run created
// are deleted on the way out, the frame handed to Interpret stays the caller's.
//
// Module files are outside input: every cell, stack, operand type and code bound that the file
// check cannot see is checked here and refused with a runtime error, never read wild.
#pragma once
#include <cstdint>
#include <vector>

#include "base/core/console.h"
#include "language/compiler/bitset.h"
#include "language/compiler/compiler.h"
#include "language/compiler/opcodes.h"
#include "language/runtime/cells.h"
#include "language/runtime/frame.h"

class CZintrel;
class CModDesc;
struct aCallSite;

// Runtime error codes (anExcept::code).
enum : int32_t {
    zeInvalidLoad = 0,      // "Variable loaded at line %d is invalid" (switch V)
    zeBaseNotReleased = 2,  // "C++ base memory not released on cleanup"
    zeVarType = 4,          // "Variable type (%d) not recognized": var
    zeGlbType = 5,          // the same for glb
    zeSysGroup = 6,         // "System call subfunction code not recognized"
    zeCalDepth = 7,         // "Calls nested too deep (%d)": cal
    zeNoModule = 8,         // "Call to nonexistent module"
    zeNoProc = 9,           // "Call to nonexistent proc"
    zeCmodDepth = 10,       // "Calls nested too deep (%d)": cmod
    zeNoMethod = 11,        // "Couldn't find method %s for specified type"
    zeCobjDepth = 12,       // "Calls nested too deep (%d)": cobj
    zeUnderflow = 13,       // "Call stack underflow"
    zeJpzType = 14,         // "Type of test variable should be boolean": jpz
    zeJpnType = 15,         // the same for jpn
    zeBadOp = 16,           // "Zintra instruction not recognized"
    zeStackNotEmpty = 17,   // "Stack should be empty"
    zeDivide = 18,          // "Attempt to divide by zero"
    zeModulo = 19,          // "Attempt to modulate by zero"
    zeIntOp = 20,           // "Operate instruction not recognized"
    zeRealDivide = 21,      // "Attempted division by zero"
    zeRealOp = 22,          // "Real operate instruction not recognized"
    zeStrOp = 23,           // "String operate instruction not recognized"
    zeIntProc = 24,         // "Integer system function %d not recognized"
    zeRealProc = 25,        // "Real system function %d not recognized"
    zeInsertSize = 27,      // "insert: resulting string size exceeds maximum string length (%d)"
    zeStrProc = 30,         // "String system function %d not recognized"
    zeMiscProc = 31,        // "Misc system function %d not recognized"
    // Refusals of what a damaged or hostile module could make the loop do.
    zeStackBounds = 32,  // "Evaluation stack overflow" / "Evaluation stack underflow"
    zeOperandType = 33,  // "Operand of the wrong type for %s"
    zeCellBounds = 34,   // "Variable cell %d out of range"
    zeCodeBounds = 35,   // "Procedure ran past its end"
    zeNoBinding = 36,    // "Method %s has no native binding"
    zeNotOfClass = 37,   // "Value is not an object of class %s"
    zeNilObject = 38,    // "Method %s called on a nil object"
    zeMakeKeySize = 39,  // "makeKey: resulting key size exceeds maximum string length (%d)"
    zeStopped = 40,      // "Run stopped (%s)": the host's guard (aRunGuard) said so; logged only
};

// A host's watch over the runs of a runtime (CZintrel::Guard): asked every kAskEvery jumps and
// calls of a run, and during a sleep, whether the run may go on.
class aRunGuard {
public:
    virtual ~aRunGuard() = default;
    // False, with a short reason, stops the run under way with runtime error zeStopped; a
    // guard that said so says so again at every later ask, so that no run goes on after it.
    virtual bool KeepOn(const char*& reason) = 0;
};

// The call limit of one run of Interpret.
constexpr int32_t kMaxCalls = 128;

// What the debug hook fills in.
class aCodeState {
public:
    virtual ~aCodeState() = default;
    enum : int32_t { csError, csStart, csEnd, csBreak, csStep, csMarked, csLoad, csStore };
    void* context = nullptr;
    int32_t stateCode = 0;
    int16_t value = 0;
    uint8_t stopRequest = 0;
    const uint32_t** pc = nullptr;
    aVar** sp = nullptr;
    int16_t line = 0;
    uint8_t flags = 0;
    aFrame* frame = nullptr;
};

class anInterpreter {
public:
    explicit anInterpreter(CZintrel* runtime);
    anInterpreter(const anInterpreter&) = delete;
    anInterpreter& operator=(const anInterpreter&) = delete;
    virtual ~anInterpreter();

    // Runs the frame to its end; throws anExcept on a runtime error. The frame stays the
    // caller's to delete.
    void Interpret(aFrame* frame, CBitset breaks, bool debug, bool step, void* context);

    // The cell that lvl and a name; sets context. A cell outside its frame is a runtime error.
    aVar* pVal(uint8_t lvl, int32_t a);
    // A frame of the procedure called from caller, made current.
    aFrame* newFrame(CModDesc* pm, aFrame* caller, int16_t level, int16_t proc);
    // Stores type and payload; an object of a built-in module gains one reference.
    void SetVar(aVar* cell, uintptr_t typ, uintptr_t val);
    // Releases cells 1 to n - 1 of the array (the module's variables at its last release).
    void ReleaseVars(aVar* cells, int32_t n);
    // Writes the frame chain under 'I' when the switch S is on.
    void DumpStack(aFrame* frame);
    // The debug hook: active in debug mode with a debug context.
    void breaker(int32_t state, int32_t value);
    // Logs, shows and throws a runtime error.
    [[noreturn]] void error(int32_t code, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // The guard of the runs from now on (null: none); it must outlive them.
    void Guard(aRunGuard* guard) {
        guard_ = guard;
        untilAsk_ = kAskEvery;
    }
    // Pauses the run for ms milliseconds, asking the guard now and then (a script's sleep).
    void Sleep(uint32_t ms);

    // Binds a built-in module's exports to their native functions; false (nothing stored) when
    // the registry knows the module with another number of procedures.
    static bool kivAPIInit(CModDesc* module);
    // Whether a module file's exports are what the bindings of the built-in module of that name
    // serve (true for a name without bindings).
    static bool kivAPIMatch(const char* name, const std::vector<modExport>& exports);

    // The last failure code of a file procedure, or the result of a COM call.
    uint32_t lastCode = 0;
    TPtr<CConsole> console;
    int32_t line = 0;

private:
    friend struct aNativeCall;

    // Stepped: every instruction through step, for the hooks of a traced, watched or debugged
    // run.
    template <bool kStepped>
    void run();
    void step();
    void traceLine(anIR ir);
    void unwind(aFrame* start);
    // A caller whose call has ended gets its own level and cells back.
    static void resume(aFrame* caller) {
        caller->lvl = uint8_t(caller->savedLvl);
        caller->fp = caller->savedFp;
        caller->dtaSz = caller->procDtaSz;
    }

    // Stack bounds of the current frame.
    void push() {
        if (sp_ >= limit_) overflow();
    }
    void need(int32_t operands) {
        if (sp_ - frame_->fr < operands) underflow();
    }
    [[noreturn]] void overflow();
    [[noreturn]] void underflow();
    [[noreturn]] void wrongType(const char* what);

    aVar* cellOf(aFrame* f, int32_t a);
    aVar* paramOf(aFrame* caller, int32_t a);
    // Copies a cell onto the stack as lod does: a real is duplicated, a text gains a reference
    // (a missing real or text gives 0.0 or the empty text), an object of a built-in module
    // gains a reference.
    static void copyCell(aVar* to, const aVar* from);
    // Moves the top cell into the cell and releases what it held.
    void storeCell(aVar* to);
    void storeResult();
    void popCell();
    // The inline text of the instruction, zero-terminated; pc moves past it.
    void text(int32_t length, char* out);
    aVar* global();
    CModDesc* import(uint8_t index);
    void initCell(aVar* cell, int32_t type, int32_t code);
    void retypeScalar(aVar* cell, uintptr_t typ);
    void retypeObject(aVar* cell, CModDesc* pm);
    // Whether the object in the cell can be of the class.
    static bool canTake(aVar* cell, CModDesc* pm);
    void convert(uint8_t target);
    void validate(const aVar* cell, const char* global);
    void lineHook();
    void watchHook(int32_t state);
    // Asks the guard; a runtime error when it says to stop.
    void ask();

    void enterCall(int32_t code);
    void callProc(uint8_t lvl, int32_t a);
    void callModule(uint8_t lvl, int32_t a);
    void callObject(uint8_t lvl, int32_t a);
    // The remembered look-up of the method call whose text starts at the word given.
    aCallSite& callSite(const uint32_t* instruction);
    void callBuiltIn(const aCallSite& site, int32_t count);
    // A method of a script class: its procedure runs in a frame of its own module.
    void callScript(const aCallSite& site);
    // A binding pushes at most one result, which the frame's spare cell above its stack holds;
    // the stack's height is checked once the binding has popped what it takes. Inline: every
    // native call of a run passes here.
    [[gnu::always_inline]] void callNative(const CModDesc& holder, const modExport& method,
                                           const char* name) {
        if (!method.native) noBinding(name);
        frame_->pc = pc_;
        frame_->sp = sp_;
        aVar* top = sp_;
        const int32_t answer = method.native(top);
        sp_ = top;
        if (answer || sp_ < frame_->fr || sp_ > limit_) {
            nativeEnded(answer, holder, name);
            return;
        }
        frame_->sp = sp_;
    }
    [[noreturn]] void noBinding(const char* name);
    // A binding's refusal, or a stack it left out of bounds, as a runtime error.
    void nativeEnded(int32_t answer, const CModDesc& holder, const char* name);
    void popCall(int32_t n);
    // The callee's cells are released now; the frame serves the next call. Spare frames are
    // chained through their call links.
    [[gnu::always_inline]] void endFrame(aFrame* callee) {
        callee->Clear();
        if (spareCount_ < kSpareFrames) {
            callee->dnLnk = spare_;
            spare_ = callee;
            ++spareCount_;
        } else {
            delete callee;
        }
    }
    // The running frame's call ends: the frame is spare, and its caller runs again with its own
    // level and cells. The code that runs is left to the caller of this.
    [[gnu::always_inline]] aFrame* leaveCall() {
        aFrame* callee = frame_;
        aFrame* caller = callee->dnLnk;
        --calls_;
        frame_ = caller;
        endFrame(callee);
        resume(caller);
        limit_ = caller->fr + caller->stkSz;
        return caller;
    }
    [[gnu::always_inline]] aFrame* spareFrame() {
        aFrame* f = spare_;
        spare_ = f->dnLnk;
        --spareCount_;
        return f;
    }
    void doReturn();
    void check(uint8_t lvl);
    int32_t runMethod(CModDesc* module, const char* text);

    // Operators (operators.cpp).
    void operate(int32_t code);
    void operater(int32_t code);
    void operates(int32_t code);
    void join(aVar* left, size_t length);
    aVar* storeTarget();
    // Standard procedures by group (stdprocs.cpp).
    void csys(int32_t code);
    void integerIn(int32_t index);
    void realIn(int32_t index);
    void stringIn(int32_t index);
    void misc(int32_t index);

    // Operands of the operators and standard procedures; a cell of another type is error 33.
    int32_t intOf(const aVar* cell, const char* what);
    double realOf(const aVar* cell, const char* what);
    // A string cell's text, null when it is missing.
    const char* strOf(const aVar* cell, const char* what);

    CZintrel* runtime_;
    // Jumps taken and calls made between two asks of the guard: the count costs a run a
    // decrement each, the ask a read of the clock (at most) a few thousand steps apart.
    static constexpr int32_t kAskEvery = 4096;
    aRunGuard* guard_ = nullptr;
    int32_t untilAsk_ = kAskEvery;
    bool stop_ = false;
    bool debug_ = false;
    bool step_ = false;
    bool validate_ = false;
    bool watched_ = false;  // loads and stores go through step: switch V or debug mode
    bool logCalls_ = false;
    bool dump_ = false;
    CBitset breaks_;
    void* debugContext_ = nullptr;
    aFrame* frame_ = nullptr;
    const uint32_t* pc_ = nullptr;
    const uint32_t* bod_ = nullptr;  // the code pc runs in
    aVar* sp_ = nullptr;
    aVar* limit_ = nullptr;  // the highest cell of the current frame's stack
    anIR ir_;
    aFrame* context_ = nullptr;
    uint8_t flags_ = 0;
    int32_t calls_ = 0;
    // A call has returned, and the pop that drops its arguments has not run yet.
    bool returned_ = false;
    bVar lastStored_;
    aLiteralTexts literals_;
    // Frames of ended calls, kept for the next calls.
    static constexpr size_t kSpareFrames = 256;
    aFrame* spare_ = nullptr;
    size_t spareCount_ = 0;
};

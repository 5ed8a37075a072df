/*
 * Turns a script's call on an automation object into a fixed series of provider calls: look up the
 * member, set its parameters, call, fetch the result. The provider is a single pointer shared by
 * all objects, so replacing it also affects objects that already exist. A constructor either
 * obtains an interface handle or leaves it 0 with an error code set, and Run needs a non-zero
 * handle. Failures inside Run all leave through runError, which shows the message and gives up the
 * handle, so an object that failed once cannot be run again.
 */
#include "language/runtime/comobject.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "base/core/strings.h"

namespace {

// This platform has no automation library: no interface is ever made.
class aNoDispatch : public aDispatch {
public:
    // An object made under this provider stops at the 0 handle, so it reaches none of the later
    // calls.
    uintptr_t CreateComInterface() override { return 0; }
    uintptr_t CreateComInterfaceDisp(uintptr_t) override { return 0; }
    bool CreateObject(uintptr_t, const char*) override { return false; }
    void DisposeComInterface(uintptr_t) override {}
    bool IsProperty(uintptr_t, const char*) override { return false; }
    int32_t InitProperty(uintptr_t, const char*) override { return 0; }
    int32_t InitMethod(uintptr_t, const char*) override { return 0; }
    int32_t GetParamCount(uintptr_t, int32_t) override { return 0; }
    bool SetDefaultParameter(uintptr_t, int32_t, int32_t) override { return false; }
    bool SetBoolParameter(uintptr_t, int32_t, int32_t, bool) override { return false; }
    bool SetLongParameter(uintptr_t, int32_t, int32_t, int32_t) override { return false; }
    bool SetDblParameter(uintptr_t, int32_t, int32_t, double) override { return false; }
    bool SetStrParameter(uintptr_t, int32_t, int32_t, const char*) override { return false; }
    bool Call(uintptr_t, int32_t) override { return false; }
    bool GetReturnValue(uintptr_t, int32_t, aResult&) override { return false; }
};

aNoDispatch platformDispatch;
// Never null, because SetDispatch puts platformDispatch in place of null; Dispatch can therefore
// dereference it unchecked.
aDispatch* provider = &platformDispatch;

constexpr const char* kCaption = "Zintra COM interface for ";

}  // namespace

aDispatch& CObject::Dispatch() { return *provider; }

// The provider is borrowed and must outlive its use here. A handle is disposed through whichever
// provider is current at that moment, so swap only while no object holds an interface.
aDispatch* CObject::SetDispatch(aDispatch* next) {
    aDispatch* previous = provider;
    provider = next ? next : &platformDispatch;
    return previous;
}

// On failure the object still exists, with handle 0 and errComInterface set. A line of 0 means
// unknown and is left out of the message.
CObject::CObject(CZintra* runtime, const char* name, uintptr_t dispatch, int32_t line)
    : caption_(std::string(kCaption) + (name ? name : "")),
      comName_(name ? name : ""),
      runtime_(runtime),
      line_(line) {
    SetTypeCode(kType);
    TL_ASSERT(runtime && dispatch);
    comFace_ = Dispatch().CreateComInterfaceDisp(dispatch);
    if (comFace_) return;
    std::string text = "Could not create interface";
    if (line) text += "\nat line " + std::to_string(line);
    runtime->ShowMessage(caption_.c_str(), text.c_str());
    SetError(errComInterface);
}

CObject::CObject(const char* name)
    : caption_(std::string(kCaption) + (name ? name : "")), comName_(name ? name : "") {
    SetTypeCode(kType);
    if (StrEmpty(name)) {
        SetError(errComNoName);
        return;
    }
    comFace_ = Dispatch().CreateComInterface();
    if (!comFace_) {
        SetError(errComInterface);
    } else if (!Dispatch().CreateObject(comFace_, name)) {
        SetError(errComCreate);
        // The interface exists but no object stands behind it; without this HasInterface would
        // answer true for a failed creation.
        disposeComFace();
    }
}

CObject::~CObject() { disposeComFace(); }

// Clearing the handle makes a second call harmless: runError disposes first, and the destructor
// comes here again.
void CObject::disposeComFace() {
    if (comFace_) Dispatch().DisposeComInterface(comFace_);
    comFace_ = 0;
}

// The result is always false, so that Run can report and return in one statement.
bool CObject::runError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    // Cut before the line number is added, so that a long message still ends with its line.
    if (text.size() >= sizeString) text.resize(sizeString - 1);
    if (line_) text += "\nat line " + std::to_string(line_);
    if (runtime_) runtime_->ShowMessage(caption_.c_str(), text.c_str());
    SetError(errComCall);
    disposeComFace();
    return false;
}

// A failure before or inside the parameter loop leaves the arguments not yet reached on the stack,
// with sp above the receiver's cell.
bool CObject::Run(CZintra* runtime, TPtr<CRecord> call, aVar*& sp, int32_t line) {
    TL_ASSERT(comFace_ && runtime && call);
    SetError(0);
    runtime_ = runtime;
    line_ = line;
    aDispatch& d = Dispatch();
    std::string member = call->GetField(1);
    if (member.size() > 511) member.resize(511);
    const bool property = d.IsProperty(comFace_, member.c_str());
    const char* kind = property ? "property" : "method";
    const int32_t id = property ? d.InitProperty(comFace_, member.c_str())
                                : d.InitMethod(comFace_, member.c_str());
    if (id <= 0) return runError("Could not find symbol %s", member.c_str());
    const int32_t given = call->Number() - 1;
    const int32_t params = d.GetParamCount(comFace_, id);
    if (params < given)
        return runError("Wrong number of parameters for %s %s", kind, member.c_str());
    // Runs from the last parameter down because the last argument is on top of the stack. With 4
    // parameters and 2 given, 4 and 3 take defaults, 2 pops the top cell, 1 the next, and sp ends
    // on the receiver.
    for (int32_t n = params; n >= 1; --n) {
        if (n > given) {
            if (!d.SetDefaultParameter(comFace_, id, n)) {
                return runError("Default for parameter %d not permitted for %s %s", n, kind,
                                member.c_str());
            }
            continue;
        }
        // Field 1 is the member, so parameter n has its type in field n + 1. Text that is not
        // exactly one character long becomes '\0' and fails the check below.
        const std::string type = call->GetField(int16_t(n + 1));
        const char c = type.size() == 1 ? type[0] : '\0';
        if (c != '?' && c != '#' && c != '%' && c != '$') {
            return runError("Invalid type (%s) for parameter %d for %s %s", type.c_str(), n, kind,
                            member.c_str());
        }
        bool accepted = false;
        if (c == '?') accepted = d.SetBoolParameter(comFace_, id, n, sp->val != 0);
        if (c == '#') accepted = d.SetLongParameter(comFace_, id, n, sp->Int());
        // Real and Str follow val as an address, so the cell's own type is checked first; the
        // boolean and integer cases read only the word itself.
        if (c == '%') accepted = sp->typ == tReal && d.SetDblParameter(comFace_, id, n, sp->Real());
        if (c == '$') accepted = sp->typ == tStr && d.SetStrParameter(comFace_, id, n, sp->Str());
        // The argument is spent either way: its payload is freed and the cell popped.
        if (sp->typ == tReal || sp->typ == tStr) sp->Release();
        sp->typ = tUnknown;
        sp->val = 0;
        --sp;
        if (!accepted) {
            return runError("Incompatible type (%s) for parameter %d for %s %s", type.c_str(), n,
                            kind, member.c_str());
        }
    }
    if (!d.Call(comFace_, id)) return runError("%s %s failed to execute", kind, member.c_str());
    aDispatch::aResult result;
    if (!d.GetReturnValue(comFace_, id, result)) {
        return runError("Return value type error for %s %s", kind, member.c_str());
    }
    sp->Release();
    switch (result.type) {
        // A member without a result still leaves a value: false.
        case 0: sp->SetBool(false); break;
        case 1: sp->SetBool(result.value != 0); break;
        // Only the low 32 bits count: 0xFFFFFFFF becomes -1.
        case 2: sp->SetInt(int32_t(uint32_t(result.value))); break;
        case 3:
            // The cell adopts the provider's double as it is; SetReal would make a copy and leave
            // this one unfreed.
            sp->typ = tReal;
            sp->val = result.value;
            break;
        case 4: {
            // A text cell needs the aTextBuffer header in front of its characters, so this plain
            // array cannot be adopted: SetStr copies it and the pointer frees it.
            const std::unique_ptr<char[]> text(reinterpret_cast<char*>(result.value));
            sp->SetStr(text.get());
            break;
        }
        case 5: {
            // Names grow along the chain: member "C" of an object named "A.B" gives "A.B.C", which
            // captions later messages.
            const std::string name = comName_ + "." + member;
            CObject* object = new CObject(runtime, name.c_str(), result.value, line);
            // This is the reference that a cell of type 8 owns and later drops.
            object->RegRef();
            sp->typ = tCom;
            sp->val = reinterpret_cast<uintptr_t>(object);
            break;
        }
        default:
            sp->val = result.value;
            return runError("Return value type error for %s %s", kind, member.c_str());
    }
    return true;
}

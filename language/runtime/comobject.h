// CObject: a COM automation object that scripts drive through the module "CObject". A method
// call or property access on it names the member to the automation library, passes the
// arguments from the interpreter's stack by the type characters the compiler recorded, calls,
// and leaves the result on the stack; an interface a call returns becomes a new CObject.
//
// All automation work goes through aDispatch, the provider of the automation library. This
// platform has none: the default provider creates no interface, so every object fails with
// errComInterface. Tests install a provider of their own (SetDispatch).
//
// An object whose error code is set makes no further call: every failure disposes its
// interface.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "base/core/errors.h"
#include "base/core/record.h"
#include "base/core/zintra.h"
#include "language/runtime/cells.h"
#include "language/runtime/typecodes.h"

// The automation library's calls, as the object makes them: h an interface handle (0: none),
// id a member id (above 0 when found), n a parameter counted from 1. Real and string results
// are new allocations (new double, new char[]) that the script's cell takes over.
class aDispatch {
public:
    struct aResult {
        int32_t type = 0;  // 0 none, 1 boolean, 2 integer, 3 real, 4 string, 5 interface
        uintptr_t value = 0;
    };
    virtual ~aDispatch() = default;
    virtual uintptr_t CreateComInterface() = 0;
    virtual uintptr_t CreateComInterfaceDisp(uintptr_t dispatch) = 0;
    virtual bool CreateObject(uintptr_t h, const char* name) = 0;
    virtual void DisposeComInterface(uintptr_t h) = 0;
    virtual bool IsProperty(uintptr_t h, const char* member) = 0;
    virtual int32_t InitProperty(uintptr_t h, const char* member) = 0;
    virtual int32_t InitMethod(uintptr_t h, const char* member) = 0;
    virtual int32_t GetParamCount(uintptr_t h, int32_t id) = 0;
    virtual bool SetDefaultParameter(uintptr_t h, int32_t id, int32_t n) = 0;
    virtual bool SetBoolParameter(uintptr_t h, int32_t id, int32_t n, bool value) = 0;
    virtual bool SetLongParameter(uintptr_t h, int32_t id, int32_t n, int32_t value) = 0;
    virtual bool SetDblParameter(uintptr_t h, int32_t id, int32_t n, double value) = 0;
    virtual bool SetStrParameter(uintptr_t h, int32_t id, int32_t n, const char* value) = 0;
    virtual bool Call(uintptr_t h, int32_t id) = 0;
    virtual bool GetReturnValue(uintptr_t h, int32_t id, aResult& result) = 0;
};

class CObject : public CAtom {
    TL_TYPE(Object, CAtom)
public:
    // An object for an interface a call returned; the runtime shows its messages.
    CObject(CZintra* runtime, const char* name, uintptr_t dispatch, int32_t line);
    // An object created by its programmatic name: errComNoName, errComInterface or
    // errComCreate when that fails (no message: there is no runtime to show it).
    explicit CObject(const char* name);
    ~CObject() override;

    std::string GetName() const { return comName_; }
    const std::string& Caption() const { return caption_; }
    bool HasInterface() const { return comFace_ != 0; }

    // Calls the member that the call record names (field 1, then one type character per
    // argument): the arguments are popped from sp, the result is written into the cell under
    // them (the cell that held the receiver). False, with the error shown and errComCall set,
    // when the call fails.
    bool Run(CZintra* runtime, TPtr<CRecord> call, aVar*& sp, int32_t line);

    // The provider in use, and a new one (the previous one is answered; null puts back the
    // platform's own).
    static aDispatch& Dispatch();
    static aDispatch* SetDispatch(aDispatch* provider);

private:
    bool runError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void disposeComFace();

    std::string caption_;
    std::string comName_;
    uintptr_t comFace_ = 0;
    CZintra* runtime_ = nullptr;
    int32_t line_ = 0;
};

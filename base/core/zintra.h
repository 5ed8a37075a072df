// CZintra: the language runtime as the libraries see it, and CGlbls, the process globals.
// The language library derives its runtime from CZintra; these defaults are what a host sees
// when no runtime is installed.
#pragma once
#include <string>

#include "base/core/atom.h"

class CComm;

class CZintra : public CAtom {
    TL_TYPE(Zintra, CAtom)
public:
    CZintra() { SetTypeCode(kType); }

    virtual void AddRef(const char*) {}
    virtual void SubRef(const char*) {}
    virtual bool LoadEx(const char*, bool, bool, void*) { return false; }
    virtual bool Unload(const char*) { return false; }
    virtual bool Run(const char*, const char*, const char*, bool, bool, void*) { return false; }
    virtual bool Run(const char*, const char*, bool, bool, void*) { return false; }
    virtual bool CompileZintra(const char*, bool) { return false; }
    virtual bool CompileXUL(const char*, bool) { return false; }
    virtual bool CompileModule(const char*, bool) { return false; }
    // name, interactive (wait cursor and message boxes), debug names.
    virtual bool CompileZintra(const char*, bool, bool) { return false; }
    virtual bool CompileXUL(const char*, bool, bool) { return false; }
    virtual bool CompileModule(const char*, bool, bool) { return false; }
    virtual bool Decompile(const char*, const char*, const char*) { return false; }
    virtual uintptr_t GetGlobal(const char*) { return 0; }
    virtual bool SetGlobal(const char*, const char*, uintptr_t) { return true; }
    virtual void SetGlb(const char*, uintptr_t, uintptr_t) {}
    virtual void SetStrGlb(const char*, const char*) {}
    virtual void ReleaseGlb(const char*) {}
    virtual void ShowMessage(const char*, const char*) {}
};

// Written once by the main program at start-up and only read afterwards.
class CGlbls {
public:
    virtual ~CGlbls() = default;

    static bool CreateInstance();
    static CGlbls* GetInstance();
    static void DeleteInstance();

    CComm* Comm() const { return comm_; }
    CComm* Comm(CComm* comm) { return comm_ = comm; }

    void UserName(const char* name);
    // A copy of the name; empty when none was set.
    std::string UserName() const;
    bool HasUserName() const { return hasName_; }
    bool UserName(char* buffer, int16_t size) const;

private:
    CGlbls() = default;

    CComm* comm_ = nullptr;
    std::string userName_;
    bool hasName_ = false;
};

// aConditional: the state of nested conditional-compilation regions (define, undef, ifdef, ifndef,
// if defined, elif defined, else, endif): the defined names and a stack of region states that says
// whether the source at this point is compiled.
//
// The states: "OK" compiled; "NO" skipped, a later branch of the same conditional may be compiled;
// "NOMORE" a branch was compiled, no later one will be; "NOREALLY" the conditional lies in a
// skipped region, none of its branches is. The bottom "OK" stands for the whole unit and stays.
#pragma once
#include "base/core/map.h"
#include "base/core/strlist.h"

class aConditional {
public:
    aConditional();
    aConditional(const aConditional&) = delete;
    aConditional& operator=(const aConditional&) = delete;
    virtual ~aConditional() = default;

    bool cCanParse();
    // The top state.
    const char* cTOS();
    // Only where the source is compiled.
    void cDefine(const char* name);
    void cUndef(const char* name);
    // Open a conditional.
    void cIfdef(const char* name);
    void cIfDefined(const char* name);
    void cIfndef(const char* name);
    // Go on to its next branch.
    void cElifDefined(const char* name);
    void cElse();
    // Close it; false, with nothing popped, when no conditional is open.
    bool cEndif();

private:
    bool defined(const char* name);
    void push(const char* state);
    void replace(const char* state);

    TPtr<CStrList> stack;
    TPtr<CMap> defines;
};

// CPPVar: the push-pop variable, the class of every variable that the template processor makes
// itself (its built-in variables, resolution results, loop variables). Only these can be saved
// and restored by the template commands PUSH and POP; a variable that the table makes on demand
// for an unknown name stays a plain CVar.
//
// Push saves the current value (which stays); Pop restores the value saved last, answers false
// once the saved values are used up, and throws kPopWithoutPush (a const char*) on a variable
// that was never pushed. Saved values are held by counted handles, so destroying the variable
// gives them back.
#pragma once
#include "base/core/var.h"

class CPPVar : public CVar {
    TL_TYPE(PPVar, CVar)
public:
    CPPVar() { SetTypeCode(kType); }
    explicit CPPVar(const char* name) : CVar(name) { SetTypeCode(kType); }
    // Same name, type and (shared) value as the other variable.
    explicit CPPVar(TPtr<CVar> other) : CVar(other) { SetTypeCode(kType); }
    CPPVar(const char* name, TPtr<CAtom> value) : CVar(name, value) { SetTypeCode(kType); }
    // The value a new text block holding a copy of the text.
    CPPVar(const char* name, const char* text) : CVar(name, text) { SetTypeCode(kType); }
};

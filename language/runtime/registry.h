// The built-in modules known to the runtime (internal to it): a module file marked built in
// whose name is here gets the row's type check and bindings when it loads; one whose name is
// not here loads unbound, and a call of its procedures is a runtime error.
#pragma once
#include <cstdint>
#include <span>

#include "language/compiler/modfile.h"

struct aBuiltIn {
    const char* name;  // the module's name in capitals
    aTypeCheck check;
    const aNative* bindings;  // slot 1 first
    // The export each binding serves, by its name and parameter types: a binding takes the
    // arguments its name lists, so a module file that names them otherwise is not bound.
    const char* const* exports;
    int16_t count;
};

// Every row, in registry order.
std::span<const aBuiltIn> BuiltInModules();
const aBuiltIn* FindBuiltIn(const char* name);

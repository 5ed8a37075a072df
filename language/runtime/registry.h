// The built-in modules known to the runtime (internal to it): a module file marked built in
// whose name is here gets the table's type check and bindings when it loads. A row without a
// table, and a name that is not here, load unbound, and a call of their procedures is a
// runtime error.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "language/compiler/modfile.h"

// One procedure of a built-in module: its binding and how scripts call it. The generator
// writes these into the interface modules and the library symbol file; a module file whose
// export differs is not bound, or a call could make the binding pop what is not there.
struct aSlot {
    aNative native;
    const char* name;           // a constructor's is its class's
    const char* const* params;  // "#", "$", "?" or a class name each, then a null
    uint8_t paramCount;
    const char* result;  // "" for none
    bool isStatic;

    // The export's name: the name and the parameter types, "Inc,CTime".
    std::string Export() const;
};

// The bindings of one class, slot 1 first.
struct aTable {
    const char* className;  // "CTime"
    // The class's base, "CAtom", then its base, to the root; a null after. Empty for the root.
    const char* const* ancestors;
    aTypeCheck check;
    const aSlot* slots;
    int16_t count;
};

struct aBuiltIn {
    const char* name;  // the module's name in capitals
    int16_t count;     // its procedures
    const aTable* table;
};

// Every row, in registry order.
std::span<const aBuiltIn> BuiltInModules();
const aBuiltIn* FindBuiltIn(const char* name);

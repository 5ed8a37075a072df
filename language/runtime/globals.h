// CGlobals: a runtime's table of global variables, and CImpList, the compiler's list of
// imported module names.
//
// Global names are case-insensitive and looking a global up creates it: there is no removal,
// releasing a global only empties its cell.
#pragma once
#include "base/core/hshlist.h"
#include "base/core/strlist.h"
#include "language/runtime/cells.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/typecodes.h"

// The item text is the upper-cased name.
class CGlobal : public CStrItem {
    TL_TYPE(Global, CStrItem)
public:
    explicit CGlobal(const char* key);

    // The key is the upper-cased name (a char*): an exact comparison.
    bool match(void* key) override;
    // The value, and the module held for it, go; the global stays.
    void Empty();

    aVar value;
    // The built-in module whose descriptor types the object a host set here: held while the
    // global holds that object, so that the descriptor its type word names stays.
    TPtr<CModDesc> module;
};

// Globals answer to their names only, so buckets find them by the name's hash.
class CGlobals : public CTextHshList {
    TL_TYPE(Globals, CTextHshList)
public:
    // The runtime uses 32 buckets.
    explicit CGlobals(int16_t size);

    // The global, its cell unknown when it is made by this first use.
    CGlobal* Entry(const char* name);
    // The value cell of the global, made unknown on first use.
    aVar* Global(const char* name) { return &Entry(name)->value; }
    // Globals of the given type are emptied: the type is about to go away.
    void Untype(uintptr_t typ);
};

class CImpList : public CStrList {
    TL_TYPE(ImpList, CStrList)
public:
    CImpList();

    // The trimmed name appended unless the list holds it (case ignored) already; its position,
    // counted from 1. Import number n is position n + 1.
    int32_t ImpInsert(const char* name);
};

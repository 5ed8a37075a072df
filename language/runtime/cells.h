// aVar: the value cell that holds every script value, on the interpreter's stack, in frames,
// in globals and in the arguments and results of native bindings.
//
// typ says what val holds: 0 nothing (unknown), 1 a boolean (0 false), 2 a signed 32-bit
// integer, 3 the address of a heap double, 4 the address of a heap zero-terminated text, 8 an
// object that a native or COM call gave and the next typ gives its class; any other typ is the
// address of the CModDesc of the object's module and val the object or 0 (nil). Both words are
// pointer-sized. An unknown cell holds nothing, and only those calls make a cell of type 8 with
// an object: no instruction turns a number into an object.
//
// A cell owns its double or text, and one reference on an object of a built-in module (a
// descriptor with a negative size) or on an untyped object (type 8, which native and COM calls
// give with that reference); a script object it does not own.
// Copying a cell copies both words and takes nothing: code that keeps both copies duplicates
// the payload itself, or the payload is freed twice.
#pragma once
#include <cstdint>

class CModDesc;

enum : uintptr_t { tUnknown = 0, tBool = 1, tInt = 2, tReal = 3, tStr = 4, tCom = 8 };

class bVar {
public:
    uintptr_t typ = tUnknown;
    uintptr_t val = 0;

    // Frees a double or a text; the cell becomes unknown. Other payloads are left alone.
    void Release();
};

class aVar : public bVar {
public:
    aVar() = default;
    aVar(const aVar&) = default;
    aVar& operator=(const aVar&) = default;
    ~aVar() { Release(); }

    // Drops the reference on a built-in module's object (deleting it with the last one), then
    // as bVar::Release.
    void Release();
    // The reference count of a built-in module's object held here; 0 for any other cell.
    uint32_t NrRefs() const;

    // The payload by type. Each setter releases the old value first; texts and doubles are
    // copied onto the heap.
    bool IsObject() const { return typ > tStr && typ != tCom; }
    // Whether a payload would be a counted object: untyped, or of a built-in module.
    bool HoldsAtom() const;
    CModDesc* Desc() const;
    int32_t Int() const { return int32_t(uint32_t(val)); }
    double Real() const { return val ? *reinterpret_cast<const double*>(val) : 0.0; }
    const char* Str() const { return val ? reinterpret_cast<const char*>(val) : ""; }
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetReal(double value);
    void SetStr(const char* text);
};

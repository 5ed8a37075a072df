// What every native binding does with the interpreter's stack (internal to the bindings): pop
// the arguments, last first, then the receiver; call the member; push the result. A popped
// cell is emptied and its payload becomes the binding's: texts are freed and object
// references dropped once the member has run.
//
// The cells come from compiled modules, which are outside input: a cell is taken only as what
// it holds. A number is no text and no object; an argument of the wrong kind is taken as 0, a
// missing text or nil, and a receiver that is no object makes the binding answer kNoReceiver.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/atom.h"
#include "language/runtime/cells.h"

namespace binding {

// Takes the top cell's two words and empties the cell.
inline uintptr_t pop(aVar*& sp) {
    const uintptr_t value = sp->val;
    sp->typ = tUnknown;
    sp->val = 0;
    --sp;
    return value;
}

// Takes the cell's payload when the test passes; otherwise releases it and takes 0.
template <typename Test>
uintptr_t popIf(aVar*& sp, Test holds) {
    if (!holds(sp)) sp->Release();
    return pop(sp);
}

inline int32_t popInt(aVar*& sp) {
    return int32_t(uint32_t(popIf(sp, [](const aVar* c) { return c->typ <= tInt; })));
}

// A popped text, freed when the holder goes.
inline std::unique_ptr<char[]> popStr(aVar*& sp) {
    const uintptr_t text = popIf(sp, [](const aVar* c) { return c->typ == tStr; });
    return std::unique_ptr<char[]>(reinterpret_cast<char*>(text));
}

// A popped object: the cell's reference is dropped when the holder goes.
struct anObject {
    CAtom* object = nullptr;
    ~anObject() {
        if (object && object->DrgRef() == 0) delete object;
    }
};

template <typename T>
T* popObj(aVar*& sp, anObject& holder) {
    holder.object =
        reinterpret_cast<CAtom*>(popIf(sp, [](const aVar* c) { return c->HoldsAtom(); }));
    return static_cast<T*>(holder.object);
}

// Pushes a value with the type of what it holds: the typ instruction after the call may name a
// class for an object, but never makes a number into one.
inline void push(aVar*& sp, uintptr_t typ, uintptr_t value) {
    ++sp;
    sp->typ = typ;
    sp->val = value;
}
inline void pushInt(aVar*& sp, int32_t value) { push(sp, tInt, uint32_t(value)); }
inline void pushBool(aVar*& sp, bool value) { push(sp, tBool, value ? 1 : 0); }
// A new copy of the text, which the cell takes over.
inline void pushStr(aVar*& sp, const std::string& text) {
    char* copy = new char[text.size() + 1];
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    push(sp, tStr, reinterpret_cast<uintptr_t>(copy));
}
// An object with one reference more, for the pushed cell, of a class the next typ names.
inline void pushObj(aVar*& sp, CAtom* object) {
    if (object) object->RegRef();
    push(sp, tCom, reinterpret_cast<uintptr_t>(object));
}

}  // namespace binding

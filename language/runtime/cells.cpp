#include "language/runtime/cells.h"

#include <cstring>

#include "base/core/atom.h"
#include "language/runtime/moddesc.h"

void bVar::Release() {
    if (typ == tReal) delete reinterpret_cast<double*>(val);
    if (typ == tStr) delete[] reinterpret_cast<char*>(val);
    typ = tUnknown;
    val = 0;
}

CModDesc* aVar::Desc() const {
    if (!IsObject()) return nullptr;
    CModDesc* pm = reinterpret_cast<CModDesc*>(typ);
    TL_ASSERT(pm);
    TL_ASSERT(pm->Isa(iModDesc));
    return pm;
}

// Every pop of an object by a binding asks: the type word is read as a descriptor without
// the type test Desc makes.
bool aVar::HoldsAtom() const {
    return typ == tCom || (IsObject() && reinterpret_cast<const CModDesc*>(typ)->size < 0);
}

void aVar::Release() {
    if (HoldsAtom() && val) {
        CAtom* object = reinterpret_cast<CAtom*>(val);
        if (object->DrgRef() == 0) delete object;
    }
    bVar::Release();
}

uint32_t aVar::NrRefs() const {
    CModDesc* pm = Desc();
    if (!pm || pm->size >= 0 || !val) return 0;
    return reinterpret_cast<CAtom*>(val)->RefCount();
}

void aVar::SetBool(bool value) {
    Release();
    typ = tBool;
    val = value ? 1 : 0;
}

void aVar::SetInt(int32_t value) {
    Release();
    typ = tInt;
    val = uint32_t(value);
}

void aVar::SetReal(double value) {
    Release();
    typ = tReal;
    val = reinterpret_cast<uintptr_t>(new double(value));
}

void aVar::SetStr(const char* text) {
    Release();
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    typ = tStr;
    val = reinterpret_cast<uintptr_t>(copy);
}

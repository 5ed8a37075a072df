#include "language/runtime/cells.h"

#include <cstring>
#include <new>

#include "base/core/atom.h"
#include "language/runtime/moddesc.h"

aTextBuffer* aTextBuffer::Make(const char* text, size_t length, size_t room) {
    if (room < length) room = length;
    void* memory = ::operator new(sizeof(aTextBuffer) + room + 1);
    aTextBuffer* buffer = new (memory) aTextBuffer{{1}, length, room};
    if (length) std::memcpy(buffer->Chars(), text, length);
    buffer->Chars()[length] = '\0';
    return buffer;
}

void aTextBuffer::Drop() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~aTextBuffer();
    ::operator delete(this);
}

void bVar::Release() {
    if (typ == tReal) delete reinterpret_cast<double*>(val);
    if (typ == tStr && val) aTextBuffer::Of(val)->Drop();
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

void aVar::SetStr(const char* text) { SetStr(text, text ? std::strlen(text) : 0); }

// The new text is made before the old is released: text may lie in this cell's buffer.
void aVar::SetStr(const char* text, size_t length) {
    aTextBuffer* buffer = aTextBuffer::Make(text, length, length);
    Release();
    typ = tStr;
    val = reinterpret_cast<uintptr_t>(buffer->Chars());
}

void aVar::AppendStr(const char* text, size_t length) {
    if (!length) {
        if (!val) SetStr("", 0);
        return;
    }
    const size_t old = StrLength();
    const bool owned = OwnsStr();
    if (owned && aTextBuffer::Of(val)->room - old >= length) {
        aTextBuffer* buffer = aTextBuffer::Of(val);
        std::memmove(buffer->Chars() + old, text, length);
        buffer->length = old + length;
        buffer->Chars()[old + length] = '\0';
        return;
    }
    // A text this cell alone holds is being grown: doubling its room keeps the copies in
    // proportion to its final length. A shared text is copied to its new size.
    const size_t room = owned ? 2 * (old + length) : old + length;
    aTextBuffer* buffer = aTextBuffer::Make(Str(), old, room);
    std::memcpy(buffer->Chars() + old, text, length);
    buffer->length = old + length;
    buffer->Chars()[old + length] = '\0';
    Release();
    typ = tStr;
    val = reinterpret_cast<uintptr_t>(buffer->Chars());
}

#include "language/runtime/cells.h"

#include <bit>
#include <cstring>
#include <new>

#include "base/core/atom.h"
#include "language/compiler/opcodes.h"
#include "language/runtime/moddesc.h"

aTextBuffer* aTextBuffer::Make(const char* text, size_t length, size_t room) {
    if (room < length) room = length;
    // malloc hands out blocks in steps of 16 bytes, one 8-byte word of each its own: the
    // buffer takes the whole block, and the spare room lets a short text grow in place.
    const size_t size = (sizeof(aTextBuffer) + room + 1 + 8 + 15) / 16 * 16 - 8;
    void* memory = ::operator new(size);
    aTextBuffer* buffer = new (memory) aTextBuffer{{1}, length, size - sizeof(aTextBuffer) - 1};
    if (length && text) std::memcpy(buffer->Chars(), text, length);
    buffer->Chars()[length] = '\0';
    return buffer;
}

void aTextBuffer::Free() {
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

void aVar::releasePayload() {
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

char* aVar::MakeStr(size_t length) {
    aTextBuffer* buffer = aTextBuffer::Make(nullptr, length, length);
    Release();
    typ = tStr;
    val = reinterpret_cast<uintptr_t>(buffer->Chars());
    return buffer->Chars();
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

namespace {

// Whether the text holds exactly the length characters packed four to a word, the first in
// the lowest byte: on a little-endian machine the words are the characters in order.
bool samePacked(const uint32_t* words, int32_t length, const aTextBuffer* text) {
    if (text->length != size_t(length)) return false;
    const char* chars = reinterpret_cast<const char*>(text + 1);
    if constexpr (std::endian::native == std::endian::little) {
        return std::memcmp(words, chars, size_t(length)) == 0;
    }
    for (int32_t i = 0; i < length; ++i) {
        if (chars[i] != char(words[i / 4] >> (8 * (i % 4)) & 0xFF)) return false;
    }
    return true;
}

}  // namespace

aLiteralTexts::~aLiteralTexts() {
    for (anEntry& entry : entries_) {
        if (entry.text) entry.text->Drop();
    }
}

void aLiteralTexts::Load(aVar* cell, const uint32_t* words, int32_t length) {
    anEntry& entry = entries_[(reinterpret_cast<uintptr_t>(words) / sizeof(uint32_t)) % kEntries];
    if (entry.words != words || !samePacked(words, length, entry.text)) {
        char chars[kMaxInlineText + 1];
        UnpackText(words, length, chars);
        chars[length] = '\0';
        cell->SetStr(chars);
        // A text cut short by a zero byte would never match its instruction: it is not kept.
        if (cell->StrLength() != size_t(length)) return;
        if (entry.text) entry.text->Drop();
        entry.words = words;
        entry.text = aTextBuffer::Of(cell->val);
        entry.text->refs.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    cell->Release();
    cell->typ = tStr;
    cell->val = reinterpret_cast<uintptr_t>(entry.text->Chars());
    cell->ShareStr();
}

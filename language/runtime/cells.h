// aVar: the value cell that holds every script value, on the interpreter's stack, in frames,
// in globals and in the arguments and results of native bindings.
//
// typ says what val holds: 0 nothing (unknown), 1 a boolean (0 false), 2 a signed 32-bit
// integer, 3 the address of a heap double, 4 the zero-terminated characters of a counted text
// (aTextBuffer; 0 a missing text), 8 an object that a native or COM call gave and the next typ
// gives its class; any other typ is the address of the CModDesc of the object's module and val
// the object or 0 (nil). Both words are pointer-sized. An unknown cell holds nothing, and only
// those calls make a cell of type 8 with an object: no instruction turns a number into an
// object.
//
// A cell owns its double, one reference on its text, and one reference on an object of a
// built-in module (a descriptor with a negative size) or on an untyped object (type 8, which
// native and COM calls give with that reference); a script object it does not own. Cells that
// hold the same text share its buffer: a text is never written while another cell holds it.
// Copying a cell copies both words and takes nothing: code that keeps both copies duplicates
// the payload itself, or the payload is freed twice.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class CModDesc;

// The buffer of a text cell: a header, then the characters and their terminating zero. A cell's
// val points at the characters, so that readers see a plain C string. The count is atomic
// because a text may be handed from one session thread's runtime to another's.
struct aTextBuffer {
    std::atomic<uint32_t> refs;
    size_t length;
    size_t room;  // characters that fit, the terminating zero not counted

    char* Chars() { return reinterpret_cast<char*>(this + 1); }
    static aTextBuffer* Of(uintptr_t val) { return reinterpret_cast<aTextBuffer*>(val) - 1; }
    // A buffer with one reference holding the length characters of text (none copied when
    // text is null) and room for at least room characters.
    static aTextBuffer* Make(const char* text, size_t length, size_t room);
    // One reference fewer; the last frees the buffer. The holder of the only reference frees
    // it without the locked decrement: no one else can take a reference from it meanwhile.
    void Drop() {
        if (refs.load(std::memory_order_acquire) == 1 ||
            refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Free();
        }
    }

private:
    void Free();
};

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
    // as bVar::Release. Texts and scalars, the most of what cells hold, take the short way.
    void Release() {
        if (typ == tStr) {
            if (val) aTextBuffer::Of(val)->Drop();
        } else if (typ >= tReal) {
            releasePayload();
        }
        typ = tUnknown;
        val = 0;
    }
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
    void SetStr(const char* text, size_t length);
    // Makes the cell a new text of length characters and answers them, for the caller to
    // write: a result built straight into its own buffer.
    char* MakeStr(size_t length);
    // The length of a text cell's text without reading it (0 for a missing text).
    size_t StrLength() const { return val ? aTextBuffer::Of(val)->length : 0; }
    // Another reference on a text cell's buffer, for a copy of the cell.
    void ShareStr() const {
        if (val) aTextBuffer::Of(val)->refs.fetch_add(1, std::memory_order_relaxed);
    }
    // Whether this cell holds the only reference on its text.
    bool OwnsStr() const {
        return val && aTextBuffer::Of(val)->refs.load(std::memory_order_acquire) == 1;
    }
    // Adds length characters to a text cell's text: in place when the cell holds the only
    // reference and the buffer has room, otherwise into a new buffer with room to grow, so
    // that a text grown step by step costs time in proportion to its length. text may lie in
    // the cell's own buffer.
    void AppendStr(const char* text, size_t length);

private:
    void releasePayload();
};

// The texts of lstr instructions: each is made once and shared by every cell that loads it,
// so a load neither unpacks nor allocates. A small table keyed by the instruction's address;
// an entry serves only while its text matches the instruction's, so code loaded later at the
// same address gets its own text. The table holds one reference on each text it keeps.
class aLiteralTexts {
public:
    aLiteralTexts() = default;
    aLiteralTexts(const aLiteralTexts&) = delete;
    aLiteralTexts& operator=(const aLiteralTexts&) = delete;
    ~aLiteralTexts();

    // Sets the cell to the text of length characters packed in words, as SetStr would.
    void Load(aVar* cell, const uint32_t* words, int32_t length);

private:
    struct anEntry {
        const uint32_t* words = nullptr;
        aTextBuffer* text = nullptr;
    };
    static constexpr size_t kEntries = 64;
    anEntry entries_[kEntries];
};

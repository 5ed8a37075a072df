// CAtom: the root class of nearly every class of the system.
//
// The error rule, which every class follows. An operation that can fail answers false (or an
// empty result) and leaves a code of base/core/errors.h in the object, which Error() reads;
// nothing throws. Such an operation clears the code to 0 when it starts, so after any call
// Error() tells about that call alone: a later call that succeeds leaves 0, never an older
// failure. Getters and operations that cannot fail leave the code alone, and so do the base's
// BlockTo, ToBlock, ReadFile and WriteFile, which only say "not here". A failure is written
// `return Fail(errXxx);`. A class that also keeps errors apart says so in its header (a DOM
// node's W3C codes go to its document's exception record).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "base/core/errors.h"
#include "base/core/prefixb.h"
#include "base/core/typecodes.h"

namespace os {
class RecursiveLock;
}

// Gives a class derived from CAtom its type code, checked-cast name and type tests.
// Name is the class name without its leading C; its code is the constant i<Name>.
#define TL_TYPE(Name, Base)                                                            \
public:                                                                                \
    using TBase = Base;                                                                \
    static constexpr int16_t kType = i##Name;                                          \
    static constexpr const char* kTypeName = #Name;                                    \
    int16_t Ima() const override { return kType; }                                     \
    bool Isa(int16_t code) const override { return code == kType || Base::Isa(code); } \
    std::string IAm() override { return "#type"; }

class CAtom {
public:
    static constexpr int16_t kType = iAtom;
    static constexpr const char* kTypeName = "Atom";

    CAtom();
    // Makes a fresh atom; nothing is taken from the argument.
    explicit CAtom(TPtr<CAtom> other);
    CAtom(const CAtom&) = delete;
    CAtom& operator=(const CAtom&) = delete;
    virtual ~CAtom();

    virtual int16_t Ima() const { return iAtom; }
    virtual std::string IAm() { return "Atom"; }
    virtual bool Isa(int16_t code) const { return code == iAtom; }
    virtual uint32_t SetError(uint32_t code);
    virtual uint32_t Error() { return error_; }
    virtual uint32_t CallBack(uint32_t) { return 0; }
    virtual std::string ToString() { return IAm(); }
    virtual void SetDirty(bool dirty, depth = depthSelf) { dirty_ = dirty; }
    virtual bool IsDirty(depth = depthSelf) { return dirty_; }
    virtual bool BlockTo(TPtr<CAtom>) { return false; }
    virtual bool ToBlock(TPtr<CAtom>) { return false; }
    virtual int32_t BookSize() { return 0; }
    virtual bool ReadFile(TPtr<CAtom>, bool) { return false; }
    virtual bool WriteFile(TPtr<CAtom>, bool) { return false; }
    virtual bool ReadRemote(TPtr<CAtom>);
    virtual bool WriteRemote(TPtr<CAtom>);
    virtual bool Load(const char* name);
    virtual bool Save(const char* name);

    // Reference counting for TPtr; neither deletes. Both check that the object is alive. They
    // run for every handle copy, so they are inline.
    uint32_t RegRef();
    uint32_t DrgRef();
    uint32_t RefCount() const { return refs_.load(std::memory_order_relaxed); }
    // Whether the caller's holds are all the object has. Only a holder can make a new handle, so
    // the answer stays true while the caller keeps them, and the object is the caller's alone:
    // it may drop them uncounted and delete the object. Whatever another thread did with a
    // handle it has let go of is seen.
    bool HeldOnly(uint32_t holds) const { return refs_.load(std::memory_order_acquire) == holds; }
    // Adds more holds in one plain step when the caller's holds are all the object has (see
    // HeldOnly: no other thread can count then); false, adding none, otherwise.
    bool AddHoldsAlone(uint32_t holds, uint32_t more) {
        if (!HeldOnly(holds)) return false;
        refs_.store(holds + more, std::memory_order_relaxed);
        return true;
    }
    // Many holds in one step, for a holder that hands them out one at a time to handles it
    // makes (TPtr::Adopt); DropHolds gives back the ones it did not hand out. The holder keeps
    // a hold of its own meanwhile: dropping never deletes.
    void AddHolds(uint32_t more);
    void DropHolds(uint32_t fewer);
    // Gives back several holds in one step, as many DrgRef calls would; answers how many are
    // left (at 0 the caller deletes the object, as for DrgRef).
    uint32_t DrgRefs(uint32_t fewer);

    // The object's own re-entrant lock.
    void Enter();
    void Leave();

    uint32_t Id() const { return id_; }
    int32_t TypeCode() const { return typeCode_; }

    // The name of a type code from 1 to 52; the empty text for any other code.
    static const char* GetTypeName(int16_t code);

protected:
    // Sets the code and answers false: `return Fail(errNoField);`.
    bool Fail(uint32_t code) {
        SetError(code);
        return false;
    }
    // Each derived constructor records its own class's code (informational; Ima() rules).
    void SetTypeCode(int16_t code) { typeCode_ = code; }
    // A kind of object within a class, where a class has several (the DOM's node types): kept
    // in the object's first cache line, in room the layout leaves free, so that walks over
    // many objects that test it read no further line for it.
    uint16_t Kind() const { return kind_; }
    void SetKind(uint16_t kind) { kind_ = kind; }

private:
    // Keeps itemMarks_, its own marks.
    friend class CItem;

    os::RecursiveLock* lock();
    // The guard's failure, out of line: RegRef or DrgRef met a destroyed object.
    [[noreturn]] static void usedAfterDestruction();

    int32_t typeCode_ = iAtom;
    uint32_t id_;
    uint32_t error_ = 0;
    uint32_t id2_;
    bool dirty_ = false;
    // The marks of an item (CItem: linked into a list, items of its list still to be made
    // after it): here, in a byte the layout leaves free, so that no item pays memory for them.
    uint8_t itemMarks_ = 0;
    uint16_t kind_ = 0;
    std::atomic<uint32_t> refs_{0};
    // Made on first use: most objects are never locked.
    std::atomic<os::RecursiveLock*> lock_{nullptr};
};

// These two are the guard against use of a destroyed object, so they must run on one.
__attribute__((no_sanitize("vptr"))) inline uint32_t CAtom::RegRef() {
    if (id2_ != id_) usedAfterDestruction();
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

__attribute__((no_sanitize("vptr"))) inline uint32_t CAtom::DrgRef() {
    if (id2_ != id_) usedAfterDestruction();
    uint32_t count = refs_.load(std::memory_order_relaxed);
    while (count > 0 && !refs_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
    return count > 0 ? count - 1 : 0;
}

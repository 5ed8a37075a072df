// CRef: a node reference, the location of one node in its book file (0: no node). Book
// operations take nodes as TPtr<CRef> and write the locations they find into the reference
// they are given.
//
// A reference made while an arena carves on this thread (base/dom/nodearena.h) is carved from
// it: a search makes one for each of its many hits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/core/atom.h"
#include "base/core/ptr.h"

class CRef : public CAtom {
    TL_TYPE(Ref, CAtom)
public:
    CRef() : carved_(justCarved(this)) { SetTypeCode(kType); }
    explicit CRef(uint32_t location) : location_(location), carved_(justCarved(this)) {
        SetTypeCode(kType);
    }
    // A separate reference to the same location.
    explicit CRef(TPtr<CRef> other)
        : location_(other ? other->location_ : 0), carved_(justCarved(this)) {
        SetTypeCode(kType);
    }

    static void* operator new(size_t size);
    static void operator delete(void* p);
    void operator delete(CRef* ref, std::destroying_delete_t);

    void Clear() { location_ = 0; }
    void Loc(uint32_t location) { location_ = location; }
    uint32_t Loc() const { return location_; }

    bool operator==(const CRef& other) const { return location_ == other.location_; }
    bool operator!=(const CRef& other) const { return location_ != other.location_; }

private:
    static bool justCarved(const CRef* ref);

    uint32_t location_ = 0;
    bool carved_;
};

// CRef: a node reference, the location of one node in its book file (0: no node). Book
// operations take nodes as TPtr<CRef> and write the locations they find into the reference
// they are given.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/ptr.h"

class CRef : public CAtom {
    TL_TYPE(Ref, CAtom)
public:
    CRef() { SetTypeCode(kType); }
    explicit CRef(uint32_t location) : location_(location) { SetTypeCode(kType); }
    // A separate reference to the same location.
    explicit CRef(TPtr<CRef> other) : location_(other ? other->location_ : 0) {
        SetTypeCode(kType);
    }

    void Clear() { location_ = 0; }
    void Loc(uint32_t location) { location_ = location; }
    uint32_t Loc() const { return location_; }

    bool operator==(const CRef& other) const { return location_ == other.location_; }
    bool operator!=(const CRef& other) const { return location_ != other.location_; }

private:
    uint32_t location_ = 0;
};

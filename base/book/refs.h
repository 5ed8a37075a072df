// CRefs: a book's key index, the key hash file (base/book/hash.h) with the reference chains
// that keys of every kind other than node names point at. A chain is a list of reference
// buckets appended to the file, named by the location of its first bucket; each bucket holds
// the next bucket's location and nrRefs node locations.
//
// File layout: the owner's reserve, then 2 zero bytes and nrRefs (int16), then the hash (its
// reserve is the owner's + 4). A reference bucket, integers little-endian:
//   0        next bucket of the chain (0 = none)
//   4 + 4i   slot i: a node location; 0 = free; 0xFFFFFFFF = no node either
// Readers skip free slots anywhere in a chain; a walk ends only at the chain's end.
//
// Rules callers rely on:
// - A chain never names a node twice: InsertRef of a node the chain holds changes nothing.
// - A new bucket reaches the disk before the link to it.
// - The walk position and the bucket buffer are shared by the walk, InsertRef and DeleteRef:
//   finish a walk before changing a chain.
// - Empty buckets stay in their chains and in the file.
#pragma once
#include <cstdint>
#include <vector>

#include "base/book/hash.h"

// The reference bucket's shape.
struct aRefBucket {
    static uint16_t Size(int16_t nrSlots) { return uint16_t(4 + 4 * nrSlots); }
    // The address of slot i of a bucket of n slots.
    static char* Slot(char* bucket, int16_t i, int16_t n);
};

class CRefs : public CHash {
    TL_TYPE(Refs, CHash)
public:
    // The node slots of a reference bucket when nothing else is said.
    static constexpr int16_t kDefaultRefs = 8;
    // No more slots than a bucket of at most 65,535 bytes holds.
    static constexpr int16_t kMaxRefs = (0xFFFF - 4) / 4;

    // The owner's reserve (512 in a book file) and the file name.
    CRefs(uint32_t reserve, const char* name);

    // The hash's sizes (CHash::SetSizes), then a non-zero nrRefs. Refused as the hash's sizes
    // are, and for an nrRefs outside 0 .. kMaxRefs.
    bool SetSizes(int32_t nrRefs, int32_t nrSlots, int32_t sizeKey, int32_t expectedKeys);
    bool Create() override;
    // Also takes nrRefs from the file; one of 0 or less is errHashDamaged.
    bool Open() override;

    // A walk over a chain: the reference gets each node in turn; false at the end (and for
    // chain 0).
    bool GetFirstRef(uint32_t chain, TPtr<CRef> ref);
    bool GetNextRef(TPtr<CRef> ref);
    // The whole walk at once: appends every node of the chain (none for chain 0); false on a
    // failure, with the nodes of the buckets read before it appended.
    bool GetAllRefs(uint32_t chain, std::vector<uint32_t>& nodes);
    // Adds the node to the chain (0: a new chain) in its first free slot, or in a bucket
    // appended at its end. The answer is the location of the bucket that holds the node (of
    // the new chain for chain 0), 0 when it could not be written.
    uint32_t InsertRef(uint32_t chain, TPtr<CRef> node);
    // Takes the node out of the chain; true when the chain names no node afterwards, false
    // when it still does, when the node was not in it, or on a failure.
    bool DeleteRef(uint32_t chain, TPtr<CRef> node);

    int16_t NrRefs() const { return nrRefs_; }

private:
    // The bucket's location is one a chain may hold: after the home buckets, inside the file.
    bool readRefs(uint32_t location);
    bool writeRefs(uint32_t location, const std::vector<char>& bucket);
    uint32_t slotValue(int16_t i);
    // Steps to the next bucket of the chain; false at its end or on a failure.
    bool nextBucket();
    bool chainEmpty(uint32_t chain);
    uint32_t appendRefs(uint32_t last, uint32_t node);

    int16_t nrRefs_ = kDefaultRefs;
    uint32_t currentBucket_ = 0;
    int16_t currentSlot_ = -1;
    uint32_t steps_ = 0;
    // The buckets the file held when the walk last asked its size (0: not asked yet).
    uint32_t stepBound_ = 0;
    std::vector<char> refBucket_;
};

// A walk position over a reference chain with a bucket buffer of its own.
class CRefsToken : public CAtom {
    TL_TYPE(RefsToken, CAtom)
public:
    CRefsToken() { SetTypeCode(kType); }

    // A zero buffer of one bucket of n slots.
    void Alloc(uint16_t nrSlots) { bucket_.assign(aRefBucket::Size(int16_t(nrSlots)), '\0'); }

    uint32_t Location() const { return location_; }
    void Location(uint32_t location) { location_ = location; }
    int16_t Slot() const { return slot_; }
    void Slot(int16_t slot) { slot_ = slot; }
    char* Bucket() { return bucket_.data(); }
    size_t BucketSize() const { return bucket_.size(); }

private:
    uint32_t location_ = 0;
    int16_t slot_ = 0;
    std::vector<char> bucket_;
};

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
// - A node goes into the first free slot of its chain. InsertNewRef finds that slot without
//   reading the chain: it keeps what it learned of a chain of several buckets (its last bucket
//   and the free slots before it) when it read the chain whole, and its own insertions keep
//   that up to date. A link past the last bucket known, or a known free slot found taken, shows
//   another writer's change: the chain is read whole again. A slot that another writer frees
//   before the last bucket is seen then, or after Forget, which the owner calls when the file
//   grew under another writer. DeleteRef forgets every chain.
#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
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
    // failure, with the nodes of the buckets read before it appended. Buckets that lie one
    // after the other are read together; the walk position is left at no bucket.
    bool GetAllRefs(uint32_t chain, std::vector<uint32_t>& nodes);
    // Adds the node to the chain (0: a new chain) in its first free slot, or in a bucket
    // appended at its end. The answer is the location of the bucket that holds the node (of
    // the new chain for chain 0), 0 when it could not be written. The chain is read whole to
    // learn whether it holds the node already.
    uint32_t InsertRef(uint32_t chain, TPtr<CRef> node);
    // InsertRef for a node the chain cannot hold yet (one just made): the same slot, at a cost
    // that does not grow with the chain. Only the buckets it writes are looked at for the node.
    uint32_t InsertNewRef(uint32_t chain, TPtr<CRef> node);
    // Takes the node out of the chain; true when the chain names no node afterwards, false
    // when it still does, when the node was not in it, or on a failure.
    bool DeleteRef(uint32_t chain, TPtr<CRef> node);

    // Drops what is known of the chains: the owner calls it when another writer may have
    // changed the file since this index last wrote it.
    void Forget() { ends_.clear(); }

    int16_t NrRefs() const { return nrRefs_; }

private:
    // A chain's last bucket, and the free slots of the buckets before it in chain order.
    struct ChainEnd {
        uint32_t last = 0;
        std::deque<aRef> free;
    };
    // A chain read whole: the bucket that holds the node (0: none), its first free slot
    // (iSlot -1: none) and its end.
    struct Survey {
        uint32_t holder = 0;
        aRef first;
        ChainEnd end;
    };
    enum class Placed { yes, stale, failed };

    // The bucket's location is one a chain may hold: after the home buckets, inside the file.
    bool readRefs(uint32_t location);
    // Reads up to wanted buckets from at into ahead_, no further than the file's size in
    // buckets (0: not known yet); got is the number read, at least 1 on success.
    bool readWindow(uint32_t at, uint32_t wanted, uint32_t fileBuckets, uint32_t& got);
    // An overwrite of a bucket in the file, or (fresh) the write of a bucket appended.
    bool writeRefs(uint32_t location, const std::vector<char>& bucket, bool fresh = false);
    uint32_t slotValue(int16_t i);
    // Steps to the next bucket of the chain; false at its end or on a failure.
    bool nextBucket();
    bool chainEmpty(uint32_t chain);
    uint32_t appendRefs(uint32_t last, uint32_t node);
    // The slot of the buffer's bucket that holds the node, and its first free slot; -1: none.
    int16_t nodeSlot(uint32_t node);
    int16_t freeSlot();
    // Writes the node into the slot of the bucket in the buffer.
    bool fillSlot(aRef slot, uint32_t node);
    bool survey(uint32_t chain, uint32_t node, Survey& found);
    uint32_t insertRef(uint32_t chain, uint32_t node, bool learn);
    // Puts the node where the chain's end says; at gets the bucket. Stale when the chain is not
    // as known.
    Placed place(ChainEnd& end, uint32_t node, uint32_t& at);

    int16_t nrRefs_ = kDefaultRefs;
    uint32_t currentBucket_ = 0;
    int16_t currentSlot_ = -1;
    uint32_t steps_ = 0;
    // The buckets the file held when the walk last asked its size (0: not asked yet).
    uint32_t stepBound_ = 0;
    std::vector<char> refBucket_;
    // GetAllRefs's window of buckets; no read goes beyond this many bytes at once.
    static constexpr uint32_t kMostAhead = 64 * 1024;
    std::vector<char> ahead_;
    // What is known of chains of more than one bucket, by their first bucket.
    std::unordered_map<uint32_t, ChainEnd> ends_;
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

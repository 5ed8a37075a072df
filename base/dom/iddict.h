// CidDict: a document's dictionary from id values to elements. Each operation holds the
// dictionary's lock, so look-ups may come from other threads while the owner registers ids.
// The table grows with the ids, so that a look-up stays short in a document of any size.
// An element that enters the document with an id another element holds waits behind that
// holder and takes the id when the holder gives it up.
//
// The claims lie side by side, found through one open table (linear probing) of small slots: a
// loaded document registers an id per element, and a claim then costs no allocation of its
// own. The claims on one id lie in the order they came along their probe, so the first one met
// is the holder.
// Internal to the DOM: reached through CDocument, not part of base/tamsel.h.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/atom.h"
#include "base/core/ptr.h"

class CElement;

class CidDict : public CAtom {
    TL_TYPE(idDict, CAtom)
public:
    // The number of slots to start with (rounded up to a power of two).
    explicit CidDict(int16_t size);
    ~CidDict() override;

    // False, changing nothing, when the id is empty or already held (by any element).
    bool InsertId(const char* id, TPtr<CElement> element);
    // The element holds the id, or waits for it behind the elements that joined before.
    void JoinId(const char* id, TPtr<CElement> element);
    TPtr<CElement> GetElementById(const char* id);
    // The element the id was held by, or null.
    TPtr<CElement> RemoveId(const char* id);
    // Takes out that element's claim on the id, held or waiting; the next claim then holds it.
    bool RemoveIdOf(const char* id, CElement* element);

    // Brings in the slot where the id's claims start, for an InsertId a little later: a load
    // registers ids in no order the table keeps, and each would otherwise wait for its slot.
    // Only the owner calls it, the one thread that changes the table.
    void Prefetch(const char* id) const {
        if (id && *id) __builtin_prefetch(&slots_[home(hashOf(id))]);
    }

    // The number of slots of the table.
    int32_t Size();

private:
    // One claim (counted), kept in the order claims came; the table finds it by its place.
    struct Claim {
        std::string id;
        TPtr<CElement> element;
        uint32_t hash = 0;
    };
    // A slot of the table: the claim's hash beside it, so that a probe reads no claim but the
    // one it wants, and the claim's place plus one (0 for a free slot).
    struct Slot {
        uint32_t hash = 0;
        uint32_t claim = 0;
    };

    // Every byte of the id forms the hash, so that ids that differ only in punctuation or in
    // letters of 0x80 and above still spread.
    static uint32_t hashOf(const char* id);
    size_t home(uint32_t hash) const { return hash & (slots_.size() - 1); }
    size_t next(size_t at) const { return (at + 1) & (slots_.size() - 1); }
    // The slot of the id's first claim, or of the free slot that ends its probe; the caller
    // holds the lock, as for every routine below.
    size_t probe(const char* id, uint32_t hash) const;
    bool holds(size_t at, const char* id, uint32_t hash) const {
        return slots_[at].claim && slots_[at].hash == hash && claimAt(at).id == id;
    }
    Claim& claimAt(size_t at) { return claims_[slots_[at].claim - 1]; }
    const Claim& claimAt(size_t at) const { return claims_[slots_[at].claim - 1]; }
    // Adds a claim behind the id's others.
    void add(const char* id, uint32_t hash, TPtr<CElement> element);
    // Takes out the claim at the slot, whose element the caller took (to let go of it outside
    // the lock): the slots behind it move back so that no probe meets a gap, and the last claim
    // takes its place.
    void erase(size_t at);
    // A free slot for the hash, at the end of its run.
    size_t freeSlot(uint32_t hash) const;
    // Twice the slots once the claims fill three quarters.
    void grow();

    std::mutex lock_;
    std::vector<Slot> slots_;
    std::vector<Claim> claims_;
};

#include "base/dom/iddict.h"

#include <bit>
#include <utility>

#include "base/dom/element.h"

CidDict::CidDict(int16_t size) : slots_(std::bit_ceil(size_t(size > 4 ? size : 4))) {
    SetTypeCode(kType);
}

CidDict::~CidDict() = default;

uint32_t CidDict::hashOf(const char* id) {
    uint32_t h = 2166136261u;
    for (const auto* p = reinterpret_cast<const unsigned char*>(id); *p; ++p) {
        h = (h ^ *p) * 16777619u;
    }
    // The table takes the low bits: these mix in the high ones.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

size_t CidDict::probe(const char* id, uint32_t hash) const {
    size_t at = home(hash);
    while (slots_[at].claim && !holds(at, id, hash)) at = next(at);
    return at;
}

size_t CidDict::freeSlot(uint32_t hash) const {
    size_t at = home(hash);
    while (slots_[at].claim) at = next(at);
    return at;
}

void CidDict::add(const char* id, uint32_t hash, TPtr<CElement> element) {
    grow();
    claims_.push_back(Claim{id, std::move(element), hash});
    slots_[freeSlot(hash)] = Slot{hash, uint32_t(claims_.size())};
}

void CidDict::erase(size_t at) {
    const uint32_t gone = slots_[at].claim;
    // A slot behind the gap moves into it unless its home lies after the gap, up to itself.
    for (size_t from = next(at); slots_[from].claim; from = next(from)) {
        const size_t wanted = home(slots_[from].hash);
        const bool stays =
            at < from ? (wanted > at && wanted <= from) : (wanted > at || wanted <= from);
        if (stays) continue;
        slots_[at] = slots_[from];
        at = from;
    }
    slots_[at] = Slot{};
    // The last claim fills the place; its slot follows it.
    const uint32_t last = uint32_t(claims_.size());
    if (gone != last) {
        size_t moved = home(claims_.back().hash);
        while (slots_[moved].claim != last) moved = next(moved);
        slots_[moved].claim = gone;
        claims_[gone - 1] = std::move(claims_.back());
    }
    claims_.pop_back();
}

void CidDict::grow() {
    if ((claims_.size() + 1) * 4 <= slots_.size() * 3) return;
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    // From a free slot round the table, so that every run of slots is met in its probe order
    // and the claims on one id keep theirs.
    size_t start = 0;
    while (old[start].claim) ++start;
    for (size_t n = 1; n <= old.size(); ++n) {
        const Slot& slot = old[(start + n) & (old.size() - 1)];
        if (slot.claim) slots_[freeSlot(slot.hash)] = slot;
    }
}

bool CidDict::InsertId(const char* id, TPtr<CElement> element) {
    if (!id || !*id || !element) return false;
    const uint32_t hash = hashOf(id);
    std::lock_guard<std::mutex> hold(lock_);
    if (slots_[probe(id, hash)].claim) return false;
    add(id, hash, std::move(element));
    return true;
}

void CidDict::JoinId(const char* id, TPtr<CElement> element) {
    if (!id || !*id || !element) return;
    const uint32_t hash = hashOf(id);
    std::lock_guard<std::mutex> hold(lock_);
    add(id, hash, std::move(element));
}

TPtr<CElement> CidDict::GetElementById(const char* id) {
    if (!id) return nullptr;
    const uint32_t hash = hashOf(id);
    std::lock_guard<std::mutex> hold(lock_);
    const size_t at = probe(id, hash);
    return slots_[at].claim ? claimAt(at).element : nullptr;
}

TPtr<CElement> CidDict::RemoveId(const char* id) {
    if (!id) return nullptr;
    const uint32_t hash = hashOf(id);
    // Declared before the lock, so that the claim's hold goes after the lock does.
    TPtr<CElement> element;
    std::lock_guard<std::mutex> hold(lock_);
    const size_t at = probe(id, hash);
    if (!slots_[at].claim) return nullptr;
    element = std::move(claimAt(at).element);
    erase(at);
    return element;
}

bool CidDict::RemoveIdOf(const char* id, CElement* element) {
    if (!id) return false;
    const uint32_t hash = hashOf(id);
    TPtr<CElement> gone;
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t at = probe(id, hash); slots_[at].claim; at = next(at)) {
        if (holds(at, id, hash) && claimAt(at).element.Ptr() == element) {
            gone = std::move(claimAt(at).element);
            erase(at);
            return true;
        }
    }
    return false;
}

int32_t CidDict::Size() {
    std::lock_guard<std::mutex> hold(lock_);
    return int32_t(slots_.size());
}

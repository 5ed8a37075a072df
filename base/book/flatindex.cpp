// The flat tables: linear probing over tables at most half full.
#include "base/book/flatindex.h"

#include <algorithm>
#include <functional>

// The mask works as a remainder because the table's size is a power of two. An empty table would
// give a mask of all ones, so find tests for one and add grows it first.
size_t LocationIndex::home(uint32_t location) const {
    // Fibonacci hashing: node locations are multiples of small sizes, and this spreads them.
    return size_t((uint64_t(location) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

bool LocationIndex::find(uint32_t location, uint32_t& value) const {
    if (slots_.empty()) return false;
    // The loop needs no bound: at least half the slots are free, so a free one ends the probe.
    for (size_t i = home(location);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (!slot.used) return false;
        if (slot.location == location) {
            value = slot.value;
            return true;
        }
    }
}

bool LocationIndex::add(uint32_t location, uint32_t value) {
    // The 33rd entry grows a table of 64, as 33 x 2 = 66 passes it. An empty table grows here too,
    // since 2 > 0.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = home(location);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (!slot.used) {
            slot = Slot{location, value, true};
            ++used_;
            return true;
        }
        if (slot.location == location) return false;
    }
}

void LocationIndex::reserve(size_t more) {
    size_t size = std::max<size_t>(64, slots_.size());
    while ((used_ + more) * 2 > size) size *= 2;
    // Room for 100 more in an empty table takes 256 slots: 200 passes 64 and 128.
    if (size > slots_.size()) rehash(size);
}

void LocationIndex::clear() {
    slots_.clear();
    used_ = 0;
}

void LocationIndex::grow() { rehash(std::max<size_t>(64, slots_.size() * 2)); }

void LocationIndex::rehash(size_t size) {
    // After the swap, old holds the former entries and slots_ the free table. The add calls below
    // count used_ up again and do not grow, since the new table is larger than the one that held
    // these entries.
    std::vector<Slot> old(size, Slot{0, 0, false});
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.used) add(slot.location, slot.value);
    }
}

uint64_t TextIndex::hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

size_t TextIndex::probe(std::string_view text, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.used) return i;
        if (slot.hash == hash && std::string_view(texts_).substr(slot.at, slot.length) == text)
            return i;
    }
}

bool TextIndex::find(std::string_view text, uint32_t& value) const {
    // This also keeps probe away from a table without slots, where its mask would be all ones.
    if (used_ == 0) return false;
    const Slot& slot = slots_[probe(text, hashOf(text))];
    if (!slot.used) return false;
    value = slot.value;
    return true;
}

bool TextIndex::add(std::string_view text, uint32_t value) {
    // Growing comes before the probe, as a rehash would leave the slot reference below dangling.
    if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, slots_.size() * 2));
    const uint64_t hash = hashOf(text);
    Slot& slot = slots_[probe(text, hash)];
    if (slot.used) return false;
    // The offset is taken before the append: after a first text of 5 bytes, the second starts at
    // 5.
    slot = Slot{hash, uint32_t(texts_.size()), uint32_t(text.size()), value, true};
    texts_.append(text);
    ++used_;
    return true;
}

// The room goes too: a table grown by one large read would otherwise be wiped whole at every
// later clear, however few texts it held by then.
void TextIndex::clear() {
    if (used_ == 0) return;
    slots_ = std::vector<Slot>();
    texts_ = std::string();
    used_ = 0;
}

void TextIndex::rehash(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        // The stored hash places the slot without reading its text. The entries are distinct, so
        // the first free slot will do, and texts_ does not move, so the offsets stay valid.
        size_t i = size_t(slot.hash) & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

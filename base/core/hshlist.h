// CHshList: a hash table of lists. A fixed number of buckets, each a list made on first use,
// is chosen by a virtual hash of a key; in its bucket an item is found by its own match(), so
// the item class decides what a key means. Derived tables replace the hash and the bucket class.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "base/core/list.h"

// The hash of a text key shared by the string map and the variable table: h = h * 43 + the
// character's class (MapChar) for every character of a class other than 0, unsigned 32-bit.
// Letters hash alike in either case; other characters of class 0 are ignored.
uint32_t TextHash(const char* text);
uint32_t TextHash(std::string_view text);

// Where a bucket's entries past those it holds itself lie or, in a bucket of no more, its first
// item when a look-up must ask that item whether it matches, kept by its table beside the bucket
// handles so that a look-up asks for them together with the bucket rather than after it. One
// word, so that a table's handles and these lie four to a cache line. Only read ahead through,
// never read: a stale one costs time, not a result.
struct EntriesAhead {
    // The entries' address with the number of lines to ask for less one in its three low bits,
    // or the item's address with kItem set; 0 for none. Either address is a multiple of 16, as
    // the allocator gives them; one that is not is not kept.
    uintptr_t word = 0;
    static constexpr uintptr_t kItem = 8;

    void ReadAhead() const {
        if (!word) return;
        const char* begin = reinterpret_cast<const char*>(word & ~uintptr_t(15));
        if (word & kItem) {
            __builtin_prefetch(begin);
            __builtin_prefetch(begin + 64);
            return;
        }
        for (uintptr_t line = 0; line <= (word & 7); ++line) __builtin_prefetch(begin + line * 64);
    }
};

// Beside a bucket, its items in the bucket's order with the full hash of each item's key, so
// that a look-up tests only the items whose key hashes as the wanted one does. An item whose
// key is not known is tested by every look-up; the items a look-up will test are read ahead of
// it, so that their memory comes in side by side rather than one item after another as a walk
// of the links would have it. Costs 16 bytes per item. The first few lie in the bucket itself:
// most buckets hold no more, and a look-up then reads no further allocation for them.
class BucketKeys {
public:
    void insert(int32_t index, CItem* item, bool known, uint32_t hash) {
        const size_t at = size_t(index - 1);
        const Entry entry{item, hash, known};
        if (at >= kHeld) {
            more_.insert(more_.begin() + std::ptrdiff_t(at - kHeld), entry);
        } else {
            // The last held entry, when all are taken, makes room by moving to the rest.
            if (count_ >= kHeld) more_.insert(more_.begin(), held_[kHeld - 1]);
            for (size_t i = std::min<size_t>(count_, kHeld - 1); i > at; --i)
                held_[i] = held_[i - 1];
            held_[at] = entry;
        }
        ++count_;
        if (!known) ++unknown_;
        tell();
    }
    void erase(int32_t index) {
        const size_t at = size_t(index - 1);
        if (!(*this)[at].known) --unknown_;
        if (at >= kHeld) {
            more_.erase(more_.begin() + std::ptrdiff_t(at - kHeld));
        } else {
            for (size_t i = at; i + 1 < std::min<size_t>(count_, kHeld); ++i)
                held_[i] = held_[i + 1];
            if (!more_.empty()) {
                held_[kHeld - 1] = more_.front();
                more_.erase(more_.begin());
            }
        }
        --count_;
        tell();
    }
    void clear() {
        count_ = 0;
        unknown_ = 0;
        more_.clear();
        tell();
    }
    // The table's record of where the entries lie, kept up to date from now on; null stops it.
    void Announce(EntriesAhead* slot) {
        slot_ = slot;
        tell();
    }
    void update(CItem* item, bool known, uint32_t hash) {
        for (size_t i = 0; i < count_; ++i) {
            Entry& entry = (*this)[i];
            if (entry.item != item) continue;
            unknown_ += uint32_t(entry.known) - uint32_t(known);
            entry = Entry{item, hash, known};
        }
        tell();
    }
    // The position (1-based) of the first item from position from on that may answer to a
    // key of that hash and that the test accepts; 0 when there is none.
    template <class Test>
    int32_t find(int32_t from, uint32_t hash, Test test) const {
        const size_t first = size_t(from > 0 ? from - 1 : 0);
        // Only items of unknown keys are read ahead: the entries of known ones are tested
        // without their items, and reading past the one found would cost more than it saves.
        const bool ahead = unknown_ != 0;
        for (size_t i = first; ahead && i < std::min<size_t>(count_, first + kAhead); ++i)
            readAhead(i);
        // The entries past those held are fetched at once rather than line by line as the
        // scan reaches them.
        if (count_ > kHeld) {
            const char* begin = reinterpret_cast<const char*>(more_.data());
            const char* end = reinterpret_cast<const char*>(more_.data() + (count_ - kHeld));
            for (const char* line = begin; line < end && line < begin + kEntryLines * 64;
                 line += 64) {
                __builtin_prefetch(line);
            }
        }
        if (ahead) {
            for (size_t i = first; i < count_; ++i) {
                if (i + kAhead < count_) readAhead(i + kAhead);
                const Entry& entry = (*this)[i];
                if (candidate(entry, hash) && test(entry.item)) return int32_t(i + 1);
            }
            return 0;
        }
        // Every key known: the held entries, then the rest, each scanned as one run.
        const size_t held = std::min<size_t>(count_, kHeld);
        for (size_t i = first; i < held; ++i) {
            if (held_[i].hash == hash && test(held_[i].item)) return int32_t(i + 1);
        }
        const Entry* rest = more_.data();
        for (size_t i = std::max(first, kHeld); i < count_; ++i) {
            if (rest[i - kHeld].hash == hash && test(rest[i - kHeld].item)) return int32_t(i + 1);
        }
        return 0;
    }
    CItem* at(int32_t index) const { return (*this)[size_t(index - 1)].item; }

private:
    struct Entry {
        CItem* item;
        uint32_t hash;
        bool known;
    };
    static constexpr size_t kHeld = 4;
    // How many entries ahead of the one tested the items are fetched.
    static constexpr size_t kAhead = 8;
    // How many cache lines of entries past those held a find fetches at once.
    static constexpr size_t kEntryLines = 8;
    // The line count rides in the low bits of the entries' address.
    static_assert(kEntryLines <= 8);
    static bool candidate(const Entry& entry, uint32_t hash) {
        return !entry.known || entry.hash == hash;
    }
    // An item's first two cache lines: a derived item's own fields (its key) begin in the
    // second.
    void readAhead(size_t i) const {
        const Entry& entry = (*this)[i];
        if (entry.known) return;
        const char* item = reinterpret_cast<const char*>(entry.item);
        __builtin_prefetch(item);
        __builtin_prefetch(item + 64);
    }
    void tell() const {
        if (!slot_) return;
        slot_->word = 0;
        uintptr_t at = 0;
        uintptr_t tag = 0;
        if (count_ > kHeld) {
            at = reinterpret_cast<uintptr_t>(more_.data());
            tag = std::min<size_t>(((count_ - kHeld) * sizeof(Entry) + 63) / 64, kEntryLines) - 1;
        } else if (count_ && !held_[0].known) {
            at = reinterpret_cast<uintptr_t>(held_[0].item);
            tag = EntriesAhead::kItem;
        }
        if ((at & 15) == 0) slot_->word = at | tag;
    }
    Entry& operator[](size_t i) { return i < kHeld ? held_[i] : more_[i - kHeld]; }
    const Entry& operator[](size_t i) const { return i < kHeld ? held_[i] : more_[i - kHeld]; }

    uint32_t count_ = 0;
    uint32_t unknown_ = 0;
    Entry held_[kHeld] = {};
    std::vector<Entry> more_;
    EntriesAhead* slot_ = nullptr;
};

// A bucket class that keeps its items beside it, so that its table can keep where they lie.
class KeyedBucket {
public:
    virtual BucketKeys& Keys() = 0;
    // The table lets go of the bucket: hashes it took from the table are no longer taken.
    virtual void Detach() {}

protected:
    ~KeyedBucket() = default;
};

// A list of a bucket class that keeps its items beside it, each with the hash of its key as
// the class takes it (itemHash), and finds through them.
template <class Base>
class CHashedBucket : public Base, public KeyedBucket {
public:
    BucketKeys& Keys() override { return keys_; }

protected:
    // The hash of the item's key; false for an item whose key the class cannot tell.
    virtual bool itemHash(CItem* item, uint32_t& hash) const = 0;

    void itemLinked(CItem* item, int32_t index) override {
        Base::itemLinked(item, index);
        uint32_t hash = 0;
        const bool known = itemHash(item, hash);
        keys_.insert(index, item, known, hash);
    }
    void itemUnlinked(CItem* item, int32_t index) override {
        Base::itemUnlinked(item, index);
        keys_.erase(index);
    }
    void itemsReleased() override {
        Base::itemsReleased();
        keys_.clear();
    }
    // The item's key may have changed: its hash is taken again.
    void rekey(CItem* item) {
        uint32_t hash = 0;
        const bool known = itemHash(item, hash);
        keys_.update(item, known, hash);
    }
    // From position from on, the first item that may answer to a key of that hash and that the
    // test accepts becomes the cursor; false, the cursor left, when there is none.
    template <class Test>
    bool findFrom(int32_t from, uint32_t hash, Test test) {
        TL_ASSERT_AS(!this->Going(), "!going");
        if (!this->Number()) return false;
        const int32_t at = keys_.find(from, hash, test);
        if (!at) return false;
        this->PlaceCursor(keys_.at(at), at);
        return true;
    }

private:
    BucketKeys keys_;
};

class CHshList : public CItem {
    TL_TYPE(HshList, CItem)
public:
    static constexpr int16_t kDefaultSize = 32;

    // A size of 0 or below gives kDefaultSize buckets.
    explicit CHshList(int16_t size = kDefaultSize);
    ~CHshList() override;

    int16_t Size() const { return size_; }
    int16_t TableSize() const { return Size(); }

    // Into the key's bucket, at the given place of that list.
    virtual bool Insert(void* key, TPtr<CItem> item, AtWhere where);
    // Makes the key's bucket (when needed) the current bucket and returns it.
    virtual TPtr<CList> List(void* key);
    // Bucket i; empty when i is out of range or the bucket does not exist yet.
    TPtr<CList> GetList(int16_t i) const;
    // The bucket the last selection made current, which GetNextItem and Remove work in; null
    // when none is.
    CList* Current() const { return list_; }
    // The first item of the key's bucket that matches the key; the key is remembered (not
    // copied) for GetNextItem.
    virtual TPtr<CItem> GetFirstItem(void* key);
    virtual TPtr<CItem> GetNextItem();
    // Removes the current bucket's cursor item: the one the last find stopped on. Nothing
    // (an empty handle) without a current bucket.
    virtual TPtr<CItem> Remove(AtWhere where, bool discard);
    // Drops every bucket and the current bucket with them.
    virtual void Flush();
    // The key taken as a signed 32-bit number: its absolute value, cut to 16 bits, modulo the
    // bucket count.
    virtual int16_t hash(void* key);
    // Makes bucket i when it does not exist yet; false when it did.
    virtual bool addTable(uint16_t i);

    // The buckets that addTable makes keep their items beside their links, and a find through
    // them (GetFirstItem, GetNextItem, the bucket's Find, FindFirst and FindNext) reads the
    // items it will test ahead; the table keeps where each bucket's items lie, so that selecting
    // a bucket asks for them at once. A table whose items each answer to one key of their own may
    // say so here: an item then matches a key only when keyHash gives that key the value it
    // gives the item's own key (itemKey; null for an item that cannot tell it). The buckets
    // then keep those hashes too, and a find tests only the items of the wanted hash. The
    // order of the items and what is found stay as they are.
    virtual bool keyed() const { return false; }
    virtual uint32_t keyHash(void*) { return 0; }
    virtual void* itemKey(CItem*) { return nullptr; }

protected:
    // Derived tables make their own bucket class in addTable.
    void SetBucket(uint16_t i, TPtr<CList> bucket);
    CList* Bucket(uint16_t i) const { return buckets_[i].list.Ptr(); }
    // One of this table's buckets, or null.
    void SetCurrent(CList* bucket) { list_ = bucket; }
    // Selects the key's bucket and makes it current without handing out a handle.
    CList* select(void* key);
    // Spreads the items over a new number of buckets (0 or below gives kDefaultSize), each by
    // the key keyOf gives for it, in the order they had within their bucket. Items move by the
    // lists' own links, so a bucket class's Insert is not called. No bucket is current
    // afterwards.
    void Rebucket(int16_t size, void* (*keyOf)(CItem* item));

private:
    // Keyed buckets that the table lets go of stop asking it for hashes.
    void release(TPtr<CList>& bucket);
    // Bucket i's entries, when its class keeps them, told to keep their place in its slot.
    void announce(uint16_t i);

    int16_t size_;
    // Each bucket with where its items lie, side by side, so that one read finds both.
    struct Slot {
        TPtr<CList> list;
        EntriesAhead ahead;
    };
    std::unique_ptr<Slot[]> buckets_;
    void* key_ = nullptr;
    // The current bucket, held by buckets_: a look-up takes no reference.
    CList* list_ = nullptr;
};

// A table of string items of one class, each answering to its own text exactly (a key is a
// text): buckets are chosen by TextHash and find an item by its text's hash. The buckets are
// string lists that hear of every change of a line's text, so an item whose text changes is
// found by its new text. Items of other classes are asked one by one, as a plain table asks.
class CTextHshList : public CHshList {
public:
    // itemType: the class of the items that answer to their text, a string item class.
    CTextHshList(int16_t size, int16_t itemType);

    int16_t hash(void* key) override;
    bool addTable(uint16_t i) override;
    bool keyed() const override { return true; }
    uint32_t keyHash(void* key) override { return TextHash(static_cast<const char*>(key)); }
    void* itemKey(CItem* item) override;

private:
    int16_t itemType_;
};

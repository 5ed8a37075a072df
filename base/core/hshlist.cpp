#include "base/core/hshlist.h"

#include <cstdlib>

#include "base/core/strings.h"
#include "base/core/strlist.h"

namespace {

// A bucket of a table: its items beside it and, in a keyed table, the hashes of their keys,
// taken from the table as items come in. A bucket that outlives its table (or is let go of)
// no longer knows the keys and walks its links, as a plain list does.
template <class Base>
class CKeyedBucketOf : public CHashedBucket<Base> {
public:
    explicit CKeyedBucketOf(CHshList* table) : table_(table) {}
    void Detach() override { table_ = nullptr; }

    bool Find(void* key) override { return table_ ? findKey(this->Where(), key) : Base::Find(key); }
    bool FindFirst(void* key) override { return table_ ? findKey(1, key) : Base::FindFirst(key); }
    bool FindNext(void* key) override {
        return table_ ? findKey(this->Where() + 1, key) : Base::FindNext(key);
    }

protected:
    bool itemHash(CItem* item, uint32_t& hash) const override {
        void* key = table_ && table_->keyed() ? table_->itemKey(item) : nullptr;
        if (key) hash = table_->keyHash(key);
        return key != nullptr;
    }

private:
    bool findKey(int32_t from, void* key) {
        const uint32_t hash = table_->keyed() ? table_->keyHash(key) : 0;
        return this->findFrom(from, hash, [key](CItem* item) { return item->match(key); });
    }

    CHshList* table_;
};

using CKeyedList = CKeyedBucketOf<CList>;

// A bucket of string items that hears of every change of a line's text, so that the hash kept
// for an item follows its text.
class CKeyedStrList : public CKeyedBucketOf<CStrList> {
public:
    explicit CKeyedStrList(CHshList* table) : CKeyedBucketOf(table) { WatchLines(); }

protected:
    void lineTextChanged(CStrItem* item) override { this->rekey(item); }
};

}  // namespace

CHshList::CHshList(int16_t size)
    : size_(size > 0 ? size : kDefaultSize), buckets_(new Slot[size_t(size_)]) {
    SetTypeCode(kType);
}

CHshList::~CHshList() {
    list_ = nullptr;
    CHshList::Flush();
}

int16_t CHshList::hash(void* key) {
    // Widened first: the absolute value of the smallest 32-bit number does not fit 32 bits.
    const int64_t n = std::llabs(int64_t(int32_t(reinterpret_cast<intptr_t>(key))));
    return int16_t((n & 0xFFFF) % size_);
}

bool CHshList::addTable(uint16_t i) {
    if (buckets_[i].list) return false;
    buckets_[i].list = new CKeyedList(this);
    announce(i);
    return true;
}

void CHshList::release(TPtr<CList>& bucket) {
    if (auto* keys = dynamic_cast<KeyedBucket*>(bucket.Ptr())) {
        keys->Detach();
        keys->Keys().Announce(nullptr);
    }
    bucket = nullptr;
}

void CHshList::announce(uint16_t i) {
    buckets_[i].ahead = EntriesAhead{};
    if (auto* keys = dynamic_cast<KeyedBucket*>(buckets_[i].list.Ptr()))
        keys->Keys().Announce(&buckets_[i].ahead);
}

void CHshList::SetBucket(uint16_t i, TPtr<CList> bucket) {
    TL_ASSERT(i < uint16_t(size_));
    if (list_ == buckets_[i].list.Ptr()) list_ = nullptr;
    release(buckets_[i].list);
    buckets_[i].list = bucket;
    announce(i);
}

CList* CHshList::select(void* key) {
    const int16_t i = hash(key);
    TL_ASSERT(i >= 0 && i < size_);
    buckets_[i].ahead.ReadAhead();
    addTable(uint16_t(i));
    list_ = buckets_[i].list.Ptr();
    return list_;
}

void CHshList::Rebucket(int16_t size, void* (*keyOf)(CItem* item)) {
    const int16_t oldSize = size_;
    std::unique_ptr<Slot[]> old = std::move(buckets_);
    size_ = size > 0 ? size : kDefaultSize;
    // The old buckets tell their old slots where their items lie until they are let go of.
    buckets_.reset(new Slot[size_t(size_)]);
    for (int16_t i = 0; i < oldSize; ++i) {
        if (CList* bucket = old[i].list.Ptr()) {
            bucket->releaseItems(
                [&](TPtr<CItem>&& item) { select(keyOf(item.Ptr()))->insertItem(item, atTail); });
        }
        release(old[i].list);
    }
    list_ = nullptr;
}

TPtr<CList> CHshList::List(void* key) { return select(key); }

bool CHshList::Insert(void* key, TPtr<CItem> item, AtWhere where) {
    TL_ASSERT_AS(item, "_pItem");
    return select(key)->Insert(item, where);
}

TPtr<CList> CHshList::GetList(int16_t i) const {
    return i >= 0 && i < size_ ? buckets_[i].list : nullptr;
}

TPtr<CItem> CHshList::GetFirstItem(void* key) {
    key_ = key;
    CList* bucket = select(key);
    return bucket->FindFirst(key) ? bucket->Item() : nullptr;
}

TPtr<CItem> CHshList::GetNextItem() {
    return list_ && list_->FindNext(key_) ? list_->Item() : nullptr;
}

TPtr<CItem> CHshList::Remove(AtWhere where, bool discard) {
    return list_ ? list_->Remove(where, discard) : nullptr;
}

void CHshList::Flush() {
    list_ = nullptr;
    for (int16_t i = 0; i < size_; ++i) release(buckets_[i].list);
}

// ---- CTextHshList ----

CTextHshList::CTextHshList(int16_t size, int16_t itemType) : CHshList(size), itemType_(itemType) {}

int16_t CTextHshList::hash(void* key) {
    return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
}

bool CTextHshList::addTable(uint16_t i) {
    if (Bucket(i)) return false;
    SetBucket(i, new CKeyedStrList(this));
    return true;
}

void* CTextHshList::itemKey(CItem* item) {
    if (!item->Isa(itemType_)) return nullptr;
    return const_cast<char*>(static_cast<CStrItem*>(item)->GetStringPtr());
}

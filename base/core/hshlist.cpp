#include "base/core/hshlist.h"

#include <cstdlib>

#include "base/core/strings.h"

uint32_t TextHash(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (; *text; ++text) {
        if (const uint8_t c = MapChar(*text)) h = h * 43 + c;
    }
    return h;
}

CHshList::CHshList(int16_t size)
    : size_(size > 0 ? size : kDefaultSize), buckets_(new TPtr<CList>[size_t(size_)]) {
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
    if (buckets_[i]) return false;
    buckets_[i] = new CList;
    return true;
}

void CHshList::SetBucket(uint16_t i, TPtr<CList> bucket) {
    TL_ASSERT(i < uint16_t(size_));
    if (list_ == buckets_[i].Ptr()) list_ = nullptr;
    buckets_[i] = bucket;
}

CList* CHshList::select(void* key) {
    const int16_t i = hash(key);
    TL_ASSERT(i >= 0 && i < size_);
    addTable(uint16_t(i));
    list_ = buckets_[i].Ptr();
    return list_;
}

void CHshList::Rebucket(int16_t size, void* (*keyOf)(CItem* item)) {
    const int16_t oldSize = size_;
    std::unique_ptr<TPtr<CList>[]> old = std::move(buckets_);
    size_ = size > 0 ? size : kDefaultSize;
    buckets_.reset(new TPtr<CList>[size_t(size_)]);
    for (int16_t i = 0; i < oldSize; ++i) {
        if (CList* bucket = old[i].Ptr()) {
            bucket->releaseItems(
                [&](TPtr<CItem>&& item) { select(keyOf(item.Ptr()))->insertItem(item, atTail); });
        }
    }
    list_ = nullptr;
}

TPtr<CList> CHshList::List(void* key) { return select(key); }

bool CHshList::Insert(void* key, TPtr<CItem> item, AtWhere where) {
    TL_ASSERT_AS(item, "_pItem");
    return select(key)->Insert(item, where);
}

TPtr<CList> CHshList::GetList(int16_t i) const {
    return i >= 0 && i < size_ ? buckets_[i] : nullptr;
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
    for (int16_t i = 0; i < size_; ++i) buckets_[i] = nullptr;
}

#include "base/dom/iddict.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/dom/element.h"

namespace {

// Ids per bucket on average before the buckets double.
constexpr int32_t kMostPerBucket = 2;

void* idOf(CItem* item) { return const_cast<char*>(static_cast<CidItem*>(item)->Id()); }

}  // namespace

CidItem::CidItem(const char* id, TPtr<CElement> element) : id_(id), element_(element) {
    SetTypeCode(kType);
}

bool CidItem::match(void* key) { return key && id_ == static_cast<const char*>(key); }

CidDict::CidDict(int16_t size) : CHshList(size), lock_(new CCriticalSection) { SetTypeCode(kType); }

int16_t CidDict::hash(void* key) {
    uint32_t h = 2166136261u;
    for (const auto* p = static_cast<const unsigned char*>(key); p && *p; ++p) {
        h = (h ^ *p) * 16777619u;
    }
    return int16_t(h % uint32_t(Size()));
}

// The caller holds the lock. The key's bucket becomes the current one, its cursor on the item
// found; the key itself is not remembered.
TPtr<CidItem> CidDict::find(const char* id) {
    CList* bucket = select(const_cast<char*>(id));
    if (!bucket->FindFirst(const_cast<char*>(id))) return nullptr;
    return TPtr<CidItem>(static_cast<CidItem*>(bucket->Item().Ptr()));
}

void CidDict::grow() {
    if (count_ <= int32_t(Size()) * kMostPerBucket || Size() == INT16_MAX) return;
    Rebucket(int16_t(std::min<int32_t>(int32_t(Size()) * 2, INT16_MAX)), idOf);
}

bool CidDict::add(const char* id, TPtr<CElement> element) {
    if (!Insert(const_cast<char*>(id), new CidItem(id, element), atTail)) return false;
    ++count_;
    grow();
    return true;
}

bool CidDict::InsertId(const char* id, TPtr<CElement> element) {
    if (!id || !*id || !element) return false;
    CLock lock(lock_);
    return !find(id) && add(id, element);
}

void CidDict::JoinId(const char* id, TPtr<CElement> element) {
    if (!id || !*id || !element) return;
    CLock lock(lock_);
    // A look-up finds the first claim of a bucket, so the claims queue in the order they came.
    add(id, element);
}

TPtr<CElement> CidDict::GetElementById(const char* id) {
    if (!id) return nullptr;
    CLock lock(lock_);
    TPtr<CidItem> item = find(id);
    return item ? item->Element() : nullptr;
}

TPtr<CElement> CidDict::RemoveId(const char* id) {
    if (!id) return nullptr;
    CLock lock(lock_);
    TPtr<CidItem> item = find(id);
    if (!item) return nullptr;
    Remove(atBefore, false);
    --count_;
    return item->Element();
}

bool CidDict::RemoveIdOf(const char* id, CElement* element) {
    if (!id) return false;
    CLock lock(lock_);
    CList* bucket = select(const_cast<char*>(id));
    for (bool found = bucket->FindFirst(const_cast<char*>(id)); found;
         found = bucket->FindNext(const_cast<char*>(id))) {
        if (static_cast<CidItem*>(bucket->Item().Ptr())->Element().Ptr() != element) continue;
        Remove(atBefore, false);
        --count_;
        return true;
    }
    return false;
}

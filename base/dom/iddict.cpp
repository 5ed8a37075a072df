#include "base/dom/iddict.h"

#include <cstring>

#include "base/dom/element.h"

CidItem::CidItem(const char* id, TPtr<CElement> element) : id_(id), element_(element) {
    SetTypeCode(kType);
}

bool CidItem::match(void* key) { return key && id_ == static_cast<const char*>(key); }

CidDict::CidDict(int16_t size) : CHshList(size), lock_(new CCriticalSection) { SetTypeCode(kType); }

int16_t CidDict::hash(void* key) {
    return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
}

// The caller holds the lock. The key's bucket becomes the current one, its cursor on the item
// found; the key itself is not remembered.
TPtr<CidItem> CidDict::find(const char* id) {
    TPtr<CList> bucket = List(const_cast<char*>(id));
    if (!bucket->FindFirst(const_cast<char*>(id))) return nullptr;
    return TPtr<CidItem>(static_cast<CidItem*>(bucket->Item().Ptr()));
}

bool CidDict::InsertId(const char* id, TPtr<CElement> element) {
    if (!id || !*id || !element) return false;
    CLock lock(lock_);
    if (find(id)) return false;
    return Insert(const_cast<char*>(id), new CidItem(id, element), atTail);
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
    return item->Element();
}

bool CidDict::RemoveIdOf(const char* id, CElement* element) {
    if (!id) return false;
    CLock lock(lock_);
    TPtr<CidItem> item = find(id);
    if (!item || item->Element().Ptr() != element) return false;
    Remove(atBefore, false);
    return true;
}

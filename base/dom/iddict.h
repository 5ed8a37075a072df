// CidDict: a document's dictionary from id values to elements. Each operation holds the
// dictionary's lock, so look-ups may come from other threads while the owner registers ids.
// The buckets grow with the ids, so that a look-up stays short in a document of any size.
#pragma once
#include <string>

#include "base/core/hshlist.h"
#include "base/core/sync.h"

class CElement;

enum : int16_t { iidItem = iInternal };

// One id and its element (counted).
class CidItem : public CItem {
    TL_TYPE(idItem, CItem)
public:
    CidItem(const char* id, TPtr<CElement> element);

    const char* Id() const { return id_.c_str(); }
    TPtr<CElement> Element() const { return element_; }
    // The key is a text: true when it equals the id exactly.
    bool match(void* key) override;

private:
    std::string id_;
    TPtr<CElement> element_;
};

class CidDict : public CHshList {
    TL_TYPE(idDict, CHshList)
public:
    // The number of buckets to start with.
    explicit CidDict(int16_t size);

    // False, changing nothing, when the id is empty or already held (by any element).
    bool InsertId(const char* id, TPtr<CElement> element);
    TPtr<CElement> GetElementById(const char* id);
    // The element the id was held by, or null.
    TPtr<CElement> RemoveId(const char* id);
    // Removes the id only when it is held by that element.
    bool RemoveIdOf(const char* id, CElement* element);

    // The key is a text; every byte of it forms the hash (FNV-1a), so that ids that differ only
    // in punctuation or in letters of 0x80 and above still spread.
    int16_t hash(void* key) override;

private:
    TPtr<CidItem> find(const char* id);
    // More buckets once the ids outnumber them by the bound; the caller holds the lock.
    void grow();

    TPtr<CCriticalSection> lock_;
    // The ids that InsertId registered and the removals have not taken out.
    int32_t count_ = 0;
};

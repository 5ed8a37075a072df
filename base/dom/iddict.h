// CidDict: a document's dictionary from id values to elements. Each operation holds the
// dictionary's lock, so look-ups may come from other threads while the owner registers ids.
// The buckets grow with the ids, so that a look-up stays short in a document of any size.
// An element that enters the document with an id another element holds waits behind that
// holder and takes the id when the holder gives it up.
// Internal to the DOM: reached through CDocument, not part of base/tamsel.h.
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
    // The element holds the id, or waits for it behind the elements that joined before.
    void JoinId(const char* id, TPtr<CElement> element);
    TPtr<CElement> GetElementById(const char* id);
    // The element the id was held by, or null.
    TPtr<CElement> RemoveId(const char* id);
    // Takes out that element's claim on the id, held or waiting; the next claim then holds it.
    bool RemoveIdOf(const char* id, CElement* element);

    // The key is a text; every byte of it forms the hash (FNV-1a), so that ids that differ only
    // in punctuation or in letters of 0x80 and above still spread.
    int16_t hash(void* key) override;

private:
    TPtr<CidItem> find(const char* id);
    // Appends a claim to the id's bucket; the caller holds the lock.
    bool add(const char* id, TPtr<CElement> element);
    // More buckets once the ids outnumber them by the bound; the caller holds the lock.
    void grow();

    TPtr<CCriticalSection> lock_;
    // The claims that InsertId and JoinId added and the removals have not taken out.
    int32_t count_ = 0;
};

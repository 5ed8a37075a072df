#include "base/core/list.h"

CItem::CItem() { SetTypeCode(kType); }

CItem::~CItem() = default;

CPtrItem::CPtrItem(void* p) : ptr_(p) { SetTypeCode(kType); }

CList::CList() { SetTypeCode(kType); }

CList::~CList() {
    TL_ASSERT(!going_);
    // Unlinking every item breaks the neighbours' handle cycles so that the items are freed.
    while (count_ > 0) Remove(atAfter, true);
}

bool CList::GotoHead() {
    TL_ASSERT(!going_);
    if (!count_) return false;
    cur_ = head_.Ptr();
    index_ = 1;
    charPos_ = 0;
    return true;
}

bool CList::GotoTail() {
    TL_ASSERT(!going_);
    if (!count_) return false;
    cur_ = tail_.Ptr();
    index_ = count_;
    charPos_ = 0;
    return true;
}

bool CList::GotoNext() {
    TL_ASSERT(!going_);
    if (!count_ || cur_ == tail_.Ptr()) return false;
    cur_ = cur_->next_.Ptr();
    ++index_;
    charPos_ = 0;
    return true;
}

bool CList::GotoPrev() {
    TL_ASSERT(!going_);
    if (!count_ || index_ <= 1) return false;
    cur_ = cur_->prev_.Ptr();
    --index_;
    charPos_ = 0;
    return true;
}

bool CList::GotoItem(int32_t n) {
    TL_ASSERT(!going_);
    if (!count_) return false;
    if (n < 0) n += count_ + 1;
    if (n <= 1) {
        GotoHead();
    } else if (n >= count_) {
        GotoTail();
    } else {
        while (index_ > n) GotoPrev();
        while (index_ < n) GotoNext();
    }
    return index_ == n;
}

TPtr<CItem> CList::Item() {
    TL_ASSERT(cur_);
    return cur_;
}

TPtr<CItem> CList::Item(int32_t n) { return GotoItem(n) ? TPtr<CItem>(cur_) : TPtr<CItem>(); }

void* CList::PtrItem() { return cur_ ? static_cast<CPtrItem*>(cur_)->GetPtr() : nullptr; }

void* CList::PtrItem(int32_t n) {
    if (!GotoItem(n)) return nullptr;
    TL_ASSERT(cur_->Isa(iPtrItem));
    return static_cast<CPtrItem*>(cur_)->GetPtr();
}

void CList::link(CItem* item, CItem* before, CItem* after) {
    item->next_ = after;
    if (before) before->next_ = item;
    item->prev_ = before;
    if (after) after->prev_ = item;
    SetDirty(true, depthSelf);
}

void CList::unlink(CItem* raw) {
    TPtr<CItem> item(raw);
    CItem* before = item->prev_.Ptr();
    CItem* after = item->next_.Ptr();
    if (before) before->next_ = after;
    if (after) after->prev_ = before;
    item->next_ = nullptr;
    item->prev_ = nullptr;
    SetDirty(true, depthSelf);
}

bool CList::Insert(TPtr<CItem> item, AtWhere where) {
    TL_ASSERT(!going_);
    TL_ASSERT(item);
    TL_ASSERT(item->Isa(iItem));
    CItem* p = item.Ptr();
    if (!count_) {
        head_ = p;
        tail_ = p;
        index_ = 1;
    } else if (where == atHead || (where == atBefore && cur_ == head_.Ptr())) {
        if (where == atHead) GotoHead();
        link(p, nullptr, head_.Ptr());
        head_ = p;
    } else if (where == atBefore) {
        link(p, cur_->prev_.Ptr(), cur_);
    } else {
        if (where == atTail) GotoTail();
        const bool atEnd = cur_ == tail_.Ptr();
        link(p, cur_, cur_->next_.Ptr());
        if (atEnd) tail_ = p;
        ++index_;
    }
    cur_ = p;
    ++count_;
    charPos_ = 0;
    return true;
}

bool CList::PtrInsert(void* p, AtWhere where) { return Insert(new CPtrItem(p), where); }

bool CList::PtrInsert(TPtr<CAtom> object, AtWhere where) {
    return Insert(new CPtrItem(object.Ptr()), where);
}

TPtr<CItem> CList::Remove(AtWhere where, bool discard) {
    if (!count_) return TPtr<CItem>();
    if (going_) {
        if (cur_ == going_) return TPtr<CItem>();
        tlAssert("false", __FILE__, __LINE__);
    }
    going_ = cur_;
    CItem* gone = cur_;
    CItem* nextCand;
    CItem* prevCand;
    int32_t prevIndex = index_ - 1;
    int32_t nextIndex = index_;
    if (gone == head_.Ptr()) {
        nextCand = prevCand = gone->next_.Ptr();
        prevIndex = 1;
        head_ = nextCand;
    } else if (gone == tail_.Ptr()) {
        nextCand = prevCand = gone->prev_.Ptr();
        nextIndex = index_ - 1;
        tail_ = prevCand;
    } else {
        nextCand = gone->next_.Ptr();
        prevCand = gone->prev_.Ptr();
    }
    TPtr<CItem> kept(gone);
    unlink(gone);
    charPos_ = 0;
    --count_;
    if (!count_) {
        head_ = nullptr;
        tail_ = nullptr;
        cur_ = nullptr;
        index_ = 0;
    } else {
        switch (where) {
            case atHead: cur_ = head_.Ptr(); index_ = 1; break;
            case atBefore: cur_ = prevCand; index_ = prevIndex; break;
            case atAfter: cur_ = nextCand; index_ = nextIndex; break;
            case atTail: cur_ = tail_.Ptr(); index_ = count_; break;
            default: tlAssert("false", __FILE__, __LINE__);
        }
    }
    going_ = nullptr;
    if (discard) kept = nullptr;
    return kept;
}

bool CList::Replace(TPtr<CItem> item) {
    TL_ASSERT(!going_);
    TL_ASSERT(item);
    TL_ASSERT(item->Isa(iItem));
    if (!cur_) return false;
    const bool wasTail = cur_ == tail_.Ptr();
    Remove(atAfter, true);
    return Insert(item, wasTail ? atAfter : atBefore);
}

bool CList::PtrReplace(void* p) {
    TL_ASSERT(!going_);
    TL_ASSERT(cur_);
    TL_ASSERT(cur_->Isa(iPtrItem));
    static_cast<CPtrItem*>(cur_)->PutPtr(p);
    return true;
}

void CList::Flush() {
    TL_ASSERT(!going_);
    while (count_ > 0) Remove(atAfter, true);
}

bool CList::findFrom(CItem* start, int32_t index, void* key) {
    for (CItem* p = start; p; p = p->next_.Ptr(), ++index) {
        if (p->match(key)) {
            cur_ = p;
            index_ = index;
            charPos_ = 0;
            return true;
        }
    }
    return false;
}

bool CList::Find(void* key) {
    TL_ASSERT(!going_);
    return count_ && findFrom(cur_, index_, key);
}

bool CList::FindFirst(void* key) {
    TL_ASSERT(!going_);
    return count_ && findFrom(head_.Ptr(), 1, key);
}

bool CList::FindNext(void* key) {
    TL_ASSERT(!going_);
    return count_ && findFrom(cur_->next_.Ptr(), index_ + 1, key);
}

int32_t CList::FindWhere(TPtr<CItem> item) {
    int32_t index = 1;
    for (CItem* p = head_.Ptr(); p; p = p->next_.Ptr(), ++index) {
        if (p == item.Ptr()) {
            cur_ = p;
            index_ = index;
            charPos_ = 0;
            return index;
        }
    }
    return 0;
}

// Walks both lists position by position; each list's cursor is put back afterwards.
bool CList::walkEqual(CList* other) {
    CItem* mine = head_.Ptr();
    CItem* theirs = other->head_.Ptr();
    for (; mine && theirs; mine = mine->next_.Ptr(), theirs = theirs->next_.Ptr()) {
        if (!mine->Isa(theirs->Ima()) || mine != theirs) return false;
    }
    return true;
}

bool CList::operator==(TPtr<CItem> other) {
    if (!other) return false;
    auto* list = static_cast<CList*>(other.Ptr());
    if (list->count_ != count_) return false;
    return walkEqual(list);
}

bool CList::operator!=(TPtr<CItem> other) {
    if (!other) return false;
    auto* list = static_cast<CList*>(other.Ptr());
    if (list->count_ != count_) return true;
    return !walkEqual(list);
}

void CList::SetDirty(bool dirty, depth scope) {
    CAtom::SetDirty(dirty, depthSelf);
    if (scope != depthDeep) return;
    for (CItem* p = head_.Ptr(); p; p = p->next_.Ptr()) p->SetDirty(dirty, depthDeep);
}

bool CList::IsDirty(depth scope) {
    bool dirty = CAtom::IsDirty(depthSelf);
    if (scope != depthDeep) return dirty;
    for (CItem* p = head_.Ptr(); p && !dirty; p = p->next_.Ptr()) dirty = p->IsDirty(depthDeep);
    return dirty;
}

// CItem, CPtrItem and CList: the element and the doubly linked list with a cursor that most
// containers of the system build on.
#pragma once
#include <utility>

#include "base/core/atom.h"

class CFile;
class CList;

class CItem : public CAtom {
    TL_TYPE(Item, CAtom)
public:
    CItem();
    ~CItem() override;

    virtual TPtr<CItem> PrevSibItem() { return prev_; }
    virtual TPtr<CItem> NextSibItem() { return NextRaw(); }
    // The neighbours without taking a reference, for walks that only read. A list that makes
    // its items when they are first reached (CList::SetPending) makes the next ones here.
    CItem* NextRaw() const { return next_ || !(itemMarks_ & kMore) ? next_.Ptr() : madeNext(); }
    CItem* PrevRaw() const { return prev_.Ptr(); }
    // The next item made so far: a walk that must not make the pending ones (row counts).
    CItem* NextMade() const { return next_.Ptr(); }
    virtual bool operator==(TPtr<CItem>) { return true; }
    virtual bool operator!=(TPtr<CItem>) { return false; }
    virtual void HandleEvent(CAtom*) {}
    // Whether the item answers to a key; every item matches every key by default.
    virtual bool match(void*) { return true; }
    // Whether the item is linked into a list, even as its only item, which has no neighbours.
    // An item belongs to one list at a time: it is removed before it goes into another.
    bool InList() const { return itemMarks_ & kListed; }

protected:
    // The list that holds the item, when the item knows it (a tree node knows its parent);
    // null otherwise.
    virtual CList* holder() const { return nullptr; }

private:
    friend class CList;
    static constexpr uint8_t kListed = 1;
    // The item is the last one made of a list that has more to make (CList::SetPending).
    static constexpr uint8_t kMore = 2;
    // Leaving a list drops the other mark too.
    void setListed(bool listed) { itemMarks_ = listed ? kListed : 0; }
    void setMore(bool more) { itemMarks_ = more ? itemMarks_ | kMore : itemMarks_ & ~kMore; }
    // The holder makes the items after this one; the next item then, null when none came.
    CItem* madeNext() const;
    TPtr<CItem> next_;
    TPtr<CItem> prev_;
};

// An item that carries one raw pointer it neither owns nor frees.
class CPtrItem : public CItem {
    TL_TYPE(PtrItem, CItem)
public:
    explicit CPtrItem(void* p = nullptr);

    virtual void* GetPtr() { return ptr_; }
    virtual void* PutPtr(void* p) { return ptr_ = p; }

private:
    void* ptr_;
};

class CList : public CItem {
    TL_TYPE(List, CItem)
public:
    CList();
    ~CList() override;

    // Items still to be made (SetPending) count.
    int32_t Number() const { return pending_ ? count_ + pendingNumber() : count_; }
    // The item a removal of this list is taking out, only while that removal runs; no find
    // or move may start then.
    TPtr<CItem> Going() const { return removing_ ? goingItem() : nullptr; }
    int32_t Length() const { return Number(); }
    // A list with items to make has made its first.
    bool IsEmpty() const { return count_ == 0; }
    int32_t Where() const {
        makeAllNow();
        return index_;
    }
    bool AtHead() const {
        makeAllNow();
        return index_ < 2;
    }
    bool AtTail() const {
        makeAllNow();
        return index_ >= count_;
    }

    bool GotoHead();
    bool GotoTail();
    bool GotoNext();
    bool GotoPrev();
    // Moves to position n (negative counts from the tail); true only when it got there.
    bool GotoItem(int32_t n);

    TPtr<CItem> Item();
    TPtr<CItem> Item(int32_t n);
    TPtr<CItem> GetHeadItem() const { return head_; }
    TPtr<CItem> GetTailItem() const {
        makeAllNow();
        return tail_;
    }
    CItem* HeadRaw() const { return head_.Ptr(); }
    CItem* TailRaw() const {
        makeAllNow();
        return tail_.Ptr();
    }
    // Whether the item is the last of the list, with nothing left to make after it.
    bool IsTail(const CItem* item) const { return !pending_ && item == tail_.Ptr(); }
    // Makes every item still to be made (SetPending); nothing for a list without any.
    void MakeAll() {
        if (pending_) makeAll();
    }
    void* PtrItem();
    void* PtrItem(int32_t n);

    virtual bool Insert(TPtr<CItem> item, AtWhere where);
    bool PtrInsert(void* p, AtWhere where);
    bool PtrInsert(TPtr<CAtom> object, AtWhere where);
    virtual TPtr<CItem> Remove(AtWhere where, bool discard);
    bool Replace(TPtr<CItem> item);
    bool PtrReplace(void* p);
    virtual void Flush();

    virtual bool Find(void* key);
    virtual bool FindFirst(void* key);
    virtual bool FindNext(void* key);
    int32_t FindWhere(TPtr<CItem> item);

    bool operator==(TPtr<CItem> other) override;
    bool operator!=(TPtr<CItem> other) override;
    void SetDirty(bool dirty, depth scope = depthSelf) override;
    bool IsDirty(depth scope = depthSelf) override;

    // Binary form, on an open CFile: in the counted form the number of items (4 bytes), then
    // for every item its type code (2 bytes) and its own binary form, written with the same
    // flag. Without the count the items run to the end of the file, so only the counted form
    // nests. Reading appends after the cursor and makes each item through CFactory; items read
    // before a failure stay. A failure leaves its reason both here and on the file: an end of
    // the file inside an item, or before a counted list's last item, is errEndOfList, a stored
    // code that makes no item errStoredType, an item class without a binary form
    // errNotSupported.
    int32_t BookSize() override;
    bool ReadFile(TPtr<CAtom> source, bool counted) override;
    bool WriteFile(TPtr<CAtom> target, bool counted) override;
    // Whole files in the uncounted form, written with the default line end.
    bool ReadRemote(TPtr<CAtom> source) override;
    bool WriteRemote(TPtr<CAtom> target) override;
    bool Load(const char* name) override;
    bool Save(const char* name) override;
    // One item of the binary form: read a new one and insert it after the cursor, or write the
    // cursor item. A failure leaves its reason here.
    virtual bool readItem(TPtr<CAtom> source, bool counted);
    virtual bool writeItem(TPtr<CAtom> target, bool counted);

    // Position inside the cursor item; string lists use it.
    uint16_t CharPos() const { return charPos_; }
    void CharPos(uint16_t pos) { charPos_ = pos; }

protected:
    // The hashed list moves items between its buckets by the raw routes below.
    friend class CHshList;
    CItem* Cur() const {
        makeAllNow();
        return cur_;
    }
    // Puts the cursor on an item known to stand at that position.
    void PlaceCursor(CItem* item, int32_t index) {
        MakeAll();
        restoreCursor(item, index);
    }
    // Items a derived list makes only when they are first reached. While some are pending the
    // items made so far are the head of the list, and its tail carries a mark: a walk past it
    // (NextRaw, NextSibItem) has the list make the next ones (makePending(false)), and any
    // other use of the links or of the cursor has it make all of them first (makePending(true)),
    // so every caller sees the list it would have seen had all been made at once. The derived
    // list makes them by inserting them at the tail; it raises the mark again while some
    // remain, and only over items already made. pendingNumber is what Number adds.
    void SetPending(bool pending);
    bool HasPending() const { return pending_; }
    virtual void makePending(bool) {}
    virtual int32_t pendingNumber() const { return 0; }
    // Insert without a handle of its own: the caller keeps the item alive for the call. A
    // caller that gives its hold hands it to the list, and lets go of its handle uncounted
    // (TPtr::Detach).
    bool insertItem(CItem* item, AtWhere where, bool givesHold = false);
    // Told of every item that came in or went out, with its 1-based position, after the links
    // changed; and, before releaseItems empties the list at once, that every item goes. Lists
    // that keep an index beside their links keep it in step here; the hooks must not change
    // the list.
    virtual void itemLinked(CItem*, int32_t) {}
    virtual void itemUnlinked(CItem*, int32_t) {}
    virtual void itemsReleased() {}
    // Empties the list on its way out: no cursor bookkeeping, no dirty marking, and links are
    // moved rather than copied. Items come out one by one from the head, already unlinked, and
    // take gets the list's last hold on each (an item nobody else holds dies with it).
    template <class Take>
    void releaseItems(Take take);
    // For an owner that takes many lists apart in one walk: the list empties at once, as for
    // releaseItems, and gives up its chain of items from the tail, each holding the one before
    // it; unchain takes the item at the front of the chain off it and answers the rest. Until
    // then the item is held twice, by the chain and by the link before it. A sole item is one
    // that nothing else holds (see CAtom::HeldOnly): the link before it then lets go of it
    // uncounted, and the caller, which takes over the chain's hold, deletes it.
    static constexpr uint32_t kChainHolds = 2;
    TPtr<CItem> releaseChain();
    TPtr<CItem> unchain(CItem& item, bool sole);

private:
    friend class CItem;
    // Making items changes no state a reader can see but the items' being there: readers
    // that are const make them too.
    void makeAllNow() const {
        if (pending_) const_cast<CList*>(this)->makeAll();
    }
    void makeAll();
    void makeMore();
    void link(CItem* item, CItem* before, CItem* after, bool givesHold);
    void unlink(CItem* item);
    bool walkEqual(CList* other);
    bool findFrom(CItem* start, int32_t index, void* key);
    // Why an object's binary form failed on the file: the file's code when it still holds one
    // (taking it), else the code the object stored, else errNotSupported for a class that has
    // no binary form and says nothing.
    static uint32_t failureOf(CFile& file, CAtom& object);
    bool failed(CFile& file, uint32_t code);
    void restoreCursor(CItem* item, int32_t index);
    // A removal that runs, in its own frame on the removing thread: which list, the item it
    // takes out, and the removal it runs inside (a hook may remove from another list). Going()
    // is asked only while a removal runs, so lists keep no word of their own for it.
    struct Removal {
        const CList* list;
        CItem* item;
        const Removal* outer;
    };
    static thread_local const Removal* removals_;
    CItem* goingItem() const;

    TPtr<CItem> head_;
    TPtr<CItem> tail_;
    CItem* cur_ = nullptr;
    int32_t index_ = 0;
    int32_t count_ = 0;
    // Last, so that a derived class's first small field fits in the room after them.
    uint16_t charPos_ = 0;
    // Whether a removal of this list runs (see Removal).
    bool removing_ = false;
    // Some items are still to be made (SetPending).
    bool pending_ = false;
};

template <class Take>
void CList::releaseItems(Take take) {
    itemsReleased();
    TPtr<CItem> item = std::move(head_);
    tail_ = nullptr;
    cur_ = nullptr;
    index_ = 0;
    count_ = 0;
    charPos_ = 0;
    while (item) {
        TPtr<CItem> next = std::move(item->next_);
        if (next) next->prev_ = nullptr;
        item->setListed(false);
        take(std::move(item));
        item = std::move(next);
    }
}

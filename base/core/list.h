// CItem, CPtrItem and CList: the element and the doubly linked list with a cursor that most
// containers of the system build on.
#pragma once
#include "base/core/atom.h"

// The end of a file reached inside a stored list or tree, before all its items were read.
constexpr uint32_t errEndOfList = 2002;

class CItem : public CAtom {
    TL_TYPE(Item, CAtom)
public:
    CItem();
    ~CItem() override;

    virtual TPtr<CItem> PrevSibItem() { return prev_; }
    virtual TPtr<CItem> NextSibItem() { return next_; }
    // The neighbours without taking a reference, for walks that only read.
    CItem* NextRaw() const { return next_.Ptr(); }
    CItem* PrevRaw() const { return prev_.Ptr(); }
    virtual bool operator==(TPtr<CItem>) { return true; }
    virtual bool operator!=(TPtr<CItem>) { return false; }
    virtual void HandleEvent(CAtom*) {}
    // Whether the item answers to a key; every item matches every key by default.
    virtual bool match(void*) { return true; }

private:
    friend class CList;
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

    int32_t Number() const { return count_; }
    int32_t Length() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    int32_t Where() const { return index_; }
    bool AtHead() const { return index_ < 2; }
    bool AtTail() const { return index_ >= count_; }

    bool GotoHead();
    bool GotoTail();
    bool GotoNext();
    bool GotoPrev();
    // Moves to position n (negative counts from the tail); true only when it got there.
    bool GotoItem(int32_t n);

    TPtr<CItem> Item();
    TPtr<CItem> Item(int32_t n);
    TPtr<CItem> GetHeadItem() const { return head_; }
    TPtr<CItem> GetTailItem() const { return tail_; }
    CItem* HeadRaw() const { return head_.Ptr(); }
    CItem* TailRaw() const { return tail_.Ptr(); }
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

    // Position inside the cursor item; string lists use it.
    uint16_t CharPos() const { return charPos_; }
    void CharPos(uint16_t pos) { charPos_ = pos; }

protected:
    CItem* Cur() const { return cur_; }

private:
    void link(CItem* item, CItem* before, CItem* after);
    void unlink(CItem* item);
    bool walkEqual(CList* other);
    bool findFrom(CItem* start, int32_t index, void* key);

    TPtr<CItem> head_;
    TPtr<CItem> tail_;
    CItem* cur_ = nullptr;
    int32_t index_ = 0;
    int32_t count_ = 0;
    uint16_t charPos_ = 0;
    CItem* going_ = nullptr;
};

// CFindList and CFindItem: the result of every lookup in the book store. A hit names a book and
// a node (a reference of its own, so later changes to the caller's reference do not reach it),
// may carry the node's name, and keeps a number for the caller. Hits stay in insertion order;
// the same node may be listed twice.
//
// A hit made while an arena carves on this thread (base/core/blockarena.h) is carved from it,
// with its reference: a search makes a great many hits at once. A caller that makes many hits
// again and again keeps a HitRoom for them.
//
// A list handed to a book (FindKey) must be held by a handle of its own while the book fills it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/book/ref.h"
#include "base/core/list.h"

class BlockStore;

// Room for the hits of a caller that makes many of them again and again (a topic path's
// evaluations). While a Round lives, the hits and references this thread makes are carved from
// the room; when they are all gone their room waits for the next round, rather than going to
// the heap, which would give it back to the system and have every page of it faulted in anew.
// The room keeps as much as its last round took. Hits made in it may be released on any thread
// and may outlive it.
class HitRoom {
public:
    HitRoom();
    ~HitRoom();
    HitRoom(const HitRoom&) = delete;
    HitRoom& operator=(const HitRoom&) = delete;

    // Bytes kept for the next round.
    size_t Kept() const;

    class Round {
    public:
        explicit Round(HitRoom& room);
        ~Round();
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        struct Carving;
        std::unique_ptr<Carving> carving_;
    };

private:
    BlockStore* store_;
};

class CFindItem : public CItem {
    TL_TYPE(FindItem, CItem)
public:
    // The reference must be given; an empty or null name leaves the hit without one.
    CFindItem(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name, uint32_t position);
    // Shares the other hit's book and reference, copies its name and position.
    explicit CFindItem(TPtr<CFindItem> other);
    ~CFindItem() override;

    static void* operator new(size_t size);
    static void operator delete(void* p);
    void operator delete(CFindItem* item, std::destroying_delete_t);

    void SetName(const char* name);
    // The stored name (null when there is none; not to be freed).
    const char* GetName(bool copy) const;
    // A copy; empty when there is none.
    std::string GetName() const { return hasName_ ? name_ : std::string(); }
    bool HasName() const { return hasName_; }

    // The hit's book and its own reference (shared), as handles that live as long as the hit
    // holds them: a walk over many hits reads them without taking a hold on each.
    const TPtr<CBook>& GetBook() const { return book_; }
    void SetBook(const TPtr<CBook>& book) { book_ = book; }
    const TPtr<CRef>& GetRef() const { return ref_; }
    // Gives the caller's reference the hit's location.
    void GetRef(TPtr<CRef> ref) const;
    // The hit takes a reference of its own to the location; a null one changes nothing.
    void SetRef(TPtr<CRef> ref) {
        if (ref) ref_ = new CRef(ref);
    }
    // False for an empty handle.
    bool RefEquals(TPtr<CRef> ref) const { return ref && ref->Loc() == ref_->Loc(); }
    void SetPosition(uint32_t position) { position_ = position; }
    uint32_t GetPosition() const { return position_; }

private:
    TPtr<CBook> book_;
    TPtr<CRef> ref_;
    std::string name_;
    bool hasName_ = false;
    bool carved_;
    uint32_t position_ = 0;
};

class CFindList : public CList {
    TL_TYPE(FindList, CList)
public:
    CFindList();
    // Copies of every hit of the other list, in order.
    explicit CFindList(TPtr<CFindList> other);

    // The error of the last lookup, kept until the next one.
    uint32_t Error() override { return error_; }
    void Error(uint32_t code) { error_ = code; }

    // The hit under the cursor; empty when the list has none.
    TPtr<CFindItem> FindItem();
    // The hit at a 1-based position (negative counts from the end); empty for 0 or beyond the
    // list. The cursor moves there, or to the nearer end.
    TPtr<CFindItem> FindItem(int32_t n);

    // Looks the key up in the book and appends the hits. For kind 'A' with the cut flag the key
    // is looked up again without its last word, down to its first word. False only for a remote
    // book's error (2400 to 2499); any other error is kept in Error() and the answer is true.
    bool FindKey(TPtr<CBook> book, char kind, const char* key, bool cut);
    // True, with the cursor on it, when some hit names the reference's location.
    bool FindRef(TPtr<CRef> ref);
    // Appends the hit; true.
    bool FindInsert(const TPtr<CFindItem>& item);
    // Appends a new hit; false, adding nothing, for a reference at location 0.
    bool FindInsert(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name,
                    uint32_t position);
    // Names every hit from the field "Name" of its node's manifest (part 0) in the book; a
    // manifest that cannot be read ends the walk with errFindManifest (hits named before keep
    // their names).
    bool GetNames(TPtr<CBook> book);

    // Appends a hit for each location but 0, in order, as FindInsert does with no name and
    // position 0. The hits are carved from the arena that carves on this thread (a HitRoom's
    // round), else from one of their own.
    void FindInsertNodes(const TPtr<CBook>& book, const std::vector<uint32_t>& locations);
    // The location of every hit, in order.
    std::vector<uint32_t> Locations() const;

private:
    uint32_t error_ = 0;
};

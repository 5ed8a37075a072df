#include "base/core/list.h"

#include <climits>
#include <typeinfo>
#include <vector>

#include "base/core/blockarena.h"
#include "base/core/factory.h"
#include "base/core/file.h"

// The list mark lives in the atom's spare byte.
static_assert(sizeof(CItem) == sizeof(CAtom) + 2 * sizeof(TPtr<CItem>));

CItem::CItem() { SetTypeCode(kType); }

CItem::~CItem() = default;

CItem* CItem::madeNext() const {
    if (CList* list = holder()) list->makeMore();
    return next_.Ptr();
}

CPtrItem::CPtrItem(void* p) : ptr_(p) { SetTypeCode(kType); }

CList::CList() { SetTypeCode(kType); }

namespace {

// A list of the base class itself, not of a derived one: a derived list's destructor may need
// its items (an ini list saves them). The type code turns the others away without a look at the
// class.
bool isPlainList(const CItem& item) {
    return item.TypeCode() == iList && typeid(item) == typeid(CList);
}

}  // namespace

// Unlinking every item breaks the neighbours' handle cycles so that the items are freed; an
// item that only the list holds goes without counting its holds off. A plain list among them
// that only the walk holds is taken apart by this same walk, and deleted once its items are
// gone, so that lists nested to any depth never recurse; open holds the lists the walk went
// down from, each with the rest of its chain.
CList::~CList() {
    TL_ASSERT(!removing_);
    // Most lists of a large tree are its leaves' empty child lists.
    if (!tail_) return;
    // Items carved from blocks (hits, nodes) are counted off them a block at a time.
    BlockArena::Batch batch;
    struct Open {
        CList* list;
        TPtr<CItem> rest;
    };
    std::vector<Open> open;
    CList* list = this;
    TPtr<CItem> item = releaseChain();
    for (;;) {
        if (!item) {
            if (open.empty()) return;
            delete list;
            list = open.back().list;
            item = std::move(open.back().rest);
            open.pop_back();
            continue;
        }
        CItem* front = item.Ptr();
        const bool sole = front->HeldOnly(kChainHolds);
        TPtr<CItem> rest = list->unchain(*front, sole);
        if (!sole) {
            item = std::move(rest);
            continue;
        }
        item.Detach();
        if (isPlainList(*front) && !static_cast<CList*>(front)->IsEmpty()) {
            open.push_back({list, std::move(rest)});
            list = static_cast<CList*>(front);
            item = list->releaseChain();
        } else {
            delete front;
            item = std::move(rest);
        }
    }
}

TPtr<CItem> CList::releaseChain() {
    itemsReleased();
    TPtr<CItem> chain = std::move(tail_);
    cur_ = nullptr;
    index_ = 0;
    count_ = 0;
    charPos_ = 0;
    return chain;
}

// The head keeps its hold on the first item until the chain comes to it.
TPtr<CItem> CList::unchain(CItem& item, bool sole) {
    TPtr<CItem> before = std::move(item.prev_);
    item.setListed(false);
    TPtr<CItem>& link = before ? before->next_ : head_;
    if (sole) {
        link.Detach();
    } else {
        link = nullptr;
    }
    return before;
}

// ---- items made when first reached ----

void CList::SetPending(bool pending) {
    TL_ASSERT(!pending || count_ > 0);
    if (tail_) tail_->setMore(pending);
    pending_ = pending;
}

// Items made late leave the list as dirty as it was: had they been made at once, their
// insertions would have marked it before anything after them could clear the mark.
void CList::makeAll() {
    const bool dirty = CAtom::IsDirty(depthSelf);
    SetPending(false);
    makePending(true);
    TL_ASSERT(!pending_);
    CAtom::SetDirty(dirty, depthSelf);
}

void CList::makeMore() {
    if (!pending_) return;
    const bool dirty = CAtom::IsDirty(depthSelf);
    SetPending(false);
    makePending(false);
    CAtom::SetDirty(dirty, depthSelf);
}

// ---- the cursor ----

bool CList::GotoHead() {
    MakeAll();
    TL_ASSERT(!removing_);
    if (!count_) return false;
    cur_ = head_.Ptr();
    index_ = 1;
    charPos_ = 0;
    return true;
}

bool CList::GotoTail() {
    MakeAll();
    TL_ASSERT(!removing_);
    if (!count_) return false;
    cur_ = tail_.Ptr();
    index_ = count_;
    charPos_ = 0;
    return true;
}

bool CList::GotoNext() {
    MakeAll();
    TL_ASSERT(!removing_);
    if (!count_ || cur_ == tail_.Ptr()) return false;
    cur_ = cur_->next_.Ptr();
    ++index_;
    charPos_ = 0;
    return true;
}

bool CList::GotoPrev() {
    MakeAll();
    TL_ASSERT(!removing_);
    if (!count_ || index_ <= 1) return false;
    cur_ = cur_->prev_.Ptr();
    --index_;
    charPos_ = 0;
    return true;
}

bool CList::GotoItem(int32_t n) {
    MakeAll();
    TL_ASSERT(!removing_);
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
    MakeAll();
    TL_ASSERT(cur_);
    return cur_;
}

TPtr<CItem> CList::Item(int32_t n) { return GotoItem(n) ? TPtr<CItem>(cur_) : TPtr<CItem>(); }

void* CList::PtrItem() {
    MakeAll();
    return cur_ ? static_cast<CPtrItem*>(cur_)->GetPtr() : nullptr;
}

void* CList::PtrItem(int32_t n) {
    if (!GotoItem(n)) return nullptr;
    TL_ASSERT(cur_->Isa(iPtrItem));
    return static_cast<CPtrItem*>(cur_)->GetPtr();
}

// The links that held the neighbours of the gap move into the item, so only the item's own
// two references are counted; at an end the list's head or tail stands for the neighbour. A new
// item that only the caller holds, with a handle or just made, has both counted in one plain
// step.
void CList::link(CItem* item, CItem* before, CItem* after, bool givesHold) {
    TPtr<CItem>& forward = before ? before->next_ : head_;
    TPtr<CItem>& backward = after ? after->prev_ : tail_;
    item->next_ = std::move(forward);
    item->prev_ = std::move(backward);
    item->setListed(true);
    // The caller's hold, when given, is one of the two the links keep.
    const uint32_t more = givesHold ? 1 : 2;
    if (item->AddHoldsAlone(1, more) || (!givesHold && item->AddHoldsAlone(0, 2))) {
        forward.Adopt(item);
        backward.Adopt(item);
    } else if (givesHold) {
        forward.Adopt(item);
        backward = item;
    } else {
        forward = item;
        backward = item;
    }
}

void CList::unlink(CItem* raw) {
    TPtr<CItem> item(raw);
    CItem* before = item->prev_.Ptr();
    CItem* after = item->next_.Ptr();
    if (before) before->next_ = after;
    if (after) after->prev_ = before;
    item->next_ = nullptr;
    item->prev_ = nullptr;
    item->setListed(false);
    // The list's own flag, not what a class means by its SetDirty: a text window is a list of
    // its child windows too, and a dialog coming and going over it changes none of its text.
    CAtom::SetDirty(true, depthSelf);
}

bool CList::Insert(TPtr<CItem> item, AtWhere where) { return insertItem(item.Ptr(), where); }

bool CList::insertItem(CItem* item, AtWhere where, bool givesHold) {
    MakeAll();
    TL_ASSERT(!removing_);
    TL_ASSERT(item);
    TL_ASSERT(item->Isa(iItem));
    TL_ASSERT(!item->InList());
    if (!count_) {
        link(item, nullptr, nullptr, givesHold);
        index_ = 1;
    } else {
        if (where == atHead) GotoHead();
        if (where == atTail) GotoTail();
        if (where == atHead || where == atBefore) {
            link(item, cur_->prev_.Ptr(), cur_, givesHold);
        } else {
            link(item, cur_, cur_->next_.Ptr(), givesHold);
            ++index_;
        }
    }
    // Every insertion changes the list, the first one too (its own flag, as unlink says).
    CAtom::SetDirty(true, depthSelf);
    cur_ = item;
    ++count_;
    charPos_ = 0;
    itemLinked(item, index_);
    return true;
}

bool CList::PtrInsert(void* p, AtWhere where) { return Insert(new CPtrItem(p), where); }

bool CList::PtrInsert(TPtr<CAtom> object, AtWhere where) {
    return Insert(new CPtrItem(object.Ptr()), where);
}

thread_local const CList::Removal* CList::removals_ __attribute__((tls_model("initial-exec"))) =
    nullptr;

CItem* CList::goingItem() const {
    for (const Removal* removal = removals_; removal; removal = removal->outer) {
        if (removal->list == this) return removal->item;
    }
    return nullptr;
}

TPtr<CItem> CList::Remove(AtWhere where, bool discard) {
    MakeAll();
    if (!count_) return TPtr<CItem>();
    if (removing_) {
        if (cur_ == goingItem()) return TPtr<CItem>();
        tlAssert("false", __FILE__, __LINE__);
    }
    const Removal removal{this, cur_, removals_};
    removals_ = &removal;
    removing_ = true;
    CItem* gone = cur_;
    const int32_t goneIndex = index_;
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
            case atHead:
                cur_ = head_.Ptr();
                index_ = 1;
                break;
            case atBefore:
                cur_ = prevCand;
                index_ = prevIndex;
                break;
            case atAfter:
                cur_ = nextCand;
                index_ = nextIndex;
                break;
            case atTail:
                cur_ = tail_.Ptr();
                index_ = count_;
                break;
            default: tlAssert("false", __FILE__, __LINE__);
        }
    }
    itemUnlinked(gone, goneIndex);
    removing_ = false;
    removals_ = removal.outer;
    if (discard) kept = nullptr;
    return kept;
}

bool CList::Replace(TPtr<CItem> item) {
    MakeAll();
    TL_ASSERT(!removing_);
    TL_ASSERT(item);
    TL_ASSERT(item->Isa(iItem));
    if (!cur_) return false;
    const bool wasTail = cur_ == tail_.Ptr();
    Remove(atAfter, true);
    return Insert(item, wasTail ? atAfter : atBefore);
}

bool CList::PtrReplace(void* p) {
    MakeAll();
    TL_ASSERT(!removing_);
    TL_ASSERT(cur_);
    TL_ASSERT(cur_->Isa(iPtrItem));
    static_cast<CPtrItem*>(cur_)->PutPtr(p);
    return true;
}

void CList::Flush() {
    MakeAll();
    TL_ASSERT(!removing_);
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
    MakeAll();
    TL_ASSERT(!removing_);
    return count_ && findFrom(cur_, index_, key);
}

bool CList::FindFirst(void* key) {
    MakeAll();
    TL_ASSERT(!removing_);
    return count_ && findFrom(head_.Ptr(), 1, key);
}

bool CList::FindNext(void* key) {
    MakeAll();
    TL_ASSERT(!removing_);
    return count_ && findFrom(cur_->next_.Ptr(), index_ + 1, key);
}

int32_t CList::FindWhere(TPtr<CItem> item) {
    MakeAll();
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
    MakeAll();
    CItem* mine = head_.Ptr();
    CItem* theirs = other->head_.Ptr();
    for (; mine && theirs; mine = mine->next_.Ptr(), theirs = theirs->next_.Ptr()) {
        if (!mine->Isa(theirs->Ima()) || mine != theirs) return false;
    }
    return true;
}

bool CList::operator==(TPtr<CItem> other) {
    MakeAll();
    if (!other) return false;
    auto* list = static_cast<CList*>(other.Ptr());
    list->MakeAll();
    if (list->count_ != count_) return false;
    return walkEqual(list);
}

bool CList::operator!=(TPtr<CItem> other) {
    MakeAll();
    if (!other) return false;
    auto* list = static_cast<CList*>(other.Ptr());
    list->MakeAll();
    if (list->count_ != count_) return true;
    return !walkEqual(list);
}

void CList::SetDirty(bool dirty, depth scope) {
    CAtom::SetDirty(dirty, depthSelf);
    if (scope != depthDeep) return;
    MakeAll();
    for (CItem* p = head_.Ptr(); p; p = p->next_.Ptr()) p->SetDirty(dirty, depthDeep);
}

bool CList::IsDirty(depth scope) {
    bool dirty = CAtom::IsDirty(depthSelf);
    if (scope != depthDeep) return dirty;
    MakeAll();
    for (CItem* p = head_.Ptr(); p && !dirty; p = p->next_.Ptr()) dirty = p->IsDirty(depthDeep);
    return dirty;
}

// ---- binary form ----

uint32_t CList::failureOf(CFile& file, CAtom& object) {
    if (const uint32_t code = file.Error()) return code;
    // The stored code itself: some classes answer something else from Error().
    if (const uint32_t code = object.CAtom::Error()) return code;
    return errNotSupported;
}

bool CList::failed(CFile& file, uint32_t code) {
    SetError(code);
    file.SetError(code);
    return false;
}

void CList::restoreCursor(CItem* item, int32_t index) {
    cur_ = item;
    index_ = index;
    charPos_ = 0;
}

int32_t CList::BookSize() {
    MakeAll();
    int64_t size = 4;
    for (CItem* p = head_.Ptr(); p; p = p->next_.Ptr()) size += 2 + int64_t(p->BookSize());
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

bool CList::writeItem(TPtr<CAtom> target, bool counted) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    if (!cur_) return false;
    const uint16_t code = uint16_t(cur_->Ima());
    const uint8_t bytes[2] = {uint8_t(code & 0xFF), uint8_t(code >> 8)};
    if (!file->WriteBlock(bytes, sizeof bytes)) return Fail(file->Error());
    if (cur_->WriteFile(file, counted)) return true;
    SetError(failureOf(*file, *cur_));
    return false;
}

bool CList::readItem(TPtr<CAtom> source, bool counted) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "input");
    uint8_t bytes[2];
    if (!file->ReadBlock(bytes, sizeof bytes, nullptr)) return Fail(file->Error());
    TL_ASSERT(CFactory::GetInstance());
    TPtr<CAtom> made = CFactory::GetInstance()->MakeAtom(int16_t(bytes[0] | bytes[1] << 8));
    // The code comes from the file, so a code that makes no item is a damaged file, not a
    // programmer's error.
    if (!made || !made->Isa(iItem)) return Fail(errStoredType);
    TPtr<CItem> item = tlCast<CItem>(made);
    if (!item->ReadFile(file, counted)) {
        // The file ended inside the item: the item was cut short, the list did not just end.
        const uint32_t code = failureOf(*file, *item);
        SetError(code == errEndOfFile ? errEndOfList : code);
        return false;
    }
    Insert(item, atAfter);
    return true;
}

bool CList::WriteFile(TPtr<CAtom> target, bool counted) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    SetError(0);
    if (counted && !file->WriteUInt32(uint32_t(count_))) return failed(*file, file->Error());
    CItem* const at = cur_;
    const int32_t index = index_;
    for (bool more = GotoHead(); more; more = GotoNext()) {
        if (!writeItem(file, counted)) {
            restoreCursor(at, index);
            return failed(*file, failureOf(*file, *this));
        }
    }
    restoreCursor(at, index);
    return true;
}

// Without a count the list runs to the end of the file, however many items it holds; an end
// of the file met anywhere but between two items is a failure.
bool CList::ReadFile(TPtr<CAtom> source, bool counted) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "input");
    SetError(0);
    uint32_t count = 0;
    if (counted && !file->ReadUInt32(count)) return failed(*file, file->Error());
    // Every item takes a byte at least: a count that the room of the object (LimitReads)
    // cannot hold is a damaged one.
    if (counted && file->PastLimit(count)) return failed(*file, errEndOfList);
    for (uint32_t i = 0; !counted || i < count; ++i) {
        if (readItem(file, counted)) continue;
        const uint32_t code = failureOf(*file, *this);
        if (code != errEndOfFile) return failed(*file, code);
        if (counted) return failed(*file, errEndOfList);
        SetError(0);
        return true;
    }
    return true;
}

bool CList::ReadRemote(TPtr<CAtom> source) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(source);
    SetError(0);
    if (!file->OpenInput()) return Fail(file->Error());
    while (readItem(file, false)) {}
    const uint32_t code = failureOf(*file, *this);
    SetError(code == errEndOfFile ? 0 : code);
    file->Close();
    return CAtom::Error() == 0;
}

bool CList::WriteRemote(TPtr<CAtom> target) {
    MakeAll();
    TPtr<CFile> file = tlCast<CFile>(target);
    SetError(0);
    file->SetEOLDelim(CFile::GetDefaultDelim());
    if (!file->OpenOutput()) return Fail(file->Error());
    CItem* const at = cur_;
    const int32_t index = index_;
    for (bool more = GotoHead(); more; more = GotoNext()) {
        if (!writeItem(file, false)) {
            // The cursor stays on the item that failed.
            SetError(failureOf(*file, *this));
            file->Close();
            return false;
        }
    }
    restoreCursor(at, index);
    // Data still on its way to the disk can be lost in a failing close.
    if (!file->Close()) return Fail(file->Error());
    return true;
}

bool CList::Load(const char* name) {
    TL_ASSERT(name);
    return ReadRemote(new CFile(name));
}

bool CList::Save(const char* name) {
    TL_ASSERT(name);
    return WriteRemote(new CFile(name));
}

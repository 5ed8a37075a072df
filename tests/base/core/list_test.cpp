#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/inilist.h"
#include "base/core/list.h"
#include "tests/support/scratch.h"
#include "tests/support/smallstack.h"

namespace {

// An item that knows its number, so positions can be read back.
struct NumItem : CItem {
    explicit NumItem(int n) : n(n) {}
    bool match(void* key) override { return n == *static_cast<int*>(key); }
    int n;
};

int at(CList& list) { return static_cast<NumItem*>(list.Item().Ptr())->n; }

// Builds a list 1..n by tail insertion.
void fill(CList& list, int n) {
    for (int i = 1; i <= n; ++i) list.Insert(new NumItem(i), atTail);
}

std::vector<int> contents(CList& list) {
    std::vector<int> out;
    for (TPtr<CItem> p = list.GetHeadItem(); p; p = p->NextSibItem())
        out.push_back(static_cast<NumItem*>(p.Ptr())->n);
    return out;
}

TEST(List, InsertIntoEmptyListAnyWhere) {
    for (AtWhere w : {atHead, atBefore, atAfter, atTail, atSorted}) {
        CList list;
        EXPECT_TRUE(list.Insert(new NumItem(1), w));
        EXPECT_EQ(list.Number(), 1);
        EXPECT_EQ(list.Where(), 1);
        EXPECT_EQ(at(list), 1);
    }
}

TEST(List, InsertPlacesItemAndCursor) {
    const struct {
        AtWhere where;
        int cursorBefore;
        std::vector<int> expect;
        int index;
    } cases[] = {
        {atHead, 2, {9, 1, 2, 3}, 1},   {atBefore, 2, {1, 9, 2, 3}, 2},
        {atBefore, 1, {9, 1, 2, 3}, 1}, {atAfter, 2, {1, 2, 9, 3}, 3},
        {atAfter, 3, {1, 2, 3, 9}, 4},  {atTail, 1, {1, 2, 3, 9}, 4},
        {atSorted, 1, {1, 9, 2, 3}, 2},
    };
    for (const auto& c : cases) {
        CList list;
        fill(list, 3);
        ASSERT_TRUE(list.GotoItem(c.cursorBefore));
        list.Insert(new NumItem(9), c.where);
        EXPECT_EQ(contents(list), c.expect) << c.where << "/" << c.cursorBefore;
        EXPECT_EQ(list.Where(), c.index);
        EXPECT_EQ(at(list), 9);
        EXPECT_EQ(list.GetTailItem().Ptr(), list.Item(-1).Ptr());
    }
}

TEST(List, RemovePlacesCursor) {
    const struct {
        int remove;
        AtWhere where;
        int index;
        int value;
    } cases[] = {
        {3, atBefore, 2, 2}, {1, atAfter, 1, 2}, {2, atBefore, 1, 1}, {2, atAfter, 2, 3},
        {2, atHead, 1, 1},   {2, atTail, 2, 3},  {1, atBefore, 1, 2}, {3, atAfter, 2, 2},
    };
    for (const auto& c : cases) {
        CList list;
        fill(list, 3);
        list.GotoItem(c.remove);
        TPtr<CItem> gone = list.Remove(c.where, false);
        ASSERT_TRUE(gone);
        EXPECT_EQ(static_cast<NumItem*>(gone.Ptr())->n, c.remove);
        EXPECT_TRUE(!gone->NextSibItem() && !gone->PrevSibItem());
        EXPECT_EQ(list.Number(), 2);
        EXPECT_EQ(list.Where(), c.index) << c.remove << "/" << c.where;
        EXPECT_EQ(at(list), c.value);
    }
}

TEST(List, RemovingLastItemEmptiesTheList) {
    for (AtWhere w : {atHead, atBefore, atAfter, atTail}) {
        CList list;
        fill(list, 1);
        EXPECT_TRUE(!list.Remove(w, true));
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(list.Where(), 0);
        EXPECT_TRUE(!list.GetHeadItem() && !list.GetTailItem());
        EXPECT_TRUE(!list.Remove(w, true));  // nothing left to remove
    }
}

TEST(List, DiscardedItemIsDeletedUnlessHeld) {
    struct Mortal : CItem {
        explicit Mortal(int* d) : d(d) {}
        ~Mortal() override { ++*d; }
        int* d;
    };
    int deaths = 0;
    CList list;
    list.Insert(new Mortal(&deaths), atTail);
    list.Insert(new Mortal(&deaths), atTail);
    TPtr<CItem> held = list.Item();
    list.Remove(atAfter, true);
    EXPECT_EQ(deaths, 0);
    held = nullptr;
    EXPECT_EQ(deaths, 1);
    list.Flush();
    EXPECT_EQ(deaths, 2);
    {
        CList dying;
        dying.Insert(new Mortal(&deaths), atTail);
        dying.Insert(new Mortal(&deaths), atTail);
    }
    EXPECT_EQ(deaths, 4);
}

// Notes which item Going() names while a removal runs.
struct WatchedList : CList {
    void itemUnlinked(CItem*, int32_t) override { seen = Going().Ptr(); }
    CItem* seen = nullptr;
};

TEST(List, GoingNamesTheItemOnlyDuringItsRemoval) {
    WatchedList list;
    fill(list, 3);
    EXPECT_FALSE(list.Going());
    list.GotoItem(2);
    CItem* second = list.Item().Ptr();
    TPtr<CItem> removed = list.Remove(atAfter, false);
    EXPECT_EQ(list.seen, second);
    EXPECT_EQ(removed.Ptr(), second);
    EXPECT_FALSE(list.Going());
}

// A list whose removal hook removes from another list: each list names its own going item while
// the removals nest, and none once its own removal is over.
struct ChainedList : CList {
    void itemUnlinked(CItem*, int32_t) override {
        seen = Going().Ptr();
        if (above) aboveSeen = above->Going().Ptr();
        if (next) {
            next->GotoHead();
            next->Remove(atAfter, true);
            seenBelow = Going().Ptr();
            nextSeenAfter = next->Going().Ptr();
        }
    }
    ChainedList* next = nullptr;
    ChainedList* above = nullptr;
    CItem* seen = nullptr;
    CItem* aboveSeen = nullptr;
    CItem* seenBelow = nullptr;
    CItem* nextSeenAfter = nullptr;
};

TEST(List, GoingNamesEachListsItemWhileRemovalsNest) {
    ChainedList outer;
    ChainedList inner;
    outer.next = &inner;
    inner.above = &outer;
    fill(outer, 3);
    fill(inner, 2);
    inner.GotoHead();
    CItem* innerHead = inner.Item().Ptr();
    outer.GotoItem(2);
    CItem* middle = outer.Item().Ptr();
    outer.Remove(atAfter, true);
    EXPECT_EQ(outer.seen, middle);
    EXPECT_EQ(inner.seen, innerHead);
    EXPECT_EQ(inner.aboveSeen, middle);
    // Back in the outer hook, after the inner removal ended.
    EXPECT_EQ(outer.seenBelow, middle);
    EXPECT_EQ(outer.nextSeenAfter, nullptr);
    EXPECT_EQ(contents(outer), std::vector<int>({1, 3}));
    EXPECT_EQ(contents(inner), std::vector<int>({2}));
    EXPECT_FALSE(outer.Going());
    EXPECT_FALSE(inner.Going());
}

TEST(List, ItemsHeldPastTheListComeOutUnlinked) {
    TPtr<CItem> head;
    TPtr<CItem> middle;
    TPtr<CItem> tail;
    {
        CList list;
        fill(list, 5);
        head = list.Item(1);
        middle = list.Item(3);
        tail = list.Item(5);
    }
    for (CItem* item : {head.Ptr(), middle.Ptr(), tail.Ptr()}) {
        EXPECT_FALSE(item->InList());
        EXPECT_FALSE(item->NextSibItem());
        EXPECT_FALSE(item->PrevSibItem());
        EXPECT_EQ(item->RefCount(), 1u);  // nothing but this handle holds it
    }
    // A held item can join another list as a fresh one.
    CList other;
    other.Insert(middle, atTail);
    other.Insert(head, atHead);
    other.Insert(tail, atTail);
    EXPECT_EQ(contents(other), (std::vector<int>{1, 3, 5}));
}

// A list that tests can empty as a table moving items between its buckets does.
struct ReleasingList : CList {
    using CList::releaseItems;
};

// A list marks its items, an only item too (which has no neighbours to tell it), and every way
// out clears the mark, so that an item is in one list at a time and a removed one can go in again.
TEST(List, MarksItsItemsOnEveryWayInAndOut) {
    using Way = void (*)(TPtr<ReleasingList>&, CItem*);
    const struct {
        const char* name;
        Way out;
    } ways[] = {
        {"removed and kept",
         [](TPtr<ReleasingList>& list, CItem* item) {
             list->FindWhere(item);
             list->Remove(atAfter, false);
         }},
        {"removed and discarded",
         [](TPtr<ReleasingList>& list, CItem* item) {
             list->FindWhere(item);
             list->Remove(atBefore, true);
         }},
        {"replaced",
         [](TPtr<ReleasingList>& list, CItem* item) {
             list->FindWhere(item);
             list->Replace(new NumItem(9));
         }},
        {"flushed", [](TPtr<ReleasingList>& list, CItem*) { list->Flush(); }},
        {"released",
         [](TPtr<ReleasingList>& list, CItem*) { list->releaseItems([](TPtr<CItem>) {}); }},
        {"with its list", [](TPtr<ReleasingList>& list, CItem*) { list = nullptr; }},
    };
    for (const auto& way : ways) {
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (alone ? ", alone" : ", between two"));
            TPtr<ReleasingList> list = new ReleasingList;
            TPtr<CItem> item = new NumItem(5);
            EXPECT_FALSE(item->InList());
            if (!alone) list->Insert(new NumItem(1), atTail);
            list->Insert(item, atTail);
            if (!alone) list->Insert(new NumItem(3), atTail);
            EXPECT_TRUE(item->InList());
            way.out(list, item.Ptr());
            EXPECT_FALSE(item->InList());
            EXPECT_TRUE(!item->NextRaw() && !item->PrevRaw());
            CList other;
            other.Insert(item, atTail);
            EXPECT_TRUE(item->InList());
            EXPECT_EQ(contents(other), (std::vector<int>{5}));
        }
    }
}

// The mark is what refuses an item of another list, its only item included.
TEST(ListDeath, AnItemJoinsOneListAtATime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CList list;
    TPtr<CItem> lone = new CItem;
    list.Insert(lone, atTail);
    CList other;
    EXPECT_DEATH(other.Insert(lone, atTail), "InList");
    EXPECT_DEATH(list.Insert(lone, atTail), "InList");
}

// An item that counts its own destruction.
struct CountedItem : CItem {
    explicit CountedItem(int32_t& gone) : gone(gone) {}
    ~CountedItem() override { ++gone; }
    int32_t& gone;
};

// Plain lists nested far deeper than a small stack allows one frame per level go without
// recursion: each level holds an item, the level below and another item, so the walk comes
// back to a list after the list nested in it. A level held elsewhere keeps its items and the
// levels below it; a derived list among them still runs its own destructor with its items.
TEST(List, NestedListsGoWithoutRecursion) {
    constexpr int32_t kDepth = 100000;
    constexpr int32_t kHeldAt = kDepth / 2;
    tltest::ScratchDir dir;
    const std::string saved = dir.Path() + "/nested.ini";
    int32_t gone = 0;
    TPtr<CList> held;
    TPtr<CList> top;
    ASSERT_TRUE(tltest::OnSmallStack([&] {
        TPtr<CIniList> ini = new CIniList("=");
        ini->SetFileName(saved.c_str());
        ini->InsertSection("kept");
        top = new CList;
        top->Insert(TPtr<CItem>(ini.Ptr()), atTail);
        for (int32_t level = 1; level <= kDepth; ++level) {
            TPtr<CList> up = new CList;
            up->Insert(new CountedItem(gone), atTail);
            up->Insert(TPtr<CItem>(top.Ptr()), atTail);
            up->Insert(new CountedItem(gone), atTail);
            if (level == kHeldAt) held = up;
            top = up;
        }
        top = nullptr;
    }));
    EXPECT_EQ(gone, 2 * (kDepth - kHeldAt));
    EXPECT_FALSE(held->InList());
    ASSERT_EQ(held->Number(), 3);
    EXPECT_TRUE(held->Item(2)->Isa(iList));
    EXPECT_FALSE(std::filesystem::exists(saved));
    ASSERT_TRUE(tltest::OnSmallStack([&] { held = nullptr; }));
    EXPECT_EQ(gone, 2 * kDepth);
    EXPECT_EQ(tltest::ReadText(saved), "[kept]\r\n");  // the ini list saved its lines as it went
}

TEST(List, GotoItemRules) {
    const struct {
        int n;
        bool ok;
        int index;
    } cases[] = {{-1, true, 5}, {-5, true, 1}, {0, false, 1}, {10, false, 5},
                 {3, true, 3},  {1, true, 1},  {5, true, 5},  {-6, false, 1}};
    CList list;
    fill(list, 5);
    for (const auto& c : cases) {
        list.GotoItem(2);
        EXPECT_EQ(list.GotoItem(c.n), c.ok) << c.n;
        EXPECT_EQ(list.Where(), c.index) << c.n;
        EXPECT_EQ(at(list), c.index);
    }
    EXPECT_TRUE(!list.Item(0));
    EXPECT_EQ(static_cast<NumItem*>(list.Item(4).Ptr())->n, 4);
    CList empty;
    EXPECT_FALSE(empty.GotoItem(1));
    EXPECT_TRUE(empty.AtHead() && empty.AtTail());
}

TEST(List, CursorSteps) {
    CList list;
    fill(list, 3);
    EXPECT_TRUE(list.GotoHead());
    EXPECT_FALSE(list.GotoPrev());
    EXPECT_TRUE(list.GotoNext());
    EXPECT_TRUE(list.GotoNext());
    EXPECT_TRUE(list.AtTail());
    EXPECT_FALSE(list.GotoNext());
    EXPECT_EQ(list.Where(), 3);
    list.CharPos(4);
    EXPECT_TRUE(list.GotoPrev());
    EXPECT_EQ(list.CharPos(), 0);
}

TEST(List, FindingByKeyAndIdentity) {
    CList list;
    fill(list, 5);
    int key = 4;
    list.GotoItem(2);
    EXPECT_TRUE(list.Find(&key));
    EXPECT_EQ(list.Where(), 4);
    EXPECT_TRUE(list.Find(&key));  // the cursor item itself counts
    EXPECT_FALSE(list.FindNext(&key));
    EXPECT_EQ(list.Where(), 4);
    key = 1;
    EXPECT_FALSE(list.Find(&key));
    EXPECT_TRUE(list.FindFirst(&key));
    EXPECT_EQ(list.Where(), 1);
    TPtr<CItem> third = list.Item(3);
    list.GotoHead();
    EXPECT_EQ(list.FindWhere(third), 3);
    EXPECT_EQ(list.Where(), 3);
    EXPECT_EQ(list.FindWhere(new NumItem(3)), 0);

    CList plain;
    plain.Insert(new CItem, atTail);
    EXPECT_TRUE(plain.Find(nullptr));
}

TEST(List, PointerItems) {
    int a = 1, b = 2;
    CList list;
    list.PtrInsert(&a, atTail);
    list.PtrInsert(&b, atTail);
    EXPECT_EQ(list.PtrItem(), &b);
    EXPECT_EQ(list.PtrItem(1), &a);
    EXPECT_TRUE(list.PtrReplace(&b));
    EXPECT_EQ(list.PtrItem(1), &b);
    EXPECT_EQ(list.PtrItem(9), nullptr);
    CList empty;
    EXPECT_EQ(empty.PtrItem(), nullptr);
}

TEST(List, ReplaceKeepsPosition) {
    for (int pos : {1, 2, 3}) {
        CList list;
        fill(list, 3);
        list.GotoItem(pos);
        EXPECT_TRUE(list.Replace(new NumItem(9)));
        EXPECT_EQ(list.Where(), pos);
        EXPECT_EQ(at(list), 9);
        EXPECT_EQ(list.Number(), 3);
    }
    CList empty;
    EXPECT_FALSE(empty.Replace(new NumItem(1)));
}

TEST(List, Comparison) {
    TPtr<CList> a(new CList), b(new CList), e1(new CList), e2(new CList);
    a->Insert(new NumItem(1), atTail);
    b->Insert(new NumItem(1), atTail);
    EXPECT_FALSE(*a == TPtr<CItem>(b));
    EXPECT_TRUE(*a != TPtr<CItem>(b));
    EXPECT_TRUE(*a == TPtr<CItem>(a));
    EXPECT_TRUE(*e1 == TPtr<CItem>(e2));
    EXPECT_FALSE(*a == TPtr<CItem>());
    EXPECT_FALSE(*a != TPtr<CItem>());
}

TEST(List, DirtyFlags) {
    CList list;
    EXPECT_FALSE(list.IsDirty());
    fill(list, 1);
    EXPECT_TRUE(list.IsDirty());
    list.SetDirty(false);
    fill(list, 1);
    EXPECT_TRUE(list.IsDirty());  // linking marks the list
    list.SetDirty(false, depthDeep);
    EXPECT_FALSE(list.IsDirty(depthDeep));
    list.GotoItem(2);
    list.Item()->SetDirty(true);
    EXPECT_FALSE(list.IsDirty(depthSelf));
    EXPECT_TRUE(list.IsDirty(depthDeep));
    EXPECT_EQ(list.Where(), 2);
}

// A class whose SetDirty means more than its own flag (a text window means its text) is not
// told by items linked in or out: they mark the list's own flag only.
TEST(List, LinkingMarksTheListsOwnFlagOnly) {
    class Told : public CList {
    public:
        void SetDirty(bool dirty, depth scope) override {
            told.push_back(dirty);
            CList::SetDirty(dirty, scope);
        }
        std::vector<bool> told;
    };
    Told list;
    fill(list, 2);
    list.GotoHead();
    list.Remove(atAfter, true);
    EXPECT_TRUE(list.told.empty());
    EXPECT_TRUE(list.CAtom::IsDirty(depthSelf));
}

}  // namespace

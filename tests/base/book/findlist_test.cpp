// Find lists: hits, positions, copies, key searches that drop words, and naming hits from their
// manifests.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/base/book/bookfiles.h"

namespace {

using booktest::MakeBook;
using booktest::Manifest;

// A book that only records the keys it is asked for, and answers a chosen error.
class KeyRecorder : public CBook {
public:
    KeyRecorder() : CBook("recorder") {}
    bool FindBookKey(char kind, const char* key, TPtr<CList>, bool) override {
        asked.push_back(std::string(1, kind) + key);
        SetError(answer);
        return false;
    }
    std::vector<std::string> asked;
    uint32_t answer = 0;
};

TEST(FindListTest, HitsByPositionAndReference) {
    TPtr<CBook> book = new CBook("b");
    TPtr<CFindList> list = new CFindList;
    EXPECT_FALSE(list->FindInsert(book, new CRef(0), "zero", 0));
    EXPECT_EQ(list->Number(), 0);
    EXPECT_FALSE(list->FindItem());  // no cursor, no hit
    TPtr<CRef> ref = new CRef(10);
    ASSERT_TRUE(list->FindInsert(book, ref, "ten", 1));
    ref->Loc(99);  // the hit keeps a reference of its own
    ASSERT_TRUE(list->FindInsert(book, new CRef(20), "", 2));
    ASSERT_TRUE(list->FindInsert(book, new CRef(10), "again", 3));

    EXPECT_FALSE(list->FindItem(0));
    EXPECT_FALSE(list->FindItem(4));
    EXPECT_EQ(list->FindItem(-1)->GetPosition(), 3u);
    EXPECT_EQ(list->FindItem(1)->GetRef()->Loc(), 10u);
    EXPECT_EQ(list->FindItem(2)->GetName(false), nullptr);
    EXPECT_EQ(list->FindItem(2)->GetName(), "");

    EXPECT_TRUE(list->FindRef(new CRef(20)));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_TRUE(list->FindRef(new CRef(10)));
    EXPECT_EQ(list->Where(), 1);
    EXPECT_FALSE(list->FindRef(new CRef(30)));
    EXPECT_FALSE(list->FindItem(1)->RefEquals(TPtr<CRef>()));

    // SetRef takes the location into a reference of the hit's own.
    TPtr<CRef> moved = new CRef(40);
    list->FindItem(2)->SetRef(moved);
    moved->Loc(41);
    EXPECT_EQ(list->FindItem(2)->GetRef()->Loc(), 40u);
    list->FindItem(2)->SetRef(TPtr<CRef>());
    EXPECT_EQ(list->FindItem(2)->GetRef()->Loc(), 40u);
    list->FindItem(2)->SetRef(new CRef(20));
    EXPECT_EQ(book->Zero(), 0);

    // A copy of a hit without a name has none either.
    TPtr<CFindList> copy = new CFindList(list);
    ASSERT_EQ(copy->Number(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy->FindItem(i)->GetRef(), list->FindItem(i)->GetRef());
        EXPECT_EQ(copy->FindItem(i)->GetBook(), book);
        EXPECT_EQ(copy->FindItem(i)->GetName(), list->FindItem(i)->GetName());
        EXPECT_EQ(copy->FindItem(i)->HasName(), list->FindItem(i)->HasName());
        EXPECT_EQ(copy->FindItem(i)->GetPosition(), list->FindItem(i)->GetPosition());
    }
    EXPECT_EQ(copy->FindItem(2)->GetName(false), nullptr);
    EXPECT_STREQ(copy->FindItem(3)->GetName(false), "again");
    TPtr<CRef> fresh = new CRef;
    copy->FindItem(2)->GetRef(fresh);
    EXPECT_EQ(fresh->Loc(), 20u);
}

// Hits handed over as locations are the hits FindInsert makes one by one, each with a reference
// of its own.
TEST(FindListTest, HitsGivenAsLocationsAreInsertedHits) {
    TPtr<CBook> book = new CBook("b");
    TPtr<CBook> other = new CBook("o");
    TPtr<CFindList> list = new CFindList;
    list->FindInsert(other, new CRef(5), "five", 7);
    list->FindInsertNodes(book, {10, 0, 20, 10});
    list->FindInsertNodes(other, {40});
    TPtr<CFindList> one = new CFindList;
    one->FindInsert(other, new CRef(5), "five", 7);
    for (uint32_t n : {10, 20, 10}) one->FindInsert(book, new CRef(n), "", 0);
    one->FindInsert(other, new CRef(40), "", 0);

    ASSERT_EQ(list->Number(), one->Number());
    EXPECT_EQ(list->Locations(), (std::vector<uint32_t>{5, 10, 20, 10, 40}));
    for (int32_t n = 1; n <= list->Number(); ++n) {
        SCOPED_TRACE(n);
        TPtr<CFindItem> hit = list->FindItem(n);
        TPtr<CFindItem> same = one->FindItem(n);
        EXPECT_EQ(hit->GetRef()->Loc(), same->GetRef()->Loc());
        EXPECT_EQ(hit->GetBook(), same->GetBook());
        EXPECT_EQ(hit->GetName(), same->GetName());
        EXPECT_EQ(hit->HasName(), same->HasName());
        EXPECT_EQ(hit->GetPosition(), same->GetPosition());
        if (n > 1) {
            EXPECT_NE(hit->GetRef(), list->FindItem(n - 1)->GetRef());
        }
    }
}

// A room keeps the blocks of a round's hits once the hits are all gone, and the next round
// carves from them: as many as the last round took, whichever thread let go of the hits. Hits
// outlive their room.
TEST(FindListTest, ARoomKeepsWhatItsLastRoundTook) {
    TPtr<CBook> book = new CBook("b");
    std::vector<uint32_t> many(20000);
    for (uint32_t i = 0; i < many.size(); ++i) many[i] = 16 + 4 * i;
    const auto round = [&](HitRoom& room, const std::vector<uint32_t>& locations) {
        HitRoom::Round carving(room);
        TPtr<CFindList> hits = new CFindList;
        hits->FindInsertNodes(book, locations);
        return hits;
    };
    HitRoom room;
    TPtr<CFindList> first = round(room, many);
    EXPECT_EQ(room.Kept(), 0u);
    EXPECT_EQ(first->Locations(), many);
    first = nullptr;
    const size_t big = room.Kept();
    EXPECT_GT(big, many.size() * sizeof(CFindItem));

    TPtr<CFindList> second = round(room, many);
    EXPECT_EQ(room.Kept(), 0u);
    EXPECT_EQ(second->Locations(), many);
    std::thread([list = std::move(second)]() mutable { list = nullptr; }).join();
    EXPECT_EQ(room.Kept(), big);

    // A round of two hits takes one block: the room then keeps that one, and lets the rest go.
    HitRoom fresh;
    round(fresh, {16, 20}) = nullptr;
    const size_t oneBlock = fresh.Kept();
    EXPECT_GT(oneBlock, 0u);
    EXPECT_LT(oneBlock, big);
    round(room, {16, 20}) = nullptr;
    EXPECT_EQ(room.Kept(), oneBlock);

    TPtr<CFindList> kept;
    {
        HitRoom gone;
        kept = round(gone, many);
    }
    EXPECT_EQ(kept->Locations(), many);
    EXPECT_EQ(kept->FindItem(-1)->GetBook(), book);
}

TEST(FindListTest, KeySearchDropsWordsForKindAWithTheCutFlag) {
    struct Case {
        const char* name;
        char kind;
        bool cut;
        const char* key;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"three words", 'A', true, "one two three", {"Aone two three", "Aone two", "Aone"}},
        {"a version is one word", 'A', true, "tool 1.2,", {"Atool 1.2,", "Atool"}},
        {"other kind once", 'K', true, "one two", {"Kone two"}},
        {"without the flag once", 'A', false, "one two", {"Aone two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<KeyRecorder> book = new KeyRecorder;
        TPtr<CFindList> list = new CFindList;
        EXPECT_TRUE(list->FindKey(book, c.kind, c.key, c.cut));
        EXPECT_EQ(book->asked, c.asked);
    }
    TPtr<KeyRecorder> remote = new KeyRecorder;
    remote->answer = 2405;
    TPtr<CFindList> list = new CFindList;
    EXPECT_FALSE(list->FindKey(remote, 'A', "one two", true));
    EXPECT_EQ(remote->asked.size(), 1u);
    EXPECT_EQ(list->Error(), 2405u);
    remote->answer = 2306;
    EXPECT_TRUE(list->FindKey(remote, 'K', "x", true));
    EXPECT_EQ(list->Error(), 2306u);
}

TEST(FindListTest, KeysOfALocalBookFillTheList) {
    booktest::ScratchDir dir;
    TPtr<CLocalBook> book = MakeBook(dir / "book.tov");
    TPtr<CRef> a = new CRef;
    TPtr<CRef> b = new CRef;
    ASSERT_TRUE(book->CreateNode(a, Manifest("Apple pie"), TPtr<CAtom>(), ""));
    ASSERT_TRUE(book->CreateNode(b, Manifest("Pie"), TPtr<CAtom>(), ""));
    ASSERT_TRUE(book->MakeBookKey('N', "apple pie", a, false));
    ASSERT_TRUE(book->MakeBookKey('A', "apple", b, false));
    TPtr<CFindList> list = new CFindList;
    ASSERT_TRUE(list->FindKey(book, 'A', "apple pie", true));
    ASSERT_EQ(list->Number(), 2);
    EXPECT_EQ(list->FindItem(1)->GetRef()->Loc(), a->Loc());
    EXPECT_EQ(list->FindItem(2)->GetRef()->Loc(), b->Loc());
    EXPECT_EQ(list->FindItem(1)->GetBook(), TPtr<CBook>(book));

    ASSERT_TRUE(list->GetNames(book));
    EXPECT_EQ(list->FindItem(1)->GetName(), "Apple pie");
    EXPECT_EQ(list->FindItem(2)->GetName(), "Pie");

    // A hit whose node has no manifest stops the naming there.
    TPtr<CFindList> broken = new CFindList;
    broken->FindInsert(book, a, "", 0);
    broken->FindInsert(book, new CRef(7), "", 0);
    EXPECT_FALSE(broken->GetNames(book));
    EXPECT_EQ(broken->Error(), errFindManifest);
    EXPECT_EQ(broken->FindItem(1)->GetName(), "Apple pie");
    EXPECT_EQ(broken->FindItem(2)->GetName(false), nullptr);
    EXPECT_TRUE(TPtr<CFindList>(new CFindList)->GetNames(book));

    // Hits given as locations are named as well.
    TPtr<CFindList> given = new CFindList;
    given->FindInsertNodes(TPtr<CBook>(book), {b->Loc(), a->Loc()});
    ASSERT_TRUE(given->GetNames(book));
    EXPECT_EQ(given->FindItem(1)->GetName(), "Pie");
    EXPECT_EQ(given->FindItem(2)->GetName(), "Apple pie");
}

}  // namespace

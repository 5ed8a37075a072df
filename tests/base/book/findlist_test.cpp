// Find lists: hits, positions, copies, key searches that drop words, and naming hits from their
// manifests.
#include <gtest/gtest.h>

#include <string>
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

    TPtr<CFindList> copy = new CFindList(list);
    ASSERT_EQ(copy->Number(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(copy->FindItem(i)->GetRef(), list->FindItem(i)->GetRef());
        EXPECT_EQ(copy->FindItem(i)->GetBook(), book);
        EXPECT_EQ(copy->FindItem(i)->GetName(), list->FindItem(i)->GetName());
        EXPECT_EQ(copy->FindItem(i)->GetPosition(), list->FindItem(i)->GetPosition());
    }
    TPtr<CRef> fresh = new CRef;
    copy->FindItem(2)->GetRef(fresh);
    EXPECT_EQ(fresh->Loc(), 20u);
}

// Hits handed over as locations read back, through every route, as hits inserted one by one.
TEST(FindListTest, HitsGivenAsLocationsAreMadeWhenRead) {
    TPtr<CBook> book = new CBook("b");
    TPtr<CBook> other = new CBook("o");
    const auto given = [&] {
        TPtr<CFindList> list = new CFindList;
        list->FindInsert(other, new CRef(5), "five", 7);
        list->FindInsertNodes(book, {10, 0, 20, 10});
        list->FindInsertNodes(book, {30});
        list->FindInsertNodes(other, {40});
        return list;
    };
    const auto inserted = [&] {
        TPtr<CFindList> list = new CFindList;
        list->FindInsert(other, new CRef(5), "five", 7);
        for (uint32_t n : {10, 20, 10, 30}) list->FindInsert(book, new CRef(n), "", 0);
        list->FindInsert(other, new CRef(40), "", 0);
        return list;
    };
    TPtr<CFindList> one = inserted();
    const std::vector<uint32_t> where = {5, 10, 20, 10, 30, 40};

    TPtr<CFindList> list = given();
    EXPECT_EQ(list->Number(), 6);
    EXPECT_EQ(list->Locations(), where);
    EXPECT_EQ(list->Number(), 6);
    std::vector<uint32_t> walked;
    for (CItem* p = list->HeadRaw(); p; p = p->NextRaw()) {
        auto* hit = static_cast<CFindItem*>(p);
        auto* same = static_cast<CFindItem*>(one->Item(int32_t(walked.size()) + 1).Ptr());
        walked.push_back(hit->GetRef()->Loc());
        EXPECT_EQ(hit->GetBook(), same->GetBook());
        EXPECT_EQ(hit->GetName(), same->GetName());
        EXPECT_EQ(hit->HasName(), same->HasName());
        EXPECT_EQ(hit->GetPosition(), same->GetPosition());
    }
    EXPECT_EQ(walked, where);
    EXPECT_EQ(list->Locations(), where);

    // Each route on a fresh list, the hits not made yet.
    EXPECT_EQ(given()->FindItem(-1)->GetRef()->Loc(), 40u);
    EXPECT_EQ(given()->FindItem(3)->GetBook(), book);
    EXPECT_FALSE(given()->FindItem(7));
    list = given();
    EXPECT_TRUE(list->FindRef(new CRef(10)));
    EXPECT_EQ(list->Where(), 2);
    list = given();
    EXPECT_TRUE(list->GotoTail());
    EXPECT_EQ(tlCast<CFindItem>(list->Item())->GetRef()->Loc(), 40u);
    list = given();
    ASSERT_TRUE(list->FindInsert(book, new CRef(50), "", 0));
    EXPECT_EQ(list->FindItem(-1)->GetRef()->Loc(), 50u);
    EXPECT_EQ(list->FindItem(-2)->GetRef()->Loc(), 40u);
    list = given();
    TPtr<CFindList> copy = new CFindList(list);
    EXPECT_EQ(copy->Locations(), where);
    EXPECT_EQ(copy->FindItem(2)->GetRef(), list->FindItem(2)->GetRef());
    list = given();
    one = inserted();
    EXPECT_EQ(tlCast<CFindItem>(list->Remove(atHead, false))->GetRef()->Loc(),
              tlCast<CFindItem>(one->Remove(atHead, false))->GetRef()->Loc());
    EXPECT_EQ(list->Locations(), one->Locations());
    EXPECT_EQ(list->Where(), one->Where());
    list = given();
    list->Flush();
    EXPECT_EQ(list->Number(), 0);
    EXPECT_TRUE(list->Locations().empty());
    // Read as a plain list once made.
    list = given();
    list->MakeHits();
    EXPECT_EQ(static_cast<CList*>(list.Ptr())->Number(), 6);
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

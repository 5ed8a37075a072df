// Topic path values and their stack: the constructors, the typed getters and their type
// rules, the stack's empty-stack error and the sharing and copying of items.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "window/wendra.h"

namespace {

// A list of hits on the nodes at the locations, in a book of no importance.
TPtr<CFindList> tpvHits(const std::vector<uint32_t>& locations) {
    TPtr<CFindList> hits = new CFindList;
    for (uint32_t location : locations) {
        hits->FindInsert(TPtr<CBook>(), new CRef(location), "", 0);
    }
    return hits;
}

std::vector<uint32_t> tpvLocations(TPtr<CFindList> hits) { return hits->Locations(); }

// The error code an operation throws; 0 when it throws none.
uint32_t tpvThrown(const std::function<void()>& operation) {
    try {
        operation();
    } catch (uint32_t code) {
        return code;
    }
    return 0;
}

TEST(TPathItem, ConstructorsSetTypeAndContext) {
    EXPECT_EQ(CTPathItem().Type(), TP_NOTYPE);
    EXPECT_EQ(CTPathItem().Ima(), 1000);
    EXPECT_TRUE(CTPathItem().Isa(iItem));
    EXPECT_EQ(CTPathItem().Direction(), dirForward);
    EXPECT_TRUE(CTPathItem(true).Boolean());
    EXPECT_EQ(CTPathItem(2.5).Number(), 2.5);

    CTPathItem none(TPtr<CFindList>(new CFindList));
    EXPECT_EQ(none.Type(), TP_FINDLIST);
    EXPECT_EQ(none.Position(), 0);
    EXPECT_EQ(none.Size(), 0);
    TPtr<CFindList> three = tpvHits({5, 6, 7});
    CTPathItem shared(three);
    EXPECT_EQ(shared.Position(), 1);
    EXPECT_EQ(shared.Size(), 3);
    EXPECT_EQ(shared.FindList().Ptr(), three.Ptr());
}

// The one-hit constructor makes a node list, not a single-hit item, of a copy of the hit: the
// hit may already be linked into another list.
TEST(TPathItem, OneHitIsAListOfThatHit) {
    TPtr<CFindList> source = tpvHits({4, 9});
    TPtr<CFindItem> hit = source->FindItem(1);
    CTPathItem item(hit);
    EXPECT_EQ(item.Type(), TP_FINDLIST);
    EXPECT_EQ(item.Position(), 1);
    EXPECT_EQ(item.Size(), 1);
    EXPECT_EQ(tpvLocations(item.FindList()), std::vector<uint32_t>{4});
    EXPECT_EQ(tpvLocations(source), (std::vector<uint32_t>{4, 9}));
    EXPECT_DEATH(item.FindItem(), "TP_FINDITEM");
}

TEST(TPathItem, NullAndEmptyTextsAreEmptyStrings) {
    CTPathItem null(static_cast<const char*>(nullptr));
    EXPECT_EQ(null.Type(), TP_STRING);
    EXPECT_EQ(null.String(), "");
    CTPathItem item("x");
    item.Set("");
    EXPECT_EQ(item.String(), "");
}

// Set changes the type and one field; position and size stay with a new list.
TEST(TPathItem, SetKeepsTheOtherFields) {
    TPtr<CTPathItem> item = new CTPathItem(1.5);
    item->SetContext(2, 5);
    item->Set(tpvHits({1}));
    EXPECT_EQ(item->Type(), TP_FINDLIST);
    EXPECT_EQ(item->Position(), 2);
    EXPECT_EQ(item->Size(), 5);
    EXPECT_DEATH(item->Number(), "type == TP_NUMBER");

    CTPathStack stack;
    stack.PushX(item);
    EXPECT_EQ(stack.DblAtTOS(), 1.5);
    item->clear();
    EXPECT_EQ(stack.DblAtTOS(), 0);
    EXPECT_EQ(stack.ItemsAtTOS()->Length(), 1);
}

// Each typed getter answers for its own type and is an assertion failure for any other.
TEST(TPathItem, GettersAssertTheirType) {
    TPtr<CTopic> topic = new CTopic;
    TPtr<CFindItem> hit = tpvHits({3})->FindItem(1);
    struct Case {
        const char* getter;
        std::function<void(CTPathItem&)> set;
        std::function<void(CTPathItem&)> get;
        const char* assertion;
    };
    const Case cases[] = {
        {"Boolean", [](CTPathItem& i) { i.Set(true); },
         [](CTPathItem& i) { EXPECT_TRUE(i.Boolean()); }, "type == TP_BOOLEAN"},
        {"Number", [](CTPathItem& i) { i.Set(4.0); },
         [](CTPathItem& i) { EXPECT_EQ(i.Number(), 4.0); }, "type == TP_NUMBER"},
        {"String", [](CTPathItem& i) { i.Set("s"); },
         [](CTPathItem& i) { EXPECT_EQ(i.String(), "s"); }, "type == TP_STRING"},
        {"FindList", [](CTPathItem& i) { i.Set(tpvHits({8})); },
         [](CTPathItem& i) { EXPECT_EQ(i.FindList()->Length(), 1); }, "type == TP_FINDLIST"},
        {"FindItem", [&](CTPathItem& i) { i.Set(hit); },
         [&](CTPathItem& i) { EXPECT_EQ(i.FindItem().Ptr(), hit.Ptr()); }, "type == TP_FINDITEM"},
        {"Topic", [&](CTPathItem& i) { i.Set(topic); },
         [&](CTPathItem& i) { EXPECT_EQ(i.Topic().Ptr(), topic.Ptr()); }, "type == TP_TOPIC"},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.getter);
        CTPathItem item;
        c.set(item);
        c.get(item);
        // Any other type: the next case's.
        cases[(n + 1) % std::size(cases)].set(item);
        EXPECT_DEATH(c.get(item), c.assertion);
    }
}

// Number answers a plain value: nothing for the caller to free.
TEST(TPathItem, NumberLeavesNothingToFree) {
    CTPathItem item(7.25);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(item.Number(), 7.25);
}

// A copy has a list of its own; the single hit and the topic are shared.
TEST(TPathItem, CopyHasItsOwnList) {
    TPtr<CTPathItem> source = new CTPathItem(tpvHits({1, 2}));
    TPtr<CTPathItem> copy = new CTPathItem(source);
    EXPECT_EQ(copy->Type(), TP_FINDLIST);
    EXPECT_EQ(copy->Position(), 1);
    EXPECT_EQ(copy->Size(), 2);
    copy->FindList()->FindInsert(TPtr<CBook>(), new CRef(3), "", 0);
    EXPECT_EQ(tpvLocations(copy->FindList()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(tpvLocations(source->FindList()), (std::vector<uint32_t>{1, 2}));

    TPtr<CTPathItem> text = new CTPathItem("abc");
    TPtr<CTPathItem> textCopy = new CTPathItem(text);
    text->Set("changed");
    EXPECT_EQ(textCopy->String(), "abc");
}

// Every read, change or removal of the top of an empty stack throws 2900 and changes nothing.
TEST(TPathStack, EmptyStackThrows2900) {
    CTPathStack stack;
    EXPECT_EQ(stack.Ima(), 1001);
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"Pop", [&] { stack.Pop(); }},
        {"ItemAtTOS", [&] { stack.ItemAtTOS(); }},
        {"TypeAtTOS", [&] { stack.TypeAtTOS(); }},
        {"BoolAtTOS", [&] { stack.BoolAtTOS(); }},
        {"DblAtTOS", [&] { stack.DblAtTOS(); }},
        {"StrAtTOS", [&] { stack.StrAtTOS(); }},
        {"ItemsAtTOS", [&] { stack.ItemsAtTOS(); }},
        {"SetTOS(bool)", [&] { stack.SetTOS(true); }},
        {"SetTOS(double)", [&] { stack.SetTOS(1.0); }},
        {"SetTOS(text)", [&] { stack.SetTOS("x"); }},
        {"SetTOS(list)", [&] { stack.SetTOS(tpvHits({})); }},
        {"Dup", [&] { stack.Dup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tpvThrown(c.operation), TPE_STACKEMPTY);
        EXPECT_TRUE(stack.IsEmpty());
    }
    stack.PushB(true);
    stack.PushD(1);
    stack.Init();
    EXPECT_EQ(tpvThrown([&] { stack.Pop(); }), TPE_STACKEMPTY);
}

TEST(TPathStack, PushAndPop) {
    CTPathStack stack;
    stack.PushB(true);
    TPtr<CTPathItem> popped = stack.Pop();
    EXPECT_EQ(popped->Type(), TP_BOOLEAN);
    EXPECT_TRUE(popped->Boolean());
    EXPECT_TRUE(stack.IsEmpty());

    stack.PushV();
    EXPECT_EQ(stack.TypeAtTOS(), TP_NOTYPE);
    stack.PushL();
    EXPECT_EQ(stack.TypeAtTOS(), 148);
    stack.PushFI(tpvHits({6})->FindItem(1));
    EXPECT_EQ(stack.TypeAtTOS(), TP_FINDLIST);
    EXPECT_EQ(stack.ItemAtTOS()->Size(), 1);
    stack.PushS("top");
    EXPECT_STREQ(stack.StrAtTOS(), "top");
    // The top-of-stack readers read the field as it stands, whatever the type.
    stack.SetTOS(3.0);
    EXPECT_EQ(stack.TypeAtTOS(), TP_NUMBER);
    EXPECT_STREQ(stack.StrAtTOS(), "top");
    EXPECT_FALSE(stack.BoolAtTOS());
    EXPECT_EQ(stack.Number(), 4);
}

// PushX pushes the item itself: it may sit on two stacks, and a change shows on both.
TEST(TPathStack, PushXKeepsIdentity) {
    CTPathStack values;
    CTPathStack contexts;
    TPtr<CTPathItem> item = new CTPathItem(1.0);
    values.PushX(item);
    contexts.PushX(item);
    values.PushD(2);
    values.Pop();
    TPtr<CTPathItem> popped = values.Pop();
    EXPECT_EQ(popped.Ptr(), item.Ptr());
    popped->Set("changed");
    EXPECT_STREQ(contexts.StrAtTOS(), "changed");
    EXPECT_EQ(contexts.ItemAtTOS().Ptr(), item.Ptr());
}

TEST(TPathStack, DupPushesAnIndependentCopy) {
    CTPathStack stack;
    stack.PushFL(tpvHits({1}));
    TPtr<CTPathItem> original = stack.ItemAtTOS();
    stack.Dup();
    EXPECT_NE(stack.ItemAtTOS().Ptr(), original.Ptr());
    stack.ItemsAtTOS()->FindInsert(TPtr<CBook>(), new CRef(2), "", 0);
    EXPECT_EQ(tpvLocations(original->FindList()), std::vector<uint32_t>{1});
}

}  // namespace

#include "base/core/var.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/block.h"
#include "tests/support/smallstack.h"

namespace {

// An object that tells when it is destroyed.
struct Tracked : CAtom {
    explicit Tracked(bool& gone) : gone(gone) {}
    ~Tracked() override { gone = true; }
    bool& gone;
};

std::string text(CVar& var) { return var.ToString(); }

// The names of a table's bucket, in order.
std::vector<std::string> names(CVars& table, const char* name) {
    std::vector<std::string> out;
    TPtr<CList> bucket = table.GetList(table.hash(const_cast<char*>(name)));
    for (TPtr<CItem> p = bucket ? bucket->GetHeadItem() : nullptr; p; p = p->NextSibItem())
        out.push_back(static_cast<CVar*>(p.Ptr())->GetName());
    return out;
}

// ---- a variable ----

TEST(Var, ConstructionAndValues) {
    TPtr<CVar> none = new CVar;
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_EQ(none->GetName(), nullptr);
    EXPECT_EQ(none->Type(), 0);
    EXPECT_FALSE(none->Value());
    EXPECT_EQ(text(*none), "");
    EXPECT_FALSE(none->match(const_cast<char*>("")));

    EXPECT_STREQ(CVar(static_cast<const char*>(nullptr)).GetName(), "");
    CVar noText("n", static_cast<const char*>(nullptr));
    EXPECT_FALSE(noText.Value());

    CVar named("n", "hello");
    EXPECT_FALSE(named.IsEmpty());
    EXPECT_STREQ(named.GetName(), "n");
    EXPECT_EQ(named.Type(), iBlock);
    EXPECT_EQ(text(named), "hello");
    EXPECT_TRUE(named.match(const_cast<char*>("n")));
    EXPECT_FALSE(named.match(const_cast<char*>("N")));

    named.Value(int32_t(-5));
    EXPECT_EQ(text(named), "-5");
    EXPECT_TRUE(named.Value()->Isa(iBlock));
    named.Value(static_cast<const char*>(nullptr));  // nothing happens
    EXPECT_EQ(text(named), "-5");

    TPtr<CAtom> list = new CList;
    named.Value(list);
    EXPECT_EQ(named.Value().Ptr(), list.Ptr());  // shared, not copied
    EXPECT_EQ(named.Type(), iList);
    named.Value(TPtr<CAtom>());
    EXPECT_FALSE(named.Value());
    EXPECT_EQ(named.Type(), iList);  // an empty handle leaves the type
    named.Value("x");
    named.Clear();
    EXPECT_TRUE(named.IsEmpty());
    EXPECT_FALSE(named.Value());
    EXPECT_EQ(named.Type(), 0);
}

TEST(Var, CopySharesTheValue) {
    TPtr<CAtom> block = new CBlock("v", 0);
    TPtr<CVar> var = new CVar("name", block);
    var->Push();
    CVar copy(var);
    EXPECT_STREQ(copy.GetName(), "name");
    EXPECT_EQ(copy.Value().Ptr(), block.Ptr());
    EXPECT_EQ(copy.Type(), iBlock);
    EXPECT_THROW(copy.Pop(), const char*);  // the saved values stay with the original
    EXPECT_EQ(CVar(TPtr<CVar>(new CVar)).GetName(), nullptr);
}

TEST(Var, ItsaAsksTheValue) {
    CVar var("v", "text");
    EXPECT_TRUE(var.Itsa(iBlock));
    EXPECT_TRUE(var.Itsa(iItem));
    EXPECT_FALSE(var.Itsa(iList));
    var.Value(TPtr<CAtom>(new CList));
    EXPECT_TRUE(var.Itsa(iList));
    var.Clear();
    EXPECT_FALSE(var.Itsa(iAtom));  // no value is no class
}

TEST(Var, PushAndPop) {
    CVar var("v");
    try {
        var.Pop();
        FAIL() << "Pop before Push must throw";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Popping without a previous Push");
    }

    var.Value(int32_t(1));
    var.Push();
    EXPECT_EQ(text(var), "1");  // pushing keeps the value
    var.Value(int32_t(2));
    var.Push();
    var.Value(TPtr<CAtom>(new CList));
    EXPECT_TRUE(var.Pop());
    EXPECT_EQ(text(var), "2");
    EXPECT_EQ(var.Type(), iBlock);
    EXPECT_TRUE(var.Pop());
    EXPECT_EQ(text(var), "1");
    EXPECT_FALSE(var.Pop());
    EXPECT_EQ(text(var), "1");

    // A variable without a value saves that it had none.
    var.Clear();
    var.Push();
    var.Value("x");
    EXPECT_TRUE(var.Pop());
    EXPECT_FALSE(var.Value());
    EXPECT_EQ(var.Type(), 0);
}

TEST(Var, SavedValuesLiveAsLongAsNeeded) {
    bool popped = false, kept = false;
    {
        CVar var("v");
        var.Value(TPtr<CAtom>(new Tracked(popped)));
        var.Push();
        var.Value("other");  // only the stack holds the first object now
        EXPECT_FALSE(popped);
        EXPECT_TRUE(var.Pop());
        var.Clear();
        EXPECT_TRUE(popped);

        var.Value(TPtr<CAtom>(new Tracked(kept)));
        var.Push();
        var.Clear();
        EXPECT_FALSE(kept);
    }
    // The variable's end gives back what its stack held.
    EXPECT_TRUE(kept);
}

// Objects that note when they go, in the order they went.
using Endings = std::vector<std::string>;

struct NotedAtom : CAtom {
    NotedAtom(Endings& endings, const char* name) : endings(endings), name(name) {}
    ~NotedAtom() override { endings.emplace_back(name); }
    Endings& endings;
    const char* name;
};

// A variable of a derived class notes whether it still has its value when its own destructor
// runs.
struct NotedVar : CVar {
    NotedVar(TPtr<CAtom> value, Endings& endings) : CVar("d", value), endings(endings) {}
    ~NotedVar() override { endings.emplace_back(IsEmpty() ? "derived, empty" : "derived"); }
    Endings& endings;
};

// Variables nested far deeper than a small stack allows one frame per level go without
// recursion, down to the list at the bottom. A variable held elsewhere keeps its value and the
// chain below it; one of a derived class goes whole, and so does an anchored one, whose value
// goes before its anchor; the chain below either goes on.
TEST(Var, ChainsOfVariablesGoWithoutRecursion) {
    constexpr int32_t kDepth = 100000;
    constexpr int32_t kHeldAt = kDepth / 2;
    constexpr int32_t kDerivedAt = kDepth / 4;
    Endings endings;
    TPtr<CVar> held;
    ASSERT_TRUE(tltest::OnSmallStack([&] {
        TPtr<CList> bottom = new CList;
        bottom->Insert(new CVar("t", TPtr<CAtom>(new NotedAtom(endings, "bottom"))), atTail);
        TPtr<CVar> top = new CVar("v", TPtr<CAtom>(bottom.Ptr()));
        bottom = nullptr;
        for (int32_t level = 1; level <= kDepth; ++level) {
            if (level == kDerivedAt) {
                top = new NotedVar(TPtr<CAtom>(top.Ptr()), endings);
            } else {
                top = new CVar("v", TPtr<CAtom>(top.Ptr()));
            }
            if (level == kDerivedAt + 1) top->Anchor(new NotedAtom(endings, "anchor"));
            if (level == kHeldAt) held = top;
        }
        top = nullptr;
    }));
    EXPECT_TRUE(endings.empty());
    ASSERT_TRUE(held->Value());
    EXPECT_TRUE(held->Value()->Isa(iVar));
    ASSERT_TRUE(tltest::OnSmallStack([&] { held = nullptr; }));
    EXPECT_EQ(endings, (Endings{"derived", "bottom", "anchor"}));
}

// ---- a table of variables ----

TEST(Vars, StoringReplacesByExactName) {
    CVars table;
    EXPECT_EQ(table.Size(), 32);
    TPtr<CVar> first = table.Variable("a", "1");
    table.Variable("A", "2");
    table.Variable("b", "3");
    EXPECT_EQ(table.hash(const_cast<char*>("a")), table.hash(const_cast<char*>("A")));
    EXPECT_EQ(names(table, "a"), (std::vector<std::string>{"A", "a"}));
    EXPECT_EQ(table.Variable("a")->ToString(), "1");
    EXPECT_EQ(table.Variable("A")->ToString(), "2");

    // Storing a again replaces the first a and puts it at the head of its bucket.
    TPtr<CVar> again = new CVar("a", "4");
    EXPECT_EQ(table.Variable(again).Ptr(), again.Ptr());
    EXPECT_EQ(names(table, "a"), (std::vector<std::string>{"a", "A"}));
    EXPECT_EQ(table.Variable("a").Ptr(), again.Ptr());
    EXPECT_NE(table.Variable("a").Ptr(), first.Ptr());

    // Setting a value by name keeps the variable and moves it to the head.
    TPtr<CVar> upper = table.Variable("A");
    EXPECT_EQ(table.Variable("A", int32_t(7)).Ptr(), upper.Ptr());
    EXPECT_EQ(upper->ToString(), "7");
    EXPECT_EQ(names(table, "a"), (std::vector<std::string>{"A", "a"}));

    EXPECT_FALSE(table.Variable("never"));
    EXPECT_FALSE(table.Variable(static_cast<const char*>(nullptr)));
}

TEST(Vars, ValuesByNameAndCopies) {
    TPtr<CVars> table = new CVars;
    TPtr<CAtom> object = new CList;
    table->Variable("n", int32_t(42));
    table->Variable("t", "text");
    table->Variable("o", object);
    table->Variable(new CVar("x1", "1"));
    table->Variable(new CVar("X1", "2"));
    EXPECT_EQ(table->Variable("n")->ToString(), "42");
    EXPECT_EQ(table->Variable("t")->ToString(), "text");
    EXPECT_EQ(table->Variable("o")->Value().Ptr(), object.Ptr());

    CVars copy(table);
    EXPECT_EQ(names(copy, "x1"), names(*table, "x1"));
    TPtr<CVar> copied = copy.Variable("o");
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.Ptr(), table->Variable("o").Ptr());
    EXPECT_EQ(copied->Value().Ptr(), object.Ptr());
    copy.Variable("t", "changed");
    EXPECT_EQ(table->Variable("t")->ToString(), "text");
}

}  // namespace

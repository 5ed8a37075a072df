/*
 * Exercises the base object CAtom and the pieces that rest on it: its serial number, type tests,
 * reference count and lock, the TPtr handle with its casts, the assertion text, and the CGlbls
 * singleton. The handle tests hang a Probe on a TPtr and read the test's own death counter to tell
 * the moment of deletion. Checks that end the process run as death tests, so the abort happens in
 * a child process and the parent goes on.
 */
#include <gtest/gtest.h>

#include <new>

#include "base/comm/comm.h"
#include "base/core/list.h"
#include "base/core/zintra.h"

namespace {

// Counts destructions so the tests can see exactly when an object goes.
struct Probe : CItem {
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }
    // Points at a local of the test and is not owned; that local must be declared before the
    // handles so that it outlives them.
    int* deaths_;
};

TEST(Atom, NewObjectStateAndSerialNumbers) {
    CAtom a;
    CAtom b;
    EXPECT_EQ(b.Id(), a.Id() + 1);
    EXPECT_EQ(a.RefCount(), 0u);
    EXPECT_EQ(a.Error(), 0u);
    EXPECT_FALSE(a.IsDirty());
    EXPECT_EQ(a.Ima(), iAtom);
    EXPECT_EQ(a.IAm(), "Atom");
    EXPECT_EQ(a.ToString(), "Atom");
    // An atom built from a handle to another gets a serial number of its own, later than b's.
    CAtom fresh(TPtr<CAtom>(new CAtom));
    EXPECT_GT(fresh.Id(), b.Id());
}

TEST(Atom, UnsupportedOperations) {
    CAtom a;
    EXPECT_FALSE(a.ReadFile(nullptr, true));
    EXPECT_EQ(a.Error(), 0u);  // the binary forms leave the code alone
    EXPECT_FALSE(a.BlockTo(nullptr));
    EXPECT_FALSE(a.Load("x"));
    EXPECT_EQ(a.Error(), errNotSupported);
    // Cleared so that the next check shows WriteRemote setting the code itself, not the value left
    // by Load.
    a.SetError(0);
    EXPECT_FALSE(a.WriteRemote(nullptr));
    EXPECT_EQ(a.Error(), errNotSupported);
    EXPECT_EQ(a.BookSize(), 0);
    EXPECT_EQ(a.CallBack(7), 0u);
}

TEST(Atom, TypeTestsFollowTheClassChain) {
    CList list;
    EXPECT_EQ(list.TypeCode(), iList);
    EXPECT_TRUE(list.Isa(iList));
    EXPECT_TRUE(list.Isa(iItem));
    EXPECT_TRUE(list.Isa(iAtom));
    EXPECT_FALSE(list.Isa(iHshList));
    EXPECT_EQ(list.IAm(), "#type");
    CZintra z;
    EXPECT_TRUE(z.Isa(iZintra));
    EXPECT_TRUE(z.Isa(iAtom));
    EXPECT_EQ(CComm(TPtr<CAtom>(), "u", "", 0, 100, 8).Ima(), iComm);
}

TEST(Atom, TypeNames) {
    // Codes with no name, here 0, the negative -3 and 53 just past CTree, must give an empty
    // string and not null, which EXPECT_STREQ tells apart.
    const struct {
        int16_t code;
        const char* name;
    } cases[] = {{22, "CFile"},  {46, "CZintra"}, {32, "long"}, {52, "CTree"}, {1, "CArgs"},
                 {8, "boolean"}, {0, ""},         {-3, ""},     {53, ""}};
    for (const auto& c : cases) EXPECT_STREQ(CAtom::GetTypeName(c.code), c.name) << c.code;
}

TEST(Atom, ReferenceCountNeverGoesBelowZero) {
    CAtom a;
    EXPECT_EQ(a.RegRef(), 1u);
    EXPECT_EQ(a.DrgRef(), 0u);
    // One release too many stays at 0; an unsigned count that simply went down would wrap to
    // 4294967295.
    EXPECT_EQ(a.DrgRef(), 0u);
    EXPECT_EQ(a.RefCount(), 0u);
}

TEST(Atom, LockIsReentrant) {
    CAtom a;
    a.Enter();
    // A lock that did not allow its owner in again would block here forever.
    a.Enter();
    a.Leave();
    a.Leave();
}

TEST(Handle, CountingSharingAndDeletion) {
    int deaths = 0;
    {
        TPtr<CItem> first(new Probe(&deaths));
        EXPECT_EQ(first->RefCount(), 1u);
        TPtr<CItem> second(first);
        EXPECT_EQ(first->RefCount(), 2u);
        EXPECT_TRUE(first == second);
        second = first;  // same object: no change
        second = first.Ptr();
        EXPECT_EQ(first->RefCount(), 2u);
        second.Release();
        EXPECT_TRUE(!second);
        EXPECT_EQ(deaths, 0);
        // The risky self-assignment, as the count is 1 here: letting go of the old object before
        // taking the new one would delete it.
        first = first;
        EXPECT_EQ(first->RefCount(), 1u);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Handle, AssigningReplacesAndReleases) {
    int deaths = 0;
    TPtr<CItem> h(new Probe(&deaths));
    h = new Probe(&deaths);
    EXPECT_EQ(deaths, 1);
    // A literal 0 empties the handle like nullptr; HandleDeathTest shows the integer 1 failing the
    // assertion !_i.
    h = 0;
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(!h);
    TPtr<CAtom> base = TPtr<CItem>(new Probe(&deaths));  // an up-cast shares the object
    // The temporary TPtr<CItem> has gone by now, so base holds the one reference.
    EXPECT_EQ(base->RefCount(), 1u);
    base = nullptr;
    EXPECT_EQ(deaths, 3);
}

TEST(Handle, CheckedDownCast) {
    TPtr<CAtom> list(new CList);
    TPtr<CList> asList = tlCast<CList>(list);
    EXPECT_EQ(asList.Ptr(), list.Ptr());
    EXPECT_EQ(list->RefCount(), 2u);
    EXPECT_TRUE(!tlCast<CList>(TPtr<CAtom>()));
}

TEST(Handle, CastOrNull) {
    TPtr<CAtom> list(new CList);
    TPtr<CAtom> atom(new CAtom);
    EXPECT_EQ(tlAs<CList>(list), list.Ptr());
    EXPECT_EQ(tlAs<CAtom>(list.Ptr()), list.Ptr());
    EXPECT_EQ(tlAs<CList>(atom), nullptr);
    EXPECT_EQ(tlAs<CList>(TPtr<CAtom>()), nullptr);
    EXPECT_EQ(tlAs<CList>(static_cast<CAtom*>(nullptr)), nullptr);
    // tlAs hands back a plain pointer and takes no reference, unlike tlCast, which raised the
    // count to 2 above.
    EXPECT_EQ(list->RefCount(), 1u);
}

using HandleDeathTest = testing::Test;

// Calls on a destroyed object are the point of the guard test, so the sanitizer's own
// check of such calls is kept out of the way.
__attribute__((no_sanitize("vptr"))) uint32_t regRefOf(CAtom* a) { return a->RegRef(); }
__attribute__((no_sanitize("vptr"))) uint32_t drgRefOf(CAtom* a) { return a->DrgRef(); }

TEST_F(HandleDeathTest, FailedCastAndBadAssignmentEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TPtr<CAtom> atom(new CAtom);
    EXPECT_DEATH(tlCast<CList>(atom), "Assert:\nList\natom_test.cpp at line");
    TPtr<CAtom> h;
    EXPECT_DEATH(h = 1, "!_i");
}

TEST_F(HandleDeathTest, DestroyedObjectGuard) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Storage on the stack stays readable after the explicit destructor call, so the guard
    // compares the ids left there and not freed heap memory.
    alignas(CAtom) unsigned char storage[sizeof(CAtom)];
    auto* a = new (storage) CAtom;
    a->~CAtom();
    EXPECT_DEATH(regRefOf(a), "id2 == id");
    EXPECT_DEATH(drgRefOf(a), "id2 == id");
}

TEST_F(HandleDeathTest, AssertionMessageAndAbnormalEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(tlAssert("p != 0", "list", 12), "^Assert:\np != 0\nlist at line 12");
    EXPECT_DEATH(tlAssertM("p != 0", "no item", "/some/dir/list.cpp", 3),
                 "Assert: no item\np != 0\nlist.cpp at line 3");
    EXPECT_EXIT(TL_ASSERT(1 == 2), testing::KilledBySignal(SIGABRT), "1 == 2");
}

TEST(Zintra, BaseAnswers) {
    CZintra z;
    EXPECT_FALSE(z.LoadEx("m", false, false, nullptr));
    EXPECT_FALSE(z.Unload("m"));
    EXPECT_FALSE(z.Run("m", "p", "a", false, false, nullptr));
    EXPECT_FALSE(z.Run("m", "p", false, false, nullptr));
    EXPECT_FALSE(z.CompileZintra("m", false));
    EXPECT_FALSE(z.CompileXUL("m", false));
    EXPECT_FALSE(z.CompileModule("m", false));
    EXPECT_FALSE(z.Decompile("a", "b", "c"));
    EXPECT_EQ(z.GetGlobal("g"), 0u);
    EXPECT_TRUE(z.SetGlobal("g", "t", 1));
}

TEST(Globals, SingletonAndUserName) {
    ASSERT_TRUE(CGlbls::CreateInstance());
    CGlbls* g = CGlbls::GetInstance();
    EXPECT_FALSE(CGlbls::CreateInstance());
    EXPECT_EQ(CGlbls::GetInstance(), g);
    // Filled beforehand so that the empty string seen after the failed call must have been written
    // by it.
    char buffer[16] = "junk";
    EXPECT_FALSE(g->HasUserName());
    EXPECT_FALSE(g->UserName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    g->UserName("ada");
    EXPECT_EQ(g->UserName(), "ada");
    EXPECT_TRUE(g->UserName(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ada");
    CComm comm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    EXPECT_EQ(g->Comm(&comm), &comm);
    EXPECT_EQ(comm.RefCount(), 0u);  // the globals hold no reference
    // Leaves a clean start for a later CreateInstance, which returns false while an instance
    // exists.
    CGlbls::DeleteInstance();
    EXPECT_EQ(CGlbls::GetInstance(), nullptr);
}

}  // namespace

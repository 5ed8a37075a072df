// The calling convention of the native bindings, on a stack of cells made by hand: how each
// parameter and result type converts, what a binding pops, pushes and leaves, and when the
// texts and objects it takes are freed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "language/bindings/table.h"
#include "language/bindings/tokens.h"
#include "tests/language/bindings/cellstack.h"

namespace {

using binding::Bind;
using binding::TypeCheck;

// Members of every shape a table binds; each records what it received.
class CProbe : public CAtom {
public:
    static constexpr const char* kTypeName = "Probe";
    CProbe() = default;
    explicit CProbe(const char* text) : text(text) {}

    bool TakeBool(bool value) { return flag = value; }
    char TakeChar(char value) { return character = value; }
    int16_t TakeShort(int16_t value) { return shortValue = value; }
    void TakeDouble(double value) { real = value; }
    void TakeText(const char* value) { text = value; }
    int32_t TakeTime(TPtr<CProbe> other) { return other ? int32_t(other->RefCount()) : -1; }
    bool TakeObject(CProbe* other) { return other && other->alive; }
    void Bump(int32_t& value) { value += 1; }
    uintptr_t TakeWord(uintptr_t value) { return word = value; }
    int64_t TakeLong(int64_t value) { return int64_t(word = uintptr_t(value)); }

    char CharResult() const { return char(233); }
    uint16_t UShortResult() const { return 65535; }
    int16_t ShortResult() const { return -1; }
    double RealResult(int32_t tenths) const { return tenths / 10.0; }
    static int32_t Twice(int32_t n) { return 2 * n; }
    // A new text, or none for an empty one.
    std::unique_ptr<char[]> MaybeText(const char* value) const {
        if (!*value) return nullptr;
        std::unique_ptr<char[]> copy(new char[std::strlen(value) + 1]);
        std::strcpy(copy.get(), value);
        return copy;
    }
    static void Nothing(int32_t) {}

    bool alive = true;
    bool flag = false;
    char character = 0;
    int16_t shortValue = 0;
    double real = 0;
    std::string text;
    uintptr_t word = 0;
};

// Counts the probes deleted, to see when a binding lets an object go.
int probesDeleted = 0;
class CMortal : public CProbe {
public:
    ~CMortal() override { ++probesDeleted; }
};

using ProbeBind = Bind<CProbe>;

using zintratest::aCellStack;

TEST(Convention, ArgumentsConvertByTheirParameterTypes) {
    const aSlot takeBool = ProbeBind::Fn<&CProbe::TakeBool>("TakeBool");
    const aSlot takeChar = ProbeBind::Fn<&CProbe::TakeChar>("TakeChar");
    const aSlot takeShort = ProbeBind::Fn<&CProbe::TakeShort>("TakeShort");
    const aSlot takeDouble = ProbeBind::Fn<&CProbe::TakeDouble>("TakeDouble");
    const struct {
        const aSlot* slot;
        int32_t argument;
        int32_t pushed;  // the result as the cell holds it
    } cases[] = {
        {&takeBool, 256, 1},        // all 32 bits tested
        {&takeBool, 0, 0},          //
        {&takeChar, 321, 65},       // the low 8 bits
        {&takeShort, 70000, 4464},  // the low 16 bits
        {&takeShort, 65537, 1},     //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot->name + std::to_string(c.argument));
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Int(c.argument);
        EXPECT_EQ(stack.Call(*c.slot), 0);
        ASSERT_EQ(stack.Depth(), 1);  // receiver and argument popped, the result pushed
        EXPECT_EQ(stack.sp->Int(), c.pushed);
        EXPECT_EQ(probe->RefCount(), 1u);  // the receiver's cell reference dropped
    }
    // A real parameter reads the cell signed.
    for (const int32_t value : {-1, 7}) {
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Int(value);
        stack.Call(takeDouble);
        EXPECT_EQ(probe->real, double(value));
        EXPECT_EQ(stack.Depth(), 0);  // nothing pushed
    }
}

TEST(Convention, ResultsWidenByTheirTypes) {
    const struct {
        aSlot slot;
        int32_t argument;  // pushed first when not 0
        int32_t pushed;
    } cases[] = {
        {ProbeBind::Fn<&CProbe::CharResult>("CharResult"), 0, -23},
        {ProbeBind::Fn<&CProbe::UShortResult>("UShortResult"), 0, 65535},
        {ProbeBind::Fn<&CProbe::ShortResult>("ShortResult"), 0, -1},
        {ProbeBind::Fn<&CProbe::RealResult>("RealResult"), 29, 2},
        {ProbeBind::Fn<&CProbe::RealResult>("RealResult"), -29, -2},
        {ProbeBind::Fn<&CProbe::RealResult>("RealResult"), -27, -2},
        {ProbeBind::Fn<&CProbe::RealResult>("RealResult"), 2147483647, 214748364},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot.name + std::to_string(c.argument));
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        if (c.argument) stack.Int(c.argument);
        stack.Call(c.slot);
        ASSERT_EQ(stack.Depth(), 1);
        EXPECT_EQ(stack.sp->Int(), c.pushed);
    }
}

// A script number is 32 bits: a wider unsigned parameter takes it zero-extended, so that a
// handle or word with the top bit set arrives as itself; a signed one keeps its sign.
TEST(Convention, WideParametersTakeTheScriptsThirtyTwoBits) {
    const aSlot takeWord = ProbeBind::Fn<&CProbe::TakeWord>("TakeWord");
    const aSlot takeLong = ProbeBind::Fn<&CProbe::TakeLong>("TakeLong");
    const struct {
        const aSlot* slot;
        int32_t argument;
        uintptr_t received;
    } cases[] = {
        {&takeWord, int32_t(0x80000000u), 0x80000000u},
        {&takeWord, -1, 0xFFFFFFFFu},
        {&takeWord, 7, 7},
        {&takeLong, -1, ~uintptr_t(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot->name + std::to_string(c.argument));
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Int(c.argument);
        stack.Call(*c.slot);
        EXPECT_EQ(probe->word, c.received);
        EXPECT_EQ(stack.sp->Int(), c.argument);  // pushed back as its low 32 bits
    }
}

// A new array of text that may be none: none is a null text, which is not the empty text.
TEST(Convention, AnAbsentTextResultIsANullText) {
    const aSlot slot = ProbeBind::Fn<&CProbe::MaybeText>("MaybeText");
    EXPECT_STREQ(slot.result, "$");
    for (const char* given : {"words", ""}) {
        SCOPED_TRACE(given);
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Text(given);
        stack.Call(slot);
        ASSERT_EQ(stack.Depth(), 1);
        ASSERT_EQ(stack.sp->typ, uintptr_t(tStr));
        if (*given) {
            EXPECT_STREQ(stack.sp->Str(), given);
        } else {
            EXPECT_EQ(stack.sp->val, 0u);
        }
        stack.sp->Release();
    }
}

// The one real result scripts get as a real: a heap double the cell owns.
TEST(Convention, ARealResultAsARealCell) {
    TPtr<CProbe> probe = new CProbe;
    aCellStack stack;
    stack.Object(probe.Ptr());
    stack.Int(-25);
    const aSlot slot = ProbeBind::Fn<&CProbe::RealResult, binding::AsReal>("RealResult");
    EXPECT_STREQ(slot.result, "%");
    stack.Call(slot);
    ASSERT_EQ(stack.sp->typ, uintptr_t(tReal));
    EXPECT_EQ(stack.sp->Real(), -2.5);
}

// A static binding pops its arguments and pushes its result; the cell under them stays.
TEST(Convention, StaticCallsLeaveTheCellUnderTheirArguments) {
    for (const aSlot& slot : {ProbeBind::Static<&CProbe::Twice>("Twice"),
                              ProbeBind::Static<&CProbe::Nothing>("Nothing")}) {
        SCOPED_TRACE(slot.name);
        aCellStack stack;
        stack.Text("left operand");
        stack.Int(21);
        EXPECT_EQ(stack.Call(slot), 0);
        EXPECT_EQ(stack.cells[1].typ, uintptr_t(tStr));
        EXPECT_STREQ(stack.cells[1].Str(), "left operand");
        const bool function = *slot.result != '\0';
        EXPECT_EQ(stack.Depth(), function ? 2 : 1);
        if (function) {
            EXPECT_EQ(stack.sp->Int(), 42);
        }
    }
}

TEST(Convention, TextsAndObjectsAreLetGoOnceAfterTheCall) {
    // A text argument becomes the binding's and is freed once (a double free would be seen
    // by the address sanitizer); the member keeps its own copy.
    {
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Text("kept");
        stack.Call(ProbeBind::Fn<&CProbe::TakeText>("TakeText"));
        EXPECT_EQ(stack.cells[2].typ, uintptr_t(tUnknown));  // the popped cell owns nothing
        EXPECT_EQ(probe->text, "kept");
    }
    // A handle by value: the member sees the popped cell's reference and its own handle; after
    // the call the object is one reference lower than before.
    {
        TPtr<CProbe> probe = new CProbe;
        TPtr<CProbe> other = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Object(other.Ptr());
        ASSERT_EQ(other->RefCount(), 2u);
        stack.Call(ProbeBind::Fn<&CProbe::TakeTime>("TakeTime"));
        EXPECT_EQ(stack.sp->Int(), 3);  // ours, the cell's and the member's handle
        EXPECT_EQ(other->RefCount(), 1u);
    }
    // An object whose last reference is the popped cell lives through the call, and goes
    // after it.
    {
        probesDeleted = 0;
        TPtr<CProbe> probe = new CProbe;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Object(new CMortal);
        stack.Call(ProbeBind::Fn<&CProbe::TakeObject>("TakeObject"));
        EXPECT_EQ(stack.sp->Int(), 1);  // alive in the call
        EXPECT_EQ(probesDeleted, 1);
    }
    // A constructor with a text frees the text and pushes the object with one reference.
    {
        aCellStack stack;
        stack.Text("made");
        stack.Call(ProbeBind::New<const char*>());
        ASSERT_EQ(stack.Depth(), 1);
        CProbe* made = reinterpret_cast<CProbe*>(stack.sp->val);
        EXPECT_EQ(made->text, "made");
        EXPECT_EQ(made->RefCount(), 1u);
        stack.sp->typ = tCom;
        stack.sp->Release();
    }
}

TEST(Convention, ReferenceParametersWriteBackIntoThePoppedCell) {
    TPtr<CProbe> probe = new CProbe;
    aCellStack stack;
    stack.Object(probe.Ptr());
    stack.Int(41);
    stack.Call(ProbeBind::Fn<&CProbe::Bump>("Bump"));
    EXPECT_EQ(stack.Depth(), 0);
    EXPECT_EQ(int32_t(stack.cells[2].val), 42);
    EXPECT_EQ(stack.cells[2].typ, uintptr_t(tUnknown));
}

// Receivers and arguments are taken only as what they are: no object, or one of another
// class, never reaches a member as the class it serves.
TEST(Convention, CellsOfOtherKindsAndClasses) {
    const aSlot takeObject = ProbeBind::Fn<&CProbe::TakeObject>("TakeObject");
    {
        aCellStack stack;
        stack.Int(5);  // a number where the receiver should be
        stack.Int(0);
        EXPECT_EQ(stack.Call(takeObject), kNoReceiver);
    }
    {
        TPtr<CAtom> atom = new CAtom;
        aCellStack stack;
        stack.Object(atom.Ptr());
        stack.Object(new CProbe);
        EXPECT_EQ(stack.Call(takeObject), kWrongClass);
        EXPECT_EQ(atom->RefCount(), 1u);
    }
    {
        TPtr<CProbe> probe = new CProbe;
        TPtr<CAtom> atom = new CAtom;
        aCellStack stack;
        stack.Object(probe.Ptr());
        stack.Object(atom.Ptr());  // not a probe: the member gets nil
        EXPECT_EQ(stack.Call(takeObject), 0);
        EXPECT_EQ(stack.sp->Int(), 0);
        EXPECT_EQ(atom->RefCount(), 1u);
    }
    // The type check lets nil and the class or a derived one pass, and nothing else.
    const aTypeCheck check = TypeCheck<CProbe>;
    TPtr<CProbe> probe = new CMortal;
    TPtr<CAtom> atom = new CAtom;
    aCellStack stack;
    stack.Object(probe.Ptr());
    EXPECT_TRUE(check(stack.sp));
    stack.Object(atom.Ptr());
    EXPECT_FALSE(check(stack.sp));
    stack.Int(0);
    EXPECT_TRUE(check(stack.sp));
    stack.sp->typ = tCom;
    EXPECT_TRUE(check(stack.sp));
}

}  // namespace

namespace {

// An object owning bytes whose count can change under a token.
class CBytes : public CAtom {
public:
    static constexpr const char* kTypeName = "Bytes";
    std::string bytes = "0123456789";
};

uint8_t* locateBytes(CAtom* owner, uint32_t& size) {
    auto* b = static_cast<CBytes*>(owner);
    size = uint32_t(b->bytes.size());
    return reinterpret_cast<uint8_t*>(b->bytes.data());
}

TEST(Tokens, StandForAnObjectsBytesNotForAnAddress) {
    binding::aBytes bytes;
    EXPECT_FALSE(binding::RedeemToken(0, bytes));
    EXPECT_FALSE(binding::RedeemToken(123456789, bytes));  // invented
    EXPECT_EQ(binding::IssueToken(nullptr, locateBytes, 0, 4), 0u);

    TPtr<CBytes> owner = new CBytes;
    const uint32_t token = binding::IssueToken(owner.Ptr(), locateBytes, 2, 5);
    ASSERT_NE(token, 0u);
    ASSERT_TRUE(binding::RedeemToken(token, bytes));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.address), bytes.size), "23456");
    // The bytes as they are when redeemed: clamped to what the object holds then.
    owner->bytes = "abcd";
    ASSERT_TRUE(binding::RedeemToken(token, bytes));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.address), bytes.size), "cd");
    owner->bytes = "a";
    ASSERT_TRUE(binding::RedeemToken(token, bytes));
    EXPECT_EQ(bytes.address, nullptr);
    EXPECT_EQ(bytes.size, 0u);
    // The token holds its object; once lapsed it holds nothing and stands for nothing.
    EXPECT_EQ(owner->RefCount(), 3u);  // ours, the token's, the redeemed bytes'
    bytes = binding::aBytes();
    for (uint32_t i = 0; i < binding::kTokens; ++i) {
        binding::IssueToken(owner.Ptr(), locateBytes, 0, 1);
    }
    EXPECT_FALSE(binding::RedeemToken(token, bytes));
}

}  // namespace

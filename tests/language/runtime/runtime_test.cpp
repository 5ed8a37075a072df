#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/compiler/opcodes.h"
#include "language/runtime/cells.h"
#include "language/runtime/frame.h"
#include "language/runtime/fusion.h"
#include "language/runtime/globals.h"
#include "language/runtime/moddesc.h"
#include "tests/language/builtins.h"

namespace {

// An object that says when it goes.
class countedObject : public CAtom {
public:
    explicit countedObject(bool* gone) : gone_(gone) {}
    ~countedObject() override { *gone_ = true; }

private:
    bool* gone_;
};

// A descriptor with procedures of the given cell and stack counts, each with code of 2 words.
TPtr<CModDesc> module(const char* key, int16_t size, std::initializer_list<int16_t> cells) {
    TPtr<CModDesc> desc = new CModDesc(key);
    desc->name.name = key;
    desc->size = size;
    for (int16_t n : cells) {
        desc->code.push_back({0, 0});
        modProc entry;
        entry.prcSz = 2;
        entry.dtaSz = n;
        entry.stkSz = 3;
        desc->procs.push_back(entry);
    }
    for (size_t n = 0; n < desc->procs.size(); ++n) desc->procs[n].code = desc->code[n].data();
    return desc;
}

TEST(Cells, ReleaseFreesWhatTheCellOwns) {
    aVar text;
    text.SetStr("hello");
    EXPECT_STREQ(text.Str(), "hello");
    EXPECT_EQ(text.NrRefs(), 0u);
    text.Release();
    EXPECT_EQ(text.typ, tUnknown);
    EXPECT_EQ(text.val, 0u);

    aVar number;
    number.SetInt(-7);
    EXPECT_EQ(number.Int(), -7);
    number.Release();
    EXPECT_EQ(number.typ, tUnknown);

    aVar real;
    real.SetReal(2.5);
    EXPECT_EQ(real.Real(), 2.5);
    real.SetBool(true);  // the double is freed first
    EXPECT_EQ(real.typ, tBool);
    EXPECT_EQ(real.NrRefs(), 0u);

    // An untyped object, as a native or COM call gives it, holds one reference.
    TPtr<CAtom> object = new CAtom;
    object->RegRef();
    aVar com;
    com.typ = tCom;
    com.val = reinterpret_cast<uintptr_t>(object.Ptr());
    com.Release();
    EXPECT_EQ(com.typ, tUnknown);
    EXPECT_EQ(object->RefCount(), 1u);

    // A pointer-sized payload.
    static_assert(sizeof(aVar::val) == sizeof(void*) && sizeof(aVar::typ) == sizeof(void*));
}

// A copy of a text cell shares its buffer; whichever copy is appended to gets a buffer of its
// own, and the other keeps its text.
TEST(Cells, CopiedTextsShareOneBufferUntilOneIsAppendedTo) {
    for (const bool appendToCopy : {false, true}) {
        SCOPED_TRACE(appendToCopy);
        aVar first;
        first.SetStr("abc");
        aVar second;
        second.typ = first.typ;
        second.val = first.val;
        second.ShareStr();
        EXPECT_EQ(second.val, first.val);
        EXPECT_FALSE(first.OwnsStr());
        aVar& grown = appendToCopy ? second : first;
        aVar& kept = appendToCopy ? first : second;
        grown.AppendStr("de", 2);
        EXPECT_STREQ(grown.Str(), "abcde");
        EXPECT_EQ(grown.StrLength(), 5u);
        EXPECT_STREQ(kept.Str(), "abc");
        EXPECT_TRUE(grown.OwnsStr());
        EXPECT_TRUE(kept.OwnsStr());
    }
}

TEST(Cells, AppendsCoverEveryKindOfText) {
    const struct {
        const char* name;
        const char* start;  // null: a missing text
        const char* appended;
        const char* text;
    } cases[] = {
        {"to a missing text", nullptr, "ab", "ab"},
        {"nothing to a missing text", nullptr, "", ""},
        {"nothing", "ab", "", "ab"},
        {"to an empty text", "", "xy", "xy"},
        {"to a text", "ab", "cd", "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aVar cell;
        cell.typ = tStr;
        if (c.start) cell.SetStr(c.start);
        cell.AppendStr(c.appended, std::strlen(c.appended));
        EXPECT_EQ(cell.typ, uintptr_t(tStr));
        EXPECT_STREQ(cell.Str(), c.text);
        EXPECT_EQ(cell.StrLength(), std::strlen(c.text));
    }
}

// A text that only one cell holds grows in place, its room doubling when it runs out: 100,000
// appends move it a few dozen times at most, so growing a text costs time in proportion to its
// length. Its own text appended to it is read before it moves.
TEST(Cells, ATextHeldOnceGrowsInPlace) {
    aVar text;
    text.SetStr("");
    std::string expected;
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
        const uintptr_t before = text.val;
        text.AppendStr("ab", 2);
        expected += "ab";
        moves += text.val != before;
    }
    EXPECT_EQ(text.StrLength(), expected.size());
    EXPECT_EQ(text.Str(), expected);
    EXPECT_LE(moves, 20);

    aVar twice;
    twice.SetStr("xyz");
    twice.AppendStr(twice.Str(), twice.StrLength());  // moves: no room yet
    twice.AppendStr(twice.Str(), twice.StrLength());  // in place
    EXPECT_STREQ(twice.Str(), "xyzxyzxyzxyz");
}

TEST(Cells, ObjectsOfBuiltInModulesAreCounted) {
    TPtr<CModDesc> native = module("NATIVE", -1, {});
    for (int held : {1, 2}) {
        SCOPED_TRACE(held);
        bool gone = false;
        CAtom* object = new countedObject(&gone);
        for (int i = 0; i < held; ++i) object->RegRef();
        {
            aVar cell;
            cell.typ = reinterpret_cast<uintptr_t>(native.Ptr());
            cell.val = reinterpret_cast<uintptr_t>(object);
            EXPECT_EQ(cell.NrRefs(), uint32_t(held));
        }  // the cell's destructor releases its reference
        EXPECT_EQ(gone, held == 1);
        if (!gone) {
            EXPECT_EQ(object->RefCount(), 1u);
            if (object->DrgRef() == 0) delete object;
        }
    }
    aVar nil;
    nil.typ = reinterpret_cast<uintptr_t>(native.Ptr());
    EXPECT_EQ(nil.NrRefs(), 0u);

    // A script module's object is not the cell's.
    TPtr<CModDesc> script = module("SCRIPT", 2, {2});
    bool gone = false;
    TPtr<CAtom> object = new countedObject(&gone);
    {
        aVar cell;
        cell.typ = reinterpret_cast<uintptr_t>(script.Ptr());
        cell.val = reinterpret_cast<uintptr_t>(object.Ptr());
        EXPECT_EQ(cell.NrRefs(), 0u);
    }
    EXPECT_FALSE(gone);
    EXPECT_EQ(object->RefCount(), 1u);
}

TEST(Globals, NamesIgnoreCaseAndAreMadeOnFirstUse) {
    TPtr<CGlobals> globals = new CGlobals(32);
    aVar* system = globals->Global("system");
    EXPECT_EQ(system->typ, tUnknown);
    system->SetInt(3);
    EXPECT_EQ(globals->Global("System"), system);
    EXPECT_EQ(globals->Global("SYSTEM")->Int(), 3);
    // Names that hash alike (only letters and digits count) are still two globals.
    aVar* a = globals->Global("a-b");
    aVar* b = globals->Global("ab");
    EXPECT_NE(a, b);
    EXPECT_EQ(globals->Global("A-B"), a);
}

TEST(Globals, ImportListKeepsOneLinePerName) {
    TPtr<CImpList> imports = new CImpList;
    EXPECT_EQ(imports->ImpInsert(" Geometry "), 1);
    EXPECT_EQ(imports->ImpInsert("Text"), 2);
    EXPECT_EQ(imports->ImpInsert("Geometry"), 1);
    EXPECT_EQ(imports->Number(), 2);
    EXPECT_EQ(imports->StrItem(1), "Geometry");
}

TEST(ModDict, BuiltInModulesServeEveryRuntime) {
    zintratest::forgetBuiltIn("FILEIO");
    TPtr<CModDict> first = new CModDict(32);
    TPtr<CModDict> second = new CModDict(32);
    TPtr<CModDesc> native = module("FILEIO", -1, {});
    TPtr<CModDesc> script = module("UTIL", 2, {2});
    first->Insert("FileIO", new CModItem("FILEIO", native), atTail);
    first->Insert("Util", new CModItem("UTIL", script), atTail);

    EXPECT_EQ(first->Find("fileio")->desc, native);
    EXPECT_EQ(second->Find("FileIO")->desc, native);
    EXPECT_EQ(first->Find("util")->desc, script);
    EXPECT_FALSE(second->Find("Util"));
    EXPECT_FALSE(first->Find(""));
    EXPECT_FALSE(first->Find("other"));

    EXPECT_FALSE(first->Find("missing"));
    EXPECT_FALSE(first->Remove(atAfter));
    EXPECT_TRUE(first->Find("fileio"));
    ASSERT_TRUE(first->Find("UTIL"));
    EXPECT_FALSE(first->Remove(atAfter));
    EXPECT_FALSE(first->Find("UTIL"));
    EXPECT_EQ(script->RefCount(), 1u);
}

TEST(Frames, StaticLinksAndCells) {
    TPtr<CModDesc> desc = module("FRAMES", 2, {2, 1, 0});
    aFrame body(desc, nullptr, 0, 0);
    EXPECT_EQ(body.stLnk, nullptr);
    EXPECT_EQ(body.dtaSz, 2);
    ASSERT_NE(body.fp, nullptr);
    EXPECT_EQ(body.fp[1].typ, tUnknown);
    EXPECT_EQ(body.bod, desc->procs[0].code);
    EXPECT_EQ(body.end, body.bod + 2);
    EXPECT_EQ(body.sp, body.fr);

    aFrame outer(desc, &body, 1, 1);
    EXPECT_EQ(outer.dnLnk, &body);
    EXPECT_EQ(outer.stLnk, &body);
    aFrame inner(desc, &outer, 2, 2);
    EXPECT_EQ(inner.stLnk, &outer);
    EXPECT_EQ(inner.fp, nullptr);  // no cells
    // A level-1 procedure called from a level-1 frame finds the body on the caller's chain.
    aFrame sibling(desc, &outer, 1, 1);
    EXPECT_EQ(sibling.stLnk, &body);
    // Handed-in cells become the frame's, with what they hold.
    aVar* cells = new aVar[1];
    cells[0].SetStr("kept");
    aFrame given(desc, &body, 1, 1, cells);
    EXPECT_EQ(given.fp, cells);
    EXPECT_STREQ(given.fp[0].Str(), "kept");
    given.fr[3].SetStr("stack");  // stkSz 3: cells 0 to 3
}

TEST(FramesDeath, ProcedureOutsideTheTable) {
    TPtr<CModDesc> desc = module("SHORT", 2, {2});
    EXPECT_DEATH(aFrame(desc, nullptr, 0, 1), "false");
}

uint32_t word(anOp op, uint8_t lvl, int16_t a) { return anIR{op, lvl, a}.Encode(); }

// The step of the instruction at a word, and the word where the step it goes on at starts.
const aStep& stepOf(const aStepTable& table, size_t word) { return table.steps[table.at[word]]; }
uint16_t wordAfter(const aStepTable& table, size_t word, uint16_t aStep::*way) {
    return table.steps[stepOf(table, word).*way].word;
}

// The loader makes a step of every instruction by walking instructions from the first word: a
// text's inline words are never taken for code, a cell outside the procedure's cells is left to
// the general path, and a sequence the code ends in the middle of is none.
TEST(Fusion, StepsAreMadeAtInstructionsOnly) {
    // The bytes of a text that read as lod 0 1; lit 3; opi 12 when taken for words.
    const uint32_t look[3] = {word(opLod, 0, 1), word(opLit, 2 << 1, 3), word(opOpi, 0, 12)};
    // clang-format off
    const std::vector<uint32_t> code = {
        word(opLod, 0, 1), word(opLit, 2 << 1, 3), word(opOpi, 0, 12), word(opJpz, 0, 9),
        word(opLod, kLevelParam, 0), word(opLod, 0, 2), word(opOpi, 0, 2), word(opSto, 0, 4),
        word(opLstr, 0, 12), look[0], look[1], look[2],
        word(opLod, 0, 1), word(opLit, 2 << 1 | kLiteralLong, 0), 70000, word(opOpi, 0, 4),
        word(opLod, 0, 1), word(opLit, 3 << 1, 0), word(opOpi, 0, 2),
        word(opLod, 0, 1), word(opLod, 0, 2), word(opOpi, 0, 1),
        word(opLod, 0, 8), word(opLit, 2 << 1, 1), word(opOpi, 0, 2),
        word(opLit, 1 << 1, 1), word(opSto, 0, 3),
        word(opLod, 0, 1), word(opLit, 2 << 1, 3)};
    // clang-format on
    const aStepTable table = FuseCode(code.data(), code.size(), 8, 1);
    ASSERT_EQ(table.steps.size(), code.size());
    ASSERT_EQ(table.at.size(), code.size());

    const struct {
        size_t word;
        uint8_t kind;
    } kinds[] = {
        {0, aStep::kVarLit},   {1, aStep::kTopLit},  {2, aStep::kTopTop},   {3, aStep::kJump},
        {4, aStep::kParamVar}, {8, aStep::kLstr},    {9, aStep::kGeneric},  {10, aStep::kGeneric},
        {11, aStep::kGeneric}, {12, aStep::kVarLit}, {16, aStep::kLodVar},  {17, aStep::kGeneric},
        {19, aStep::kLodVar},  {20, aStep::kLodVar}, {21, aStep::kGeneric}, {22, aStep::kGeneric},
        {23, aStep::kTopLit},  {25, aStep::kLitSto}, {27, aStep::kLodVar},  {28, aStep::kGeneric},
    };
    for (const auto& expected : kinds) {
        EXPECT_EQ(stepOf(table, expected.word).kind, expected.kind) << "word " << expected.word;
    }

    EXPECT_EQ(stepOf(table, 0).x, 1);
    EXPECT_EQ(stepOf(table, 0).value, 3u);
    EXPECT_EQ(stepOf(table, 0).op, aStep::oLt);
    EXPECT_EQ(stepOf(table, 0).then, aStep::tJpz);
    EXPECT_EQ(wordAfter(table, 0, &aStep::landing), 9);
    EXPECT_EQ(wordAfter(table, 0, &aStep::next), 4);

    EXPECT_EQ(stepOf(table, 4).x, 0);
    EXPECT_EQ(stepOf(table, 4).y, 2);
    EXPECT_EQ(stepOf(table, 4).then, aStep::tStore);
    EXPECT_EQ(stepOf(table, 4).target, 4);
    EXPECT_EQ(wordAfter(table, 4, &aStep::next), 8);

    EXPECT_EQ(stepOf(table, 12).value, 70000u);
    EXPECT_EQ(stepOf(table, 12).op, aStep::oMul);
    EXPECT_EQ(stepOf(table, 12).then, aStep::tStack);
    EXPECT_EQ(wordAfter(table, 12, &aStep::next), 16);

    EXPECT_EQ(stepOf(table, 25).type, 1);
    EXPECT_EQ(stepOf(table, 25).value, 1u);
    EXPECT_EQ(stepOf(table, 25).x, 3);
}

// Where the code goes on after a step is found with it: line markers and unconditional jumps
// are followed, the last marker giving the line, and a jump to itself is left to run.
TEST(Fusion, MarkersAndJumpsAfterAStepAreFollowed) {
    // clang-format off
    const std::vector<uint32_t> code = {
        word(opLin, 0, 4), word(opLod, 0, 1), word(opLit, 2 << 1, 9), word(opOpi, 0, 12),
        word(opJpz, 0, 12),
        word(opLin, 0, 5), word(opLod, 0, 1), word(opLit, 2 << 1, 1), word(opOpi, 0, 2),
        word(opSto, 0, 1),
        word(opLin, 0, 6), word(opJmp, 0, 0),
        word(opLin, 0, 7), word(opJmp, 0, 13),
        word(opPop, 0, 2), word(opLdf, 0, 0), word(opLin, 0, 8),
        word(opStf, 0, 0), word(opOpi, 0, 0)};
    // clang-format on
    const aStepTable table = FuseCode(code.data(), code.size(), 2, 1);
    ASSERT_EQ(table.steps.size(), code.size());
    ASSERT_EQ(table.at.size(), code.size());

    // The test of the loop: on into the body past its marker, or out past the marker there.
    EXPECT_EQ(stepOf(table, 1).kind, aStep::kVarLit);
    EXPECT_EQ(wordAfter(table, 1, &aStep::next), 6);
    EXPECT_EQ(stepOf(table, 1).line, 5);
    EXPECT_EQ(wordAfter(table, 1, &aStep::landing), 13);
    EXPECT_EQ(stepOf(table, 1).landingLine, 7);
    EXPECT_EQ(stepOf(table, 1).marks, aStep::mNext | aStep::mLanding);
    // The body's store: its marker, the jump back and the marker there are one step.
    EXPECT_EQ(stepOf(table, 6).then, aStep::tStore);
    EXPECT_EQ(wordAfter(table, 6, &aStep::next), 1);
    EXPECT_EQ(stepOf(table, 6).line, 4);
    EXPECT_EQ(stepOf(table, 10).kind, aStep::kLine);
    EXPECT_EQ(wordAfter(table, 10, &aStep::next), 1);
    // A jump to itself ends the way there.
    EXPECT_EQ(stepOf(table, 13).kind, aStep::kLine);
    EXPECT_EQ(wordAfter(table, 13, &aStep::next), 13);
    EXPECT_EQ(stepOf(table, 14).kind, aStep::kPop);
    EXPECT_EQ(stepOf(table, 14).type, 1);
    EXPECT_EQ(wordAfter(table, 14, &aStep::next), 17);
    EXPECT_EQ(stepOf(table, 14).line, 8);
    EXPECT_EQ(stepOf(table, 17).kind, aStep::kStf);
    EXPECT_EQ(stepOf(table, 17).type, 1);
    EXPECT_EQ(stepOf(table, 18).kind, aStep::kReturn);
    // The lit inside the pair starts an operation on the top cell of its own, for code that
    // reaches it without the lod; a step with no marker on its way sets no line.
    EXPECT_EQ(stepOf(table, 2).kind, aStep::kTopLit);
    EXPECT_EQ(stepOf(table, 2).then, aStep::tJpz);
    EXPECT_EQ(wordAfter(table, 2, &aStep::next), 6);
    EXPECT_EQ(stepOf(table, 3).kind, aStep::kTopTop);
    EXPECT_EQ(stepOf(table, 7).kind, aStep::kTopLit);
    EXPECT_EQ(stepOf(table, 7).marks & aStep::mNext, aStep::mNext);
    // The steps lie in the order the code runs without jumps: the loop's test, its body, the
    // pop and the return follow each other; markers, jumps and the steps inside others come
    // after them. Only a step that goes on elsewhere says so.
    for (size_t word : {1, 6, 14, 17, 18}) {
        SCOPED_TRACE(word);
        EXPECT_LT(table.at[word], 5);
    }
    EXPECT_LT(table.at[1], table.at[6]);
    EXPECT_EQ(table.at[6] + 1, table.at[14]);
    for (size_t word : {0, 2, 5, 10, 11, 15}) EXPECT_GE(table.at[word], 5) << word;
    EXPECT_EQ(stepOf(table, 1).marks & aStep::mJump, 0);
    EXPECT_EQ(stepOf(table, 6).marks & aStep::mJump, aStep::mJump);
    EXPECT_EQ(stepOf(table, 14).landing, table.at[15]);
    for (size_t word = 0; word < code.size(); ++word) {
        EXPECT_EQ(stepOf(table, word).word, word);
    }
}

}  // namespace

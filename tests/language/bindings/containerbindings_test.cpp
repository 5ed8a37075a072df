// Items, lists, trees, blocks, records, file searches, patterns and string lists through
// scripts: what the bound members give, and the values a script may pass that the members
// would stop the process on, answered with the member's failure value instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "language/bindings/tokens.h"
#include "language/runtime/registry.h"
#include "tests/language/bindings/cellstack.h"
#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

// One row of a test table. The body is a script that leaves its answer in the variable out, and
// the row passes when that text equals the third field exactly, so blanks and the order of joined
// values count. Many rows join values with no separator, so read the expected text beside the
// expression: an offset of 3 followed by a length of 1 shows as 31.
struct aContainerScript {
    const char* name;
    const char* body;
    const char* out;
};

class ContainerBindings : public ScriptTest {
protected:
    // A script that does not run ends the loop, because ASSERT_TRUE returns from this function,
    // while a wrong answer is recorded by EXPECT_EQ and the next row still runs. The return leaves
    // RunAll and not the test that called it, so steps placed after RunAll in a test would still
    // be carried out.
    void RunAll(const aContainerScript* scripts, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(scripts[i].name);
            ASSERT_TRUE(Run(scripts[i].body)) << errorText;
            EXPECT_EQ(Out(), scripts[i].out);
        }
    }
    // Takes the row count from the array's type, so a row added to a table runs without a number
    // to keep in step. Passing two arguments selects the overload above, since this one accepts a
    // single argument.
    template <size_t N>
    void RunAll(const aContainerScript (&scripts)[N]) {
        RunAll(scripts, N);
    }
};

// The cursor counts from 1, and Where is 0 for an empty list, on which AtHead and AtTail both hold
// and the four Goto calls answer False. The expressions are worked out from left to right, so a
// Where in the middle shows the cursor as the call before it left it. Place 3 appends: in the
// neighbours row, a is inserted first and b becomes its next sibling.
TEST_F(ContainerBindings, ListsMoveTheirCursorAndKeepTheirItems) {
    // After three inserts Number and Where are both 3. GotoItem(0) answers False but leaves the
    // cursor at 1, GotoItem(-1) counts from the end and reaches 3, and GotoItem(9) answers False
    // with the cursor at 3. In the removal row FindWhere(a) moves the cursor to 2, Remove(0,
    // false) takes the item under it, Number falls to 2, Where becomes 1 and a second FindWhere(a)
    // gives 0. The script's variable still holds a, so its siblings can be asked for afterwards.
    const aContainerScript scripts[] = {
        {"empty list",
         "var l : CList := CList()\n"
         "out := '' + l.GotoHead + l.GotoTail + l.GotoNext + l.GotoPrev + ' ' + l.Where + ' ' +"
         " l.AtHead + l.AtTail + ' ' + (not valid(l.GetHeadItem)) + (not valid(l.Remove(2, "
         "false)))",
         "FalseFalseFalseFalse 0 TrueTrue TrueTrue"},
        {"items inserted and dropped stay in the list",
         "var l : CList := CList()\n"
         "l.Insert(CItem(), 3)\nl.Insert(CItem(), 3)\nl.Insert(CItem(), 3)\n"
         "out := '' + l.Number + ' ' + l.Where + ' ' + l.GotoItem(0) + l.Where + ' ' +"
         " l.GotoItem(-1) + l.Where + ' ' + l.GotoItem(9) + l.Where",
         "3 3 False1 True3 False3"},
        {"an item found, removed and held",
         "var l : CList := CList()\nvar a : CItem := CItem()\n"
         "l.Insert(CItem(), 3)\nl.Insert(a, 3)\nl.Insert(CItem(), 3)\n"
         "out := '' + l.FindWhere(a) + ' ' + (l.Item = a) + ' ' + (l.Remove(0, false) = a) +"
         " ' ' + l.Number + ' ' + l.Where + ' ' + l.FindWhere(a) + ' ' + (not "
         "valid(a.NextSibItem))",
         "2 True True 2 1 0 True"},
        {"the neighbours of an item",
         "var l : CList := CList()\nvar a : CItem := CItem()\nvar b : CItem := CItem()\n"
         "l.Insert(a, 3)\nl.Insert(b, 3)\n"
         "out := '' + (a.NextSibItem = b) + (b.PrevSibItem = a) + (not valid(a.PrevSibItem)) + "
         "(l.GetTailItem = b) + (l.Item(1) = a) + (not valid(l.Item(5))) + l.Where",
         "TrueTrueTrueTrueTrueTrue2"},
        {"a tree seen as a list",
         "var t : CTree := CTree()\nt.AddChild(CTree('a', 0), 3)\nt.AddChild(CTree('b', 0), 3)\n"
         "out := '' + t.GetList.Number + ' ' + (not valid(t.Going))",
         "2 True"},
    };
    RunAll(scripts);
}

// Number on a node counts the node itself and what hangs below it, while GetList.Number counts its
// children: a root with a, a1 and b gives 4 here, and a tree with two children gives 2 through
// GetList in the list test. Where on a node is its place in the pre-order walk with the root as 1,
// hence 2 for a.
TEST_F(ContainerBindings, TreesAreBuiltWalkedAndCut) {
    // The walk prints text and level together, so a12 is node a1 at level 2 and not a node called
    // a12. In the cut row the variable a is given a new tree before the checks, which leaves cut
    // as the script's holder of the removed branch; its child a1 is still there and r is down to 2
    // nodes. In the sibling row place 4 puts a ahead of b, and a root refuses a sibling with
    // False.
    const aContainerScript scripts[] = {
        {"a new node",
         "var t : CTree := CTree()\n"
         "out := t.GetText + ' ' + (t.GetSort = '') + (not valid(t.GetParent)) + (t.GetRoot = t) + "
         "(not valid(t.RemoveThis(0))) + (not valid(t.GetNextItem))",
         "notext FalseTrueTrueTrueTrue"},
        {"built and walked in pre-order",
         "var r : CTree := CTree('r', 0)\nvar a : CTree := CTree('a', 0)\n"
         "r.AddChild(a, 3)\nr.AddChild(CTree('b', 0), 3)\na.AddChild(CTree('a1', 0), 3)\n"
         "var n : CTree := r\nout := ''\n"
         "while valid(n) do\n  out := out + n.GetText + n.Level(0) + ' '\n"
         "  n := n.GetNextItem\nendwhile\n"
         "out := out + r.Number + ' ' + a.Where + ' ' + (a.GetChild.GetRoot = r)",
         "r0 a1 a12 b1 4 2 True"},
        {"a removed node lives while held",
         "var r : CTree := CTree('r', 0)\nvar a : CTree := CTree('a', 0)\n"
         "r.AddChild(a, 3)\na.AddChild(CTree('a1', 0), 3)\nr.AddChild(CTree('b', 0), 3)\n"
         "var cut : CTree := a.RemoveThis(0)\na := CTree()\n"
         "out := cut.GetText + ' ' + cut.IsRoot + ' ' + cut.GetChild(1).GetText + ' ' + "
         "r.Number + ' ' + r.GetChild.GetText",
         "a True a1 2 b"},
        {"a sort text and siblings",
         "var r : CTree := CTree('r', 0)\nvar b : CTree := CTree('b', 0)\n"
         "r.InsertChild(b, 4)\nb.SetSort('x')\n"
         "b.AddSibling(CTree('a', 0), 4)\n"
         "out := b.GetSort + ' ' + r.GetChild(1).GetText + r.GetChild(2).GetText + ' ' +"
         " b.GetHeadSibling.GetText + b.GetPrevSibling.GetText + ' ' + r.AddSibling(CTree(), 3)",
         "x ab aa False"},
    };
    RunAll(scripts);
}

// Values the members would stop the process on: each is refused with the member's failure
// value, and the containers stay as they were.
TEST_F(ContainerBindings, ListAndTreeFaultsAnswerFailureValues) {
    // Each row pairs refused calls with a reading of the state afterwards. SetImage(7) fills both
    // the normal and the selected image, so after the refused 0, 256 and 300 both still read 7,
    // and the render style stays 3 after 16. An item alone in a list has no siblings that would
    // show it is linked, so that row has its own place beside the one with two items. Where a
    // variable of type CList holds a tree or a string list, the object's own class decides: r
    // refuses a plain CItem, s takes a CStrItem.
    const aContainerScript scripts[] = {
        {"the cursor item of an empty list",
         "var l : CList := CList()\nout := '' + (not valid(l.Item))", "True"},
        {"a removal to no place",
         "var l : CList := CList()\nl.Insert(CItem(), 3)\nl.Insert(CItem(), 3)\n"
         "out := '' + (not valid(l.Remove(4, false))) + (not valid(l.Remove(-1, true))) + ' ' +"
         " l.Number + ' ' + l.Where",
         "TrueTrue 2 2"},
        {"a node cut to no place",
         "var r : CTree := CTree('r', 0)\nvar a : CTree := CTree('a', 0)\nr.AddChild(a, 3)\n"
         "out := '' + (not valid(a.RemoveThis(7))) + ' ' + r.GetList.Number + ' ' + a.IsRoot",
         "True 1 False"},
        {"image numbers and render styles outside their fields",
         "var t : CTree := CTree()\nt.SetImage(7)\nt.SetRender(3)\nt.SetStatusImage(9)\n"
         "t.SetNormalImage(0)\nt.SetSelectImage(256)\nt.SetImage(300)\nt.SetRender(16)\n"
         "t.SetStatusImage(256)\n"
         "out := '' + t.GetNormalImage + ' ' + t.GetSelectImage + ' ' + t.GetRender + ' ' +"
         " t.GetStatusImage",
         "7 7 3 9"},
        {"an item linked twice",
         "var l : CList := CList()\nvar m : CList := CList()\nvar a : CItem := CItem()\n"
         "l.Insert(a, 3)\nl.Insert(CItem(), 3)\n"
         "out := '' + m.Insert(a, 3) + l.Insert(a, 3) + l.Insert(l, 3) + l.Insert(nil, 3) + "
         "l.Replace(a) + ' ' + l.Number + m.Number",
         "FalseFalseFalseFalseFalse 20"},
        {"an item alone in its list, which has no neighbours to tell it",
         "var l : CList := CList()\nvar m : CList := CList()\nvar a : CItem := CItem()\n"
         "var c : CTree := CTree('c', 0)\nvar t : CTree := CTree('t', 0)\n"
         "l.Insert(a, 3)\nm.Insert(c, 3)\n"
         "out := '' + m.Insert(a, 3) + l.Insert(a, 3) + m.Replace(a) + t.AddChild(c, 3) + ' ' + "
         "l.Number + m.Number + t.GetList.Number",
         "FalseFalseFalseFalse 110"},
        {"an item removed from its list, or in none yet, goes into another",
         "var l : CList := CList()\nvar m : CList := CList()\nvar a : CItem := CItem()\n"
         "l.Insert(a, 3)\nl.Remove(0, false)\n"
         "out := '' + m.Insert(a, 3) + m.Insert(CItem(), 3) + ' ' + l.Number + m.Number + ' ' + "
         "(m.Item(1) = a)",
         "TrueTrue 02 True"},
        {"a node in a tree, the tree's own root, or a plain item",
         "var r : CTree := CTree('r', 0)\nvar a : CTree := CTree('a', 0)\nvar b : CTree := "
         "CTree('b', 0)\nr.AddChild(a, 3)\na.AddChild(b, 3)\n"
         "var l : CList := r\n"
         "out := '' + CTree().AddChild(b, 3) + b.AddChild(r, 3) + b.InsertChild(b, 3) + "
         "b.AddSibling(r, 3) + r.AddChild(nil, 3) + l.Insert(CItem(), 3) + l.PtrInsert(b, 3) + "
         "CList().Insert(b, 3) + ' ' + r.Number + ' ' + b.GetRoot.GetText",
         "FalseFalseFalseFalseFalseFalseFalseFalse 3 r"},
        {"string items only in a string list",
         "var s : CStrList := CStrList()\nvar l : CList := s\nvar i : CItem := CStrItem('x')\n"
         "out := '' + l.Insert(CItem(), 3) + l.PtrInsert(s, 3) + l.Insert(i, 3) + ' ' + s.StrItem",
         "FalseFalseTrue x"},
        {"file forms given no file",
         "var t : CTree := CTree()\nvar l : CList := CList()\n"
         "out := '' + t.ReadFile(nil, true) + t.WriteFile(CAtom(), true) + t.ReadRemote(t) + "
         "t.WriteRemote(nil) + l.ReadFile(l, false) + l.WriteFile(nil, true) + "
         "l.ReadRemote(CItem()) + l.WriteRemote(nil)",
         "FalseFalseFalseFalseFalseFalseFalseFalse"},
    };
    RunAll(scripts);
}

// The first character of a one-argument record is its delimiter, and fields count from 1 with
// negative numbers counting from the end: in |x|y|z field 2 is y and field -1 is z. Reading field
// 9 gives an empty text, and writing it answers False and changes nothing. With quotes on, a
// delimiter inside them does not split, so ;a;"b;c" has 2 fields; after NoQuotes it has 3, and the
// second is cut at "b.
TEST_F(ContainerBindings, RecordsGiveTheirFields) {
    // GetDelimStrD shows the delimiter in front, while GetDelimStr gives a,b for the record built
    // from a text and a separate delimiter. Reals lose their fraction towards zero, so -0.5 gives
    // 0 and -2.9 gives -2. In the last row |a|b becomes |z|a|b, then |z|a|b|c, then |z|b|c once
    // field 2 is deleted. OfsField counts characters from 0 with the delimiters included, so field
    // 2 starts at 3, and its length of 1 follows directly.
    const aContainerScript scripts[] = {
        {"fields by number",
         "var r : CRecord := CRecord('|x|y|z')\n"
         "out := '' + r.Number + ' ' + r.GetField(2) + r.GetField(-1) + '[' + r.GetField(9) + "
         "'] ' + r.PutField(2, 'w') + ' ' + r.GetDelimStrD + ' ' + r.PutField(9, 'v') + ' ' + "
         "r.GetDelimStr + ' ' + r.GetDelimiter",
         "3 yz[] True |x|w|z False |x|w|z 124"},
        {"quotes on and off",
         "var r : CRecord := CRecord(';a;\"b;c\"')\nout := '' + r.Number + ' ' + r.GetField(2)\n"
         "r.NoQuotes\nout := out + ' ' + r.Number + ' ' + r.GetField(2)",
         "2 \"b;c\" 3 \"b"},
        {"a delimiter put in front, and a template",
         "var r : CRecord := CRecord('a,b', ',')\nr.SetTemplate(',name,age')\n"
         "out := r.GetDelimStr + ' ' + r.GetDelimStrD + ' ' + r.GetField('AGE') + ' ' + "
         "r.GetFieldNr('age') + ' ' + r.GetFieldName(1) + ' ' + r.PutField('name', 7) + ' ' + "
         "r.GetIntField(1) + ' ' + CRecord(3, '#').GetDelimStrD",
         "a,b ,a,b b 2 name True 7 ###"},
        {"reals truncated",
         "var r : CRecord := CRecord('|3.75|-0.5||-2.9')\n"
         "out := '' + r.GetDoubleField(1) + ' ' + r.GetDoubleField(2) + ' ' + "
         "r.GetDoubleField(3) + ' ' + r.GetDoubleField(4)",
         "3 0 0 -2"},
        {"fields inserted, appended, deleted and matched",
         "var r : CRecord := CRecord('|a|b')\n"
         "out := '' + r.InsertField(1, 'z') + r.AppendField('c') + r.DeleteField(2) + ' ' + "
         "r.GetDelimStrD + ' ' + r.Match(2, ' B ', 1) + ' ' + r.FindField('c', 1) + ' ' + "
         "r.OfsField(2) + r.LenField(2) + ' ' + r.TrimField(2, 1) + ' ' + r.Count",
         "TrueTrueTrue |z|b|c True 3 31 1 3"},
    };
    RunAll(scripts);
}

// Field numbers start at 1, so 0 names no field, and every form that takes a number needs an
// answer for it. Writers and tests answer False, FieldEmpty answers True, the number readers give
// 0 and the text readers an empty text. OfsField(0) gives 4, which is the length of |x|y. The
// closing GetDelimStrD matters as much as the answers, since it shows that no refused write
// reached the record.
TEST_F(ContainerBindings, RecordFaultsAnswerFailureValues) {
    // A count of 0 or below, or an empty delimiter, makes a record with no fields, and the same
    // values given to NewRecord leave the old |x in place. A variable declared but never assigned
    // stands for no record: the constructors answer it with an empty record, and NewRecord with a
    // text answers -1, because its result is a number and not a truth value.
    const aContainerScript scripts[] = {
        {"field number 0",
         "var r : CRecord := CRecord('|x|y')\n"
         "out := '[' + r.GetField(0) + ']' + r.PutField(0, 'a') + r.PutField(0, 5) + "
         "r.InsertField(0, 'a') + r.DeleteField(0) + r.Match(0, 'x', 1) + r.IsNumber(0) + "
         "r.PutBoolField(0, true) + r.FieldEmpty(0) + ' ' + r.OfsField(0) + ' ' + r.LenField(0) + "
         "' ' + r.TrimField(0, 1) + ' ' + r.GetIntField(0) + r.GetLongField(0) + "
         "r.GetDoubleField(0) + r.GetBoolField(0) + ' [' + r.GetFieldName(0) + '] ' + "
         "r.GetDelimStrD",
         "[]FalseFalseFalseFalseFalseFalseFalseTrue 4 0 0 000False [] |x|y"},
        {"empty delimiters and counts out of range",
         "var a : CRecord := CRecord(3, '')\nvar b : CRecord := CRecord(0, '|')\n"
         "var c : CRecord := CRecord('x', '')\nvar d : CRecord := CRecord(-2, ';')\n"
         "out := '' + a.Number + b.Number + c.Number + d.Number\n"
         "var r : CRecord := CRecord('|x')\nr.NewRecord('y', '')\nr.NewRecord(0, ';')\n"
         "r.NewRecord(-1, '')\nout := out + ' ' + r.GetDelimStrD",
         "0000 |x"},
        {"no record to copy or cut by",
         "var none : CRecord\nvar r : CRecord := CRecord('|x')\nr.NewRecord(none)\n"
         "out := '' + CRecord(none).Number + CRecord('abc', none).Number + ' ' + "
         "r.NewRecord('abc', none) + ' ' + r.GetDelimStrD",
         "00 -1 |x"},
        {"a field inserted without a name",
         "var r : CRecord := CRecord('|x')\n"
         "out := '' + r.InsertField('', '', 'v') + r.InsertField('', '', 4) + ' ' + r.GetDelimStrD",
         "FalseFalse |x"},
        {"block and file forms given nothing",
         "var r : CRecord := CRecord('|x')\n"
         "out := '' + r.BlockTo(nil) + r.ToBlock(nil) + r.ReadFile(r, true) + r.WriteFile(nil, "
         "false) + r.ReadThis(nil) + r.WriteThis(CBlock())",
         "FalseFalseFalseFalseFalseFalse"},
    };
    RunAll(scripts);
}

// Two sizes run through these rows. A block built from a text with count 0 includes the closing
// NUL, so abc gives GetSize 4, while text added piece by piece gives a GetContentSize of the
// characters alone, 4 for hiA!. Keep them apart when changing an expected number. AddByte takes
// the first character of its text, so Ax adds A, and AddChar(33) adds the exclamation mark.
TEST_F(ContainerBindings, BlocksHoldBytesAndText) {
    // A count larger than the text is held to the text with its NUL: abc with 100 gives 4, while
    // abcdef with 2 gives 2. SubBlock counts from 0, so (1, 2) on abcdef gives bc. PutBlock with 0
    // as the address writes zeros and makes 8 bytes; 12345 and -7 are no addresses the bindings
    // handed out, so the size stays 8. Reading or writing single values needs a lock first:
    // without one the getters give 0, the line calls False, and abcdef is unchanged.
    const aContainerScript scripts[] = {
        {"a fresh block",
         "var b : CBlock := CBlock()\n"
         "out := '' + b.NrChars + b.NrShorts + b.NrLongs + b.Locked + b.Empty + '[' + b.ToString "
         "+ ']'",
         "000FalseTrue[]"},
        {"text built",
         "var b : CBlock := CBlock()\nb.AddString('hi')\nb.AddByte('Ax')\nb.AddChar(33)\n"
         "out := b.ToString + ' ' + b.GetContentSize + ' ' + b.Empty",
         "hiA! 4 False"},
        {"counts held to the text",
         "out := '' + CBlock('abc', 0).GetSize + CBlock('abc', 100).GetSize + "
         "CBlock('abcdef', 2).GetSize + ' ' + CBlock('abcdef', 0).SubBlock(1, 2).ToString\n"
         "var b : CBlock := CBlock()\nb.NewBlock('xy', 50)\nout := out + ' ' + b.GetSize\n"
         "b.Copy('pqr', 9)\nout := out + b.GetSize\nb.AddBuffer('s', 40)\n"
         "out := out + b.GetSize",
         "442 bc 344"},
        {"zeros put, and an invented address",
         "var b : CBlock := CBlock()\nb.PutBlock(0, 8)\nout := '' + b.GetSize + b.Empty\n"
         "b.PutBlock(12345, 4)\nb.PutBlock(-7, 2)\nout := out + ' ' + b.GetSize",
         "8False 8"},
        {"single values and lines of an unlocked block",
         "var b : CBlock := CBlock('abcdef', 0)\nb.PutChar(0, 65)\nb.PutShort(0, 1)\n"
         "b.PutLong(0, 1)\nb.Clear(0)\nb.Reset(0)\n"
         "out := '' + b.GetChar(0) + b.GetShort(0) + b.GetLong(0) + b.GetChar + "
         "b.GetFirstLine('abcd', 5) + b.GetNextLine('', 100) + ' ' + b.ToString",
         "0000FalseFalse abcdef"},
        {"a read cursor moved past any number",
         "var b : CBlock := CBlock('ab', 0)\nb.Reset(-2147483648)\nb.BackUp(1)\nb.BackUp(-1)\n"
         "b.BackUp(-2147483648)\nout := '' + b.GetChar",
         "0"},
        {"memory asked for with no size, and created twice",
         "var b : CBlock := CBlock()\n"
         "out := '' + b.Alloc(0, 0) + b.ReAlloc(4, 0) + b.Alloc(3, 4) + b.GetSize\n"
         "b.Create(2)\nb.Free\nb.Create(2)\nb.Create(5)\nout := out + ' ' + b.GetSize",
         "FalseFalseTrue4 10"},
        {"other blocks without memory, and forms given nothing",
         "var b : CBlock := CBlock('ab', 0)\nb.AddBuffer(CBlock(), 3)\nb.AddString(CBlock())\n"
         "var none : CBlock\nb.AddString(none)\nb.AddBuffer(none, 1)\n"
         "out := '' + b.GetSize + b.BlockTo(nil) + b.ToBlock(nil) + b.ReadFile(b, true) + "
         "b.WriteFile(nil, true)",
         "3FalseFalseFalseFalse"},
    };
    RunAll(scripts);
}

using zintratest::aCellStack;

// CBLOCK's slots by number.
enum : int16_t {
    // The native tests pick a member by its number in the module and not by name, which reaches
    // one exact form of an overloaded member and lets a test set the raw cells. The numbers have
    // to agree with the module's own order; if a member is inserted there, a call here would run a
    // different one with the same cells.
    kBlockClear = 17,
    kBlockReset = 21,
    kBlockNextChar = 22,
    kBlockGetChar = 36,
    kBlockPutChar = 37,
    kBlockFirstLine = 38,
    kBlockNextLine = 39,
    kBlockGetShort = 41,
    kBlockPutLong = 45,
    kBlockGetLong = 44,
    kBlockPutBlock = 46,
};

// Works on a locked block, which the script tables do not reach. A call is built by pushing the
// object first, then the arguments from left to right, and then naming module and slot. The one
// cell stack serves the whole test, so a call that left cells behind would shift those after it.
TEST(LockedBlockBindings, ReadAndWriteOnlyInsideTheBlock) {
    // Six characters and the closing NUL make 7 bytes, at offsets 0 to 6: a, b, CR, LF, c, d, NUL.
    // The limits tried below depend on this length, so a change to the text moves them.
    TPtr<CBlock> block = new CBlock("ab\r\ncd", 0);
    ASSERT_TRUE(block->Lock());
    aCellStack s;
    // The index counts units of the value's own width, not bytes. Short 3 would cover bytes 6 and
    // 7, and byte 7 is outside, so it reads 0 although byte 6 exists; long 1 would cover bytes 4
    // to 7 and fails in the same way. Values are put together low byte first: a and b, 0x61 and
    // 0x62, give the short 0x6261.
    const struct {
        const char* name;
        int16_t slot;
        std::vector<int32_t> args;
        int32_t result;
    } reads[] = {
        {"first byte", kBlockGetChar, {0}, 'a'},
        {"last byte, the NUL", kBlockGetChar, {6}, 0},
        {"past the end", kBlockGetChar, {7}, 0},
        {"a short", kBlockGetShort, {0}, 'a' | 'b' << 8},
        {"a short past the end", kBlockGetShort, {3}, 0},
        {"a long", kBlockGetLong, {0}, int32_t('a' | 'b' << 8 | '\r' << 16 | '\n' << 24)},
        {"a long past the end", kBlockGetLong, {1}, 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        s.Object(block.Ptr());
        for (int32_t a : r.args) s.Int(a);
        ASSERT_EQ(s.Call("CBLOCK", r.slot), 0);
        EXPECT_EQ(s.Result(), r.result);
        // The stack pointer must be back at the first cell, which shows that the call took its
        // object and its arguments off, whether the read was inside the block or not.
        EXPECT_EQ(s.sp, s.cells);
    }

    s.Object(block.Ptr());
    s.Int(1);
    s.Int(233);
    s.Call("CBLOCK", kBlockPutChar);
    s.Object(block.Ptr());
    s.Int(1);
    // Long 1 covers bytes 4 to 7, one more than the block has, so nothing may be written, not even
    // the three bytes that would fit. Byte 4 still being c below shows that the write is refused
    // whole.
    s.Int(-1);
    s.Call("CBLOCK", kBlockPutLong);
    // The cast gives the expected value the same signedness as the char returned; where char is
    // signed, 233 is read back as -23 and a comparison with plain 233 would fail.
    EXPECT_EQ(block->GetChar(1), char(233));
    EXPECT_EQ(block->GetChar(4), 'c');

    // The line goes to a buffer of the size given, however short the script's text.
    s.Object(block.Ptr());
    s.Text("x");
    s.Int(100);
    s.Call("CBLOCK", kBlockFirstLine);
    EXPECT_EQ(s.Result(), 1);
    s.Object(block.Ptr());
    s.Text("");
    // The second line, cd, needs 3 bytes with its NUL. Size 2 is too small for that and the call
    // still answers 1, while size 0 below has no room even for the NUL and answers 0.
    s.Int(2);
    s.Call("CBLOCK", kBlockNextLine);
    EXPECT_EQ(s.Result(), 1);
    s.Object(block.Ptr());
    s.Text("");
    s.Int(0);
    s.Call("CBLOCK", kBlockNextLine);
    EXPECT_EQ(s.Result(), 0);

    s.Object(block.Ptr());
    // Clear fills the block with z, the NUL at offset 6 included. The cursor is then set to 6, so
    // the first NextChar gives z from the last byte, and the 0 from the second is the answer for a
    // cursor past the end and not a stored NUL.
    s.Int('z');
    s.Call("CBLOCK", kBlockClear);
    s.Object(block.Ptr());
    s.Int(6);
    s.Call("CBLOCK", kBlockReset);
    s.Object(block.Ptr());
    s.Call("CBLOCK", kBlockNextChar);
    EXPECT_EQ(s.Result(), 'z');
    s.Object(block.Ptr());
    s.Call("CBLOCK", kBlockNextChar);
    EXPECT_EQ(s.Result(), 0);
    block->Unlock();
}

// The callback given to IssueToken, which reports where the owner's bytes start and how many there
// are. The cast down is unchecked, so it may be issued for a CBlock and nothing else. It neither
// locks the block nor takes a reference; Handle returns a const pointer, and the const is dropped
// to fit the callback's type.
uint8_t* lockedBlockBytes(CAtom* owner, uint32_t& size) {
    auto* block = static_cast<CBlock*>(owner);
    size = block->GetSize();
    return static_cast<uint8_t*>(const_cast<void*>(block->Handle()));
}

TEST(LockedBlockBindings, PutBlockTakesTheBytesOfAToken) {
    TPtr<CBlock> source = new CBlock("hello", 0);
    TPtr<CBlock> target = new CBlock;
    // The token stands for 3 bytes from offset 1 of hello, which are ell. The call below asks for
    // 10, and the copy is held to the token's 3, so the target ends with size 3 and no NUL from
    // the source.
    const uint32_t token = binding::IssueToken(source.Ptr(), lockedBlockBytes, 1, 3);
    aCellStack s;
    s.Object(target.Ptr());
    s.Int(int32_t(token));
    s.Int(10);
    s.Call("CBLOCK", kBlockPutBlock);
    EXPECT_EQ(target->GetSize(), 3u);
    EXPECT_EQ(target->ToString(), "ell");

    // A number that is no token leaves the block as it was.
    s.Object(target.Ptr());
    s.Int(int32_t(token + 7));
    s.Int(4);
    s.Call("CBLOCK", kBlockPutBlock);
    EXPECT_EQ(target->ToString(), "ell");
    EXPECT_EQ(s.sp, s.cells);
}

// LeftChar is the offset where a match starts and NextChar the one just after it: b+ in abbc gives
// 1 and 3. Entry 0 is the whole match, which is why Number is 1 for a pattern without groups. The
// offsets stay in the object, and SubString applies them to whatever text it is given.
TEST_F(ContainerBindings, PatternsMatchAndGiveTheirOffsets) {
    // With (b+)(c) matched on abbc, the whole match runs from 1 to 4, group 1 from 1 to 3 and
    // group 2 from 3 to 4. On ab the whole match is cut to b, on a nothing is left, and group 1 on
    // xyz gives yz. In the block row the call with y replaces the pattern ab, so the last Match,
    // starting at 3, finds y at 4.
    const aContainerScript scripts[] = {
        {"texts between slashes",
         "out := '' + CRegX:IsRegExp('/a/') + CRegX:IsRegExp('/') + CRegX:IsRegExp('a/')",
         "TrueTrueFalse"},
        {"no pattern",
         "var r : CRegX := CRegX()\n"
         "out := '' + r.Number + ' ' + r.LeftChar(0) + ' ' + r.NextChar(0) + ' ' + "
         "(r.SubString(0, 'abc') = '') + (r.ErrorString = '') + ' ' + r.ErrorOffset",
         "0 -1 -1 FalseFalse 0"},
        {"a pattern and its offsets",
         "var r : CRegX := CRegX()\n"
         "out := '' + r.Match('/b+/', 'abbc', 0) + ' ' + r.Number + ' ' + r.LeftChar(0) + ' ' + "
         "r.NextChar(0) + ' ' + r.SubString(0, 'abbc')",
         "True 1 1 3 bb"},
        {"offsets held to a shorter subject",
         "var r : CRegX := CRegX('(b+)(c)', 0)\nr.Match('abbc', 0)\n"
         "out := r.SubString(0, 'ab') + '|' + r.SubString(0, 'a') + '|' + r.SubString(2, 'abb') + "
         "'|' + r.SubString(1, 'xyz')",
         "b|||yz"},
        {"a length past the text",
         "var r : CRegX := CRegX('c$', 0)\n"
         "out := '' + r.Match('abbc', 0, 1000, 0) + r.NextChar(0) + r.Match('abbc', 3, 9, 0)",
         "True4True"},
        {"a pattern that does not compile",
         "var r : CRegX := CRegX()\n"
         "out := '' + r.Match('a(', 'a', 0) + ' ' + r.ErrorOffset + ' ' + (r.ErrorString = '')",
         "False 2 False"},
        {"a block as the subject",
         "var r : CRegX := CRegX('ab', 0)\n"
         "out := '' + r.Match(CBlock('xxaby', 0), 0) + r.LeftChar(0) + ' ' + "
         "r.Match('y', CBlock('xxaby', 0), 0) + r.LeftChar(0) + ' ' + "
         "r.Match(CBlock('xxaby', 0), 3, 100, 0)",
         "True2 True4 True"},
    };
    RunAll(scripts);
}

TEST_F(ContainerBindings, StringItemsAndListsHoldLines) {
    const aContainerScript scripts[] = {
        {"string items",
         "var c : CStrItem := CStrItem('abc').CopyItem\n"
         "out := c.GetString + c.StrSize + c.BookSize + ' ' + CStrItem(CStrItem('q')).GetString + "
         "CStrItem:FromItem(CStrItem('r')).GetString + '[' + CStrItem().GetString + ']'",
         "abc34 qr[]"},
        {"a sorted string list",
         "var l : CStrList := CStrList()\nl.SortSpec(true, false, true, '')\n"
         "l.StrInsert('b', 4)\nl.StrInsert('A', 4)\nl.StrInsert('c', 4)\n"
         "out := l.ToString + ' ' + l.Number + ' ' + l.GotoItem(2) + l.StrItem",
         "c\nb\nA 3 Trueb"},
        {"an empty list",
         "var l : CStrList := CStrList()\n"
         "out := '' + (l.StrItem = '') + ' ' + valid(l.RecItem) + l.RecItem.Number + ' ' + "
         "l.StrSize + l.NextWord('')",
         "False True0 0False"},
        {"offsets and flags",
         "var l : CStrList := CStrList()\nl.SetOffset(17)\nl.SetWrap(true)\n"
         "out := '' + l.GetOffset + l.GetWrap",
         "17True"},
        {"a second match waits for the next line",
         "var l : CStrList := CStrList()\nl.StrInsert('a a', 3)\nl.StrInsert('b a', 3)\n"
         "out := '' + l.FindFirstString('a', false, 1) + l.Where + l.FindNextString('a', false, 1) "
         "+ l.Where + l.FindNextString('a', false, 1)",
         "True1True2False"},
        {"records from lines",
         "var l : CStrList := CStrList()\nl.StrInsert('|x|y', 3)\nl.StrInsert('p;q', 3)\n"
         "var r : CRecord := CRecord()\n"
         "out := '' + l.RecItem(1, r) + r.GetField(2) + ' ' + l.RecItem(2, r, ';') + r.GetField(1) "
         "+ "
         "' ' + l.RecItem('').Number + l.RecItem(r, '') + ' ' + l.FindFirstRecord(2, 'Y', true, 4) "
         "+ "
         "l.Where + ' ' + l.RecInsert(CRecord('#1#2'), 3) + l.StrItem",
         "Truey Truep 0False True1 True#1#2"},
        {"a word taken into no buffer of the script's",
         "var l : CStrList := CStrList()\nl.StrInsert('', 3)\n"
         "l.StrInsert('  a-word-much-longer-than-the-text words', 3)\nl.GotoHead\n"
         "out := '' + l.NextWord('') + l.Where + ' ' + l.SubList('', 0, 0, '', 0) + ' ' + "
         "l.SubList('|1', 0, 0, 'x', 100)",
         "True2 False True"},
    };
    RunAll(scripts);
}

TEST_F(ContainerBindings, AFileSearchGivesRecordsOfTheKindAsked) {
    tltest::ScratchDir files;
    tltest::WriteText(files / "a.txt", "a");
    tltest::WriteText(files / "b.txt", "bb");
    // A directory whose name fits the mask as well, so the kind asked for is what tells it from
    // the two files. Kind 1 has to count 2, and kind 2 has to give sub.txt alone.
    std::filesystem::create_directory(files / "sub.txt");
    const std::string mask = files / "*.txt";
    // The loop over the files keeps just the last kind text and a count, since the order in which
    // a directory lists its names is not fixed. The marks #, ? and $ after a name in a declaration
    // give the variable's type and are not repeated later: more? is read as more.
    const aContainerScript scripts[] = {
        {"files",
         "var s : CSearchFile := CSearchFile()\nvar r : CRecord := CRecord()\nvar n# := 0\n"
         "var more? := s.FindFirstName('MASK', 1)\nwhile more do\n  s.GetSearchData(r)\n"
         "  n := n + 1\n  out := r.GetField(9)\n  more := s.FindNextName\nendwhile\n"
         "out := out + n",
         "data2"},
        {"directories",
         "var s : CSearchFile := CSearchFile()\nvar r : CRecord := CRecord()\n"
         "out := '' + s.FindFirstName('MASK', 2)\ns.GetSearchData(r)\n"
         "out := out + r.GetField(1) + r.GetField(9) + s.FindNextName",
         "Truesub.txtdirFalse"},
        {"a search started again only once closed",
         "var s : CSearchFile := CSearchFile()\n"
         "out := '' + s.FindFirstName('MASK', 0) + s.FindFirstName('MASK', 0)\ns.CloseFind\n"
         "out := out + s.FindFirstName('MASK', 0) + s.FindFirstName('', 0)",
         "TrueFalseTrueFalse"},
    };
    for (const aContainerScript& s : scripts) {
        SCOPED_TRACE(s.name);
        std::string body = s.body;
        // The path is known only at run time, so it is put in for every MASK. The search starts
        // again from the front after a replacement, so the loop ends as long as the path does not
        // contain MASK itself.
        for (size_t at = body.find("MASK"); at != std::string::npos; at = body.find("MASK"))
            body.replace(at, 4, mask);
        ASSERT_TRUE(Run(body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// A pointer item holds its object without a reference: the script keeps it alive.
TEST(ListBindings, PtrInsertTakesNoReference) {
    TPtr<CList> list = new CList;
    TPtr<CAtom> object = new CAtom;
    // Taken while the local pointer already holds the object, so that reference is part of both
    // readings and a difference could come only from the insert.
    const uint32_t before = object->RefCount();
    aCellStack s;
    s.Object(list.Ptr());
    s.Object(object.Ptr());
    s.Int(atTail);
    ASSERT_EQ(s.Call("CLIST", 26), 0);
    EXPECT_EQ(s.Result(), 1);
    EXPECT_EQ(object->RefCount(), before);
    EXPECT_EQ(list->Number(), 1);
}

// The root module's forms run the object's own override: an object seen as a root object is
// given nothing its override would stop the process on.
TEST_F(ContainerBindings, ObjectsSeenAsRootObjectsRefuseWhatTheyCannotUse) {
    // The variables are declared as CAtom, so the calls go through the root module while the
    // objects are of other classes. The last two calls succeed, which shows that the refusals
    // above them come from the arguments and not from the way the objects are held.
    const aContainerScript scripts[] = {
        {"a list, a tree, a block and a record",
         "var a : CAtom := CList()\nvar t : CAtom := CTree()\nvar b : CAtom := CBlock('x', 0)\n"
         "var r : CAtom := CRecord('|x')\n"
         "out := '' + a.ReadFile(nil, true) + a.WriteFile(a, true) + a.ReadRemote(nil) + "
         "t.WriteRemote(t) + b.BlockTo(nil) + b.ToBlock(nil) + r.BlockTo(nil) + r.ToBlock(nil) + "
         "' ' + b.ToBlock(CBlock()) + r.ToString",
         "FalseFalseFalseFalseFalseFalseFalseFalse True|x"},
    };
    RunAll(scripts);
}

// Lists and trees of derived classes keep items of their own classes: through the generic
// procedures they take no item of another class, and no pointer item.
class COtherList : public CList {};
// These classes add no members, so in the table below an answer that differs from the one for the
// base class can come only from the object's class.
class COtherTree : public CTree {};
class COtherStrList : public CStrList {};

// Acceptance goes by the exact class and in both directions: a plain tree refuses a derived node,
// a derived tree refuses a plain one, and a derived tree takes its own kind. A plain CList is the
// open case and takes a tree node, as an item or as a pointer item.
TEST(ListBindings, ListsOfOtherClassesTakeOnlyTheirOwnItems) {
    enum : int16_t { kInsert = 19, kPtrInsert = 26 };
    const struct {
        const char* name;
        TPtr<CList> list;
        TPtr<CAtom> item;
        int16_t slot;
        int32_t result;
    } cases[] = {
        {"a plain list, any item", new CList, new CTree, kInsert, 1},
        {"a plain list, a pointer item", new CList, new CTree, kPtrInsert, 1},
        {"a derived list, an item", new COtherList, new CItem, kInsert, 0},
        {"a derived list, a pointer item", new COtherList, new CItem, kPtrInsert, 0},
        {"a plain tree, a derived node", new CTree, new COtherTree, kInsert, 0},
        {"a derived tree, a plain node", new COtherTree, new CTree, kInsert, 0},
        {"a derived tree, its own kind", new COtherTree, new COtherTree, kInsert, 1},
        {"a string list, a line", new CStrList, new CStrItem("x"), kInsert, 1},
        {"a derived string list, a line", new COtherStrList, new CStrItem("x"), kInsert, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aCellStack s;
        s.Object(c.list.Ptr());
        s.Object(c.item.Ptr());
        s.Int(atTail);
        ASSERT_EQ(s.Call("CLIST", c.slot), 0);
        EXPECT_EQ(s.Result(), c.result);
        // The result serves as the expected count too, as an accepted insert makes 1 item and a
        // refused one leaves 0. Number is called through CList here, which counts children and not
        // the node, so an empty tree gives 0.
        EXPECT_EQ(c.list->Number(), c.result);
    }
}

}  // namespace

// Items, lists, trees, blocks, records, file searches, patterns and string lists through
// scripts: what the bound members give, and the values a script may pass that the members
// would stop the process on, answered with the member's failure value instead.
#include <gtest/gtest.h>

#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

// One script: name labels a failure, body holds the statements, and out is the exact text the
// script must leave in its own variable out.
struct aContainerScript {
    const char* name;
    const char* body;
    // Results are joined without separators except where the script adds ' ', so 20 can be the two
    // numbers 2 and 0.
    const char* out;
};

class ContainerBindings : public ScriptTest {
protected:
    // A script that does not run ends this function, and the rest of its table is skipped; a wrong
    // output is noted and the next script follows. One fixture serves the whole table, so a script
    // has to assign to out before it appends to it.
    void RunAll(const aContainerScript* scripts, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(scripts[i].name);
            ASSERT_TRUE(Run(scripts[i].body)) << errorText;
            EXPECT_EQ(Out(), scripts[i].out);
        }
    }
    // Takes the array by reference so that its length is deduced and cannot fall out of step with
    // the table.
    template <size_t N>
    void RunAll(const aContainerScript (&scripts)[N]) {
        // Two arguments select the overload above, so this does not call itself.
        RunAll(scripts, N);
    }
};

TEST_F(ContainerBindings, ListsMoveTheirCursorAndKeepTheirItems) {
    // Positions count from 1, and 0 means none. With three items GotoItem(0) fails and leaves the
    // cursor on 1, GotoItem(-1) goes to the last, and GotoItem(9) fails with the cursor on 3.
    // Remove(0, false) takes the item under the cursor, which FindWhere(a) has just put on item 2;
    // 2 items remain and the cursor is on 1. Asking for Item(1) or Item(5) does not move it, so
    // Where still gives 2 in the script about neighbours.
    const aContainerScript scripts[] = {
        {"empty list",
         "var l : CList := CList()\n"
         "out := '' + l.GotoHead + l.GotoTail + l.GotoNext + l.GotoPrev + ' ' + l.Where + ' ' +"
         " l.AtHead + l.AtTail + ' ' + (not valid(l.GetHeadItem)) + (not valid(l.Remove(2, false)))",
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
         " ' ' + l.Number + ' ' + l.Where + ' ' + l.FindWhere(a) + ' ' + (not valid(a.NextSibItem))",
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

TEST_F(ContainerBindings, TreesAreBuiltWalkedAndCut) {
    // Level counts from 0 at the root, so the walk prints a12 for node a1 at level 2. Number takes
    // in the node itself and its whole subtree, 4 for r, whereas GetList.Number counts direct
    // children. In the removal script a is pointed at another node, so that cut is the one
    // variable still holding the old node; it keeps its child a1, and r counts 2, itself and b. A
    // root takes no sibling, hence the final False.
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
    // What is left is checked beside the answers. A refused removal keeps the 2 items and the
    // cursor on 2. SetImage(7) sets the normal and the select image together; the later 0, 256 and
    // 300 are refused, as are render 16 and status 256, so 7 7 3 9 stays. An item already linked
    // cannot enter another list, or its own again, and a node cannot be hung below itself or its
    // descendant, so r still counts 3 nodes.
    const aContainerScript scripts[] = {
        {"the cursor item of an empty list",
         "var l : CList := CList()\nout := '' + (not valid(l.Item))",
         "True"},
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
        {"a node in a tree, the tree's own root, or a plain item",
         "var r : CTree := CTree('r', 0)\nvar a : CTree := CTree('a', 0)\nvar b : CTree := "
         "CTree('b', 0)\nr.AddChild(a, 3)\na.AddChild(b, 3)\n"
         "var l : CList := r\n"
         "out := '' + CTree().AddChild(b, 3) + b.AddChild(r, 3) + b.InsertChild(b, 3) + "
         "b.AddSibling(r, 3) + r.AddChild(nil, 3) + l.Insert(CItem(), 3) + l.PtrInsert(b, 3) + "
         "CList().Insert(b, 3) + ' ' + r.Number + ' ' + b.GetRoot.GetText",
         "FalseFalseFalseFalseFalseFalseFalseFalse 3 r"},
        {"file forms given no file",
         "var t : CTree := CTree()\nvar l : CList := CList()\n"
         "out := '' + t.ReadFile(nil, true) + t.WriteFile(CAtom(), true) + t.ReadRemote(t) + "
         "t.WriteRemote(nil) + l.ReadFile(l, false) + l.WriteFile(nil, true) + "
         "l.ReadRemote(CItem()) + l.WriteRemote(nil)",
         "FalseFalseFalseFalseFalseFalseFalseFalse"},
    };
    RunAll(scripts);
}

}  // namespace

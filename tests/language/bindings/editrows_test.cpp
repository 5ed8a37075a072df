// The rows of the tab box, control, dialog, word-wrap, editor, text and tree window modules at
// their edges: one slot of each kind on a stack of cells made by hand, with the class test that
// keeps the classes sharing a type code apart, and the fault scripts the process survives, each
// with what it answers (or the run-time error that ends it).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/runtime/interpreter.h"
#include "platform/gui/msgbox.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "window/editing/commands.h"
#include "window/editing/editor.h"
#include "window/editing/textwin.h"
#include "window/editing/wrap.h"
#include "window/system/controls/checkbox.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"
#include "window/system/windows/simple.h"
#include "window/topics/tpathvalue.h"

namespace {

using zintratest::aCellStack;
using zintratest::aRowCase;
using zintratest::RunRows;

// The three kinds of check here need an application object, which the fixture supplies as app for
// the windows and dialogs. Two tests put cells on a stack and call a module's slot directly, so
// they see the cells it leaves. The last runs whole scripts and compares the text in out and the
// run-time error code.
class EditRows : public zintratest::AppScriptTest {};

TEST_F(EditRows, OneSlotOfEachKind) {
    // The receiver cell of the static row. A static slot has no use for it, so it must come
    // through the call neither consumed nor kept, which the count at the end checks.
    TPtr<CAtom> under = new CAtom;
    TPtr<CWrapText> text = new CWrapText;
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("alpha beta", atTail);
    lines->StrInsert("gamma", atTail);
    text->SetList(lines);
    // The editor shares the model with this test and takes its own reference, so text stands at
    // two references for as long as editor lives.
    TPtr<CEditor> editor = new CEditor(nullptr, text, true);
    TPtr<CWrapItem> item = new CWrapItem("line");
    TPtr<CWrapCaret> caret = new CWrapCaret(0, 2, 3);
    // Its result is set to int16_t(40000), which is 40000 - 65536 = -25536 in a signed 16-bit
    // word. The row must widen that with its sign, so the script sees -25536 and not 40000.
    TPtr<CDialog> dialog = new CDialog(app, TPtr<CRect>(), 0, "d");
    const auto none = [](aCellStack&) {};
    // Each row names its module and slot, the receiver, a step that pushes the arguments, the
    // pushed answer written as text, and an optional look at the cells afterwards. The last
    // number, given for the static row alone, is for the cell that still lies under the answer.
    const aRowCase rows[] = {
        {"static: a new point above what lies under", "CBUTTON", "DefaultButtonSize", under.Ptr(),
         none, "object",
         [](aCellStack& s) {
             EXPECT_EQ(s.Take<CPoint>()->X(), 70);
             // The slot pushed its point on top and left cell 1 as it was, still holding an
             // object.
             EXPECT_EQ(s.cells[1].typ, uintptr_t(tCom));
         },
         1},
        {"new: an inline constructor", "CWRAPCARET", "CWrapCaret,#,#,#", nullptr,
         [](aCellStack& s) { s.Int(1).Int(5).Int(3); }, "object",
         [](aCellStack& s) { EXPECT_FALSE(s.Take<CWrapCaret>()->IsRaw()); }},
        {"own: a copy, independent of its source", "CWRAPCARET", "CWrapCaret,CWrapCaret", nullptr,
         [&](aCellStack& s) { s.Object(caret.Ptr()); }, "object",
         [&](aCellStack& s) {
             TPtr<CWrapCaret> copy = s.Take<CWrapCaret>();
             copy->SetLine(9);
             EXPECT_EQ(caret->GetLine(), 2);
             EXPECT_EQ(copy->GetColumn(), 3);
         }},
        {"inline: a flag of the line", "CWRAPITEM", "GetFlag", item.Ptr(), none, "bool 0", nullptr},
        {"inline: a result word widened from 16 bits", "CDIALOG", "GetResult", dialog.Ptr(),
         [&](aCellStack&) { dialog->SetResult(int16_t(40000)); }, "int -25536", nullptr},
        {"a member writes four cells back", "CEDITOR", "GetBlock,#,#,#,#", editor.Ptr(),
         [&](aCellStack& s) {
             // The block is set on the editor itself and the four arguments go in as zeros, so any
             // number found in the cells later can only have come from the slot.
             editor->SetBlock(1, 2, 2, 3);
             s.Int(0).Int(0).Int(0).Int(0);
         },
         "bool 1",
         [](aCellStack& s) {
             // Cell 1 is the receiver, so the four arguments lie in cells 2 to 5 and must now hold
             // 1, 2, 2, 3, in the order SetBlock was given them.
             EXPECT_EQ(int32_t(s.cells[2].val), 1);
             EXPECT_EQ(int32_t(s.cells[3].val), 2);
             EXPECT_EQ(int32_t(s.cells[4].val), 2);
             EXPECT_EQ(int32_t(s.cells[5].val), 3);
         }},
        {"a kept text before any find: a null text", "CEDITOR", "FoundText", editor.Ptr(), none,
         "text null", nullptr},
        {"a text of one command byte", "CTEXTWINDOW", "NewLine",
         new CTextWindow(app, TPtr<CRect>(), 0, "t"), none, "text '\xB4'", nullptr},
        {"a position the model reads through, given none", "CWRAPTEXT", "WrapToRaw,CWrapCaret",
         text.Ptr(), [](aCellStack& s) { s.Object(nullptr); }, "bool 0", nullptr},
        {"a reference parameter of the model", "CWRAPTEXT", "GetPlace,CWrapCaret,#", text.Ptr(),
         [&](aCellStack& s) { s.Object(caret.Ptr()).Int(-1); }, "int 2",
         [](aCellStack& s) { EXPECT_EQ(int32_t(s.cells[3].val), 3); }},
    };
    RunRows(rows);
    // Just the test's own pointer is left: a slot that kept or dropped the object beneath its
    // answer would change this count.
    EXPECT_EQ(under->RefCount(), 1u);
    EXPECT_EQ(text->RefCount(), 2u) << "the model and its editor";
}

// Classes that share a type code pass one another's type checks; the rows test the class
// itself, and a receiver of the other class reaches no member.
TEST_F(EditRows, ClassesSharingATypeCodeReachOnlyTheirOwnRows) {
    TPtr<CWrapItem> item = new CWrapItem("x");
    TPtr<CWrapText> text = new CWrapText;
    TPtr<CTPathItem> pathItem = new CTPathItem;
    // Each case pairs a slot with a receiver of a class it was not written for. The receivers are
    // borrowed pointers; the TPtr variables above own the objects and must outlive the loop.
    const struct {
        const char* name;
        const char* module;
        const char* row;
        CAtom* receiver;
    } cases[] = {
        {"a line to the model's row", "CWRAPTEXT", "GotoHead", item.Ptr()},
        {"the model to a line's setter", "CWRAPITEM", "SetFlag,?", text.Ptr()},
        {"a path item to a position's setter", "CWRAPCARET", "SetLine,#", pathItem.Ptr()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise of the test: if a receiver had another type code, the plain type
        // check could turn it away and the class test would never be reached.
        EXPECT_EQ(c.receiver->Ima() == 1000 || c.receiver->Ima() == 1001, true);
        const aSlot* row = aCellStack::Exported(c.module, c.row);
        ASSERT_NE(row, nullptr);
        aCellStack stack;
        stack.Object(c.receiver);
        // The rows used here take one argument at most, and the integer 1 serves both the flag and
        // the line number. A case with more parameters would need more cells pushed.
        if (row->paramCount) stack.Int(1);
        // The refusal has to come back as an error code from the slot. Reaching the member would
        // treat the object's memory as that of an unrelated class.
        EXPECT_EQ(stack.Call(*row), kWrongClass);
        while (stack.Depth() > 0) (stack.sp--)->Release();
    }
    // The refused calls must leave no trace: the line's flag still reads false, and with the cells
    // released the path item is back to the one reference of its TPtr.
    EXPECT_FALSE(item->GetFlag());
    EXPECT_EQ(pathItem->RefCount(), 1u);
    // The type checks: a button is a control, a label is not; a radio button is a check box.
    const auto passes = [](const char* module, CAtom* object) {
        aVar cell;
        cell.typ = tCom;
        cell.val = reinterpret_cast<uintptr_t>(object);
        const bool passed = FindBuiltIn(module)->table->check(&cell);
        // The cell was given the bare pointer without adding a reference. Marking it tUnknown
        // before it goes out of scope ends its claim to an object it never owned.
        cell.typ = tUnknown;
        return passed;
    };
    TPtr<CButton> button = new CButton(app, TPtr<CRect>(), 0, "b");
    TPtr<CStaticWindow> label = new CStaticWindow(app, TPtr<CRect>(), 0, "l");
    TPtr<CRadioButton> radio = new CRadioButton(app, TPtr<CRect>(), 0, "r", "");
    EXPECT_TRUE(passes("CCONTROL", button.Ptr()));
    EXPECT_FALSE(passes("CCONTROL", label.Ptr()));
    EXPECT_TRUE(passes("CCHECKBOX", radio.Ptr()));
    // Checks follow the class tree over more than one step: the radio button passes as a check box
    // and also as a static window, the class of the label that is refused as a control.
    EXPECT_TRUE(passes("CSTATICWINDOW", radio.Ptr()));
}

// The editor through its rows, given command bytes as a host gives them: each case starts from
// the same two lines, its cursor at the top, and runs its steps.
TEST_F(EditRows, TheEditorEditsThroughItsRows) {
    // Typed characters and commands travel in the same input text, a command being a single byte.
    // Holding each one as a string lets the cases below join them with +.
    const std::string split(1, char(ED_SPLIT));
    const std::string right(1, char(ED_RIGHTCHAR));
    const std::string markBegin(1, char(ED_MARKBLOCKBEGIN));
    const std::string markEnd(1, char(ED_MARKBLOCKEND));
    const std::string deleteBlock(1, char(ED_DELETEBLOCK));
    const std::string copyBlock(1, char(ED_COPYBLOCK));
    const std::string paste(1, char(ED_PASTEBLOCK));
    const std::string down(1, char(ED_DOWNLINE));
    const std::string again(1, char(ED_REPEATFIND));
    const std::string replace(1, char(ED_REPLACESTRING));
    // In the cut, six steps right from the top cover "hello " with its space, so "world" is left.
    // In the copy, five steps cover "hello" and leave the cursor at column 5; one line down that
    // is between "secon" and "d", where the paste lands. The replacement is given no new text, so
    // each "o" it reaches is taken out: first the one in "hello", then the one in "world", while
    // the one in "second" stays.
    const struct {
        const char* name;
        const char* find;  // given to SetFindArg first, when not null
        std::string input;
        const char* lines;  // the lines after it, joined by '|'
        const char* found;  // what FoundText pushes then
    } cases[] = {
        {"typed", nullptr, "ab", "abhello world|second", "text null"},
        {"a line split", nullptr, right + right + split, "he|llo world|second", "text null"},
        {"a block cut", nullptr,
         markBegin + right + right + right + right + right + right + markEnd + deleteBlock,
         "world|second", "text null"},
        {"a block copied and pasted on the next line", nullptr,
         markBegin + right + right + right + right + right + markEnd + copyBlock + down + paste,
         "hello world|seconhellod", "text null"},
        {"a find", "world", again, "hello world|second", "text 'world'"},
        {"a find that fails", "nothing", again, "hello world|second", "text null"},
        {"a replacement, then another", "o", replace + again, "hell wrld|second", "text null"},
    };
    const aSlot* edit = aCellStack::Exported("CEDITOR", "Edit,$,#,#");
    const aSlot* findArg = aCellStack::Exported("CEDITOR", "SetFindArg,$");
    const aSlot* found = aCellStack::Exported("CEDITOR", "FoundText");
    ASSERT_TRUE(edit && findArg && found);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> lines = new CStrList;
        lines->StrInsert("hello world", atTail);
        lines->StrInsert("second", atTail);
        TPtr<CWrapText> text = new CWrapText;
        text->SetList(lines);
        // A new model and editor for each case, so that no cursor, block or find text is carried
        // over from the case before.
        TPtr<CEditor> editor = new CEditor(nullptr, text, true);
        if (c.find) {
            aCellStack stack;
            stack.Object(editor.Ptr()).Text(c.find);
            EXPECT_EQ(stack.Call(*findArg), 0);
        }
        // Gives any message box the editor raises an answer in advance, since nobody is there to
        // press a button.
        gui::QueueMessageBoxAnswer(gui::IDOK);
        aCellStack stack;
        stack.Object(editor.Ptr()).Text(c.input.c_str()).Int(1).Int(10);
        EXPECT_EQ(stack.Call(*edit), 0);
        // Releases the top cell, which holds the result of Edit, and steps sp down. The same stack
        // can then take the editor again as the receiver of FoundText.
        stack.sp--->Release();
        stack.Object(editor.Ptr());
        EXPECT_EQ(stack.Call(*found), 0);
        EXPECT_EQ(stack.Pushed(), c.found);
        stack.sp--->Release();
        std::string joined;
        TPtr<CStrList> now = text->GetList();
        // The lines are read from the model's list, not through the editor, so the comparison
        // shows what really was stored. The walk moves the list's own current position.
        for (bool more = now->GotoHead(); more; more = now->GotoNext()) {
            joined += (joined.empty() ? "" : "|") + now->StrItem();
        }
        EXPECT_EQ(joined, c.lines);
        // A case that raised no box leaves its answer queued; without this the next case would
        // start with two.
        gui::ClearMessageBoxAnswers();
    }
}

// Each script gives what a member would stop the process at, or read through; the process
// goes on, and the script gets the answer in its row.
TEST_F(EditRows, TheProcessSurvivesEveryFaultScript) {
    // A code of 0 means the script must run to its end. The table tries both sides of a limit
    // where there is one: rendition 15 is set and read back, while 16 and 65535 are passed over.
    // For the model given no position, eight members answer False and GetPlace answers 0. The
    // plain line put into the list stays one entry, yet wraps to more than one line at width 40,
    // and its entry then reports type code 1001.
    const struct {
        const char* name;
        const char* body;
        const char* out;
        int32_t code;
    } cases[] = {
        {"renditions outside the sixteen",
         "var t : CTreeWindow := CTreeWindow(System.App, CRect(0, 0, 50, 50), 0, 'tree')\n"
         "var f : CFont := CFont()\nvar c : CColor := CColor('#FF0000')\n"
         "t.SetRendition(16, f, c, c, false)\nt.SetRendition(65535, nil, nil, nil, true)\n"
         "t.GetRendition(16, f, c, c)\nt.SetRendition(15, f, c, c, false)\n"
         "t.GetRendition(15, f, c, c)\nout := string(c.GetColor)",
         "True", 0},
        {"a copy of no position", "var none : CWrapCaret\nvar c : CWrapCaret := CWrapCaret(none)",
         "", zeNilObject},
        {"the model given no position or list",
         "var w : CWrapText := CWrapText()\nvar none : CWrapCaret\nvar col# := 0\n"
         "w.SetList(nil)\nw.Where(none)\nout := string(w.WrapToRaw(none)) + "
         "string(w.RawToWrap(none)) + string(w.GotoHead(none)) + string(w.GotoNext(none)) + "
         "string(w.FindString('x', none, false, 1)) + string(w.Split(none)) + "
         "string(w.Join(none)) + string(w.Remove(none)) + w.GetPlace(none, col)",
         "FalseFalseFalseFalseFalseFalseFalseFalse0", 0},
        {"an editor over no text", "out := string(valid(CEditor(nil, nil, true)))", "False", 0},
        {"views given no list, no payload, no nodes",
         "var t : CTextWindow := CTextWindow(System.App, CRect(0, 0, 80, 50), 0, 'text')\n"
         "t.SetList(nil)\nvar shown? := t.Open\nt.Edit('typed')\n"
         "var r : CTreeWindow := CTreeWindow(System.App, CRect(0, 0, 80, 50), 0, 'tree')\n"
         "r.SetTree(nil)\nout := string(t.Dragging(nil, 1)) + string(r.Dragging(nil, 1)) + "
         "string(valid(r.GetNextVisible(nil))) + string(valid(r.GetNextVisible(nil, 2))) + "
         "string(valid(r.GetPrevVisible(nil, 2))) + string(valid(r.GetLastVisible(nil))) + "
         "string(valid(r.PointToNode(CPoint(1, 1)))) + string(r.IsRoot(nil))\nt.Close",
         "FalseFalseFalseFalseFalseFalseFalseFalse", 0},
        {"a line before the first removed, a sorted place while wrapping",
         "var l : CStrList := CStrList()\nl.StrInsert('hello', 3)\nvar w : CWrapText := "
         "CWrapText()\n"
         "w.SetList(l)\nout := string(w.Remove(CWrapCaret(1, -3, 0))) + "
         "string(w.Remove(CWrapCaret(0, -3, 0))) + ' '\nw.Wrap(true)\n"
         "out := out + string(w.Insert('x', 4)) + string(w.Insert('y', 5)) + w.TheList.Number",
         "FalseFalse FalseFalse1", 0},
        {"a plain line put into the model's own list, then wrapped",
         "var w : CWrapText := CWrapText()\nvar f : CFont := CFont()\nw.SetFont(f)\n"
         "w.SetWide(40)\nout := string(w.TheList.StrInsert('a plain line of words', 3))\n"
         "w.Wrap(true)\nw.WrapLines(1)\nout := out + ' ' + w.TheList.Number + ' ' + "
         "string(w.GetLineNr > 1) + ' ' + w.TheList.Item(1).Ima + ' ' + string(w.GotoHead) + "
         "w.StrItem",
         "True 1 True 1001 Truea ", 0},
        {"a tree window centring a node before it painted",
         "var t : CTreeWindow := CTreeWindow(System.App, CRect(0, 0, 100, 80), 0, 'tree')\n"
         "var root : CTree := CTree()\nt.SetTree(root)\nt.EnsureVisible(root, 3, true)\n"
         "var shown? := t.Open\nt.EnsureVisible(CTree(), 3, true)\nt.Close\nout := 'placed'",
         "placed", 0},
        {"the next tab stop of a dialog without children",
         "var d : CDialog := CDialog(System.App, CRect(0, 0, 50, 50), 0, 'empty')\n"
         "out := string(valid(d.FindNextTabWindow)) + string(valid(d.FindActiveWindow))",
         "FalseFalse", 0},
        {"an editor whose window went",
         "var l : CStrList := CStrList()\nl.StrInsert('hello', 3)\n"
         "var t : CTextWindow := CTextWindow(System.App, CRect(0, 0, 100, 80), 0, l, 't', true)\n"
         "var e : CEditor := t.Editor\nvar split$ := t.NewLine\nt.Close\n"
         "System.App.RemoveChild(t)\nt := CTextWindow(System.App, CRect(0, 0, 5, 5), 0, 'other')\n"
         "out := string(e.Edit('x' + split, 1, 5))",
         "True", 0},
        {"a status bar on what is no window",
         "out := string(valid(CStatusWindow(CAtom(), 1, 0, ',1')))", "False", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ran = RunWith(c.body);
        // The code is compared whether or not the script ran, so a script that stops when it
        // should finish fails here, with the run-time error's text shown.
        EXPECT_EQ(code, c.code) << errorText;
        // A script ended by its expected error never got to set out, so there is no answer to
        // compare.
        if (ran) {
            EXPECT_EQ(Out(), c.out);
        }
    }
}

}  // namespace

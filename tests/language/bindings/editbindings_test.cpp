// The dialog, word-wrap, editor, text window and tree window modules through scripts, run as a
// mode runs them, headless: dialogs answered by the test and their results, entry dialogs with
// recall, the common dialogs, the wrap model's positions and lines, and the views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/config/prefs.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/language/apploop.h"
#include "tests/language/bindings/dialogscript.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"

namespace {

using zintratest::aWindowScript;

// Runs scripts that make dialogs, text models, editors and tree windows, and compares the text
// each leaves in out with an expected one. Answers to modal dialogs are queued before the script
// starts, and the calls then take them in order, so a script and its queue must match. Where a
// test has to look at an object from C++ or use it in a second script, the script keeps it in a
// runtime global, which the test releases at the end. One test switches real dialogs on and ends
// one with a click.
class EditBindings : public zintratest::AppLoopTest {
protected:
    void TearDown() override {
        // The queues belong to the gui layer and not to the fixture, so answers a failed test did
        // not use would otherwise be taken by the next one.
        gui::ClearMessageBoxAnswers();
        gui::ClearCommonAnswers();
        AppLoopTest::TearDown();
    }
};

TEST_F(EditBindings, DialogsAnswerWithTheirCodes) {
    // Taken in order: the first answer ends the form's Run in the first script, the second the
    // message box in the next.
    gui::QueueMessageBoxAnswer(gui::IDOK);
    gui::QueueMessageBoxAnswer(gui::IDYES);
    // Run gives the button's code as 33797, but GetResult gives it as a signed 16-bit number:
    // 33797 - 65536 = -31739. In the same way SetResult(40000) reads back as 40000 - 65536 =
    // -25536. A script that compares GetResult with a code above 32767 must allow for this. In the
    // edit field row, the caret set to 2 is still 2 after the selections and the second SetText.
    const aWindowScript scripts[] = {
        {"a dialog of fields, boxes and buttons, ended by Ok",
         "var d : CDialog := CDialog(System.App, CRect(40, 40, 300, 200), 4194304, 'Form')\n"
         "var e : CEditWindow := CEditWindow(d, CRect(8, 8, 120, 20), 0, 'name')\n"
         "var g : CGroupBox := CGroupBox(d, CRect(8, 40, 150, 70), 0, 'Group', 'g')\n"
         "var c : CCheckBox := CCheckBox(d, CRect(140, 8, 0, 0), 0, 'Check', '')\n"
         "var b : CButton := CButton(d, CRect(200, 120, 0, 0), 0, 'Done', 33797, 0)\n"
         "d.SetResult(-1)\nout := '' + d.GetResult + ' ' + d.Run + ' ' + d.GetResult + ' '\n"
         "d.SetResult(40000)\nout := out + d.GetResult + ' ' + d.Ima + ' ' + e.Ima",
         "-1 33797 -31739 -25536 122 126"},
        {"a message box answers Yes",
         "var m : CMessageBox := CMessageBox('Title', 'Go on?', 16777216)\n"
         "out := '' + m.Run + ' ' + m.Ima + ' ' + CMessageBox('T', 'x').Ima",
         "33799 149 149"},
        {"an edit field's text, caret and selection",
         "var d : CDialog := CDialog(System.App, CRect(40, 40, 300, 200), 0, 'Form')\n"
         "var e : CEditWindow := CEditWindow(d, CRect(8, 8, 120, 20), 0, 'name', 5, true)\n"
         "e.SetText('abcdefgh')\ne.SetCursor(2)\ne.Select(3, 1)\ne.SelectAll\n"
         "e.SetValidator(CValidate(''))\ne.SetText('xy', 10)\n"
         "out := '' + e.GetCursor + ' ' + string(e.IsModified) + ' ' + string(e.OnEvent(nil)) + "
         "' ' + string(e.GetSize.GetX > 0) + string(e.GetMinSize.GetY > 0) + ' ' + "
         "string(e.Close)",
         "2 False False TrueTrue True"},
    };
    RunAll(scripts, std::size(scripts));
}

// The dialog runs for real: a click the test queued on its button ends it with the button's
// code, 0x8405.
TEST_F(EditBindings, AClickOnAButtonEndsTheDialog) {
    // Globals outlast a run, so the test can reach the dialog and its button between two scripts.
    // The same declarations are passed again so that the second script can name D.
    const char* globals = "glb D : CDialog\nglb B : CButton\n";
    ASSERT_TRUE(RunWith(std::string(zintratest::kDialogScript) + "out := '' + D.Ima", globals))
        << errorText;
    ASSERT_EQ(Out(), "122");
    CDialog* dialog = Held<CDialog>("D");
    CButton* button = Held<CButton>("B");
    ASSERT_TRUE(dialog && button);
    // Shown where Run shows it, so that the click finds the button.
    ASSERT_TRUE(dialog->Open());
    // Lets the window handle its waiting events before its pixels are read.
    Pump();
    const gui::test::Pixels shown = gui::test::ReadWindow(dialog->GetWindowPtr());
    // Saves a picture for a person to look at when the variable names a folder; the result of the
    // test does not depend on it.
    if (const char* shots = std::getenv("TOLVANE_TEST_SHOTS")) {
        gui::test::SavePng(shown, (std::string(shots) + "/script-dialog.png").c_str());
    }
    // An empty text means no complaint; otherwise the failure prints what the helper found.
    EXPECT_EQ(zintratest::ControlsWhereLaidOut(shown), "");
    gui::RECT outer{};
    gui::GetWindowRect(button->GetWindowPtr(), &outer);
    // From here Run waits for real input instead of taking a queued answer. The click goes in
    // before Run is called, because Run does not come back until the dialog ends.
    gui::test::RunDialogsForReal(true);
    gui::test::Click((outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2);
    // The outcome is kept rather than asserted at once, so that real dialogs are switched off
    // again even when the script fails. Left on, they would make later tests wait for input.
    const bool ran =
        RunWith("out := '' + D.Run + ' ' + D.GetResult + ' ' + string(D.IsOpen)", globals);
    gui::test::RunDialogsForReal(false);
    ASSERT_TRUE(ran) << errorText;
    EXPECT_EQ(Out(), "33797 -31739 False");
    runtime->ReleaseGlb("D");
    runtime->ReleaseGlb("B");
}

// The values an entry with recall gives are kept in the preferences for the next dialog.
TEST_F(EditBindings, AnEntryDialogRemembersByLabel) {
    const std::string file = dir.Path() + "/prefs.kpf";
    tltest::WriteText(file, "<?xml version=\"1.0\"?>\n<preferences></preferences>\n");
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    // One answer for each Accept that is expected to succeed: Entries, Again and None. The calls
    // with a list and with nil give False and have no answer of their own.
    for (int i = 0; i < 3; ++i) gui::QueueMessageBoxAnswer(gui::IDOK);
    // The order of the rows matters: the second offers an empty Name and gets Ada back because the
    // first stored it under the same recall key. The third has neither key accepted, so its empty
    // Name stays empty. A name without an entry prints as nothing yet is not equal to '', as the
    // False before the brackets shows.
    const aWindowScript scripts[] = {
        {"values read back by label, none for a name no entry has",
         "var a : CAcceptDialog := CAcceptDialog(System.App)\na.SetRecall('script/form')\n"
         "a.SetEntry('Name', 'Ada', 'E', 20, true)\n"
         "a.SetEntry('Ready', 'true', 'C', 0, 'a tip', false)\n"
         "out := string(a.Accept('Entries')) + ' ' + a.GetAcceptValue('Name') + ' ' + "
         "a.GetAcceptValue('Ready') + ' ' + string(a.GetAcceptValue('Other') = '') + '[' + "
         "a.GetAcceptValue('Other') + '] ' + a.Ima",
         "True Ada True False[] 103"},
        {"an empty value recalled",
         "var a : CAcceptDialog := CAcceptDialog(System.App)\na.SetRecall('script/form')\n"
         "a.SetEntry('Name', '', 'E', 20, true)\nvar l : CStrList := CStrList()\n"
         "out := string(a.Accept('Again')) + ' ' + a.GetAcceptValue('Name') + ' ' + "
         "string(a.Accept(l)) + string(a.Accept('t', nil)) + string(a.OnEvent(nil))",
         "True Ada FalseFalseFalse"},
        {"keys that name no recall list leave the dialog without a store",
         "var a : CAcceptDialog := CAcceptDialog(System.App)\na.SetRecall('')\n"
         "a.SetRecall(pad('k', 1004))\na.SetEntry('Name', '', 'E', 20, true)\n"
         "out := string(a.Accept('None')) + ' [' + a.GetAcceptValue('Name') + ']'",
         "True []"},
    };
    RunAll(scripts, std::size(scripts));
    // The preferences are one shared instance, so it is removed here to keep Ada out of later
    // tests.
    CPreferences::DeleteInstance();
}

TEST_F(EditBindings, CommonDialogsAnsweredAndCancelled) {
    // Each kind of dialog gets a choice and then a Cancel. The save dialog takes the path and the
    // open dialog the Cancel; the two font calls and the two colour calls share their answers in
    // the same way.
    gui::QueueFileAnswer("/tmp/chosen.txt");
    gui::QueueCommonCancel(gui::CommonDialog::File);
    gui::LOGFONT font{};
    font.lfHeight = 14;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "DejaVu Sans");
    gui::QueueFontAnswer(font);
    gui::QueueCommonCancel(gui::CommonDialog::Font);
    gui::QueueColorAnswer(0x00336699);
    gui::QueueCommonCancel(gui::CommonDialog::Color);
    const char* globals = "glb C : CColor\n";
    // The cancelled open is expected to print False for the comparison with '', so a script cannot
    // detect Cancel by that test. The chosen font comes back in the record, with its face name in
    // field 1, while the cancelled font call gives 0. The colour starts black so that a choice can
    // be told from no change.
    ASSERT_TRUE(
        RunWith("var d : CDialogs := CDialogs()\nvar r : CRecord := CRecord(',,,,')\n"
                "C := CColor('#000000')\n"
                "out := d.GetSaveFileNameA(nil, 'Save', '|Text|*.txt') + ' ' + "
                "string(d.GetOpenFileNameA(nil, 'Open', '|All|*.*') = '') + ' ' + "
                "string(d.GetFontFromUser(nil, r) <> 0) + ' ' + r.GetField(1) + ' ' + "
                "d.GetNamedFontFromUser(nil, r) + ' ' + d.Ima\nd.GetColorFromUser(nil, C)",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "/tmp/chosen.txt False True DejaVu Sans 0 123");
    EXPECT_EQ(Held<CColor>("C")->GetColor(), 0x00336699u) << "the choice, in the script's colour";
    ASSERT_TRUE(RunWith("CDialogs().GetColorFromUser(nil, C)", globals)) << errorText;
    EXPECT_EQ(Held<CColor>("C")->GetColor(), 0x00336699u) << "Cancel leaves it";
    runtime->ReleaseGlb("C");
}

TEST_F(EditBindings, TheWrapModelsPositionsAndLines) {
    // Goes in front of each body below, so a body can use w, a model of two lines, without making
    // it.
    const char* model =
        "var l : CStrList := CStrList()\nl.StrInsert('alpha beta gamma', 3)\n"
        "l.StrInsert('delta', 3)\nvar w : CWrapText := CWrapText()\nw.SetList(l)\n";
    // The wrapped row checks only for more than 2 lines, since the exact number depends on the
    // font's widths; unwrapping must bring back 2. In the walking row, RawToWrap and WrapToRaw
    // change the caret they are given, as IsRaw shows. In the last row the count goes from 2 to 3
    // by the insert, 4 by the split, 3 by the join and 2 by the removal, and the list beneath
    // follows.
    const aWindowScript scripts[] = {
        {"positions raw and displayed, copies independent",
         "var p : CWrapCaret := CWrapCaret(1, 5, 3)\nvar r : CWrapCaret := CWrapCaret(0, 5, 3)\n"
         "var q : CWrapCaret := CWrapCaret(p)\nq.SetLine(9)\nq.SetColumn(-1)\n"
         "out := string(p.IsRaw) + string(r.IsRaw) + ' ' + p.GetLine + ',' + p.GetColumn + ' ' + "
         "q.GetLine + ',' + q.GetColumn + ' ' + p.Ima",
         "FalseTrue 5,3 9,-1 1000"},
        {"lines and their flag",
         "var a : CWrapItem := CWrapItem()\nvar b : CWrapItem := CWrapItem('text')\n"
         "var c : CWrapItem := CWrapItem(CStrItem('copy'))\n"
         "var d : CWrapItem := CWrapItem:FromItem(CStrItem('plain'))\n"
         "out := string(a.GetFlag) + ' '\na.SetFlag(true)\nout := out + string(a.GetFlag)\n"
         "a.Clear\nout := out + string(a.GetFlag) + ' ' + b.Ima + c.Ima + d.Ima",
         "False TrueFalse 100110011001"},
        {"an empty model has no line to reach",
         "var e : CWrapText := CWrapText()\nout := string(e.IsEmpty) + ' ' + e.Size + ' [' + "
         "e.StrItem + '] ' + e.IChar + ' '\ne.IChar(7)\nout := out + e.IChar + ' ' + e.Ima",
         "True -1 [] 1 1 1001"},
        {"a text unwrapped and wrapped by width",
         "out := '' + w.GetLineNr + ' ' + w.CurrentLine + string(w.IsFirstLine) + "
         "string(w.IsLastLine) + ' ' + w.StrItem + ' '\nvar f : CFont := CFont()\n"
         "f.Open(nil, 'DejaVu Sans Mono', 0, 0, 12, false)\nw.SetFont(f)\nw.SetWide(60)\n"
         "w.Wrap(true)\nout := out + string(w.GetWrap) + w.GetWide + ' ' + string(w.GetLineNr > "
         "2) + ' '\nw.Wrap(false)\nout := out + w.GetLineNr + ' ' + string(w.IsEmpty)",
         "2 1TrueFalse alpha beta gamma True60 True 2 False"},
        {"walking, finding and converting",
         "var c : CWrapCaret := CWrapCaret(0, 1, 0)\n"
         "out := string(w.GotoTail) + w.CurrentLine + string(w.IsLastLine) + ' ' + "
         "string(w.GotoItem(7)) + ' ' + string(w.FindFirstString('delta', c, false, 1)) + "
         "c.GetLine + ' ' + string(w.FindString('zzz', c, false, 1)) + ' '\n"
         "var d : CWrapCaret := w.SetPlace(2, 1)\nvar col# := 0\n"
         "out := out + d.GetLine + ',' + d.GetColumn + ' ' + string(w.RawToWrap(d)) + "
         "string(d.IsRaw) + ' ' + string(w.WrapToRaw(d)) + string(d.IsRaw) + ' ' + "
         "w.GetPlace(d, col)",
         "True2True False True2 False 2,1 TrueFalse TrueTrue 2"},
        {"lines inserted, replaced, split, joined and removed",
         "var c : CWrapCaret := CWrapCaret(0, 1, 5)\n"
         "out := string(w.Insert('first', 1)) + w.GetLineNr + ' ' + string(w.GotoHead) + "
         "w.StrItem + ' ' + string(w.Replace('zero')) + w.StrItem + ' '\n"
         "c.SetLine(2)\nvar split? := w.Split(c)\nout := out + w.GetLineNr + ' ' + "
         "string(w.Join(c)) + w.GetLineNr + ' ' + string(w.Remove(c)) + w.GetLineNr + ' ' + "
         "string(w.IsDirty(0)) + ' ' + w.GetList.Number + ' ' + w.TheList.Number",
         "True3 Truefirst Truezero 4 True3 True2 True 2 2"},
    };
    for (const aWindowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(RunWith(std::string(model) + s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

TEST_F(EditBindings, TextAndTreeWindows) {
    const aWindowScript scripts[] = {
        {"a text window over a list, typed into, split and marked",
         "var l : CStrList := CStrList()\nl.StrInsert('one two', 3)\nl.StrInsert('three', 3)\n"
         "var t : CTextWindow := CTextWindow(System.App, CRect(10, 10, 300, 200), 0, l, 'Text', "
         "true)\nout := string(t.Open) + ' ' + t.GetList.Number + ' '\n"
         "t.Edit('ab' + t.NewLine)\nout := out + t.GetList.Number + ' ' + string(t.IsDirty(0)) + "
         "' ' + t.Where.GetY + ' ' + string(t.ClearMark) + string(t.MarkSelected) + "
         "string(valid(t.GetMarkedList)) + ' [' + t.GetMarkedString(10) + '] ' + "
         "t.Editor.Ima + ' ' + t.TopLine + ' ' + string(t.Wrap) + ' '\nt.Wrap(true)\n"
         "t.SetScrollBand(3)\nt.SetWheelScroll(2)\nt.SetDirty(false, 0)\n"
         "out := out + string(t.Wrap) + t.GetScrollBand + string(t.IsDirty(0)) + "
         "string(t.InBlock(1, 1)) + ' ' + t.Ima + ' '\nt.Editor.SetBlock(2, 0, 2, 3)\n"
         "out := out + string(t.MarkSelected) + ' [' + t.GetMarkedString(10) + '] ' + "
         "t.GetMarkedList.Number + ' ' + string(t.InBlock(2, 1)) + string(t.InBlock(3, 1)) + ' ' + "
         "string(t.ClearMark) + string(valid(t.GetMarkedList)) + ' ' + string(t.Close)",
         "True 2 3 True 2 FalseFalseFalse [] 125 1 False True3FalseFalse 172 True [one] 1 "
         "TrueFalse TrueFalse True"},
        {"a tree window: nodes opened, closed, shown and measured",
         "var root : CTree := CTree()\nvar a : CTree := CTree()\nvar b : CTree := CTree()\n"
         "a.SetText('a')\nb.SetText('b')\nroot.SetText('root')\n"
         "root.AddChild(a, 3)\nroot.AddChild(b, 3)\n"
         "var t : CTreeWindow := CTreeWindow(System.App, CRect(10, 10, 200, 200), 0, root, "
         "'Tree')\nt.SetIndent(65535)\nout := '' + t.GetIndent + ' '\nt.SetIndent(16)\n"
         "out := out + string(t.Open) + ' ' + string(t.IsRoot(root)) + string(t.IsRoot(a)) + "
         "string(t.IsRoot(CTree())) + ' ' + string(t.IsRootShown) + ' '\nt.ShowRoot(false)\n"
         "out := out + string(t.IsRootShown) + ' ' + string(t.GetTree = root) + ' '\n"
         "t.OpenTree\nout := out + t.NumberVisible + ' '\nt.CloseTree\n"
         "out := out + t.NumberVisible + ' '\nt.OpenNode(root, 0)\n"
         "var rect : CRect := CRect(1, 2, 3, 4)\nvar c : CTree := CTree()\na.AddChild(c, 3)\n"
         "t.UpdateWindow\nout := out + string(t.GetItemRect(CTree(), false, rect)) + ' '\n"
         "t.OpenNode(a, 0)\nt.UpdateWindow\nout := out + string(t.GetItemRect(c, false, rect)) + ' "
         "'\n"
         "out := out + t.NumberVisible + ' ' + string(t.GetItemRect(a, false, rect)) + rect.Left + "
         "' ' + string(valid(t.GetNextVisible(root))) + ' ' + t.Ima + ' ' + string(t.Close)",
         "65535 True TrueFalseTrue True False True 0 0 False True 3 True1 True 181 True"},
    };
    RunAll(scripts, std::size(scripts));
}

// The editor over a model, driven by command bytes (the text window's NewLine gives the
// split-line byte; the others are made here).
TEST_F(EditBindings, TheEditorEditsItsText) {
    // The editor has no window here, only the model w, and its edits are read back through the
    // model's list. A text window is made just to ask it for the split-line byte.
    ASSERT_TRUE(RunWith(
        "var l : CStrList := CStrList()\nl.StrInsert('hello world', 3)\nl.StrInsert('second', 3)\n"
        "var w : CWrapText := CWrapText()\nw.SetList(l)\nvar e : CEditor := CEditor(nil, w, true)\n"
        "var split$ := CTextWindow(System.App, CRect(0, 0, 5, 5), 0, 't').NewLine\n"
        "out := string(e.Edit('ab', 1, 10)) + ' ' + w.GetList.Number + ' ' + e.Where.GetX + ' '\n"
        "out := out + string(e.Edit(split, 1, 10)) + ' ' + w.GetList.Number + ' ' + "
        "string(e.SpareFlag) + string(e.NeedsRepaint) + string(e.IsRecording) + ' '\n"
        "e.SetFindArg('second')\nout := out + '[' + e.FoundText + '] ' + e.TopLine + ' ' + "
        "e.GetVerticalBorder + ' ' + string(e.EditOk) + ' '\ne.EditOk(false)\n"
        "out := out + string(e.Edit('zz', 1, 10)) + string(e.EditOk)\ne.Reset\ne.ResetTabs\n"
        "e.SetVerticalBorder(2)\ne.Where(0, 0)\ne.TopLine(1)\nout := out + ' ' + e.Ima"))
        << errorText;
    // After ab the caret is at column 2 and the list still has 2 lines; the split makes 3.
    // SetFindArg alone finds nothing, so FoundText is empty. Edit still answers True after
    // EditOk(false), so its answer does not tell whether editing is allowed.
    EXPECT_EQ(Out(), "True 2 2 True 3 FalseFalseFalse [] 1 4 True TrueFalse 125");
}

}  // namespace

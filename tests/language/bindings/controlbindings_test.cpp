// The tab box, control, button and caret modules through scripts, run as a mode runs them,
// headless: windows of each kind made and read, the event a button sends set and read in all
// 32 bits, validators, and the caret held by a window and let go.
#include <gtest/gtest.h>

#include <string>

#include "tests/language/apploop.h"
#include "window/editing/caret.h"

namespace {

using zintratest::aWindowScript;

class ControlBindings : public zintratest::AppLoopTest {};

// Put in front of each control script, so that p exists as an open parent window before the body
// runs. The bodies use the name p and many close it at the end; a change of the name here has to
// be made in them too.
constexpr const char* kHolder =
    "var p : CWindow := CWindow(System.App, CRect(10, 10, 300, 200), 128, 'holder')\n"
    "var opened? := p.Open\n";

// A control given a rectangle of size 0, 0 takes its own size: the push button reports a width of
// 70, the same as the default size of 70,20. DefaultButtonSize compared with itself gives False
// because every call returns a new object. The numbers -2147483648 and 65536 would not survive a
// cut to 16 bits, so reading them back shows that the event and argument keep their full width.
TEST_F(ControlBindings, ControlsAreMadeAndRead) {
    // SetLinkedButton('group', true) reaches b through its link name, and the unknown name other
    // reads False. The tab box opens only once it has pages, False before NewTab and True after
    // two, and SelectTab(9) gives no window. A status bar is refused for no parent, for a receiver
    // that is no window and for the counts -1 and 2147483647. The validator is given the lengths
    // 8, -3 and 70000 for a text of two characters, which stays xy.
    const aWindowScript scripts[] = {
        {"a push button's default size, new each time, and its event in all 32 bits",
         "var a : CPoint := CButton:DefaultButtonSize\nvar b : CButton := CButton(p, CRect(5, 5, "
         "0, 0), 0, 'Press', 7, 9)\nout := '' + a.GetX + ',' + a.GetY + ' ' + "
         "string(a = CButton:DefaultButtonSize) + ' ' + b.GetCommand + ',' + b.GetArgument + ' '\n"
         "b.SetCommand(-1)\nb.SetArgument(-2147483648)\nout := out + b.GetCommand + ',' + "
         "b.GetArgument + ' ' + string(b.Open) + ' ' + b.GetSize.GetX + ' ' + b.Ima\np.Close",
         "70,20 False 7,9 -1,-2147483648 True 70 112"},
        {"an image button's event and argument, and its pictures",
         "var i : CImgButton := CImgButton(p, CRect(5, 5, 10, 10), 0, CImage('DATA/rgb24.bmp', "
         "false), 3, 4)\n"
         "out := '' + i.GetEvent + ',' + i.GetArgument + ' '\ni.SetEvent(-5)\n"
         "i.SetArgument(65536)\nout := out + i.GetEvent + ',' + i.GetArgument + ' ' + "
         "i.GetSize.GetX + 'x' + i.GetSize.GetY + ' '\ni.SetImage(CImgList())\n"
         "out := out + i.GetMinSize.GetX + ' ' + i.Ima + ' ' + "
         "string(valid(CImgButton(nil, CRect(0, 0, 5, 5), 0, 'none')))\np.Close",
         "3,4 -5,65536 11x9 4 140 False"},
        {"check boxes and radio buttons, linked by name",
         "var a : CRadioButton := CRadioButton(p, CRect(5, 5, 0, 0), 0, 'One', 'group')\n"
         "var b : CCheckBox := CCheckBox(p, CRect(5, 30, 0, 0), 0, 'Two', '')\nb.SetLink('group')\n"
         "a.SetButton(true)\nout := string(a.GetButton) + string(b.GetButton) + ' '\n"
         "b.SetLinkedButton('group', true)\nout := out + string(b.GetLinkedButton('group')) + "
         "string(b.GetLinkedButton('other')) + ' '\nb.SetText('Two, longer')\n"
         "out := out + string(b.GetSize.GetX > 20) + string(b.GetMinSize.GetY > 0) + ' ' + a.Ima + "
         "' ' + b.Ima",
         "TrueFalse TrueFalse TrueTrue 155 115"},
        {"a group box answers 0 for itself and any name",
         "var g : CGroupBox := CGroupBox(p, CRect(5, 5, 100, 80), 0, 'Group', 'link')\n"
         "out := '' + g.GetButton + g.GetLinkedButton('link') + ' ' + string(g.Open) + ' '\n"
         "g.MoveWindow(CRect(10, 10, 0, 0))\nout := out + g.Ima\np.Close",
         "00 True 137"},
        {"a tab box adds pages and shows the one chosen",
         "var t : CTabBox := CTabBox(p, CRect(0, 0, 200, 150), 64)\n"
         "out := string(t.Open) + ' '\nvar one : CWindow := t.NewTab('One')\n"
         "var two : CWindow := t.NewTab('Two')\nout := out + string(t.Open) + ' ' + "
         "string(t.SelectTab(2) = two) + string(valid(t.SelectTab(9))) + string(t.OnEvent(nil)) + "
         "' ' + t.Ima + ' ' + string(t.Close)\np.Close",
         "False True TrueFalseFalse 168 True"},
        {"labels, native controls and status bars",
         "var s : CStaticWindow := CStaticWindow(p, CRect(5, 5, 0, 0), 0, 'label')\n"
         "var c : CControl := CControl(p, CRect(5, 30, 80, 20), 0, 'control')\n"
         "var bar : CStatusWindow := CStatusWindow(p, 1, 0, ',1,1')\n"
         "out := '' + s.Ima + ' ' + string(c.Open) + ' '\nc.SetText('other')\n"
         "c.Invalidate(nil, false)\nout := out + string(c.OnEvent(nil)) + string(c.Close) + ' ' + "
         "c.Ima + ' ' + bar.Ima + ' ' + string(bar.OnEvent(nil)) + ' ' + "
         "string(valid(CStatusWindow(nil, 1, 0, ',1'))) + "
         "string(valid(CStatusWindow(CReceiver(nil, true), 1, 0, ',1'))) + "
         "string(valid(CStatusWindow(p, -1, 0, ',1'))) + "
         "string(valid(CStatusWindow(p, 2147483647, 0, ',1')))\np.Close",
         "163 True FalseTrue 120 164 False FalseFalseFalseFalse"},
        {"a validator collects what it is given",
         "var v : CValidate := CValidate('')\nv.BeginValidate\n"
         "out := string(v.IsValid(65)) + string(v.IsValid(321)) + ' ' + v.Ima\n"
         "var text$ := 'xy'\nv.Value(text, 8)\nv.Value(text, -3)\nv.Value(text, 70000)\n"
         "v.SetEditWindow(p)\nv.SetEditWindow(nil)\nout := out + ' ' + text",
         "TrueTrue 183 xy"},
    };
    const std::string data = std::string(TL_TEST_DATA) + "/gui/";
    for (const aWindowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        std::string body = s.body;
        // One replacement is enough, since a script names at most one picture; a body with a
        // second DATA/ would need a loop here.
        if (const size_t at = body.find("DATA/"); at != std::string::npos)
            body.replace(at, 5, data);
        ASSERT_TRUE(RunWith(std::string(kHolder) + body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// The caret is the process's one: a script holds it as the global Caret.
TEST_F(ControlBindings, TheCaretIsHeldByAWindowAndLetGo) {
    // Remembers whether this call made the caret, so that the end of the test deletes it only in
    // that case and leaves one that existed before.
    const bool made = CCaret::CreateInstance();
    ASSERT_TRUE(
        runtime->SetGlobal("Caret", "CCaret", reinterpret_cast<uintptr_t>(CCaret::GetInstance())));
    // The declaration each of the three scripts needs to see the global; its name and class have
    // to agree with those given to SetGlobal.
    const char* globals = "glb Caret : CCaret\n";
    ASSERT_TRUE(
        RunWith(std::string(kHolder) +
                    "out := string(valid(Caret.GetUser)) + ' '\n"
                    "out := out + string(Caret.CreateCaret(p, 2, 12)) + "
                    "string(Caret.GetUser.Id = p.Id) + string(Caret.SetPos(5, 6)) + "
                    "string(Caret.ShowCaret) + string(Caret.HideCaret) + ' '\n"
                    "out := out + string(Caret.DestroyCaret) + string(valid(Caret.GetUser)) "
                    "+ ' ' + string(Caret.CreateCaret(nil, 2, 12)) + "
                    "string(Caret.CreateCaret(CReceiver(nil, true), 2, 12)) + "
                    "string(valid(Caret.GetUser)) + ' ' + Caret.Ima",
                globals))
        << errorText;
    // The answers in order: no holder at first, then the caret made for p, held by it, placed,
    // shown and hidden. After DestroyCaret nobody holds it, and neither nil nor a receiver that is
    // no window can take it, so GetUser stays empty.
    EXPECT_EQ(Out(), "False TrueTrueTrueTrueTrue TrueFalse FalseFalseFalse 114");
    // A window that goes while it holds the caret leaves no holder behind.
    ASSERT_TRUE(
        RunWith("var w : CWindow := CWindow(System.App, CRect(0, 0, 50, 50), 128, 'w')\n"
                "var shown? := w.Open\nvar held? := Caret.CreateCaret(w, 2, 12)\n"
                "w.Close\nSystem.App.RemoveChild(w)",
                globals))
        << errorText;
    // A run of its own, so the window variable of the script before has ended and no longer holds
    // the window. With no holder, showing and destroying the caret both answer False.
    ASSERT_TRUE(
        RunWith("out := string(valid(Caret.GetUser)) + string(Caret.ShowCaret) + "
                "string(Caret.DestroyCaret)",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "FalseFalseFalse");
    // The global is released before the caret is deleted, as it was set from the caret's bare
    // address and would otherwise point to an object that is gone.
    runtime->ReleaseGlb("CARET");
    if (made) CCaret::DeleteInstance();
}

}  // namespace

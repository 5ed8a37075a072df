// The window, deck and tab modules through scripts, run as a mode runs them, headless: windows
// made, opened and placed, the links they keep to other objects, decks and tab pages switching,
// a drag between two of the program's windows, and image lists.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/input.h"
#include "tests/language/apploop.h"
#include "window/system/windows/draginfo.h"

namespace {

using zintratest::aWindowScript;

// Runs small scripts against live windows and compares the text each leaves in out with an
// expected string that joins several answers. Tables of independent scripts go through RunAll,
// while tests that need steps between scripts use RunWith followed by Out. Objects that must
// outlive one run sit in globals: the same glb text goes to each run that names them, Held reads
// them from C++, and ReleaseGlb lets them go. The drag test also moves the cursor, the clock and
// the event loop by hand between its scripts, so the order of its steps matters.
class WindowBindings : public zintratest::AppLoopTest {};

// Attributes: 64 a child, 128 a pop-up, 4 placed relative to a window.
TEST_F(WindowBindings, WindowsAreMadeOpenedAndRead) {
    // Each row is a name, a script and the text expected in out. Sizes are left, top, width and
    // height, so CRect(10, 20, 200, 100) opens with a client rectangle of 0,0,200,100; a = b is
    // False because two calls give two rectangle objects. Open answers False on a window already
    // open. A child's Open is False before its parent opens, and also after it. In the SetRelative
    // row, a stays at 128 after being given itself, b becomes 128 + 4 = 132, and a stays at 128
    // when given b, because that would close a circle.
    const aWindowScript scripts[] = {
        {"by kind, and by a kind that names no window",
         "var s : CWindow := CWindow:NewWindow(System.App, 32, CRect(1, 2, 30, 40), 0, 'text')\n"
         "out := '' + s.Ima + ' ' + string(valid(CWindow:NewWindow(System.App, 9999, nil, 0, "
         "'none')))",
         "163 False"},
        {"a window's own words",
         "var w : CWindow := CWindow(System.App, CRect(10, 20, 200, 100), 128, 'own')\n"
         "out := '' + w.GetUserWord + string(w.VScrollShown) + string(w.HScrollShown) + "
         "string(valid(w.GetCanvas)) + ' '\nw.SetUserWord(-1)\nw.SetToolTip('tip')\n"
         "out := out + w.GetUserWord + ' ' + w.GetToolTip + ' ' + w.Ima + string(w.IsOpen) + "
         "string(w.iMChild) + ' '\nw.SetToolTip('')\nvar shown? := w.Open\nw.ShowVScroll(true)\n"
         "w.ShowHScroll(true)\nout := out + string(w.VScrollShown) + string(w.HScrollShown) + "
         "' [' + w.GetToolTip + ']'\nw.Close",
         "0FalseFalseFalse -1 tip 204FalseFalse TrueTrue []"},
        {"opened, its client rectangle at 0,0, a new one each time",
         "var w : CWindow := CWindow(System.App, CRect(10, 20, 200, 100), 128, 'open')\n"
         "out := string(w.Open) + string(w.IsOpen) + string(w.Open) + ' '\n"
         "var a : CRect := w.GetClientRect\nvar b : CRect := w.GetClientRect\n"
         "out := out + a.Left + ',' + a.Top + ',' + a.Wide + ',' + a.High + ' ' + "
         "string(a = b) + ' ' + w.GetSize.GetX + ' ' + string(w.IsWindowVisible) + "
         "string(w.IsWindowEnabled)\nw.Disable\nout := out + string(w.IsWindowEnabled) + ' ' + "
         "string(w.Close) + string(w.IsOpen)",
         "TrueTrueFalse 0,0,200,100 False 200 TrueTrueFalse TrueFalse"},
        {"children, and what is none of them",
         "var p : CWindow := CWindow(System.App, CRect(10, 20, 200, 100), 128, 'parent')\n"
         "var c : CWindow := CWindow(p, CRect(0, 0, 50, 50), 64, 'child')\n"
         "out := string(c.Open) + string(p.Open) + string(c.Open) + string(c.iMChild) + ' ' + "
         "string(p.myWindow(c)) + string(p.myWindow(CAtom())) + string(p.myWindow(nil)) + ' ' + "
         "string(valid(CWindow(nil, CRect(0, 0, 5, 5), 64, 'orphan')))\np.Close",
         "FalseTrueFalseTrue TrueFalseFalse False"},
        {"placed relative to a window, but never to itself",
         "var a : CWindow := CWindow(System.App, CRect(10, 10, 50, 50), 128, 'a')\n"
         "var b : CWindow := CWindow(System.App, CRect(10, 10, 50, 50), 128, 'b')\n"
         "a.SetRelative(a)\nout := '' + a.GetAttributes\nb.SetRelative(a)\na.SetRelative(b)\n"
         "out := out + ' ' + a.GetAttributes + ' ' + b.GetAttributes",
         "128 128 132"},
        {"colours, fonts and images handed in and read back",
         "var w : CWindow := CWindow(System.App, CRect(10, 10, 50, 50), 128, 'looks')\n"
         "w.SetColors(CColor('#010203'), CColor('#040506'), false)\n"
         "var f : CFont := CFont()\nw.SetFont(f, false)\n"
         "out := string(w.GetFont = f) + string(w.GetForeground.GetColor) + ' '\n"
         "w.SetColors(CColorPair(CColor('#000000'), CColor('#FFFFFF')), false)\n"
         "out := out + string(w.GetForeground.GetColor) + string(w.GetBackground.GetColor)",
         "TrueTrue FalseTrue"},
    };
    // In the colour row, string() turns a number into False for zero and True otherwise: '#010203'
    // reads True, '#000000' reads False and '#FFFFFF' reads True. In the row on a window's own
    // words, the tool tip set to an empty text reads back as [], and the canvas is not valid
    // before the window opens.
    RunAll(scripts, std::size(scripts));
}

// The objects a window names without holding them read nil once they go, and its own uses
// of them (placing, its owner's notifications) find none.
TEST_F(WindowBindings, LinksToWhatGoesAreCleared) {
    // The second run reads what the first left in W, so both must declare the global with this
    // same text.
    const char* globals = "glb W : CWindow\n";
    // 132 is 128 + 4, a pop-up placed relative to a window, so opening it later has to consult the
    // reference window. The owner, status window, reference and old mouse focus are made inside
    // the call and kept in no variable, so nothing in the script holds them afterwards. The tool
    // window has a local variable and the application as parent; RemoveChild ends the second hold
    // and the end of the run ends the first.
    ASSERT_TRUE(
        RunWith("W := CWindow(System.App, CRect(10, 10, 100, 100), 132, 'linked')\n"
                "var other : CWindow := CWindow(System.App, CRect(10, 10, 50, 50), 128, 'other')\n"
                "W.SetOwner(CReceiver(nil, true))\nW.SetToolWindow(other)\n"
                "W.SetStatusWindow(CWindow(nil, CRect(0, 0, 5, 5), 128, 'status'))\n"
                "W.SetRelative(CWindow(nil, CRect(0, 0, 5, 5), 128, 'reference'))\n"
                "W.SetOldMouseFocus(CReceiver(nil, true))\n"
                "out := string(W.GetToolWindow = other)\n"
                "System.App.RemoveChild(other)",
                globals))
        << errorText;
    // The comparison was made before RemoveChild, so this shows the link working while its object
    // still lives.
    EXPECT_EQ(Out(), "True");
    // The windows the script made went with its run and its removal from the application.
    ASSERT_TRUE(
        RunWith("out := string(valid(W.GetToolWindow)) + string(valid(W.GetStatusWindow)) + "
                "string(valid(W.GetOldMouseFocus)) + ' ' + string(W.Open)\n"
                "W.MoveWindow(CRect(5, 5, 60, 60))\n"
                "var sent? := CEvent:Send(W, nil, 33284, nil, 0)\nW.Close",
                globals))
        << errorText;
    // The three False answers are the links that can be read back. The owner and the reference are
    // not read here, so they are tested by use: Open and MoveWindow place a window whose reference
    // has gone, and the event sent to W runs with its owner gone. A link left uncleared would lead
    // those calls to a deleted object.
    EXPECT_EQ(Out(), "FalseFalseFalse True");
    // A global keeps its object after the run that set it, so W has to be released by name.
    runtime->ReleaseGlb("W");
}

// Decks count their children from 0 and wrap, while tab panels and strips count from 1 and refuse
// a number out of range.
TEST_F(WindowBindings, DecksAndTabPagesSwitchPanels) {
    // The deck has three children, since the plain receiver r counts beside a and b. Index 7 gives
    // 0, not 7 modulo 3, and -1 gives the last index, 2; together they print as 02. Index 1 is
    // chosen before the deck or its children open and is still 1 after Open. For the tab pages,
    // SelectTab answers the chosen panel, compared by Id, and nil for 0 and for 3 with two pages.
    // Once a plain receiver has joined the children, SelectTab(1) answers nil too.
    const aWindowScript scripts[] = {
        {"a deck shows one child at a time, wrapping past its ends",
         "var p : CWindow := CWindow(System.App, CRect(10, 10, 200, 200), 128, 'holder')\n"
         "p.Open\nvar d : CDeck := CDeck(p, CRect(0, 0, 100, 100), 0)\n"
         "var a : CWindow := CWindow(d, CRect(0, 0, 10, 10), 64, 'a')\n"
         "var b : CWindow := CWindow(d, CRect(0, 0, 10, 10), 64, 'b')\n"
         "var r : CReceiver := CReceiver(d, true)\n"
         "d.SelectedIndex(1)\nout := string(d.Open) + ' ' + d.SelectedIndex + ' '\n"
         "a.Open\nb.Open\nd.SelectedIndex(0)\n"
         "out := out + string(a.IsWindowVisible) + string(b.IsWindowVisible) + ' '\n"
         "d.SelectedIndex(7)\nout := out + d.SelectedIndex\nd.SelectedIndex(-1)\n"
         "out := out + d.SelectedIndex + ' ' + d.Ima\np.Close",
         "True 1 TrueFalse 02 121"},
        {"tab pages show the one chosen",
         "var p : CWindow := CWindow(System.App, CRect(10, 10, 200, 200), 128, 'holder')\n"
         "p.Open\nvar s : CTabPanels := CTabPanels(p, CRect(0, 0, 100, 100), 64, 'pages')\n"
         "var one : CTabPanel := CTabPanel(s, CRect(0, 0, 100, 100), 64, 'one')\n"
         "var two : CTabPanel := CTabPanel(s, CRect(0, 0, 100, 100), 64, 'two')\n"
         "out := string(s.Open) + string(one.IsOpen) + string(two.IsWindowVisible) + ' '\n"
         "var first : CWindow := s.SelectTab(1)\nvar shown : CWindow := s.SelectTab(2)\n"
         "out := out + string(first.Id = one.Id) + string(shown.Id = two.Id) + "
         "string(one.IsWindowVisible) + string(two.IsWindowVisible) + "
         "string(valid(s.SelectTab(3))) + string(valid(s.SelectTab(0))) + ' ' + "
         "string(s.paint(nil)) + ' ' + s.Ima + ' ' + one.Ima\ns.SetAbove\ns.SetBelow\n"
         "var stray : CReceiver := CReceiver(s, true)\n"
         "out := out + ' ' + string(valid(s.SelectTab(1))) + string(s.Open)\np.Close",
         "TrueTrueFalse TrueTrueFalseTrueFalseFalse True 170 169 FalseFalse"},
        {"a strip of tabs, each tab in one strip",
         "var p : CWindow := CWindow(System.App, CRect(10, 10, 300, 200), 128, 'holder')\n"
         "p.Open\nvar t : CTabs := CTabs(p, CRect(0, 0, 200, 30), 64, 'strip')\n"
         "var first : CTab := CTab('First')\nt.TabInsert(first, 3)\nt.TabInsert(CTab('Second'), "
         "3)\nvar other : CTabs := CTabs(p, CRect(0, 0, 200, 30), 64, 'other')\n"
         "other.TabInsert(first, 3)\nt.SetBelow\nt.SetAbove\n"
         "out := string(t.Open) + ' ' + t.SelectTab(2) + ' ' + t.SelectTab(5) + ' ' + "
         "string(t.GetTab(1) = first) + string(valid(other.GetTab(1))) + ' ' + "
         "string(first.GetWide(CFont()) > 12) + ' ' + first.GetWide(nil) + first.GetHigh(nil) + "
         "' ' + string(first.inTab(CPoint(-100, -100))) + ' ' + string(t.paint(nil)) + ' ' + "
         "t.Ima + ' ' + first.Ima\nt.SetSize(CRect(0, 0, 200, 30))\np.Close",
         "True 2 -1 TrueFalse True 00 False False 171 167"},
    };
    // In the strip, SelectTab answers the number chosen, 2, or -1 for tab 5 of two. The tab
    // already in t is offered to other as well: it stays first in t, and other has no tab 1.
    // Without a font a tab measures 0 by 0, which prints as 00. paint(nil) answers False here,
    // though it answers True for the tab pages.
    RunAll(scripts, std::size(scripts));
}

// Covers a window that sizes itself to its text and the states an animation window passes through
// when opened and closed.
TEST_F(WindowBindings, BasicAndAnimationWindows) {
    // The basic window is made 0 by 0 and then given a text; the test GetY > minimum - 1 means at
    // least the minimum height, so it does not depend on the font's exact size. The animation
    // window answers False to Close before it is open, True to Open, False to a nil event and True
    // to the second Close. One made from the application alone has the same Ima, 104.
    ASSERT_TRUE(
        RunWith("var b : CBasicWindow := CBasicWindow(System.App, CRect(10, 10, 0, 0), 128, "
                "'one')\nb.SetText('a longer line of text')\nb.SetAlignment(0)\n"
                "var a : CAnimationWindow := CAnimationWindow(System.App, CRect(10, 10, 50, 50), "
                "128, 'frames')\nvar plain : CAnimationWindow := CAnimationWindow(System.App)\n"
                "out := string(b.GetSize.GetY > b.GetMinSize.GetY - 1) + ' ' + b.Ima + ' ' + "
                "string(a.Close) + string(a.Open) + string(a.OnEvent(nil)) + string(a.Close) + ' ' "
                "+ a.Ima + ' ' + plain.Ima"))
        << errorText;
    EXPECT_EQ(Out(), "True 107 FalseTrueFalseTrue 104 104");
}

// A drag between two of the program's windows: the payload names the window under the mouse
// as its target while it is over it; a source window that goes leaves no sender.
TEST_F(WindowBindings, ADragBetweenTwoWindows) {
    // Both windows must live through several runs and be released at a chosen moment, so they are
    // globals.
    const char* globals = "glb S : CWindow\nglb T : CWindow\n";
    // S covers x 100 to 200 and T covers x 400 to 500, both y 100 to 200, so (150, 150) lies in S
    // alone and (450, 150) in T alone.
    ASSERT_TRUE(
        RunWith("S := CWindow(System.App, CRect(100, 100, 100, 100), 128, 'source')\n"
                "T := CWindow(System.App, CRect(400, 100, 100, 100), 128, 'target')\n"
                "out := string(S.Open) + string(T.Open) + ' '\n"
                "var l : CStrList := CStrList()\nl.StrInsert('dragged', 3)\n"
                "var a : CApplication := CApplication:App\n"
                "out := out + string(a.BeginDrag(S, a, CPoint(150, 150), l, 49, false, nil, "
                "'label', nil)) + string(a.IsDragging)",
                globals))
        << errorText;
    // BeginDrag accepts the drag, yet IsDragging is still False: the drag is not under way until
    // the loop has seen the mouse move.
    EXPECT_EQ(Out(), "TrueTrue TrueFalse");
    // The cursor starts at the point given to BeginDrag, so the jump to (450, 150) below is a real
    // movement away from it.
    gui::SetCursorPos(150, 150);
    Pump();
    // The cursor moves on the first pass and stays there on the others. Those passes give the loop
    // more time, 60 on the test's clock before each Pump and 180 in all, so the drag can start and
    // then find the window beneath it.
    for (int i = 0; i < 3; ++i) {
        gui::SetCursorPos(450, 150);
        clock.Advance(60);
        Pump();
    }
    // This raw pointer holds no reference. It stays usable because the application keeps the
    // payload until the drag ends, so it must not be read after StopDrag.
    CDragInfo* info = app->GetDragInfo().Ptr();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetTarget(), static_cast<CReceiver*>(Held<CWindow>("T")));
    EXPECT_EQ(info->GetSender(), static_cast<CReceiver*>(Held<CWindow>("S")));
    // IsDragging is now True. A second payload made by hand shows the same Ima, 124, and one
    // without a sender is refused as nil. Closing both windows and removing them from the
    // application leaves the script's globals as what holds them, so the releases below delete
    // them in the middle of the drag.
    ASSERT_TRUE(
        RunWith("var a : CApplication := CApplication:App\n"
                "out := string(a.IsDragging) + ' ' + a.GetDragInfo.Ima + ' ' + "
                "CDragInfo(T, CStrList(), 1, false, 0, nil, '', nil, 0).Ima + ' ' + "
                "string(valid(CDragInfo(nil, nil, 1, false, 0, nil, '', nil, 0)))\n"
                "S.Close\nT.Close\na.RemoveChild(S)\na.RemoveChild(T)",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "True 124 124 False");
    // The windows go with the script's globals: the payload the application keeps names none.
    runtime->ReleaseGlb("S");
    runtime->ReleaseGlb("T");
    // Lets the loop run with the drag still on and both windows gone, so that whatever it does for
    // the drag has to cope with the cleared links.
    Pump();
    EXPECT_EQ(info->GetSender(), nullptr);
    EXPECT_EQ(info->GetTarget(), nullptr);
    // Comes last because it ends the drag, and info is not used after it.
    app->StopDrag(dsCancel);
}

TEST_F(WindowBindings, ImageListsHoldImagesByNumber) {
    // The folder is pasted into the script between single quotes, so the path itself must not
    // contain one.
    const std::string data = std::string(TL_TEST_DATA) + "/gui/";
    // ImgItem without a number reads the same image that ImgReplace without a number changes: its
    // width is 5 before the replacement and 9 after it. Draw with a nil canvas comes after out is
    // complete, so its check is that the run still succeeds.
    ASSERT_TRUE(
        RunWith("var l : CImgList := CImgList()\n"
                "out := string(l.ImgInsert('" +
                data + "rgb24.bmp', 3)) + string(l.ImgInsert('" + data +
                "rgba.png', 3)) + ' ' + l.Number + ' ' + l.ImgItem.Wide + ' ' + "
                "l.GetImageSize.GetX + 'x' + l.GetImageSize.GetY + ' '\n"
                "var w# := 0\nvar h# := 0\nl.GetImageSize(w, h)\nl.SetTransparent\n"
                "out := out + string(l.ImgReplace('" +
                data +
                "palette.gif')) + ' ' + l.ImgItem.Wide + ' ' + l.Ima\n"
                "l.Draw(1, nil, 0, 0)"))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrue 2 5 5x4 True 9 141");
}

}  // namespace

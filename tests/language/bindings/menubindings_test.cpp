// The menu and accelerator modules through scripts, run as a mode runs them: menus built from
// entries, from text and from the preferences' XUL definitions, shown over a window, their
// entries' numbers turned into commands, and keys into accelerators' commands.
#include <gtest/gtest.h>

#include <string>

#include "base/config/prefs.h"
#include "platform/gui/input.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/language/apploop.h"
#include "tests/support/scratch.h"
#include "window/system/menus/menus.h"

namespace {

using zintratest::aWindowScript;

// Builds menus, menu sets and accelerator tables from scripts and checks how their entries are
// found, changed, refused and turned into commands. The path under test starts with an entry's
// number or a key event; the menu set or accelerator table exchanges it for a command, an argument
// and a receiver, and the receiver runs a script procedure. Many of the tests need no window and
// compare text alone. One opens a frame through OpenFrame, which TearDown closes, and another
// drives script-made windows with simulated keys.
class MenuBindings : public zintratest::AppLoopTest {
protected:
    // An open framed window, as the global F.
    void OpenFrame() {
        // frame is set before the first check, so TearDown still closes the window if a check here
        // fails. A failed ASSERT leaves this helper, not the test that called it.
        frame = new CWindow(app, new CRect(100, 100, 400, 300), WDW_FRAME, "Menus");
        ASSERT_TRUE(frame->Open());
        ASSERT_TRUE(runtime->SetGlobal("F", "CReceiver", reinterpret_cast<uintptr_t>(frame.Ptr())));
    }
    // The script's global lets go first, then the window closes, and the base's teardown comes
    // last because the window was made with its app. Tests that never call OpenFrame have no frame
    // and skip the block.
    void TearDown() override {
        if (frame) {
            runtime->ReleaseGlb("F");
            frame->Close();
            frame = nullptr;
        }
        AppLoopTest::TearDown();
    }

    static constexpr const char* kFrame = "glb F : CReceiver\n";
    TPtr<CWindow> frame;
};

// Entries: 33316 FileSave, 33348 Copy, 33029 the submenu code.
constexpr const char* kFileMenu =
    "var m : CMenu := CMenu('File', 1, 7)\n"
    "m.MenuInsert(CMenuItem(33316, 'Save', 5, 1, 2), 3)\n"
    "m.MenuInsert(CMenuItem(33348, 'Copy', 6, 3, 1), 3)\n"
    "var sub : CMenu := CMenu('Recent', 3, 0)\n"
    "sub.MenuInsert(CMenuItem(100, 'One', 0, 1, 2), 3)\n"
    "m.MenuInsert(CMenuItem(33029, 'Recent', sub, 1, 2), 3)\n";

// A search by command goes into submenus, as 100 is found from m though it sits in Recent, and a
// search by name ignores case. FindByItem finds nothing here, since entries take their numbers
// when a menu is shown.
TEST_F(MenuBindings, MenusHoldEntriesFoundByCommandNameAndPlace) {
    // The last two arguments of CMenuItem are its enable and check states, so Copy, made with 3
    // and 1, prints 311: enable, check, and check again through the entry. A command that is not
    // found reads 0 and its setters return False. After SetCommand(100, 101) the new command reads
    // 101 and the old one 0, hence True1010.
    const aWindowScript scripts[] = {
        {"entries found, and none found",
         "out := m.FindByCommand(33348).GetName(true) + ' ' + m.FindByName('SAVE').GetName(false) "
         "+ ' ' + m.FindByCommand(100).GetName(false) + ' ' + "
         "string(valid(m.FindByCommand(9))) + string(valid(m.FindByName('x'))) + "
         "string(valid(m.FindByItem(1, 1))) + ' ' + m.FindByCommand(33029).GetSubMenu.Ima + ' ' + "
         "string(valid(m.FindByCommand(33316).GetSubMenu)) + ' ' + m.Ima + ' ' + "
         "m.FindByCommand(100).Ima",
         "Copy Save One FalseFalseFalse 146 False 146 147"},
        {"states, codes and words of entries",
         "out := '' + m.GetEnable(33348) + m.GetCheck(33348) + m.FindByName('Copy').GetCheck + ' ' "
         "+ string(m.Enable(33316, 2)) + m.GetEnable(33316) + string(m.Check(100, 1)) + "
         "m.GetCheck(100) + string(m.Enable(9, 1)) + m.GetEnable(9) + ' ' + "
         "string(m.SetCommand(100, 101)) + m.GetCommand(101) + m.GetCommand(100) + ' ' + "
         "string(m.SetArg(101, -1)) + m.GetArg(101) + ' ' + m.GetArg + ' ' + m.GetHandle",
         "311 True2True1False0 True1010 True-1 7 0"},
        {"the menu's own word and receiver, and an entry's",
         "var r : CReceiver := CReceiver(nil, true)\nm.SetArg(12)\nm.SetReceiver(r)\n"
         "out := '' + m.GetArg + string(m.GetReceiver = r) + ' ' + string(m.SetReceiver(33316, r)) "
         "+ string(m.GetReceiver(33316) = r) + string(valid(m.GetReceiver(33348))) + "
         "string(m.SetReceiver(9, r))",
         "12True TrueTrueFalseFalse"},
        {"an entry is inserted as a copy",
         "var i : CMenuItem := CMenuItem(200, 'Late', 0, 1, 2)\nm.MenuInsert(i, 3)\n"
         "out := string(m.FindByCommand(200) = i) + m.FindByCommand(200).GetName(true) + ' ' + "
         "CMenuItem(i).GetName(false)",
         "FalseLate Late"},
        {"the other constructors",
         "var r : CReceiver := CReceiver(nil, true)\n"
         "var a : CMenu := CMenu(r, 'Pop', 3, 1)\nvar s : CMenu := CMenu:SubMenu('File', 2, 3)\n"
         "var t : CMenu := CMenu:SubMenu(r, 'File', 2, 3)\n"
         "var i : CMenuItem := CMenuItem(r, 5, 'x', 0, 1, 2)\n"
         "out := string(a.GetReceiver = r) + a.GetArg + ' ' + s.GetArg + string(t.GetReceiver = r) "
         "+ ' ' + string(i.GetReceiver = r)",
         "True1 3True True"},
    };
    // Each script gets kFileMenu's text ahead of its own, so it starts with a newly built m and
    // carries nothing over from the script before.
    for (const aWindowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(RunWith(std::string(kFileMenu) + s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// Menus that could not be shown, or that would hold themselves, are refused.
TEST_F(MenuBindings, MenusThatCannotBeAreNone) {
    // In the loop script m refuses itself, n takes m, and then m refuses n, which already leads
    // back to m, so the counts are 0 and 1. In the next script the two entries without a usable
    // submenu still count, which makes 3. Kind 2 is refused by CMenu but accepted by CMenu:SubMenu
    // in the test before. In the last script m stays with set a, and b takes neither m nor a bare
    // entry.
    const aWindowScript scripts[] = {
        {"a submenu made as a pulldown, a kind of none, a submenu without a parent",
         "out := string(valid(CMenu('x', 2, 0))) + string(valid(CMenu('x', 9, 0))) + "
         "string(valid(CMenu(nil, 'x', 0, 0))) + string(valid(CMenu:SubMenu('', 1, 0))) + "
         "string(valid(CMenu:SubMenu('File', 0, 0))) + string(valid(CMenuItem(nil)))",
         "FalseFalseFalseFalseFalseFalse"},
        {"a menu inside itself, at once or through another",
         "var m : CMenu := CMenu('Loop', 3, 0)\nvar n : CMenu := CMenu('Other', 3, 0)\n"
         "m.MenuInsert(CMenuItem(33029, 'me', m, 1, 2), 3)\n"
         "n.MenuInsert(CMenuItem(33029, 'm', m, 1, 2), 3)\n"
         "m.MenuInsert(CMenuItem(33029, 'n', n, 1, 2), 3)\n"
         "out := '' + m.Number + n.Number + string(valid(m.FindByCommand(7)))",
         "01False"},
        {"submenu entries without a submenu or with a pulldown hold nothing",
         "var m : CMenu := CMenu('File', 3, 0)\nm.MenuInsert(CMenuItem(33029, 'none', 0, 1, 2), "
         "3)\n"
         "m.MenuInsert(CMenuItem(33029, 'pull', CMenu('P', 1, 0), 1, 2), 3)\n"
         "m.MenuInsert(CMenuItem(5, 'five', 0, 1, 2), 3)\nvar n# := 1\n"
         "out := '' + m.Number + string(valid(m.FindByCommand(5))) + string(valid(m.FindByItem(1, "
         "1))) + string(m.Open(true, n)) + string(m.Close)",
         "3TrueFalseTrueFalse"},
        {"shown where it cannot be",
         "var p : CMenu := CMenu('Pop', 3, 0)\np.MenuInsert(CMenuItem(5, 'x', 0, 1, 2), 3)\n"
         "var d : CMenu := CMenu('Pull', 1, 0)\nd.MenuInsert(CMenuItem(5, 'x', 0, 1, 2), 3)\n"
         "var n# := 1\nvar s : CMenus := CMenus()\n"
         "out := string(p.Open(0, n)) + string(d.Open(true, n)) + string(d.Open(nil, 1, 1, n)) + "
         "string(p.Open(CReceiver(nil, true), 1, 1, n)) + string(s.Open(nil)) + "
         "string(s.Open(CReceiver(nil, true))) + string(s.Open(nil, p, 1, 1)) + string(s.Open(nil, "
         "nil, 1, 1)) + string(s.GetCommand(nil)) + ' ' + s.Ima",
         "FalseFalseFalseFalseFalseFalseFalseFalseFalse 148"},
        {"a menu in one set goes into no other",
         "var m : CMenu := CMenu('File', 1, 0)\nvar a : CMenus := CMenus()\n"
         "var b : CMenus := CMenus()\na.MenuInsert(m, 3)\nb.MenuInsert(m, 3)\n"
         "b.MenuInsert(CMenuItem(1, 'loose', 0, 1, 2), 3)\n"
         "out := '' + a.Number + b.Number",
         "10"},
    };
    RunAll(scripts, std::size(scripts));
}

// A bar shown over the window: its entries take numbers, which a set turns into their command,
// argument and receiver.
TEST_F(MenuBindings, AnEntrysNumberBecomesItsCommand) {
    OpenFrame();
    // The event carries -2147352574, which is 0x80020002 as a signed number. GetCommand finds the
    // entry by it and rewrites the event: What becomes Copy's command 33348, the argument its 6
    // and the receiver r, compared by Id. An event whose What is 5 names no entry, so GetCommand
    // returns False and the 5 stays. FindByItem(2, 2) succeeds now that the bar is shown.
    ASSERT_TRUE(
        RunWith(std::string(kFileMenu) +
                    "var r : CReceiver := CReceiver(nil, true)\nm.SetReceiver(33348, r)\n"
                    "var s : CMenus := CMenus()\ns.MenuInsert(m, 3)\n"
                    "s.MenuInsert(CMenu('Empty', 1, 0), 3)\n"
                    "out := string(s.Open(F)) + ' ' + string(m.GetHandle <> 0) + ' '\n"
                    "var e : CEvent := CEvent()\n"
                    "e.SetWhat(-2147352574)\n"
                    "out := out + string(s.GetCommand(e)) + ' ' + e.What + ' ' + e.GetArg + ' ' + "
                    "string(e.Receiver.Id = r.Id) + ' ' + string(valid(m.FindByItem(2, 2))) + ' '\n"
                    "var x : CEvent := CEvent(nil, nil, 5, nil, 0)\n"
                    "out := out + string(s.GetCommand(x)) + ' ' + x.What\n"
                    "s.Enable('File', 2)\nout := out + ' ' + s.GetEnable(33316) + "
                    "string(s.Enable(33316, 1)) + s.GetEnable(33316) + string(s.Check(100, 1)) + "
                    "s.GetCheck(100) + ' ' + string(m.Close) + string(m.Close)\ns.Close(1)",
                kFrame))
        << errorText;
    // The number of the second entry of menu 2: bit 31, the id in bits 16-23, the place below.
    EXPECT_EQ(MenuEntryNumber(2, 2, false), 0x80020002u);
    // Towards the end, Save reads 2 after Enable('File', 2) and 1 after its own Enable, and Check
    // reaches 100 inside the submenu. The second m.Close returns False because the first has
    // already closed the menu.
    EXPECT_EQ(Out(), "True True True 33348 6 True True False 5 2True1True1 TrueFalse");
}

TEST_F(MenuBindings, MenusFromTextAndFromThePreferences) {
    tltest::ScratchDir prefsDir;
    tltest::WriteText(prefsDir / "menus.kpf",
                      "<?xml version=\"1.0\"?>\n"
                      "<preferences><menus>\n"
                      "  <menubar name=\"main\">\n"
                      "    <menu label=\"File\"><menupopup>\n"
                      "      <menuitem label=\"Save\" command=\"FileSave\"/>\n"
                      "      <menuseparator/>\n"
                      "      <menuitem label=\"Quit\" command=\"Copy\" value=\"q\"/>\n"
                      "    </menupopup></menu>\n"
                      "  </menubar>\n"
                      "  <menupopup name=\"context\">\n"
                      "    <menuitem label=\"Cut\" command=\"Cut\" disabled=\"true\"/>\n"
                      "  </menupopup>\n"
                      "</menus></preferences>\n");
    TPtr<CPreferences> prefs = new CPreferences;
    ASSERT_TRUE(prefs->Load((prefsDir / "menus.kpf").c_str()));
    system->Preferences(prefs.Ptr());
    // In the text form a semicolon parts the entries, a dash is a separator and File.Two puts Two
    // into the submenu File, so the top menu counts 3: One, the separator and File. CO names the
    // command and CH=T gives check state 1. A nil menu and a path through a submenu that is not
    // there return False. In the XML, disabled="true" becomes enable state 3, while Save, without
    // it, has 1.
    const aWindowScript scripts[] = {
        {"entries from a text definition",
         "var m : CMenu := CMenu('Top', 3, 0)\n"
         "out := string(CMenus:TextMenuItems(m, 'One(CO=Copy);-;File;File.Two(CO=Cut,CH=T)')) + "
         "m.Number + ' ' + m.FindByName('file').GetSubMenu.FindByCommand(33347).GetName(true) + "
         "m.GetCheck(33347) + ' ' + string(CMenus:TextMenuItems(nil, 'x')) + "
         "string(CMenus:TextMenuItems(m, 'Bad.Path.X(CO=Copy)'))",
         "True3 Two1 FalseFalse"},
        {"a bar and a popup from the preferences",
         "var bar : CMenus := CMenus:XULMenuBar('main')\n"
         "var pop : CMenu := CMenus:XULMenuPopup('context')\n"
         "out := '' + bar.Number + ' ' + bar.GetEnable(33316) + ' ' + pop.FindByCommand(33347)."
         "GetName(true) + pop.GetEnable(33347) + ' ' + string(valid(CMenus:XULMenuBar('none'))) + "
         "string(valid(CMenus:XULMenuPopup('none')))",
         "1 1 Cut3 FalseFalse"},
        {"no element",
         "var none : CNode\n"
         "out := string(valid(CMenus:XULMenuBar(none))) + string(valid(CMenus:XULMenuPopup(none)))",
         "FalseFalse"},
    };
    RunAll(scripts, std::size(scripts));
    system->Preferences(nullptr);
}

// A script's window with a bar of its entries, a popup from the preferences and an accelerator:
// the test driver picks an entry of each and presses the key, and each command reaches the
// script's receiver, which runs its procedure. Scripts bind command codes from 0x10000 on.
TEST_F(MenuBindings, PickedEntriesAndKeysReachTheScriptsReceiver) {
    tltest::ScratchDir prefsDir;
    tltest::WriteText(prefsDir / "menus.kpf",
                      "<?xml version=\"1.0\"?>\n<preferences><menus>\n"
                      "  <menupopup name=\"context\">\n"
                      "    <menuitem label=\"Compile\" command=\"Compile\"/>\n"
                      "    <menuitem label=\"Cross\" command=\"CrossNode\"/>\n"
                      "  </menupopup>\n</menus></preferences>\n");
    TPtr<CPreferences> prefs = new CPreferences;
    ASSERT_TRUE(prefs->Load((prefsDir / "menus.kpf").c_str()));
    system->Preferences(prefs.Ptr());
    // T names this module as the home of its procedures. Its out is the same global that the
    // driving script writes and Out() reads, so each procedure that runs adds its word to that
    // text.
    tltest::WriteText(dir / "Picked.kiv",
                      "module Picked\nglb out$\n"
                      "proc save?\nout := out + 'save '\nreturn true\nendproc\n"
                      "proc copy?\nout := out + 'copy '\nreturn true\nendproc\n"
                      "proc cross?\nout := out + 'cross '\nreturn true\nendproc\nendmodule\n");
    const char* globals = "glb W : CWindow\nglb T : CWindow\nglb P : CMenu\n";
    // T receives the commands and W shows the menus. The File entries name T themselves, while the
    // entries of P, built from XML that gives no receiver, get it through P.SetReceiver(T).
    // CrossNode in the XML has to stand for 65576, or cross would not run.
    ASSERT_TRUE(
        RunWith("T := CWindow(System.App, CRect(0, 0, 10, 10), 1152, 'receiver')\n"
                "T.SetEventModule('Picked')\nT.SetEventProc(T, 65601, 'save')\n"
                "T.SetEventProc(T, 65602, 'copy')\nT.SetEventProc(T, 65576, 'cross')\n"
                "var file : CMenu := CMenu('File', 1, 0)\n"
                "file.MenuInsert(CMenuItem(T, 65601, 'Save', 0, 1, 2), 3)\n"
                "file.MenuInsert(CMenuItem(T, 65602, 'Copy', 0, 1, 2), 3)\n"
                "var bar : CMenus := CMenus()\nbar.MenuInsert(file, 3)\n"
                "P := CMenus:XULMenuPopup('context')\nP.SetReceiver(T)\n"
                "W := CWindow(System.App, CRect(100, 100, 400, 300), 512, 'Menus')\n"
                "W.SetMenus(bar)\n"
                "CApplication:App.Accels.AccelInsert(CAccelerator(T, 65601, '^s', 0, 1), 3)\n"
                "out := string(W.Open) + string(T.Open) + ' '",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrue ");
    CWindow* window = Held<CWindow>("W");
    ASSERT_NE(window, nullptr);
    // Focus is set both in the window layer and in the application, so that the keys below go to
    // W.
    gui::SetFocus(window->GetWindowPtr());
    app->SetKeyFocus(window);
    Pump();
    // The bar opens on File with Save chosen; Down moves to Copy.
    for (uint32_t vk : {gui::VK_MENU, gui::VK_DOWN, gui::VK_DOWN, gui::VK_RETURN}) {
        // VK_MENU turns to the bar, the first Down opens File, the second moves on and Return
        // picks. The Pump that follows lets the picked command reach T.
        gui::test::Key(vk);
    }
    Pump();
    EXPECT_EQ(Out(), "TrueTrue copy ");
    // Control with S matches '^s' in the application's accelerator table, so save runs without a
    // menu.
    gui::test::KeyWith('S', false, true, false);
    Pump();
    EXPECT_EQ(Out(), "TrueTrue copy save ");
    // The popup takes the keys queued before it shows: Down to its second entry.
    for (uint32_t vk : {gui::VK_DOWN, gui::VK_DOWN, gui::VK_RETURN}) gui::test::Key(vk);
    // The assignment to out happens after Open has returned and would wipe anything a procedure
    // wrote meanwhile. That cross still follows True shows that the picked command waits and is
    // handled in the Pump afterwards.
    ASSERT_TRUE(RunWith("out := string(W.GetMenus.Open(W, P, 200, 200)) + ' '", globals))
        << errorText;
    Pump();
    EXPECT_EQ(Out(), "True cross ");
    ASSERT_TRUE(RunWith("out := ''\nW.Close\nT.Close", globals)) << errorText;
    // The application was given a plain pointer to W's window, so it is cleared before the globals
    // holding the windows are released.
    app->SetKeyFocus(nullptr);
    for (const char* name : {"W", "T", "P"}) runtime->ReleaseGlb(name);
    system->Preferences(nullptr);
}

TEST_F(MenuBindings, KeysBecomeTheirAcceleratorsCommands) {
    // Key 67 is C and mods 4096 match the ^ of '^c', so the event takes on 33348, 42 and r; with
    // mods 0 nothing matches. SetEnabled counts places from 1, so 3 and 0 are refused in a table
    // of two. Once place 1 is set to 2 its lookup fails, yet a still returns 33348, because the
    // table holds a copy. An accelerator made in state 2 gives command 0.
    const aWindowScript scripts[] = {
        {"a key with its modifiers looked up, copies in the table",
         "var r : CReceiver := CReceiver(nil, true)\nvar t : CAccels := CAccels()\n"
         "var a : CAccelerator := CAccelerator(r, 33348, '^c', 42, 1)\n"
         "t.AccelInsert(a, 3)\nt.AccelInsert(CAccelerator(33347, '$x', 0, 1), 3)\n"
         "var e : CEvent := CEvent()\ne.SetKey(67)\ne.SetMods(4096)\n"
         "out := string(t.GetCommand(e)) + ' ' + e.What + ' ' + e.GetArg + string(e.Receiver.Id = "
         "r.Id) "
         "+ ' '\n"
         "e.SetMods(0)\nout := out + string(t.GetCommand(e)) + ' ' + string(t.SetEnabled(1, 2)) + "
         "string(t.SetEnabled(3, 2)) + string(t.SetEnabled(0, 2))\ne.SetMods(4096)\n"
         "out := out + ' ' + string(t.GetCommand(e)) + ' ' + a.GetCommand + ' ' + "
         "CAccelerator(a).GetCommand + ' ' + a.Ima + ' ' + t.Ima + ' ' + t.Number",
         "True 33348 42True False TrueFalseFalse False 33348 33348 101 102 2"},
        {"a disabled accelerator has no command; one without a key is none",
         "out := '' + CAccelerator(5, 'a', 0, 2).GetCommand + string(valid(CAccelerator(5, '', 0, "
         "1))) + string(valid(CAccelerator(nil, 5, '', 0, 1))) + string(valid(CAccelerator(nil))) "
         "+ string(CAccels().GetCommand(nil))",
         "0FalseFalseFalseFalse"},
    };
    RunAll(scripts, std::size(scripts));
}

// Receivers that menus, entries and accelerators name without holding them read nil once gone.
TEST_F(MenuBindings, ReceiversThatGoAreForgotten) {
    // The temporary receivers have no other holder and go once their statements are done. r is set
    // on entry 5 and then given a new object, which drops the last reference to the first one, so
    // the entry has to read none instead of a dead pointer.
    ASSERT_TRUE(
        RunWith("var m : CMenu := CMenu(CReceiver(nil, true), 'File', 1, 0)\n"
                "m.MenuInsert(CMenuItem(CReceiver(nil, true), 5, 'x', 0, 1, 2), 3)\n"
                "var a : CAccelerator := CAccelerator(CReceiver(nil, true), 5, 'a', 0, 1)\n"
                "var r : CReceiver := CReceiver(nil, true)\nm.SetReceiver(5, r)\nr := "
                "CReceiver(nil, true)\n"
                "out := string(valid(m.GetReceiver)) + string(valid(m.GetReceiver(5))) + "
                "string(valid(a.GetReceiver))"))
        << errorText;
    EXPECT_EQ(Out(), "FalseFalseFalse");
}

}  // namespace

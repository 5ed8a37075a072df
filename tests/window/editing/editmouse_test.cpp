// The edit field's mouse marking with injected input and the test clock, its edit events, the
// right-button menu's states, and the volume-name conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/volmap.h"
#include "platform/gui/input.h"
#include "platform/gui/testdriver.h"
#include "tests/window/editing/edittest.h"
#include "window/editing/commands.h"
#include "window/editing/editwin.h"

namespace editmouse_test {

using edittest::EditField;

// Marking needs an active field, so the fixture gives it the focus once with ten letters in it.
// The helpers then play one mouse gesture in parts: press() leaves the button down, dragTo() moves
// and ticks, release() ends it.
class MouseMarking : public EditField {
protected:
    void SetUp() override {
        EditField::SetUp();
        make("abcdefghij", 200);
        activate();
        pump();
    }

    void press(int32_t column) {
        // The pointer goes to the column before the button goes down, since the press takes its
        // place from the pointer. The button stays down until release().
        TPtr<CPoint> at = atColumn(column);
        gui::InputMouseMove(at->X(), at->Y());
        gui::InputButton(gui::Button::Left, true);
        pump();
    }
    // Moves there and lets one tick of the marking timer come.
    void dragTo(TPtr<CPoint> at) {
        // The move is pumped before the clock advances, so the tick that follows finds the pointer
        // at its new place.
        gui::InputMouseMove(at->X(), at->Y());
        pump();
        clock.Advance(30);
        pump();
    }
    void release() {
        gui::InputButton(gui::Button::Left, false);
        pump();
    }
    // The marking timers in the application's list.
    int32_t timers() {
        // Tests compare this with a count taken before the press, so a marking timer that was
        // already in the list does not disturb them.
        int32_t n = 0;
        for (CItem* item = app->Timers()->HeadRaw(); item; item = item->NextRaw()) {
            if (static_cast<CTimer*>(item)->GetCommand() == WDE_MOUSETIME) ++n;
        }
        return n;
    }
};

TEST_F(MouseMarking, DraggingMarksFromWhereThePressWas) {
    const int32_t before = timers();
    press(1);
    EXPECT_TRUE(field->IsMarking());
    EXPECT_EQ(timers(), before + 1);
    // The field holds the mouse while it marks, and release() gives it back.
    EXPECT_EQ(app->GetMouseFocus(), field.Ptr());
    EXPECT_EQ(field->GetCursor(), 1);
    dragTo(atColumn(5));
    release();
    EXPECT_EQ(field->GetMarkBegin(), 1);
    // The end is exclusive: a press at 1 and a drag to 5 mark "bcde", columns 1 to 4.
    EXPECT_EQ(field->GetMarkEnd(), 5);
    EXPECT_EQ(field->GetCursor(), 5);
    EXPECT_FALSE(field->IsMarking());
    EXPECT_EQ(timers(), before);
    EXPECT_NE(app->GetMouseFocus(), field.Ptr());
}

TEST_F(MouseMarking, ADragFasterThanATickStillMarksFromThePress) {
    // No tick passes between the press and the pointer's arrival at 4, so the anchor 0 can only
    // come from the press itself.
    press(0);
    TPtr<CPoint> at = atColumn(4);
    gui::InputMouseMove(at->X(), at->Y());
    pump();
    clock.Advance(30);
    pump();
    release();
    EXPECT_EQ(field->GetMarkBegin(), 0);
    EXPECT_EQ(field->GetMarkEnd(), 4);
}

TEST_F(MouseMarking, DraggingLeftMarksUpToTheAnchor) {
    press(6);
    // The anchor 6 becomes the end and the pointer's column 2 the beginning: the two edges are
    // reported in text order, whichever way the drag went.
    dragTo(atColumn(2));
    release();
    EXPECT_EQ(field->GetMarkBegin(), 2);
    EXPECT_EQ(field->GetMarkEnd(), 6);
}

TEST_F(MouseMarking, AReleaseWherePressedLeavesNoBlock) {
    press(3);
    // A tick runs with the pointer on the anchor. The empty stretch is reported as -1, no block,
    // and not as a block from 3 to 3.
    dragTo(atColumn(3));
    release();
    EXPECT_EQ(field->GetMarkBegin(), -1);
    EXPECT_EQ(field->GetCursor(), 3);
}

TEST_F(MouseMarking, DraggingPastTheRightEdgeMarksTheVisibleTextOnly) {
    // The field from SetUp is replaced by one only 60 wide, too narrow for the 26 letters, so that
    // there is hidden text to the right which the drag must not reach.
    field->Close();
    make("abcdefghijklmnopqrstuvwxyz", 60);
    activate();
    field->SetCursor(0);
    field->run(edittest::cmd(ED_FIRSTINLINE));
    press(0);
    // The point lies 40 beyond the right edge in the field's own coordinates, and is converted
    // because injected input takes screen coordinates.
    TPtr<CPoint> beyond = new CPoint(field->GetRect()->Wide() + 40, 8);
    field->ClientToScreen(beyond);
    dragTo(beyond);
    release();
    EXPECT_EQ(field->GetFirstVisible(), 0);
    EXPECT_EQ(field->GetMarkBegin(), 0);
    // How many letters fit depends on the font, so the bounds only ask for a part of the text. The
    // last check ties the end to the character at the field's last pixel.
    EXPECT_GT(field->GetMarkEnd(), 0);
    EXPECT_LT(field->GetMarkEnd(), 26);
    EXPECT_EQ(field->GetMarkEnd(), field->whereMouseChar(int16_t(field->GetRect()->Wide() - 1)));
}

TEST_F(MouseMarking, ANewPressReplacesARunningTimer) {
    const int32_t before = timers();
    press(1);
    // The release went elsewhere: the next press re-arms.
    press(2);
    EXPECT_EQ(timers(), before + 1);
    release();
    EXPECT_EQ(timers(), before);
}

TEST_F(MouseMarking, ClosingWhileMarkingRemovesTheTimerAndReleasesTheMouse) {
    const int32_t before = timers();
    press(1);
    // The button is still down here. The late release and two ticks' worth of time must then pass
    // without finding the closed field.
    field->Close();
    EXPECT_EQ(timers(), before);
    EXPECT_NE(app->GetMouseFocus(), field.Ptr());
    gui::InputButton(gui::Button::Left, false);
    clock.Advance(60);
    pump();
}

TEST_F(MouseMarking, APressOnAnInactiveFieldOnlyActivatesIt) {
    // The event is handled inside Send, so the field is already inactive at the next line without
    // a pump.
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_DEACTIVATE, nullptr, 0);
    ASSERT_FALSE(field->IsActive());
    press(2);
    EXPECT_FALSE(field->IsMarking());
    release();
}

TEST_F(MouseMarking, ADoubleClickMarksAllThenNothing) {
    // A double click toggles: without a block it marks all ten characters, with one it removes it.
    // Clearing the block first fixes which of the two the first click does.
    field->Select(0, 0);
    TPtr<CPoint> at = atColumn(2);
    gui::test::DoubleClick(at->X(), at->Y());
    pump();
    EXPECT_EQ(field->GetMarkBegin(), 0);
    EXPECT_EQ(field->GetMarkEnd(), 10);
    EXPECT_EQ(field->GetCursor(), 10);
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_LMBDBLCLK, nullptr, 0);
    EXPECT_EQ(field->GetMarkBegin(), -1);
}

// Edit events, as the menu or a script raises them.
TEST_F(EditField, EditEventsTable) {
    // An end of 0 means that no block is selected, and -1 in the expected marks means none is
    // left. For the first row, cutting 1 to 3 from "abcdef" takes "bc" and moves the caret from 5
    // to 3. In the second the caret stands inside the deleted stretch and falls back to its
    // beginning, 1.
    struct Case {
        const char* name;
        uint32_t code;
        int32_t begin, end;
        int32_t cursor;
        const char* result;
        int32_t caret;
        int32_t markBegin, markEnd;
        bool modified;
    } cases[] = {
        {"cut with the caret after the block", WDE_EDITCUT, 1, 3, 5, "adef", 3, -1, -1, true},
        {"delete with the caret inside", WDE_EDITDELETE, 1, 4, 2, "aef", 1, -1, -1, true},
        {"cut without a block", WDE_EDITCUT, 0, 0, 2, "abcdef", 2, -1, -1, false},
        {"paste over the block", WDE_EDITPASTE, 1, 3, 0, "aXYdef", 0, 1, 3, true},
        {"select all", WDE_SELECTALL, 0, 0, 2, "abcdef", 2, 0, 6, false},
        {"clear", WDE_EDITCLEAR, 1, 3, 4, "", 0, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, because a cut replaces the clipboard's contents and a later
        // paste row expects "XY".
        ASSERT_TRUE(CSystem::GetInstance()->Clipboard()->PutClipboard("XY"));
        make("abcdef");
        if (c.end) field->Select(c.begin, c.end);
        field->SetCursor(c.cursor);
        CEvent::Send(field.Ptr(), field.Ptr(), c.code, nullptr, 0);
        EXPECT_EQ(field->GetText(), c.result);
        EXPECT_EQ(field->GetCursor(), c.caret);
        EXPECT_EQ(field->GetMarkBegin(), c.markBegin);
        EXPECT_EQ(field->GetMarkEnd(), c.markEnd);
        EXPECT_EQ(field->IsModified(), c.modified);
        field->Close();
    }
    // The cut block went to the clipboard.
    make("abcdef");
    field->Select(2, 4);
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_EDITCUT, nullptr, 0);
    EXPECT_EQ(CSystem::GetInstance()->Clipboard()->GetClipboard()->StrItem(1), "cd");
}

TEST_F(EditField, ClearingAScrolledFieldPutsTheCaretAtTheMargin) {
    make(std::string(40, 'w').c_str(), 60);
    field->SetCursor(40);
    field->run(edittest::cmd(ED_LASTINLINE));
    // Without a scrolled view to start from, the checks after the clearing would prove nothing.
    ASSERT_GT(field->GetFirstVisible(), 0);
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_EDITCLEAR, nullptr, 0);
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(field->GetFirstVisible(), 0);
    EXPECT_EQ(field->GetCaretX(), 4);
    EXPECT_FALSE(field->IsModified());
}

// The right-button menu: its entries' states, and what choosing one does.
class EditMenu : public EditField {
protected:
    // Without keys queued for it the menu is closed with Escape: under a display it would
    // wait for the user.
    void openMenu(bool keysQueued = false) {
        // The key has to be queued before Send, because the menu runs while the event is being
        // handled and Send returns only after it has closed.
        if (!keysQueued) gui::test::Key(gui::VK_ESCAPE);
        CEvent::Send(field.Ptr(), field.Ptr(), WDE_RMBUP, nullptr, 0);
        ASSERT_TRUE(field->GetMenus());
        popup = field->GetMenus()->GetPopup();
        ASSERT_TRUE(popup);
    }
    // E for each enabled entry, - for each disabled (grayed) one.
    std::string states(std::initializer_list<uint32_t> codes) {
        std::string out;
        for (uint32_t code : codes) {
            const EnableFlag flag = popup->GetEnable(code);
            // A state that is neither enabled nor grayed gives '?', which no expected string
            // contains, so it fails the comparison.
            out += flag == efEnabled ? 'E' : flag == efGrayed ? '-' : '?';
        }
        return out;
    }

    TPtr<CMenu> popup;
};

TEST_F(EditMenu, EntriesFollowTextBlockAndClipboard) {
    struct Case {
        const char* name;
        const char* text;
        int32_t begin, end;
        bool clipboard;
        // Clear, Cut, Copy, Paste, Delete, Select All: E enabled, - disabled.
        const char* states;
    } cases[] = {
        {"empty field", "", 0, 0, false, "------"},
        {"text without a block", "abc", 0, 0, true, "E--E-E"},
        {"text with a block", "abc", 0, 2, false, "EEE-EE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the "x" of one row cannot enable Paste in the next.
        CSystem::GetInstance()->Clipboard()->ClearClipboard();
        if (c.clipboard) CSystem::GetInstance()->Clipboard()->PutClipboard("x");
        make(c.text);
        if (c.end) field->Select(c.begin, c.end);
        openMenu();
        EXPECT_EQ(states({WDE_EDITCLEAR, WDE_EDITCUT, WDE_EDITCOPY, WDE_EDITPASTE, WDE_EDITDELETE,
                          WDE_SELECTALL}),
                  c.states);
        EXPECT_EQ(popup->GetName(), "RMBMenu");
        EXPECT_FALSE(popup->FindByCommand(WDE_VOL2DRIVE));
        // The set lives until the next event (not a paint or a pointer move) reaches the field.
        CEvent::Send(field.Ptr(), field.Ptr(), WDE_KEYUP, nullptr, 0);
        EXPECT_FALSE(field->GetMenus());
        field->Close();
    }
}

TEST_F(EditMenu, AChosenEntryReachesTheField) {
    app->SetCmdShow(gui::SW_SHOW);
    make("abc");
    activate();
    field->Select(0, 0);
    // Clear, Cut, Copy, Paste, Delete, Select All: separators are skipped.
    for (int32_t n = 0; n < 6; ++n) gui::test::Key(gui::VK_DOWN);
    // The first Down lands on Clear and the sixth on Select All, which Return chooses. The keys
    // wait in the queue until the menu opens.
    gui::test::Key(gui::VK_RETURN);
    openMenu(true);
    pump();
    EXPECT_EQ(field->GetMarkBegin(), 0);
    EXPECT_EQ(field->GetMarkEnd(), 3);
}

class VolumeNames : public EditMenu {
protected:
    void SetUp() override {
        EditMenu::SetUp();
        // The application's map is put aside and restored in TearDown. The new map is not kept
        // here: the constructor itself has to enter it in the emptied TheVolMap().
        saved = TheVolMap();
        TheVolMap() = TPtr<CVolMap>();
        new CVolMap(std::vector<os::Volume>{{"DATA", "/mnt/data"}});
    }
    void TearDown() override {
        TheVolMap() = saved;
        EditMenu::TearDown();
    }
    TPtr<CVolMap> saved;
};

TEST_F(VolumeNames, TheConversionGoesBothWaysAndKeepsALeadingQuote) {
    // The result of the call tells whether the text was converted; when it is false the text must
    // stay as it was. "DATA:/docs/a.txt" has its volume name and colon replaced by "/mnt/data",
    // giving "/mnt/data/docs/a.txt", and the second row goes the other way.
    struct Case {
        const char* name;
        const char* text;
        bool converted;
        const char* result;
    } cases[] = {
        {"volume to path", "DATA:/docs/a.txt", true, "/mnt/data/docs/a.txt"},
        {"path to volume", "/mnt/data/docs/a.txt", true, "DATA:/docs/a.txt"},
        {"quoted", "\"DATA:/docs", true, "\"/mnt/data/docs"},
        {"quoted back", "\"/mnt/data/docs", true, "\"DATA:/docs"},
        {"unknown volume", "OTHER:/x", false, "OTHER:/x"},
        {"a drive letter means nothing", "C:/x", false, "C:/x"},
        {"no path", "plain", false, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text, 300, WDW_VOLUMEMENU);
        EXPECT_EQ(field->onVol2Drive(nullptr), c.converted);
        EXPECT_EQ(field->GetText(), c.result);
        // The conversion only writes the same place differently, so it does not count as a change
        // by the user.
        EXPECT_FALSE(field->IsModified());
        field->Close();
    }
}

TEST_F(VolumeNames, TheMenuOffersTheConversionOnPathFields) {
    make("DATA:/x", 300, WDW_VOLUMEMENU);
    openMenu();
    EXPECT_EQ(popup->GetEnable(WDE_VOL2DRIVE), efEnabled);
    // openMenu() has closed the menu with Escape, so the command is sent as the entry would raise
    // it.
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_VOL2DRIVE, nullptr, 0);
    EXPECT_EQ(field->GetText(), "/mnt/data/x");
}

}  // namespace editmouse_test

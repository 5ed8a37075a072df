// The BUTTON control: one WM_COMMAND for a press and release inside and none otherwise, Space
// and Return, check boxes and radio groups, owner drawing, and the classic look.
#include <functional>

#include "platform/gui/font.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/controltest.h"

namespace {

using namespace controltest;

// Drives BUTTON controls with simulated mouse and key input or direct messages, then checks what
// the parent receives, the state the button keeps and the pixels it paints. A test makes its
// controls, feeds input, calls pump() so that waiting messages are handled, and reads the recorded
// ones with of(). Where the parent has to answer, as for owner drawing or a background brush, the
// test puts a function in guitest::hook. The last test also gives long texts to edit and list
// boxes.
class Button_ : public ControlTest {
protected:
    // Handles the messages of creation and then empties the record, so a test counts just what its
    // own input causes. Making another button empties it again, so make them all before the input
    // whose messages are to be counted. The default rectangle is 100 x 30, and the default id 7 is
    // the one the click test looks for.
    HWND button(const char* text, uint32_t style, RECT r = {10, 10, 110, 40}, int32_t id = 7) {
        const HWND b = control(BUTTON_CLASS, text, style | WS_TABSTOP, r, id);
        pump();
        guitest::seen.clear();
        return b;
    }

    // Presses at one client point of the button and releases at another.
    static void pressAndRelease(HWND b, POINT down, POINT up) {
        // Input takes screen coordinates, so client points are converted first. With the default
        // rectangle, client point (200, 10) lies to the right of the button.
        const POINT d = screen(b, down.x, down.y);
        const POINT u = screen(b, up.x, up.y);
        test::MouseMove(d.x, d.y);
        InputButton(Button::Left, true);
        test::MouseMove(u.x, u.y);
        InputButton(Button::Left, false);
    }

    static LRESULT check(HWND b) { return SendMessage(b, BM_GETCHECK, 0, 0); }
};

TEST_F(Button_, OnlyAReleaseInsideAfterAPressInsideClicks) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        size_t clicks;
    };
    const std::vector<Case> cases = {
        {"inside", [](HWND b) { pressAndRelease(b, {20, 10}, {30, 12}); }, 1},
        {"released outside", [](HWND b) { pressAndRelease(b, {20, 10}, {200, 10}); }, 0},
        {"out and back in",
         [](HWND b) {
             const POINT d = screen(b, 20, 10);
             const POINT away = screen(b, 300, 100);
             test::MouseMove(d.x, d.y);
             InputButton(Button::Left, true);
             // Leaving with the mouse button held does not cancel the press: coming back before
             // the release still gives one click.
             test::MouseMove(away.x, away.y);
             test::MouseMove(d.x, d.y);
             InputButton(Button::Left, false);
         },
         1},
        {"pressed outside, released inside",
         [](HWND b) {
             // A negative x lies left of the button, so the press misses it, and a release over it
             // is not enough for a click.
             const POINT d = screen(b, -20, 10);
             const POINT u = screen(b, 20, 10);
             test::MouseMove(d.x, d.y);
             InputButton(Button::Left, true);
             test::MouseMove(u.x, u.y);
             InputButton(Button::Left, false);
         },
         0},
        {"space", [](HWND b) { SetFocus(b); test::Key(VK_SPACE); }, 1},
        {"return", [](HWND b) { SetFocus(b); test::Key(VK_RETURN); }, 1},
        {"space released after the focus left",
         [](HWND b) {
             SetFocus(b);
             InputKey(VK_SPACE, true);
             // Lets the button handle the press while it still has the focus; the release comes
             // after the focus is gone and must not click.
             pump();
             SetFocus(0);
             InputKey(VK_SPACE, false);
         },
         0},
        {"disabled", [](HWND b) { EnableWindow(b, false); pressAndRelease(b, {20, 10}, {20, 10}); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for every case keeps a pushed state from reaching the next one, and making
        // it clears the recorded messages.
        const HWND b = button("Push", BS_PUSHBUTTON);
        c.act(b);
        pump();
        const std::vector<guitest::Seen> commands = of(parent, {WM_COMMAND});
        ASSERT_EQ(commands.size(), c.clicks);
        if (c.clicks) {
            // The low word carries the control's id and the high word the notification; lParam
            // carries the button's handle.
            EXPECT_EQ(commands[0].wParam, MAKEWPARAM(7, BN_CLICKED));
            EXPECT_EQ(HWND(commands[0].lParam), b);
        }
        // Checked for the cases without a click too: a press that is abandoned must not leave the
        // button looking pushed.
        EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        DestroyWindow(b);
    }
}

TEST_F(Button_, CheckBoxesToggleAndRadioButtonsShareTheirGroup) {
    const HWND box = button("Box", BS_AUTOCHECKBOX, {10, 10, 110, 30}, 1);
    const HWND plain = button("Plain", BS_CHECKBOX, {10, 40, 110, 60}, 2);
    // WS_GROUP starts a group that runs, in order of creation, up to the next control with that
    // style: One, Two and Three exclude each other, and Other stands alone.
    const HWND r1 = button("One", BS_AUTORADIOBUTTON | WS_GROUP, {10, 70, 110, 90}, 3);
    const HWND r2 = button("Two", BS_AUTORADIOBUTTON, {10, 100, 110, 120}, 4);
    const HWND r3 = button("Three", BS_AUTORADIOBUTTON, {10, 130, 110, 150}, 5);
    const HWND other = button("Other", BS_AUTORADIOBUTTON | WS_GROUP, {10, 160, 110, 180}, 6);
    // Set by message, so that a later click on Two or Three would show if it reached into the next
    // group.
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    clickAt(box, 5, 10);
    clickAt(plain, 5, 10);
    clickAt(r2, 5, 10);
    pump();
    EXPECT_EQ(check(box), BST_CHECKED);
    // A plain BS_CHECKBOX reports the click but leaves the toggling to its parent, so its mark
    // does not change.
    EXPECT_EQ(check(plain), BST_UNCHECKED);
    EXPECT_EQ(check(r2), BST_CHECKED);
    clickAt(box, 5, 10);
    clickAt(r3, 5, 10);
    pump();
    EXPECT_EQ(check(box), BST_UNCHECKED);
    EXPECT_EQ(check(r1), BST_UNCHECKED);
    EXPECT_EQ(check(r2), BST_UNCHECKED);
    EXPECT_EQ(check(r3), BST_CHECKED);
    EXPECT_EQ(check(other), BST_CHECKED);
    // The clicks on box, plain, r2, box again and r3 give one command each; BM_SETCHECK on the
    // last radio button adds none.
    EXPECT_EQ(of(parent, {WM_COMMAND}).size(), 5u);
}

TEST_F(Button_, OwnerDrawnButtonsAskTheParentToDraw) {
    std::vector<DRAWITEMSTRUCT> draws;
    // Must be in place before the button is made, because the first request to draw is expected by
    // the time button() returns.
    guitest::hook = [&](HWND, uint32_t message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_DRAWITEM) return false;
        // Copied, since the structure behind lParam is good only while the message is being
        // handled.
        draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        result = 1;
        return true;
    };
    const HWND b = button("", BS_OWNERDRAW, {10, 10, 60, 40}, 9);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(draws.back().CtlID, 9u);
    EXPECT_EQ(draws.back().hwndItem, b);
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    // The rectangle is in the button's own coordinates: 60 - 10 = 50 wide and 40 - 10 = 30 high.
    EXPECT_EQ(draws.back().rcItem.right, 50);
    EXPECT_EQ(draws.back().rcItem.bottom, 30);
    const POINT p = screen(b, 10, 10);
    test::MouseMove(p.x, p.y);
    InputButton(Button::Left, true);
    pump();
    EXPECT_NE(draws.back().itemState & ODS_SELECTED, 0u);
    InputButton(Button::Left, false);
    pump();
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(of(parent, {WM_COMMAND}).size(), 1u);
}

TEST_F(Button_, DrawsRaisedPressedAndDefaultLooks) {
    const HWND push = button("Push", BS_PUSHBUTTON, {10, 10, 110, 40});
    const HWND def = button("Default", BS_DEFPUSHBUTTON, {120, 10, 220, 40}, 8);
    const test::Pixels up = painted(push);
    keep(up, "button-up");
    EXPECT_EQ(up.ColorAt(0, 0), GetSysColor(COLOR_3DLIGHT));
    // The button is 100 x 30, so (99, 29) is its last pixel. The sample at (50, 3) lies inside the
    // edge and above the caption.
    EXPECT_EQ(up.ColorAt(99, 29), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(up.ColorAt(50, 3), GetSysColor(COLOR_BTNFACE));
    const test::Pixels framed = painted(def);
    keep(framed, "button-default");
    // A default button has its frame on the outermost pixels, where the plain one shows its raised
    // edge.
    EXPECT_EQ(framed.ColorAt(0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(framed.ColorAt(99, 29), GetSysColor(COLOR_WINDOWFRAME));
    // Pushes the button without mouse input; the top left pixel then turns from light to shadow
    // while the face keeps its colour.
    SendMessage(push, BM_SETSTATE, 1, 0);
    const test::Pixels down = painted(push);
    keep(down, "button-pressed");
    EXPECT_EQ(down.ColorAt(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(down.ColorAt(50, 3), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Button_, TheCaptionFollowsTheAlignmentTheFontAndTheParentsBrush) {
    // Gives the first and last column holding a pixel that differs from the background. The first
    // 20 columns are skipped so that the check box is not taken for text, and a few pixels at the
    // other edges are left out. With no ink the result is (width, -1).
    const auto inkColumns = [](const test::Pixels& p, COLORREF background) {
        int32_t first = p.width;
        int32_t last = -1;
        for (int32_t y = 2; y < p.height - 2; ++y) {
            for (int32_t x = 20; x < p.width - 3; ++x) {
                if (p.ColorAt(x, y) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return std::make_pair(first, last);
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const HWND left = button("Ab", BS_AUTOCHECKBOX | BS_LEFT, {10, 10, 210, 30});
    const HWND right = button("Ab", BS_AUTOCHECKBOX | BS_RIGHT, {10, 40, 210, 60});
    const auto l = inkColumns(painted(left), face);
    const auto r = inkColumns(painted(right), face);
    // In a control 200 wide, the left caption must end in the first half and the right one start
    // in the last quarter.
    EXPECT_LT(l.second, 100);
    EXPECT_GT(r.first, 150);

    // A bigger font from the parent makes wider text.
    LOGFONT look{};
    // A negative height asks for the height of the characters rather than of the whole cell.
    look.lfHeight = -30;
    const HFONT big = CreateFontIndirect(&look);
    SendMessage(left, WM_SETFONT, WPARAM(big), 1);
    // The handle is deleted at once, yet the control must still report a font and draw wider text
    // with it.
    DeleteObject(big);
    EXPECT_NE(SendMessage(left, WM_GETFONT, 0, 0), 0);
    const auto wide = inkColumns(painted(left), face);
    EXPECT_GT(wide.second - wide.first, l.second - l.first);
    // A font of 0 returns the control to its default, which WM_GETFONT also reports as 0.
    SendMessage(left, WM_SETFONT, 0, 1);
    EXPECT_EQ(SendMessage(left, WM_GETFONT, 0, 0), 0);

    // The parent's brush paints the background.
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    guitest::hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CTLCOLORBTN) return false;
        // The brush is returned as the message's result and stays the test's to delete.
        result = reinterpret_cast<LRESULT>(red);
        return true;
    };
    InvalidateRect(right, nullptr, true);
    const test::Pixels tinted = painted(right);
    keep(tinted, "button-tinted");
    // The top right pixel is clear of both the box and the caption, so it shows the background
    // alone.
    EXPECT_EQ(tinted.ColorAt(199, 0), RGB(255, 0, 0));
    // Removed before the brush goes: the hook refers to the local red, and a later paint would be
    // handed a deleted brush.
    guitest::hook = nullptr;
    DeleteObject(red);
}

TEST_F(Button_, ControlsTakeTextsOfTenThousandBytes) {
    const std::string huge(10000, 'M');
    struct Case {
        const char* cls;
        uint32_t style;
    };
    const std::vector<Case> cases = {
        {BUTTON_CLASS, BS_PUSHBUTTON}, {BUTTON_CLASS, BS_AUTOCHECKBOX},
        {BUTTON_CLASS, BS_GROUPBOX},   {EDIT_CLASS, ES_AUTOHSCROLL},
        {EDIT_CLASS, 0},               {LISTBOX_CLASS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.style));
        const HWND w = control(c.cls, huge.c_str(), c.style, {10, 10, 110, 60});
        if (std::string(c.cls) == LISTBOX_CLASS) {
            // A list box does not draw its window text, so the long string is also added as an
            // item and selected.
            SendMessage(w, LB_ADDSTRING, 0, LPARAM(huge.c_str()));
            SendMessage(w, LB_SETCURSEL, 0, 0);
            EXPECT_EQ(SendMessage(w, LB_GETTEXTLEN, 0, 0), 10000);
        }
        EXPECT_EQ(textOf(w).size(), 10000u);
        const test::Pixels shown = painted(w);
        // 110 - 10 = 100: the long text does not widen the control.
        EXPECT_EQ(shown.width, 100);
        DestroyWindow(w);
    }
}

}  // namespace

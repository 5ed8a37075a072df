// The frames the layer draws: borders by style, the caption in the active and inactive colours
// with its title cut to fit, the boxes pressed and released, and when a frame is drawn again.
#include <cstdlib>
#include <string>

#include "platform/gui/dc.h"
#include "platform/gui/frame.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"

namespace frametest {

using namespace guitest;
using drawtest::Expect;
using drawtest::ExpectPixels;

// These five are read once at static initialisation, before any fixture's SetUp has run, so
// GetSysColor must answer without a window and without a marked GUI thread.
const COLORREF face = GetSysColor(COLOR_3DFACE);
const COLORREF light = GetSysColor(COLOR_3DLIGHT);
const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
const COLORREF activeCaption = GetSysColor(COLOR_ACTIVECAPTION);
const COLORREF inactiveCaption = GetSysColor(COLOR_INACTIVECAPTION);

// Splits a click into press and release, so that a test can look at the frame while the button is
// still down.
class Frames : public GuiTest {
protected:
    // Keeps a picture to look at when the environment names a folder.
    static void keep(HWND window, const std::string& name) {
        // With the variable unset nothing is written. The driver's name is part of the file name,
        // so runs under different drivers do not overwrite each other's pictures.
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            const std::string driver = CurrentDriver().Name();
            test::SavePng(test::ReadOuter(window),
                          (std::string(folder) + "/frame-" + name + "-" + driver + ".png").c_str());
        }
    }

    // A window's frame drawn, pressed on a box and held there.
    void press(int32_t x, int32_t y) {
        // InputButton takes no position, so the pointer has to be moved first. A failed ASSERT
        // here leaves only this helper; the calling test goes on.
        test::MouseMove(x, y);
        InputButton(Button::Left, true);
        ASSERT_TRUE(pump());
    }

    void release(int32_t x, int32_t y) {
        test::MouseMove(x, y);
        InputButton(Button::Left, false);
        ASSERT_TRUE(pump());
    }

    static std::vector<WPARAM> commands(HWND w) {
        std::vector<WPARAM> out;
        // The low four bits of the command word can carry a hit code and are masked off: SC_MOVE |
        // HTCAPTION is 0xF012 and comes out as 0xF010, plain SC_MOVE.
        for (const Seen& s : of(w, {WM_SYSCOMMAND})) out.push_back(s.wParam & 0xFFF0);
        return out;
    }
};

// Points count from the outer corner of a 300 by 200 window, so (299, 199) is its last pixel. In
// the sizing case the client area starts 23 rows down: row 22 is still face colour and row 30 is
// already white.
TEST_F(Frames, BordersAndCaptionFollowTheStyle) {
    const struct {
        const char* name;
        uint32_t style;
        std::vector<Expect> pixels;
    } cases[] = {
        {"sizing",
         WS_OVERLAPPEDWINDOW,
         {{0, 0, light},
          {1, 1, RGB(255, 255, 255)},
          {299, 199, RGB(0, 0, 0)},
          {2, 60, GetSysColor(COLOR_ACTIVEBORDER)},
          {150, 12, activeCaption},
          {150, 22, face},
          {150, 30, RGB(255, 255, 255)}}},
        {"dialog",
         WS_POPUP | WS_CAPTION | WS_SYSMENU,
         {{0, 0, light}, {2, 60, face}, {150, 10, activeCaption}, {150, 21, face}}},
        {"thin", WS_POPUP | WS_BORDER, {{0, 0, RGB(0, 0, 0)}, {1, 1, RGB(255, 255, 255)}}},
        {"bars",
         WS_POPUP | WS_VSCROLL | WS_HSCROLL,
         {{292, 100, light}, {150, 192, light}, {292, 192, face}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = make(c.style | WS_VISIBLE, {100, 100, 400, 300});
        // Paint messages still waiting are handled here; a picture read earlier could miss them.
        ASSERT_TRUE(pump());
        keep(w, c.name);
        const test::Pixels p = test::ReadOuter(w);
        // A picture of the wrong width stops the test before points are looked up in it. The
        // rectangle runs from 100 to 400, hence 300.
        ASSERT_EQ(p.width, 300);
        ExpectPixels(p, c.pixels);
        // Each case uses the same place on the screen, so the old window goes before the next one
        // comes. TearDown passes over windows that no longer exist.
        DestroyWindow(w);
    }
}

TEST_F(Frames, AChildsBorderIsDrawnInsideItsParent) {
    const HWND parent = make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    const HWND child = make(WS_CHILD | WS_BORDER | WS_VISIBLE, {20, 20, 120, 80}, parent);
    ASSERT_TRUE(pump());
    // The child spans 20 to 120 by 20 to 80, which is 100 by 60, so (99, 59) is the corner
    // opposite (0, 0).
    ExpectPixels(test::ReadOuter(child), {{0, 0, RGB(0, 0, 0)}, {99, 59, RGB(0, 0, 0)}});
    // One pixel up and left of the child's corner the parent is still white, which shows that the
    // border does not spill outwards.
    ExpectPixels(test::ReadWindow(parent), {{19, 19, RGB(255, 255, 255)}});
}

TEST_F(Frames, TheActiveWindowsCaptionHasTheActiveColour) {
    const HWND one = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    const HWND two = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {500, 100, 800, 300});
    ASSERT_TRUE(pump());
    // The window made second has become the active one, so the first is already inactive without
    // any call.
    keep(one, "inactive");
    ExpectPixels(test::ReadOuter(one), {{150, 12, inactiveCaption}});
    ExpectPixels(test::ReadOuter(two), {{150, 12, activeCaption}});
    // One call has to redraw two frames, the one that gains the activation and the one that loses
    // it.
    SetActiveWindow(one);
    ASSERT_TRUE(pump());
    ExpectPixels(test::ReadOuter(one), {{150, 12, activeCaption}});
    ExpectPixels(test::ReadOuter(two), {{150, 12, inactiveCaption}});
}

// Whether any pixel of the rows in the columns differs from the colour.
bool inkIn(const test::Pixels& p, int32_t left, int32_t right, int32_t top, int32_t bottom,
           COLORREF background) {
    // Right and bottom are exclusive: 5 to 21 reads rows 5 to 20. An empty range has no ink and
    // gives false.
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            if (p.ColorAt(x, y) != background) return true;
        }
    }
    return false;
}

TEST_F(Frames, TheTitleIsDrawnAndALongOneIsCutBeforeTheBoxes) {
    const HWND w =
        make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300}, 0, kClass, nullptr, "");
    ASSERT_TRUE(pump());
    // With an empty title the strip must be one plain colour. This is what lets the later checks
    // take any other colour for text.
    EXPECT_FALSE(inkIn(test::ReadOuter(w), 30, 230, 5, 21, activeCaption));
    SetWindowText(w, "Kivuto");
    ASSERT_TRUE(pump());
    EXPECT_TRUE(inkIn(test::ReadOuter(w), 22, 80, 5, 21, activeCaption));
    const std::string longTitle(10000, 'M');
    SetWindowText(w, longTitle.c_str());
    ASSERT_TRUE(pump());
    keep(w, "long-title");
    const test::Pixels p = test::ReadOuter(w);
    EXPECT_TRUE(inkIn(p, 22, 230, 5, 21, activeCaption));
    // Between the text's end and the minimize box the caption shows through.
    EXPECT_FALSE(inkIn(p, 239, 241, 5, 21, activeCaption));
}

TEST_F(Frames, TitlesAreCutBetweenCharactersAndEndInDots) {
    // The context serves only to measure text, so its size of 10 by 10 does not limit the widths
    // asked for below.
    drawtest::Context dc = drawtest::Memory(10, 10);
    SIZE dots{};
    // The dots are measured rather than assumed, so that the case one pixel too narrow for them
    // holds with whatever font is selected.
    GetTextExtentPoint32(dc.get(), "...", 3, &dots);
    const struct {
        const char* name;
        std::string text;
        int32_t width;
    } cases[] = {
        {"fits", "abc", 500},
        {"ascii", std::string(10000, 'x'), 120},
        {"two-byte letters", std::string(2000, 'a') + std::string(3000, '\xc3'), 90},
        {"umlauts",
         [] {
             std::string s;
             // Each turn adds two bytes, the UTF-8 form of one letter, 1000 in all. A cut at an
             // odd byte count would split a letter.
             for (int i = 0; i < 500; ++i) s += "\xc3\xbc";
             return s;
         }(),
         77},
        {"not even the dots", "abcdef", dots.cx - 1},
        {"nothing", "", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = detail::FitWithEllipsis(dc.get(), c.text, c.width);
        SIZE size{};
        GetTextExtentPoint32(dc.get(), shown.data(), int32_t(shown.size()), &size);
        // This holds for every case, also for text returned whole and for the empty result.
        EXPECT_LE(size.cx, c.width);
        // Text that came back whole has no dots and no cut to check.
        if (shown == c.text) continue;
        // When the dots alone are too wide, the answer is nothing at all, not a part of the dots.
        if (c.width < dots.cx) {
            EXPECT_EQ(shown, "");
            continue;
        }
        // Has to stop the test, because size() - 3 would wrap round for a shorter string.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        const std::string kept = shown.substr(0, shown.size() - 3);
        // What stands before the dots must be the unchanged beginning of the text.
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        // Never half of a two-byte letter.
        if (!kept.empty() && c.text.size() > kept.size()) {
            // The first byte dropped must not be a UTF-8 continuation byte, whose top bits are 10.
            // Cutting C3 BC after C3 would leave BC, and BC & C0 is 80.
            EXPECT_NE(uint8_t(c.text[kept.size()]) & 0xC0, 0x80);
        }
    }
}

TEST_F(Frames, ABoxActsOnlyWhenReleasedOverIt) {
    const struct {
        const char* name;
        int32_t x;
        bool zoomed;
        WPARAM command;
    } cases[] = {
        {"close", 387, false, SC_CLOSE},
        {"maximize", 369, false, SC_MAXIMIZE},
        {"restore", 369, true, SC_RESTORE},
        {"minimize", 351, false, SC_MINIMIZE},
    };
    // The commands are seen, not carried out, so that the window stays where it is.
    hook = [](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        // True makes Recording return without calling DefWindowProc. The message is in seen by
        // then, so it can still be counted.
        return message == WM_SYSCOMMAND;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | (c.zoomed ? WS_MAXIMIZE : 0),
                            {100, 100, 400, 300});
        // Brings the maximized window back to the common rectangle so that the same points hit its
        // boxes. MoveWindow takes width and height, where make takes right and bottom.
        if (c.zoomed) MoveWindow(w, 100, 100, 300, 200, true);
        ASSERT_TRUE(pump());
        // Turns the screen x into a column of the outer picture, 8 pixels left of the press: 387 -
        // 8 - 100 = 279 for the close box. That column is shadow while the box is pressed and
        // light while it is raised.
        const int32_t button = c.x - 8 - 100;
        seen.clear();
        press(c.x, 112);
        // Pressing alone sends nothing; the command waits for the release.
        EXPECT_TRUE(commands(w).empty());
        keep(w, std::string("pressed-") + c.name);
        ExpectPixels(test::ReadOuter(w), {{button, 6, shadow}});
        // Away from the box it looks raised again; back over it, pressed.
        test::MouseMove(c.x, 160);
        ASSERT_TRUE(pump());
        ExpectPixels(test::ReadOuter(w), {{button, 6, light}});
        // Letting go away from the box abandons the press. The press that follows on the same
        // window shows that nothing of it lingers.
        release(c.x, 160);
        EXPECT_TRUE(commands(w).empty());
        press(c.x, 112);
        // One pixel off in both directions: what counts is the box under the pointer, not the
        // exact point of the press.
        release(c.x + 1, 113);
        EXPECT_EQ(commands(w), std::vector<WPARAM>{c.command});
        ExpectPixels(test::ReadOuter(w), {{button, 6, light}});
        DestroyWindow(w);
    }
}

TEST_F(Frames, APressElsewhereReleasedOnABoxDoesNothing) {
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    const HWND other = make(WS_POPUP | WS_VISIBLE, {500, 500, 600, 600});
    ASSERT_TRUE(pump());
    // Pressed on the close box, released over another window.
    press(387, 112);
    // The point lies inside the other window, which spans 500 to 600 both ways.
    release(550, 550);
    // Then pressed in the client area and released on the close box.
    press(200, 200);
    release(387, 112);
    // No hook is set here, so a close command would reach the default procedure and really destroy
    // the window; the IsWindow checks would show that too.
    EXPECT_TRUE(commands(w).empty());
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsWindow(other));
}

TEST_F(Frames, AFrameIsDrawnAgainWhenItChanges) {
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    const HWND other = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {500, 100, 800, 300});
    ASSERT_TRUE(pump());
    // The cases run in order on the same two windows and build on each other. The other window is
    // active at the start, so the first case is a real change, and scrolling needs the bar given
    // just before.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"activated", [&] { SetActiveWindow(w); }},
        {"deactivated", [&] { SetActiveWindow(other); }},
        {"titled", [&] { SetWindowText(w, "another title"); }},
        {"styled",
         [&] { SetWindowLongPtr(w, GWL_STYLE, GetWindowLongPtr(w, GWL_STYLE) & ~WS_MAXIMIZEBOX); }},
        {"sized", [&] { MoveWindow(w, 100, 100, 320, 240, false); }},
        {"given a bar", [&] { ShowScrollBar(w, SB_VERT, true); }},
        {"scrolled", [&] { SetScrollPos(w, SB_VERT, 40, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before the change, so that a WM_NCPAINT counts whether it comes during the call
        // or during the pump.
        seen.clear();
        c.change();
        ASSERT_TRUE(pump());
        // Exactly one: a missing redraw fails, and so does a frame drawn twice for one change.
        EXPECT_EQ(of(w, {WM_NCPAINT}).size(), 1u);
    }
    // Nothing changed: nothing drawn.
    seen.clear();
    ASSERT_TRUE(pump());
    EXPECT_TRUE(of(w, {WM_NCPAINT}).empty());
}

}  // namespace frametest

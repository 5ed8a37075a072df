// Scroll bars drawn and tracked: a window's own bars and the "SCROLLBAR" control, the codes
// and positions that arrows, track and thumb send, the thumb's length, the repeat while held.
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/gui/dc.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"

namespace bartest {

using namespace guitest;

// What a scroll message said: the code, the position, and the bar control (0: a window's bar).
struct Scrolled {
    uint32_t message;
    uint32_t code;
    int32_t pos;
    LPARAM control;
    bool operator==(const Scrolled&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Scrolled& s) {
    return out << (s.message == WM_VSCROLL ? "V" : "H") << "(" << s.code << ", " << s.pos << ", "
               << s.control << ")";
}

class ScrollBars : public GuiTest {
protected:
    static std::vector<Scrolled> scrolled(HWND w) {
        std::vector<Scrolled> out;
        for (const Seen& s : of(w, {WM_VSCROLL, WM_HSCROLL})) {
            // The position is the high word of wParam, read as signed 16 bits: 0xFFFF gives -1,
            // not 65535. lParam is the control's handle.
            out.push_back(
                {s.message, LOWORD(s.wParam), int32_t(int16_t(HIWORD(s.wParam))), s.lParam});
        }
        return out;
    }

    // Writes a picture only when TOLVANE_TEST_SHOTS names a folder. The driver's name is part of
    // the file name, so runs under different drivers do not overwrite each other.
    static void keep(HWND window, const std::string& name) {
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            const std::string driver = CurrentDriver().Name();
            test::SavePng(test::ReadOuter(window),
                          (std::string(folder) + "/bar-" + name + "-" + driver + ".png").c_str());
        }
    }

    // A borderless window at 100,100 (300 x 200) with a vertical bar over 0..99, page 10: the
    // bar is x 384-399, arrows at y 100-115 and 284-299, the thumb 16 long from y 116.
    HWND barred(uint32_t bars = WS_VSCROLL, int32_t pos = 0) {
        const HWND w = make(WS_POPUP | WS_VISIBLE | bars, {100, 100, 400, 300});
        // Both bars get the range, shown or not. The cases for a lone horizontal bar rely on this
        // not making the vertical one appear: at 392,292 they expect the right arrow, not the
        // corner box.
        for (int32_t bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, pos};
            SetScrollInfo(w, bar, &info, true);
        }
        // The pump takes the messages of creation and the first paint, and the clear drops them,
        // so a test counts only what its own input causes.
        EXPECT_TRUE(pump());
        seen.clear();
        return w;
    }

    void press(int32_t x, int32_t y) {
        test::MouseMove(x, y);
        InputButton(Button::Left, true);
        ASSERT_TRUE(pump());
    }

    void release() {
        InputButton(Button::Left, false);
        ASSERT_TRUE(pump());
    }
};

constexpr uint32_t V = WM_VSCROLL;
constexpr uint32_t H = WM_HSCROLL;

TEST_F(ScrollBars, ArrowsAndTrackSendTheirCodesThenTheEnd) {
    // Only the thumb's codes carry a position; the others say 0 even with the bar at 45. There the
    // thumb has 152 pixels of room for positions 0 to 90, so it starts at 116 + 45 * 152 / 90 =
    // 192, and y 150 is above it. With both bars shown, the square at their meeting belongs to
    // neither.
    const struct {
        const char* name;
        uint32_t bars;
        int32_t pos;
        POINT at;
        std::vector<Scrolled> expected;
    } cases[] = {
        {"up arrow", WS_VSCROLL, 0, {392, 108}, {{V, SB_LINEUP, 0, 0}, {V, SB_ENDSCROLL, 0, 0}}},
        {"down arrow",
         WS_VSCROLL,
         0,
         {392, 292},
         {{V, SB_LINEDOWN, 0, 0}, {V, SB_ENDSCROLL, 0, 0}}},
        {"track below the thumb",
         WS_VSCROLL,
         0,
         {392, 200},
         {{V, SB_PAGEDOWN, 0, 0}, {V, SB_ENDSCROLL, 0, 0}}},
        {"track above the thumb",
         WS_VSCROLL,
         45,
         {392, 150},
         {{V, SB_PAGEUP, 0, 0}, {V, SB_ENDSCROLL, 0, 0}}},
        {"left arrow",
         WS_HSCROLL,
         0,
         {108, 292},
         {{H, SB_LINELEFT, 0, 0}, {H, SB_ENDSCROLL, 0, 0}}},
        {"right arrow",
         WS_HSCROLL,
         0,
         {392, 292},
         {{H, SB_LINERIGHT, 0, 0}, {H, SB_ENDSCROLL, 0, 0}}},
        {"corner box", WS_HSCROLL | WS_VSCROLL, 0, {392, 292}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = barred(c.bars, c.pos);
        test::Click(c.at.x, c.at.y);
        ASSERT_TRUE(pump());
        EXPECT_EQ(scrolled(w), c.expected);
        DestroyWindow(w);
    }
}

TEST_F(ScrollBars, DraggingTheThumbTracksItsPositionAndEndsThere) {
    const HWND w = barred();
    // Grabbed 8 pixels into the thumb, dragged half the room down, then to the very end.
    press(392, 124);
    EXPECT_TRUE(scrolled(w).empty());
    test::MouseMove(392, 200);
    ASSERT_TRUE(pump());
    keep(w, "dragged");
    test::MouseMove(392, 200);
    test::MouseMove(392, 600);
    ASSERT_TRUE(pump());
    release();
    // The track between the arrows is 168 pixels and the thumb 16, which leaves 152 for positions
    // 0 to 90. The move from 124 to 200 is 76 pixels, so 76 * 90 / 152 = 45; y 600 is held to the
    // end at 90. Repeating a move to the same place sends nothing.
    const std::vector<Scrolled> expected{{V, SB_THUMBTRACK, 45, 0},
                                         {V, SB_THUMBTRACK, 90, 0},
                                         {V, SB_THUMBPOSITION, 90, 0},
                                         {V, SB_ENDSCROLL, 0, 0}};
    EXPECT_EQ(scrolled(w), expected);
    // The bar's position is the caller's to set.
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
}

// The thumb's length: the rows of the bar's middle column in the face colour, between the
// arrows, and its raised edge, two pixels at either end.
int32_t thumbLength(HWND w) {
    // In window coordinates the bar covers x 284 to 299, so column 292 runs through its middle.
    // This holds only for a window 300 wide.
    const test::Pixels p = test::ReadOuter(w);
    int32_t length = 0;
    for (int32_t y = 16; y < p.height - 16; ++y) {
        if (p.ColorAt(292, y) == GetSysColor(COLOR_3DFACE)) ++length;
    }
    return length ? length + 4 : 0;
}

TEST_F(ScrollBars, ThePageSetsTheThumbsLength) {
    // The length is the track's 168 pixels times the page over the count of values, max - min + 1:
    // 168 * 50 / 100 = 84. Without a page it is 16, and it does not fall below 8 even where 168 /
    // 10000 rounds to 0. The widest range has 2^32 values, one more than 32 bits can hold, and
    // 2^30 of them give 42.
    const struct {
        const char* name;
        uint32_t page;
        int32_t min;
        int32_t max;
        int32_t length;
    } cases[] = {
        {"a tenth", 10, 0, 99, 16},
        {"a half", 50, 0, 99, 84},
        {"no page", 0, 0, 99, 16},
        {"a tiny page", 1, 0, 9999, 8},
        {"all of it", 100, 0, 99, 0},
        {"an empty range", 0, 0, 0, 0},
        {"a quarter of the widest range", 1u << 30, INT_MIN, INT_MAX, 42},
    };
    const HWND w = barred();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, c.min, c.max, c.page, 0};
        SetScrollInfo(w, SB_VERT, &info, true);
        ASSERT_TRUE(pump());
        keep(w, std::string("page-") + std::to_string(c.page) + "-" + std::to_string(c.max));
        EXPECT_EQ(thumbLength(w), c.length);
    }
    // A range with nothing to scroll sends nothing.
    SCROLLINFO none{sizeof(SCROLLINFO), SIF_ALL, 0, 9, 10, 0};
    SetScrollInfo(w, SB_VERT, &none, true);
    seen.clear();
    test::Click(392, 292);
    test::Click(392, 200);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(scrolled(w).empty());
}

TEST_F(ScrollBars, AHeldArrowRepeatsOnTheClockWhileTheMouseIsOnIt) {
    const HWND w = barred();
    press(392, 292);
    const auto downs = [&] {
        size_t n = 0;
        for (const Scrolled& s : scrolled(w)) n += s.code == SB_LINEDOWN;
        return n;
    };
    EXPECT_EQ(downs(), 1u);
    keep(w, "held-arrow");
    // The totals add up over the rows, since seen is not cleared. The second message is due 250
    // after the press and later ones every 50: 249 leaves 1, one more makes 2.
    const struct {
        const char* name;
        int32_t y;
        int64_t advance;
        size_t total;
    } steps[] = {
        {"before the first delay", 292, 249, 1},
        {"at the first delay", 292, 1, 2},
        {"after an interval", 292, 50, 3},
        {"not yet again", 292, 49, 3},
        {"again", 292, 1, 4},
        {"off the arrow", 200, 50, 4},
        {"back on it", 292, 50, 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The mouse is moved before the clock, so the repeat that falls due finds it on or off the
        // arrow. Off it, the 50 passes without a message.
        test::MouseMove(392, s.y);
        ASSERT_TRUE(pump());
        clock.Advance(s.advance);
        ASSERT_TRUE(pump());
        EXPECT_EQ(downs(), s.total);
    }
    release();
    clock.Advance(1000);
    ASSERT_TRUE(pump());
    EXPECT_EQ(downs(), 5u);
    EXPECT_EQ(scrolled(w).back(), (Scrolled{V, SB_ENDSCROLL, 0, 0}));
}

TEST_F(ScrollBars, TheControlTellsItsParentAndAsksForItsColour) {
    const HWND parent = make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    drawtest::Object red(CreateSolidBrush(RGB(255, 0, 0)));
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CTLCOLORSCROLLBAR) return false;
        result = LRESULT(red.get());
        return true;
    };
    // The points are on the screen and the parent has no frame, so its client area starts at
    // 100,100. The vertical bar ends at y 260, which puts 252 in its lower arrow; the horizontal
    // one ends at x 310, with 302 in its right arrow.
    const struct {
        const char* name;
        uint32_t style;
        RECT place;
        POINT at;
        uint32_t message;
    } cases[] = {
        {"vertical", SBS_VERT, {10, 10, 26, 160}, {118, 252}, V},
        {"horizontal", SBS_HORZ, {10, 170, 210, 186}, {302, 278}, H},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND bar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | c.style,
                                        c.place.left, c.place.top, c.place.right - c.place.left,
                                        c.place.bottom - c.place.top, parent, 7, 0, nullptr);
        ASSERT_TRUE(bar);
        SetScrollRange(bar, SB_CTL, 0, 10, true);
        seen.clear();
        ASSERT_TRUE(pump());
        const auto colour = of(parent, {WM_CTLCOLORSCROLLBAR});
        ASSERT_FALSE(colour.empty());
        EXPECT_EQ(colour[0].lParam, LPARAM(bar));
        const test::Pixels p = test::ReadWindow(bar);
        keep(parent, c.name);
        EXPECT_EQ(p.ColorAt(p.width / 2 + (c.style == SBS_HORZ ? 40 : 0),
                            p.height / 2 + (c.style == SBS_VERT ? 40 : 0)),
                  RGB(255, 0, 0));
        seen.clear();
        test::Click(c.at.x, c.at.y);
        ASSERT_TRUE(pump());
        // SB_LINERIGHT has the same value as SB_LINEDOWN, so one expectation serves both
        // directions.
        const std::vector<Scrolled> expected{{c.message, SB_LINEDOWN, 0, LPARAM(bar)},
                                             {c.message, SB_ENDSCROLL, 0, LPARAM(bar)}};
        EXPECT_EQ(scrolled(parent), expected);
        EXPECT_TRUE(scrolled(bar).empty());
        DestroyWindow(bar);
    }
}

TEST_F(ScrollBars, ADestroyedWindowEndsItsTracking) {
    const HWND w = barred();
    press(392, 292);
    DestroyWindow(w);
    clock.Advance(1000);
    ASSERT_TRUE(pump());
    release();
    // The next window's bar works as ever.
    const HWND next = barred();
    test::Click(392, 108);
    ASSERT_TRUE(pump());
    // One click gives its SB_LINEUP and SB_ENDSCROLL; tracking left over from the first window
    // would change the count.
    EXPECT_EQ(scrolled(next).size(), 2u);
}

TEST_F(ScrollBars, TinyBarsDrawAndTrackWithoutHarm) {
    // Two bars of 16 pixels leave little or nothing of windows 17 x 1, 17 x 20 and 1 x 300. Some
    // clicks fall outside, as x 101 does on the last. No result is compared; drawing and tracking
    // have only to get through.
    for (const RECT r :
         {RECT{100, 100, 117, 101}, RECT{100, 100, 117, 120}, RECT{100, 100, 101, 400}}) {
        const HWND w = make(WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, r);
        SetScrollRange(w, SB_VERT, 0, 5, true);
        ASSERT_TRUE(pump());
        test::Click(r.left + 1, r.top + 1);
        test::Click(r.right - 1, r.bottom - 1);
        ASSERT_TRUE(pump());
        DestroyWindow(w);
    }
}

}  // namespace bartest

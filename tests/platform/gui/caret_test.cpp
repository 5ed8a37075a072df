// The caret: who holds it, what every call answers with and without one, and the bar it draws
// into its window's picture: inverted, blinking, and out of the way of painting.
#include <gtest/gtest.h>

#include "platform/gui/caret.h"
#include "platform/gui/dc.h"
#include "tests/platform/gui/guitest.h"

namespace caret_test {

using namespace gui;

// The caret and its blink time are not tied to one test, so TearDown drops the caret and puts the
// time back to 530 before the base cleans up, and the next test finds neither changed.
class Caret : public guitest::GuiTest {
protected:
    void TearDown() override {
        // The answer is ignored because several tests have already lost the caret by now, and then
        // this call returns false.
        DestroyCaret();
        SetCaretBlinkTime(530);
        GuiTest::TearDown();
    }

    // A shown window painted in one colour, with a caret at (10, 5) that shows.
    HWND painted(COLORREF color) {
        // The colour is captured by value because later paints run the hook after painted() has
        // returned. A false answer marks the message as not handled here.
        guitest::hook = [color](HWND window, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
            if (message != WM_PAINT) return false;
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            RECT all{0, 0, 200, 100};
            HBRUSH brush = CreateSolidBrush(color);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            result = 0;
            return true;
        };
        const HWND w = make(WS_POPUP | WS_VISIBLE, {20, 20, 220, 120});
        // The first paint runs before the caret exists, so the bar is inverted over finished
        // colour.
        pump();
        EXPECT_TRUE(CreateCaret(w, 0, 2, 12));
        EXPECT_TRUE(SetCaretPos(10, 5));
        // A caret is created hidden, so without this call nothing would be drawn.
        EXPECT_TRUE(ShowCaret(w));
        return w;
    }

    // The picture is read anew on each call, so two calls around a caret change see the state
    // before and after it.
    static COLORREF at(HWND w, int32_t x, int32_t y) { return test::ReadWindow(w).ColorAt(x, y); }
};

constexpr COLORREF kBack = RGB(0x20, 0x80, 0xC0);
// Each channel is 255 minus that of kBack: 0x20 gives 0xDF, 0x80 gives 0x7F and 0xC0 gives 0x3F.
constexpr COLORREF kInverted = RGB(0xDF, 0x7F, 0x3F);

TEST_F(Caret, AShownCaretIsAnInvertedBar) {
    // A blink time of 0 keeps the bar steady, so the reads below do not depend on the clock.
    SetCaretBlinkTime(0);
    const HWND w = painted(kBack);
    // A bar 2 wide and 12 high at (10, 5) covers x 10 to 11 and y 5 to 16, so x 12, y 17 and x 9
    // are the first pixels outside it.
    struct Case {
        const char* name;
        int32_t x, y;
        COLORREF color;
    } cases[] = {
        {"top left of the bar", 10, 5, kInverted},
        {"bottom right", 11, 16, kInverted},
        {"right of it", 12, 5, kBack},
        {"below it", 10, 17, kBack},
        {"left of it", 9, 10, kBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(at(w, c.x, c.y), c.color);
    }
    // Hiding, moving and destroying must each give back the pixels under the bar, or a stale bar
    // would stay behind.
    EXPECT_TRUE(HideCaret(w));
    EXPECT_EQ(at(w, 10, 5), kBack);
    EXPECT_TRUE(ShowCaret(w));
    EXPECT_TRUE(SetCaretPos(30, 5));
    EXPECT_EQ(at(w, 10, 5), kBack);
    EXPECT_EQ(at(w, 30, 5), kInverted);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(at(w, 30, 5), kBack);
}

TEST_F(Caret, APaintLeavesOneBarAndTheRestAsPainted) {
    SetCaretBlinkTime(0);
    const HWND w = painted(kBack);
    // Inverting the same pixels twice gives kBack again, so a bar drawn once too often would show
    // as a missing one.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        InvalidateRect(w, nullptr, true);
        UpdateWindow(w);
        EXPECT_EQ(at(w, 10, 5), kInverted);
        EXPECT_EQ(at(w, 14, 5), kBack);
    }
}

TEST_F(Caret, ItBlinksOnTheLayersTimersAndAMoveShowsItAtOnce) {
    SetCaretBlinkTime(500);
    const HWND w = painted(kBack);
    EXPECT_EQ(at(w, 10, 5), kInverted);
    // The test moves its own clock by one blink period, and pump then lets the due timer turn the
    // bar over.
    clock.Advance(500);
    pump();
    EXPECT_EQ(at(w, 10, 5), kBack);
    clock.Advance(500);
    pump();
    EXPECT_EQ(at(w, 10, 5), kInverted);
    clock.Advance(500);
    pump();
    EXPECT_EQ(at(w, 10, 5), kBack);
    // The position is the same and the bar is in its dark phase, so it is the call itself that
    // brings the bar back, without a pump.
    EXPECT_TRUE(SetCaretPos(10, 5));
    EXPECT_EQ(at(w, 10, 5), kInverted);
    // Steady from now on.
    SetCaretBlinkTime(0);
    clock.Advance(5000);
    pump();
    EXPECT_EQ(at(w, 10, 5), kInverted);
}

TEST_F(Caret, ACaretOfAHiddenWindowDrawsNothing) {
    SetCaretBlinkTime(0);
    const HWND w = painted(kBack);
    // Hidden first, so that the ShowCaret below comes while the window is already hidden and has
    // to succeed without drawing.
    EXPECT_TRUE(HideCaret(w));
    ShowWindow(w, SW_HIDE);
    EXPECT_TRUE(ShowCaret(w));
    EXPECT_EQ(at(w, 10, 5), kBack);
}

TEST_F(Caret, WithoutACaretEveryCallFails) {
    const HWND w = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    POINT p{};
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 2));
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(ShowCaret(w));
    EXPECT_FALSE(HideCaret(w));
    // The other calls fail for want of a caret; this one fails for want of a window.
    EXPECT_FALSE(CreateCaret(0, 0, 2, 10));
}

TEST_F(Caret, TheLastCreatorHoldsIt) {
    const HWND a = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    const HWND b = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    ASSERT_TRUE(CreateCaret(a, 0, 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 6));
    ASSERT_TRUE(CreateCaret(b, 0, 2, 10));
    // Creating a caret for b took it away from a, so a can no longer show it.
    EXPECT_FALSE(ShowCaret(a));
    EXPECT_TRUE(ShowCaret(b));
    EXPECT_TRUE(HideCaret(b));
    // Starting from -1 proves that GetCaretPos wrote the zeros, and that b did not inherit the (5,
    // 6) set while a held the caret.
    POINT p{-1, -1};
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    ASSERT_TRUE(SetCaretPos(7, 8));
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(Caret, GoesWithItsWindow) {
    const HWND w = make(WS_OVERLAPPEDWINDOW, {0, 0, 200, 100});
    ASSERT_TRUE(CreateCaret(w, 0, 2, 10));
    DestroyWindow(w);
    // Destroying the window took the caret with it, so there is nothing left to move or destroy.
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_FALSE(DestroyCaret());
}

}  // namespace caret_test

/*
 * Feeds mouse and keyboard input to a small window tree and checks which window gets which
 * messages, with what parameters and in what order. Driver calls queue the input, pump()
 * dispatches it, and the recording procedure stores what arrives in seen, which of() and codes()
 * filter. The tests empty seen between steps, because it keeps everything since the last clear.
 * Calls such as SetFocus and SetCapture send their messages at once, so those are checked without
 * pumping. Double clicks are timed by advancing the fixture's clock.
 */
#include "tests/platform/gui/guitest.h"

namespace {

using namespace guitest;

using Codes = std::vector<uint32_t>;

// A framed window at (100, 100) with a child filling the left part of its client area; the
// client area starts at (104, 123).
class Input : public GuiTest {
protected:
    // The base goes first: it registers the class and clears input, focus and hook. The last two
    // lines drain and forget the messages of creation, so each test counts from nothing. The top
    // window is left active and with the focus.
    void SetUp() override {
        GuiTest::SetUp();
        top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
        child = make(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, top);
        pump();
        seen.clear();
    }

    // Added to client coordinates to get screen coordinates. The child covers 0 to 99 both ways,
    // so cx + 150 falls on the top window and cx + 5, with a y as small, on the child.
    static constexpr int32_t cx = 104;
    static constexpr int32_t cy = 123;
    HWND top = 0;
    HWND child = 0;
};

TEST_F(Input, ClicksArriveInClientCoordinatesWithTheButtonBits) {
    test::Click(cx + 150, cy + 20);
    ASSERT_TRUE(pump());
    const auto clicks = of(0, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    // One click is three messages, because the driver moves the pointer to the point before it
    // presses.
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(clicks[1].window, top);
    // The button bits give the state after the event: set on the press, already gone on the
    // release.
    EXPECT_EQ(clicks[1].wParam, MK_LBUTTON);
    EXPECT_EQ(clicks[1].lParam, MAKELPARAM(150, 20));
    EXPECT_EQ(clicks[2].message, WM_LBUTTONUP);
    EXPECT_EQ(clicks[2].wParam, 0u);
    // The time and place of the message taken last.
    EXPECT_EQ(GetMessagePos(), uint32_t(MAKELPARAM(cx + 150, cy + 20)));

    seen.clear();
    // Shift is held round the whole click, so MK_SHIFT stays on the release after MK_RBUTTON has
    // gone.
    InputKey(VK_SHIFT, true);
    test::Click(cx + 5, cy + 6, Button::Right);
    InputKey(VK_SHIFT, false);
    ASSERT_TRUE(pump());
    const auto right = of(child, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].wParam, MK_RBUTTON | MK_SHIFT);
    // The click reached the child in its own coordinates. They equal the parent's here only
    // because the child sits at the client origin.
    EXPECT_EQ(right[0].lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(right[1].wParam, MK_SHIFT);
}

TEST_F(Input, DoubleClicksNeedTheTimeThePlaceAndTheClass) {
    struct Case {
        const char* name;
        int32_t wait;
        int32_t dx;
        Button button;
        Codes expect;
    };
    // The pairs mark both limits: a wait of 500 still makes a double click and 501 does not; 2
    // pixels apart still does and 3 does not.
    const Case cases[] = {
        {"left",
         0,
         0,
         Button::Left,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"right",
         0,
         0,
         Button::Right,
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
        {"within the time",
         500,
         2,
         Button::Left,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"too late",
         501,
         0,
         Button::Left,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"too far",
         0,
         3,
         Button::Left,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    const Codes buttons{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                        WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // Without this gap the first click could pair with the last one of the case before, which
        // came at or near the same place.
        clock.Advance(10000);
        test::Click(cx + 200, cy + 50, c.button);
        clock.Advance(c.wait);
        test::Click(cx + 200 + c.dx, cy + 50, c.button);
        ASSERT_TRUE(pump());
        EXPECT_EQ(codes(top, buttons), c.expect);
    }
    // A third click is a click again.
    seen.clear();
    clock.Advance(10000);
    // The pair is used up once it has made a double click, so the click right after it starts
    // afresh although time and place would fit.
    test::DoubleClick(cx + 200, cy + 50);
    test::Click(cx + 200, cy + 50);
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(top, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (Codes{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));

    // A class without CS_DBLCLKS never sees one.
    const HWND plain = make(WS_CHILD | WS_VISIBLE, {300, 0, 350, 50}, top, kPlainClass);
    seen.clear();
    // The point lies in the plain child, which spans 300 to 350 by 0 to 50. Its second press comes
    // as an ordinary WM_LBUTTONDOWN.
    test::DoubleClick(cx + 310, cy + 10);
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(plain, buttons),
              (Codes{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Input, TheWheelGoesToTheFocusInStepsOf120) {
    SetFocus(child);
    // The point is outside the child, which shows that the focus decides who gets the wheel and
    // not the pointer.
    test::Wheel(cx + 300, cy + 100, 2);
    test::Wheel(cx + 300, cy + 100, -1);
    ASSERT_TRUE(pump());
    const auto wheel = of(0, {WM_MOUSEWHEEL});
    // The child leaves it to the default procedure, which hands it to the parent.
    ASSERT_EQ(wheel.size(), 4u);
    // Two turns seen by two windows make four entries: 0 and 1 are the first turn at child and
    // parent, 2 and 3 the second.
    EXPECT_EQ(wheel[0].window, child);
    EXPECT_EQ(wheel[1].window, top);
    EXPECT_EQ(HIWORD(wheel[0].wParam), 240u);
    // The high word is signed. Read as unsigned, a turn of -120 would be 65416, hence the cast.
    EXPECT_EQ(int16_t(HIWORD(wheel[2].wParam)), -120);
    EXPECT_EQ(wheel[0].lParam, MAKELPARAM(cx + 300, cy + 100));  // screen coordinates
}

TEST_F(Input, CaptureTakesEveryMouseMessageUntilReleased) {
    SetCapture(child);
    // This point lies beyond the child's 100 by 100, so without the capture the top window would
    // get the click.
    test::Click(cx + 200, cy + 150);
    ASSERT_TRUE(pump());
    const auto captured = of(0, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    ASSERT_EQ(captured.size(), 3u);
    for (const Seen& s : captured) EXPECT_EQ(s.window, child);
    EXPECT_EQ(captured[1].lParam, MAKELPARAM(200, 150));
    // Outside the window the point goes negative.
    seen.clear();
    test::MouseMove(cx - 4, 50);
    ASSERT_TRUE(pump());
    ASSERT_EQ(of(child, {WM_MOUSEMOVE}).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(of(child, {WM_MOUSEMOVE})[0].lParam), -4);
    // The y is 50 - 123 = -73. The GET_ macros keep the sign, which LOWORD and HIWORD would lose.
    EXPECT_EQ(GET_Y_LPARAM(of(child, {WM_MOUSEMOVE})[0].lParam), 50 - cy);

    seen.clear();
    // Taking the capture over returns the former holder and tells it at once, before any pump.
    EXPECT_EQ(SetCapture(top), child);
    EXPECT_EQ(codes(child, {WM_CAPTURECHANGED}), (Codes{WM_CAPTURECHANGED}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    // With the capture gone the window under the pointer decides again, and this point is on the
    // child.
    test::Click(cx + 10, cy + 10);
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(child, {WM_LBUTTONDOWN}), (Codes{WM_LBUTTONDOWN}));
    // Disabling the captured window releases the capture.
    SetCapture(child);
    EnableWindow(child, false);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(Input, KeysGoToTheFocusAsKeyAndCharacterMessages) {
    // The return value is the window that had the focus before, here the top window, which got it
    // by being activated.
    EXPECT_EQ(SetFocus(child), top);
    EXPECT_EQ(codes(top, {WM_KILLFOCUS}), (Codes{WM_KILLFOCUS}));
    EXPECT_EQ(of(child, {WM_SETFOCUS})[0].wParam, top);
    seen.clear();
    test::Type("Hi!");
    test::Key(VK_RETURN);
    ASSERT_TRUE(pump());
    const auto chars = of(child, {WM_CHAR});
    // Three typed characters and the carriage return that the Return key yields.
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, WPARAM('H'));
    EXPECT_EQ(chars[1].wParam, WPARAM('i'));
    EXPECT_EQ(chars[2].wParam, WPARAM('!'));
    EXPECT_EQ(chars[3].wParam, WPARAM('\r'));
    const auto keys = of(child, {WM_KEYDOWN, WM_KEYUP});
    ASSERT_GE(keys.size(), 2u);
    // The capital H needs Shift, so the driver presses that key first.
    EXPECT_EQ(keys[0].wParam, WPARAM(VK_SHIFT));
    // A repeat count of 1 and no other bit: the key was up before.
    EXPECT_EQ(keys[0].lParam, 1);
    EXPECT_EQ(keys[1].wParam, WPARAM('H'));
    EXPECT_EQ(codes(top, {WM_KEYDOWN, WM_CHAR}), Codes{});

    // Bits of the key word: repeat, previous state, release.
    seen.clear();
    InputKey('A', true);
    // A second press without a release between them is a repeat. It is marked by bit 30, the key
    // having been down already.
    InputKey('A', true);
    InputKey('A', false);
    ASSERT_TRUE(pump());
    const auto a = of(child, {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].lParam, 1);
    EXPECT_EQ(a[1].lParam, 1 | (1 << 30));
    // Bit 31 for the release, bit 30 for having been down, and a count of 1. The cast drops any
    // sign extension in a wider LPARAM.
    EXPECT_EQ(uint32_t(a[2].lParam), 0xC0000001u);

    // Text without a key arrives as characters alone.
    seen.clear();
    // These two bytes are the UTF-8 form of U+00E9; they must arrive as one character message, not
    // as two.
    test::Type("\xC3\xA9");
    ASSERT_TRUE(pump());
    ASSERT_EQ(of(child, {WM_CHAR}).size(), 1u);
    EXPECT_EQ(of(child, {WM_CHAR})[0].wParam, 0xE9u);
}

TEST_F(Input, TheKeyStateIsThatOfTheMessageBeingHandled) {
    SetFocus(child);
    std::vector<bool> shiftSeen;
    hook = [&](HWND, uint32_t m, WPARAM w, LPARAM, LRESULT&) {
        // Bit 0x8000 of GetKeyState means the key is down. The hook then answers false, so the
        // default procedure still runs.
        if (m == WM_KEYDOWN && w == 'X') shiftSeen.push_back(GetKeyState(VK_SHIFT) & 0x8000);
        return false;
    };
    // Everything is queued before any of it is handled.
    test::KeyWith('X', true, false, false);
    test::Key('X');
    ASSERT_TRUE(pump());
    // Shift was already released in the queue before the first message was handled. A state taken
    // from the newest input would give false twice.
    EXPECT_EQ(shiftSeen, (std::vector<bool>{true, false}));
    const auto chars = of(child, {WM_CHAR});
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, WPARAM('X'));
    EXPECT_EQ(chars[1].wParam, WPARAM('x'));
}

TEST_F(Input, AltMakesSystemKeysAndNoFocusLeavesKeysToTheActiveWindow) {
    SetFocus(child);
    test::KeyWith('F', false, false, true);
    ASSERT_TRUE(pump());
    // Alt goes down, then F with its character, then F and Alt come up. Alt's own release is still
    // a system message.
    EXPECT_EQ(codes(child, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}),
              (Codes{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
    // Entry 1 is F's press; bit 29 says that Alt was held with it.
    EXPECT_NE(of(child, {WM_SYSKEYDOWN})[1].lParam & (1 << 29), 0);
    seen.clear();
    SetFocus(0);
    test::Key(VK_END);
    ASSERT_TRUE(pump());
    // With nobody focused the active window gets the keys, as system keys even though Alt is up.
    EXPECT_EQ(codes(top, {WM_SYSKEYDOWN, WM_SYSKEYUP}), (Codes{WM_SYSKEYDOWN, WM_SYSKEYUP}));
    // Ctrl with a letter types a control character.
    seen.clear();
    SetFocus(child);
    test::KeyWith('C', false, true, false);
    ASSERT_TRUE(pump());
    ASSERT_EQ(of(child, {WM_CHAR}).size(), 1u);
    // C is the third letter, so Ctrl+C is character 3.
    EXPECT_EQ(of(child, {WM_CHAR})[0].wParam, 3u);
}

TEST_F(Input, FocusFollowsTheRulesOfActivationVisibilityAndEnabling) {
    const HWND other = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 900, 300});
    const HWND field = make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, other);
    // Focus into an inactive window activates it first.
    SetFocus(child);
    // The window created last had been active, so focusing the child brought the activation back
    // to its top window.
    EXPECT_EQ(GetActiveWindow(), top);
    seen.clear();
    EXPECT_EQ(SetFocus(field), child);
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetFocus(), field);
    // The child loses the focus, one window is deactivated and the other activated. The activated
    // window takes the focus itself and then hands it to the field, which explains the extra pair
    // of focus messages.
    EXPECT_EQ(
        codes(0, {WM_KILLFOCUS, WM_ACTIVATE, WM_SETFOCUS}),
        (Codes{WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_SETFOCUS}));
    // A disabled window cannot take it; hiding or disabling the focus takes it away.
    EnableWindow(child, false);
    // A refused call returns 0 and leaves the focus where it was.
    EXPECT_EQ(SetFocus(child), 0u);
    EXPECT_EQ(GetFocus(), field);
    ShowWindow(field, SW_HIDE);
    // Hiding the field leaves no focus at all; it does not pass to the parent.
    EXPECT_EQ(GetFocus(), 0u);
    SetFocus(other);
    EnableWindow(other, false);
    EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(Input, AClickActivatesAnInactiveWindow) {
    const HWND other = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 900, 300});
    EXPECT_EQ(GetActiveWindow(), other);
    seen.clear();
    test::Click(cx + 200, cy + 50);
    ASSERT_TRUE(pump());
    const auto activation = of(0, {WM_ACTIVATE});
    ASSERT_EQ(activation.size(), 2u);
    // The loser is told first, then the winner, whose lParam names the loser.
    EXPECT_EQ(activation[0].window, other);
    EXPECT_EQ(activation[0].wParam, WA_INACTIVE);
    EXPECT_EQ(activation[1].window, top);
    // Tells activation by mouse apart from activation by a call.
    EXPECT_EQ(activation[1].wParam, WA_CLICKACTIVE);
    EXPECT_EQ(HWND(activation[1].lParam), other);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    // Activation comes before the click itself.
    const Codes order = codes(top, {WM_ACTIVATE, WM_LBUTTONDOWN});
    EXPECT_EQ(order, (Codes{WM_ACTIVATE, WM_LBUTTONDOWN}));
}

TEST_F(Input, TheFrameTurnsIntoSystemCommands) {
    // Caption drag: the window follows the mouse while the button is down.
    test::MouseMove(200, 110);
    InputButton(Button::Left, true);
    test::MouseMove(230, 130);
    InputButton(Button::Left, false);
    // A move after the release must change nothing. Still dragged, the window would end at (160,
    // 150) instead of (130, 120).
    test::MouseMove(260, 160);
    ASSERT_TRUE(pump());
    EXPECT_EQ(of(top, {WM_SYSCOMMAND})[0].wParam, SC_MOVE | HTCAPTION);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 120);
    // WM_MOVE carries the client origin, not the window's corner: 130 + 4 and 120 + 23.
    EXPECT_EQ(of(top, {WM_MOVE}).back().lParam, MAKELPARAM(134, 143));

    // Bottom-right corner: the window grows.
    seen.clear();
    // Right and bottom are exclusive, so the corner's last pixel is one less. The drag then goes
    // 20 to the right and 10 down.
    test::MouseMove(r.right - 1, r.bottom - 1);
    InputButton(Button::Left, true);
    test::MouseMove(r.right + 19, r.bottom + 9);
    InputButton(Button::Left, false);
    ASSERT_TRUE(pump());
    // The 8 added to SC_SIZE is the direction code for the bottom-right corner.
    EXPECT_EQ(of(top, {WM_SYSCOMMAND})[0].wParam, SC_SIZE + 8);
    // The client area was 400 - 8 = 392 by 300 - 27 = 273 and grows by exactly the drag.
    EXPECT_EQ(of(top, {WM_SIZE}).back().lParam, MAKELPARAM(392 + 20, 273 + 10));

    // The maximize box, then the close box: the default procedure closes the window.
    seen.clear();
    // The drag has moved the right edge, and the box positions are counted from there.
    GetWindowRect(top, &r);
    // From the right edge in: 4 of border, 18 for the close box, and 5 more to land inside the
    // maximize box.
    test::Click(r.right - 4 - 18 - 5, r.top + 10);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(IsZoomed(top));
    test::Click(1024 - 4 - 5, 4 + 10);
    ASSERT_TRUE(pump());
    const auto commands = of(top, {WM_SYSCOMMAND});
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, SC_MAXIMIZE);
    EXPECT_EQ(commands[1].wParam, SC_CLOSE);
    EXPECT_EQ(codes(top, {WM_CLOSE, WM_DESTROY}), (Codes{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(Input, TheTestDriverClosesAWindowAsTheCloseBoxDoes) {
    bool refuse = true;
    // Holds refuse by reference, so changing the variable changes the answer. TearDown drops the
    // hook before it destroys windows, so it is not called once the local is gone.
    hook = [&](HWND, uint32_t m, WPARAM, LPARAM, LRESULT&) { return m == WM_CLOSE && refuse; };
    // True means that the request was made, not that the window closed: here the window refuses
    // and stays.
    EXPECT_TRUE(test::CloseWindow(top));
    ASSERT_TRUE(pump());
    EXPECT_EQ(of(top, {WM_SYSCOMMAND})[0].wParam, SC_CLOSE);
    EXPECT_TRUE(IsWindow(top));  // its procedure said no
    refuse = false;
    EXPECT_TRUE(test::CloseWindow(top));
    ASSERT_TRUE(pump());
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(test::CloseWindow(top));
}

TEST_F(Input, DisabledWindowsGetNoClicks) {
    EnableWindow(top, false);
    test::Click(cx + 200, cy + 50);
    ASSERT_TRUE(pump());
    // Window 0 looks at all recorded windows, so the click may not turn up anywhere else either.
    EXPECT_EQ(codes(0, {WM_LBUTTONDOWN, WM_LBUTTONUP}), Codes{});
    EnableWindow(top, true);
    EnableWindow(child, false);
    test::Click(cx + 10, cy + 10);
    ASSERT_TRUE(pump());
    // A disabled child is passed over and its enabled parent gets the click.
    EXPECT_EQ(codes(top, {WM_LBUTTONDOWN}), (Codes{WM_LBUTTONDOWN}));
    EXPECT_EQ(codes(child, {WM_LBUTTONDOWN}), Codes{});
}

}  // namespace

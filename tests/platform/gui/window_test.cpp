/*
 * Checks the window layer through its handles: windows are made, moved, shown, painted, scrolled
 * and destroyed, and the messages they got are compared with the expected ones. Messages sent
 * directly are recorded in seen at once, while posted ones and queued paints arrive in pump(), so
 * tests clear seen before the step they look at. codes() and of() pick messages out of it by
 * window, with 0 for any window, and a hook can answer a message in place of the usual handling.
 * Some tests exchange the driver; UseDriver(nullptr) chooses it anew from the environment
 * variables.
 */
#include "tests/platform/gui/guitest.h"
#include "tests/support/setenv.h"

namespace {

using namespace guitest;

using Codes = std::vector<uint32_t>;

class Windows : public GuiTest {};

TEST_F(Windows, ATreeIsCreatedShownPaintedAndDestroyedInOrder) {
    int32_t cookie = 7;
    const HWND top =
        make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300}, 0, kClass, &cookie);
    ASSERT_NE(top, 0u);
    const HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 10, 110, 60}, top);
    ASSERT_NE(child, 0u);

    const Codes life{WM_CREATE,    WM_SIZE,  WM_MOVE,    WM_ACTIVATE, WM_SETFOCUS,
                     WM_KILLFOCUS, WM_PAINT, WM_DESTROY, WM_NCDESTROY};
    // All of these come during creation, before the test pumps. WM_PAINT is in the filter but not
    // in the list, which shows that it waits, and the child takes neither activation nor focus.
    EXPECT_EQ(codes(top, life), (Codes{WM_CREATE, WM_SIZE, WM_MOVE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(codes(child, life), (Codes{WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(of(top, {WM_CREATE})[0].param, &cookie);
    // Client size: 300 x 250 less a 4-pixel frame and a 19-pixel caption; a child's origin is
    // in its parent's client coordinates, inside its own 1-pixel border.
    EXPECT_EQ(of(top, {WM_SIZE})[0].lParam, MAKELPARAM(292, 223));
    // 100 + 4 and 50 + 4 + 19: the client's origin on the screen. The child's is 10 + 1 in both
    // directions.
    EXPECT_EQ(of(top, {WM_MOVE})[0].lParam, MAKELPARAM(104, 73));
    EXPECT_EQ(of(child, {WM_MOVE})[0].lParam, MAKELPARAM(11, 11));
    EXPECT_EQ(LOWORD(of(top, {WM_ACTIVATE})[0].wParam), WA_ACTIVE);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);

    // Paint comes once the queue is empty: the parent first, each once.
    seen.clear();
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(0, {WM_PAINT}), (Codes{WM_PAINT, WM_PAINT}));
    EXPECT_EQ(of(0, {WM_PAINT})[0].window, top);

    seen.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // Focus and activation go first. WM_DESTROY then runs from the parent down and WM_NCDESTROY
    // from the child up, so a parent may still reach its children in WM_DESTROY.
    EXPECT_EQ(codes(0, life), (Codes{WM_KILLFOCUS, WM_ACTIVATE, WM_DESTROY, WM_DESTROY,
                                     WM_NCDESTROY, WM_NCDESTROY}));
    const auto order = of(0, {WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(order[0].window, top);
    EXPECT_EQ(order[1].window, child);
    EXPECT_EQ(order[2].window, child);
    EXPECT_EQ(order[3].window, top);
    EXPECT_EQ(GetActiveWindow(), 0u);
    EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(Windows, AStaleHandleIsCaughtAfterItsSlotIsUsedAgain) {
    const HWND first = make(WS_POPUP, {0, 0, 10, 10});
    ASSERT_TRUE(DestroyWindow(first));
    // Made only after the first is gone, so that it gets the freed slot. The slot is the low 16
    // bits of a handle.
    const HWND second = make(WS_POPUP, {0, 0, 10, 10});
    ASSERT_NE(second, 0u);
    // The same small slot, another generation.
    EXPECT_EQ(first & 0xFFFF, second & 0xFFFF);
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsWindow(first));
    RECT r;
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(first, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(first));
    EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
    EXPECT_TRUE(IsWindow(second));
    // A word wider than a handle is none, whatever its low half holds.
    EXPECT_FALSE(IsWindow(second | (HWND(1) << 32)));
}

TEST_F(Windows, CreationFailuresSayWhy) {
    struct Case {
        const char* name;
        const char* cls;
        uint32_t style;
        HWND parent;
        uint32_t error;
    };
    // 0x00050001 has the form of a handle, slot 1 and generation 5, but no window with it is
    // alive.
    const Case cases[] = {
        {"unknown class", "NoSuchClass", WS_POPUP, 0, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", kClass, WS_CHILD, 0, ERROR_TLW_WITH_WSCHILD},
        {"stale parent", kClass, WS_CHILD, 0x00050001, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(CreateWindowEx(0, c.cls, "", c.style, 0, 0, 5, 5, c.parent, 0, 0, nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A procedure that answers -1 to WM_CREATE refuses the window.
    hook = [](HWND, uint32_t m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_CREATE) return false;
        r = -1;
        return true;
    };
    EXPECT_EQ(make(WS_POPUP, {0, 0, 5, 5}), 0u);
    // A refused window still gets both destruction messages, so its procedure can free what it set
    // up before answering -1.
    EXPECT_EQ(codes(0, {WM_DESTROY, WM_NCDESTROY}), (Codes{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(RegisterClass({0, &Recording, 0, 0, 0, "recording"}));  // names ignore case
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(Windows, GeometryFollowsTheFrameAndTheParent) {
    const uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT want{0, 0, 200, 100};
    ASSERT_TRUE(AdjustWindowRect(&want, style, false));
    // AdjustWindowRect turns the client area wanted into the outer one, so left and top come back
    // negative: -4 and -23 with the 4-pixel frame and 19-pixel caption. Added to 50 and 40 they
    // put the client's origin at exactly 50,40.
    const HWND top =
        make(style, {want.left + 50, want.top + 40, want.right + 50, want.bottom + 40});
    RECT r;
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    POINT p{0, 0};
    ASSERT_TRUE(ClientToScreen(top, &p));
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 40);

    const HWND child = make(WS_CHILD | WS_VISIBLE | WS_VSCROLL, {20, 10, 120, 60}, top);
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child is placed in its parent's client area: 50 + 20 and 40 + 10.
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 50);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));

    // Hit testing: the deepest shown window; a disabled child leaves the point to its parent.
    EXPECT_EQ(WindowFromPoint({75, 55}), child);
    EXPECT_EQ(WindowFromPoint({55, 45}), top);
    EXPECT_EQ(WindowFromPoint({1000, 700}), 0u);
    EnableWindow(child, false);
    EXPECT_EQ(WindowFromPoint({75, 55}), top);
    EnableWindow(child, true);
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(WindowFromPoint({75, 55}), top);
    EXPECT_FALSE(IsWindowVisible(child));

    // Moving the parent moves the child on the screen but not in its parent.
    seen.clear();
    ASSERT_TRUE(MoveWindow(top, 60, 40, want.right - want.left, want.bottom - want.top, true));
    EXPECT_EQ(codes(top, {WM_MOVE, WM_SIZE}), (Codes{WM_MOVE}));
    EXPECT_EQ(codes(child, {WM_MOVE, WM_SIZE}), Codes{});
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The new outer edge, the parent's frame, and the child's place in the client area.
    EXPECT_EQ(r.left, 60 + 4 + 20);
}

TEST_F(Windows, TextWordsAndLookupByClassAndTitle) {
    const HWND top = make(WS_OVERLAPPEDWINDOW, {0, 0, 50, 50}, 0, kClass, nullptr, "Main");
    // For a child, the argument that would be the menu is its number, here 42. The window does not
    // come from make(), so it is added to made by hand.
    const HWND child =
        CreateWindowEx(0, kPlainClass, "", WS_CHILD, 0, 0, 5, 5, top, 42, 0, nullptr);
    made.push_back(child);
    EXPECT_EQ(GetWindowLong(child, GWL_ID), 42);
    // The setter returns the value before, 0 here. The number needs more than 32 bits and the next
    // one is negative, so a word cut short or widened without its sign would show.
    EXPECT_EQ(SetWindowLongPtr(top, GWLP_USERDATA, intptr_t(0x1234567890)), 0);
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), intptr_t(0x1234567890));
    EXPECT_EQ(SetWindowLongPtr(top, 0, -5), 0);
    EXPECT_EQ(GetWindowLongPtr(top, 0), -5);

    EXPECT_TRUE(SetWindowText(top, "Renamed"));
    EXPECT_EQ(codes(top, {WM_SETTEXT}), (Codes{WM_SETTEXT}));
    char buffer[5];
    // Five bytes take four letters and the terminator; the answer counts the letters copied, not
    // the seven of the whole title.
    EXPECT_EQ(GetWindowText(top, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Rena");
    EXPECT_EQ(GetWindowTextLength(top), 7);
    EXPECT_EQ(FindWindow("RECORDING", "Renamed"), top);
    EXPECT_EQ(FindWindow(nullptr, "Main"), 0u);
    EXPECT_EQ(FindWindow(kPlainClass, nullptr), 0u);  // children are not looked at
}

TEST_F(Windows, InvalidationsBeforeAPaintMakeOnePaint) {
    const HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    ASSERT_TRUE(pump());
    seen.clear();
    const RECT a{10, 10, 20, 20};
    const RECT b{50, 5, 60, 40};
    InvalidateRect(top, &a, false);
    // The two rectangles join to the smallest one around both, 10,5 to 60,40. One request to erase
    // is enough for the whole.
    InvalidateRect(top, &b, true);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(top, &update, false));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 40);

    // The procedure paints itself and sees the whole invalid part.
    RECT painted{};
    bool erase = false;
    // Only WM_PAINT is answered here. BeginPaint sends WM_ERASEBKGND from inside it, which
    // therefore follows WM_PAINT in the list and takes the usual way.
    hook = [&](HWND w, uint32_t m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(w, &ps);
        return true;
    };
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(top, {WM_PAINT, WM_ERASEBKGND}), (Codes{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(painted.right, 60);
    EXPECT_TRUE(erase);  // the background was left to the painter
    // BeginPaint has made the window valid again; while a part stays invalid, WM_PAINT keeps
    // coming.
    EXPECT_FALSE(GetUpdateRect(top, &update, false));

    // Outside the client nothing is invalid; a hidden window is not painted; UpdateWindow
    // paints at once.
    seen.clear();
    const RECT outside{300, 300, 310, 310};
    InvalidateRect(top, &outside, false);
    EXPECT_FALSE(GetUpdateRect(top, &update, false));
    // The window is invalid when it is hidden, and no paint comes until it is shown again.
    // UpdateWindow then paints without a pump, and the pump after it finds nothing left to paint.
    InvalidateRect(top, nullptr, false);
    ShowWindow(top, SW_HIDE);
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(top, {WM_PAINT}), Codes{});
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(UpdateWindow(top));
    EXPECT_EQ(codes(top, {WM_PAINT}), (Codes{WM_PAINT}));
    seen.clear();
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(top, {WM_PAINT}), Codes{});
}

TEST_F(Windows, MaximizeMinimizeAndRestoreSayTheirSizes) {
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 210, 110});
    seen.clear();
    ShowWindow(top, SW_SHOWMAXIMIZED);
    ASSERT_EQ(of(top, {WM_SIZE}).size(), 1u);
    EXPECT_EQ(of(top, {WM_SIZE})[0].wParam, SIZE_MAXIMIZED);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right, 1024);
    EXPECT_TRUE(IsZoomed(top));
    seen.clear();
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_EQ(of(top, {WM_SIZE})[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(of(top, {WM_SIZE})[0].lParam, 0);
    EXPECT_TRUE(IsIconic(top));
    EXPECT_NE(GetActiveWindow(), top);
    seen.clear();
    // Back to the place before maximizing, 10 to 210, although the window was maximized when it
    // was minimized.
    ShowWindow(top, SW_RESTORE);
    EXPECT_EQ(of(top, {WM_SIZE})[0].wParam, SIZE_RESTORED);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(Windows, OwnedWindowsGoWithTheirOwner) {
    const HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    // Without WS_CHILD the last argument names an owner, not a parent, though GetParent returns it
    // all the same.
    const HWND dialog = make(WS_POPUP | WS_CAPTION | WS_VISIBLE, {50, 50, 150, 150}, owner);
    EXPECT_EQ(GetParent(dialog), owner);
    EXPECT_EQ(GetActiveWindow(), dialog);
    // An owned window is top-level: its place is on the screen.
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 50);
    seen.clear();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(dialog));
    const auto gone = of(0, {WM_DESTROY});
    ASSERT_EQ(gone.size(), 2u);
    // The owned window gets its WM_DESTROY before its owner does.
    EXPECT_EQ(gone[0].window, dialog);
}

// A tip (WS_EX_NOACTIVATE) is never made the active window: shown, placed on top or clicked,
// it leaves the activation and the focus where they are.
TEST_F(Windows, AWindowThatNeverActivatesLeavesTheKeysWhereTheyAre) {
    const HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    SetFocus(owner);
    ASSERT_EQ(GetActiveWindow(), owner);
    const HWND tip = CreateWindowEx(WS_EX_NOACTIVATE, kClass, "tip", WS_POPUP | WS_VISIBLE, 400,
                                    50, 100, 20, owner, 0, 0, nullptr);
    ASSERT_NE(tip, 0u);
    made.push_back(tip);
    const auto unmoved = [&] {
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(GetFocus(), owner);
    };
    EXPECT_TRUE(IsWindowVisible(tip));
    unmoved();
    ShowWindow(tip, SW_HIDE);
    ShowWindow(tip, SW_SHOW);
    unmoved();
    // Placed on top without SWP_NOACTIVATE, which would make an ordinary window active.
    SetWindowPos(tip, 0, 410, 50, 100, 20, SWP_SHOWWINDOW);
    unmoved();
    // Inside the tip, which now covers x 410 to 509 and y 50 to 69.
    test::Click(450, 60);
    pump();
    unmoved();
    // Any other top-level window shown is made the active one.
    const HWND other = make(WS_POPUP | WS_VISIBLE, {400, 300, 500, 400}, owner);
    EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(Windows, AProcedureMayDestroyItsWindowWhileHandlingAMessage) {
    const HWND top = make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    const HWND child = make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, top);
    hook = [&](HWND w, uint32_t m, WPARAM, LPARAM, LRESULT&) {
        // The message goes to the child, but its parent is destroyed, so the child disappears
        // while its own procedure is still running.
        if (m == WM_USER) DestroyWindow(top);
        // Destroying again from inside the destruction changes nothing.
        if (m == WM_DESTROY && w == child) {
            EXPECT_TRUE(DestroyWindow(child));
        }
        return m == WM_USER;
    };
    PostMessage(child, WM_USER, 0, 0);
    PostMessage(child, WM_USER + 1, 0, 0);  // dropped: its window is gone when it is taken
    ASSERT_TRUE(pump());
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(codes(0, {WM_USER + 1}), Codes{});
    EXPECT_EQ(codes(child, {WM_DESTROY}), (Codes{WM_DESTROY}));
}

TEST_F(Windows, TheHeadlessScreenHasTheSizeItIsGiven) {
    // Under a display the headless driver is put in place for this test.
    UseDriver(std::make_unique<HeadlessDriver>(1024, 768));
    EXPECT_STREQ(CurrentDriver().Name(), "headless");
    EXPECT_TRUE(SetScreenSize(800, 600));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    // A width of 0 is refused and the 800 x 600 stays, as the maximized window shows.
    EXPECT_FALSE(SetScreenSize(0, 600));
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 100, 100});
    ShowWindow(top, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    DestroyWindow(top);
    UseDriver(nullptr);
}

}  // namespace

namespace {

using namespace guitest;

class Scrolling : public GuiTest {};

TEST_F(Scrolling, BarsKeepTheirPositionInRangeAndTakeRoomFromTheClient) {
    const HWND w = make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    ASSERT_TRUE(pump());
    seen.clear();
    ASSERT_TRUE(ShowScrollBar(w, SB_VERT, true));
    ASSERT_EQ(of(w, {WM_SIZE}).size(), 1u);
    EXPECT_EQ(of(w, {WM_SIZE})[0].lParam, MAKELPARAM(200 - GetSystemMetrics(SM_CXVSCROLL), 100));
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);

    EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 99, false));
    // SIF_PAGE alone is set, so the zeros for the range are not read and 0 to 99 stays.
    SCROLLINFO page{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 10, 0};
    SetScrollInfo(w, SB_VERT, &page, false);
    // The setter returns the position before. 500 is held to max - page + 1, that is 99 - 10 + 1 =
    // 90, and -5 to 0.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 500, false), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 90);  // the last page starts at 90
    EXPECT_EQ(SetScrollPos(w, SB_VERT, -5, false), 90);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    // A range upside down and a bar number that does not exist are refused; the read below shows
    // the range as it was.
    EXPECT_FALSE(SetScrollRange(w, SB_VERT, 5, 1, false));
    EXPECT_FALSE(SetScrollRange(w, 7, 0, 1, false));
    SCROLLINFO all{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &all));
    EXPECT_EQ(all.nMax, 99);
    EXPECT_EQ(all.nPage, 10u);
}

TEST_F(Scrolling, ScrollingInvalidatesTheUncoveredStripAndMovesChildren) {
    const HWND w = make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    const HWND child = make(WS_CHILD | WS_VISIBLE, {10, 40, 50, 60}, w);
    ASSERT_TRUE(pump());
    RECT strip;
    ASSERT_TRUE(
        ScrollWindowEx(w, 0, -15, nullptr, nullptr, &strip, SW_INVALIDATE | SW_SCROLLCHILDREN));
    // Moved up by 15, the content leaves the lowest 15 rows of 100 bare: 85 to 100. The child goes
    // along, from 40 to 25.
    EXPECT_EQ(strip.top, 85);
    EXPECT_EQ(strip.bottom, 100);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, false));
    EXPECT_EQ(update.top, 85);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.top, 25);
}

}  // namespace

namespace {

using namespace guitest;

// A driver that notes what the window tree tells it.
class NotingDriver : public HeadlessDriver {
public:
    NotingDriver() : HeadlessDriver(640, 480) {}
    void WindowCreated(HWND) override { notes.push_back("created"); }
    void WindowDestroyed(HWND) override { notes.push_back("destroyed"); }
    void WindowPlaced(HWND, const RECT& r) override {
        notes.push_back("placed " + std::to_string(r.left) + "," + std::to_string(r.top));
    }
    void WindowShown(HWND, bool shown) override { notes.push_back(shown ? "shown" : "hidden"); }
    void WindowTitled(HWND, const char* title) override { notes.push_back(title); }
    std::vector<std::string> notes;
};

class Drivers : public GuiTest {
protected:
    void TearDown() override {
        GuiTest::TearDown();
        // Back to the driver that the surroundings choose.
        UseDriver(nullptr);
    }
};

TEST_F(Drivers, ADriverHearsOfTopLevelWindowsOnly) {
    auto owned = std::make_unique<NotingDriver>();
    // UseDriver takes the ownership, so a plain pointer is kept to read the notes. It is relied on
    // only while this driver is in place.
    NotingDriver* driver = owned.get();
    UseDriver(std::move(owned));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    const HWND top = make(WS_POPUP | WS_VISIBLE, {5, 6, 50, 50}, 0, kClass, nullptr, "One");
    make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, top);
    SetWindowText(top, "Two");
    MoveWindow(top, 7, 8, 45, 44, false);
    DestroyWindow(top);
    // The child adds no note. The title comes before the window is shown, and a destroyed window
    // that was visible is hidden first.
    EXPECT_EQ(driver->notes,
              (std::vector<std::string>{"created", "placed 5,6", "One", "shown", "Two",
                                        "placed 7,8", "hidden", "destroyed"}));
}

TEST_F(Drivers, WithoutAUsableDisplayTheDriverIsHeadless) {
    const struct {
        const char* name;
        const char* display;
        const char* headless;
        const char* said;
    } cases[] = {
        {"no display", "", "0", ""},
        {"a display that cannot be opened", ":4242", "0",
         "cannot open the X display :4242; running without a display\n"},
        {"headless asked for", ":4242", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables have to be set before UseDriver(nullptr), which reads them when it
        // chooses. Two rows have the same display, so that only TOLVANE_HEADLESS makes the
        // difference.
        tltest::Setenv display("DISPLAY", c.display);
        tltest::Setenv headless("TOLVANE_HEADLESS", c.headless);
        ::testing::internal::CaptureStderr();
        UseDriver(nullptr);
        EXPECT_STREQ(CurrentDriver().Name(), "headless");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    }
}

TEST_F(Drivers, TheHeadlessScreenSizeComesFromTheSurroundings) {
    tltest::Setenv headless("TOLVANE_HEADLESS", "1");
    // Set by hand because the value changes in the middle of the test, and removed at the end so
    // that the driver chosen in TearDown does not see it. A size that cannot be read as numbers
    // falls back to 1024 wide.
    setenv("TOLVANE_SCREEN", "1280x720", 1);
    UseDriver(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
    setenv("TOLVANE_SCREEN", "wide", 1);
    UseDriver(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    unsetenv("TOLVANE_SCREEN");
}

}  // namespace

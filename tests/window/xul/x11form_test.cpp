// A form under X11 with real input sent through XTest: clicks, a double click, moving between
// widgets, Tab and modifier keys reach the widgets as DOM events; and what the server shows has
// the box edges where the layout put them. Runs under the xvfb-run entry; headless it is
// skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/eventtest.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11form_test {

using Lines = std::vector<std::string>;

class X11Form : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        settle();
        XSetInputFocus(user, driver->XWindowOf(window->GetWindowPtr()), RevertToParent,
                       CurrentTime);
        settle();
        taken();
    }
    void TearDown() override {
        if (user) XCloseDisplay(user);
        EventTest::TearDown();
    }

    // What the server made of the user's requests reaches the driver and the window.
    void settle() {
        if (user) XSync(user, False);
        XSync(driver->XDisplay(), False);
        pump();
    }
    void pointAt(int32_t x, int32_t y) {
        XTestFakeMotionEvent(user, -1, x, y, CurrentTime);
        settle();
    }
    void press(bool down, unsigned int which = 1) {
        XTestFakeButtonEvent(user, which, down, CurrentTime);
        settle();
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), down, CurrentTime);
        settle();
    }

    // The log without the moves: the server reports the pointer with every button.
    Lines buttons() {
        Lines kept;
        for (const std::string& line : taken()) {
            if (line.rfind("mouseover", 0) != 0) kept.push_back(line);
        }
        return kept;
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
};

TEST_F(X11Form, ClicksAndDoubleClicks) {
    clock.Advance(1000);
    pointAt(60, 60);
    taken();
    press(true);
    press(false);
    EXPECT_EQ(buttons(), (Lines{"mousedown a d0 b0 ra", "mouseup a d0 b0 ra", "click a d1 b0 ra"}));
    // One pixel between press and release: no click.
    clock.Advance(1000);
    press(true);
    pointAt(61, 60);
    taken();
    press(false);
    EXPECT_EQ(buttons(), (Lines{"mouseup a d0 b0 ra"}));
    // Two clicks at one moment make a double click.
    clock.Advance(1000);
    pointAt(70, 70);
    taken();
    press(true);
    press(false);
    press(true);
    press(false);
    const Lines lines = taken();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "click a d2 b0 ra"), lines.end());
}

TEST_F(X11Form, MovingBetweenWidgets) {
    pointAt(60, 60);
    EXPECT_EQ(window->GetHoverWidget(), widget("a"));
    taken();
    pointAt(100, 60);
    const Lines lines = taken();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "mouseout a d0 b0 rb");
    EXPECT_EQ(lines[1], "mouseover b d0 b0 rb");
}

TEST_F(X11Form, TabAndModifierKeys) {
    window->SetKeyFocus(widget("a"));
    settle();
    taken();
    key(XK_Tab, true);
    key(XK_Tab, false);
    EXPECT_EQ(taken(), (Lines{"blur a", "focus b"}));
    key(XK_Control_L, true);
    key(XK_Shift_L, true);
    key(XK_q, true);
    key(XK_q, false);
    key(XK_Shift_L, false);
    key(XK_Control_L, false);
    const Lines lines = taken();
    ASSERT_EQ(lines.size(), 1u);
    const std::string tail = " ctrl shift";
    EXPECT_EQ(lines[0].substr(0, 9), "keydown b");
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
}

TEST_F(X11Form, ClickingWhereAFocusedWidgetWasRemovedIsClean) {
    pointAt(60, 60);
    window->SetKeyFocus(widget("a"));
    TPtr<CNode> gone = widget("a");
    window->RootWidget()->RemoveChild(gone);
    gone = nullptr;
    taken();
    clock.Advance(1000);
    press(true);
    press(false);
    key(XK_k, true);
    key(XK_k, false);
    EXPECT_EQ(taken(), Lines{});
}

// The window as the server shows it, in its client coordinates.
gui::test::Pixels onScreen(gui::X11Driver* driver, CWindow* window) {
    ::Display* d = driver->XDisplay();
    TPtr<CRect> client = window->GetClientRect();
    TPtr<CPoint> origin = new CPoint(0, 0);
    window->ClientToScreen(origin);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    const ::Window shown = driver->XWindowOf(window->GetWindowPtr());
    XTranslateCoordinates(d, DefaultRootWindow(d), shown, origin->X(), origin->Y(), &x, &y, &child);
    gui::test::Pixels out;
    XImage* image = XGetImage(d, shown, x, y, unsigned(client->Wide()), unsigned(client->High()),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = client->Wide();
    out.height = client->High();
    for (int32_t row = 0; row < out.height; ++row) {
        for (int32_t column = 0; column < out.width; ++column) {
            out.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return out;
}

TEST_F(X11Form, TheServerShowsTheBoxEdgesWhereTheLayoutPutThem) {
    app->SetDebug(true);
    Write(forms, "edges.xul", edgestest::kEdgesForm);
    TPtr<CFormWindow> form = Window("edges");
    ASSERT_TRUE(form->Open());
    form->Invalidate(TPtr<CRect>(), true);
    settle();
    const gui::test::Pixels shot = onScreen(driver, form);
    edgestest::keep(shot, "form_edges_x11");
    edgestest::expectEdges(shot, form->Document());
    app->SetDebug(false);
}

}  // namespace x11form_test

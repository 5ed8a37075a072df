/*
 * Checks how window objects place themselves, pair with native windows, pass events and keep
 * focus, by running them inside a test application. The fixture derives from the application test
 * base; its helper opens a top-level window and pumps messages so that the state has settled
 * before a test looks at it. The recording window notes each code before it decides whether to
 * answer, which lets tests compare the exact order of what reached a parent. Events arrive by two
 * routes: sent directly to a receiver, or through the native driver as a click or a move followed
 * by a pump. Tests about geometry alone mostly work on windows that were never opened, since a
 * place is known before a native window exists.
 */
#include <algorithm>
#include <cstdlib>

#include "base/book/manifest.h"
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/scroll.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/apptest.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace windowtest {

// A window that records the codes reaching it and answers for those in `takes`.
class Probe : public CWindow {
public:
    Probe(CReceiver* parent, int32_t left, int32_t top, int32_t width, int32_t height,
          uint32_t attributes, const char* title = "probe")
        : CWindow(parent, new CRect(left, top, width, height), attributes, title) {}

    // The code is recorded before `takes` is looked at, so an event answered here is counted too.
    // A match returns true without running CWindow's handler; any other code gets the normal
    // handling, including its notifications to the parent.
    bool OnEvent(CEvent* event) override {
        seen.push_back(event->What());
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        return CWindow::OnEvent(event);
    }

    size_t count(uint32_t code) const { return size_t(std::count(seen.begin(), seen.end(), code)); }

    std::vector<uint32_t> takes;
    std::vector<uint32_t> seen;
};

// The application's windows are shown as they open.
class Windows : public wdtest::AppTest {
protected:
    // The base set-up has to run first, because `app` is used right after it.
    void SetUp() override {
        AppTest::SetUp();
        app->SetCmdShow(gui::SW_SHOW);
    }

    // A top-level window of the application, opened.
    TPtr<Probe> openTop(int32_t left, int32_t top, int32_t width, int32_t height,
                        uint32_t attributes = WDW_POPUP) {
        // The failure is reported with EXPECT, since the ASSERT macros return without a value and
        // cannot be used in a function that returns one. The pump lets messages caused by opening
        // arrive before the test starts to count or compare.
        TPtr<Probe> w(new Probe(app, left, top, width, height, attributes));
        EXPECT_TRUE(w->Open());
        pump();
        return w;
    }

    // The centre of a window's client area on the screen.
    static TPtr<CPoint> centreOf(CWindow* w) {
        // The point starts in client coordinates and is converted in place. A window 100 wide and
        // 50 high gives (50, 25) before the conversion adds the position of the window and its
        // parents.
        TPtr<CPoint> p(new CPoint(w->GetRect()->Wide() / 2, w->GetRect()->High() / 2));
        w->ClientToScreen(p);
        return p;
    }
};

// Each case makes an unopened window from a requested rectangle and attributes, then compares the
// place it worked out. The window rectangle supplies left and top, the receiver's rectangle the
// client width and height.
TEST_F(Windows, PlacesByTheAttributes) {
    // The parent of the child cases: 400 x 300, and once more with a tool bar 30 high and a
    // status bar 20 high.
    TPtr<CWindow> plain(new CWindow(app, new CRect(0, 0, 400, 300), WDW_POPUP, "plain"));
    TPtr<CWindow> barred(new CWindow(app, new CRect(0, 0, 400, 300), WDW_POPUP, "barred"));
    TPtr<CWindow> tool(new CWindow(barred, new CRect(0, 0, 0, 30), WDW_CHILD, "tool"));
    TPtr<CWindow> status(new CWindow(barred, new CRect(0, 270, 0, 20), WDW_CHILD, "status"));
    // Only after the bars are registered do they take space from the children's area: 300 - 30 -
    // 20 leaves 250 high, starting at 30.
    barred->SetToolWindow(tool);
    barred->SetStatusWindow(status);
    // The reference covers 20 to 140 across and 100 to 140 down. A positive offset counts from its
    // far edge, so x = 5 gives 20 + 120 + 5 = 145. A negative one counts back from its near edge
    // and also subtracts the new window's size: y = -5 with height 20 gives 100 - 5 - 20 = 75.
    TPtr<CWindow> reference(new CWindow(plain, new CRect(20, 100, 120, 40), WDW_CHILD, "ref"));

    // The parent decides the area a case is measured in: the application stands for the whole
    // screen, here 1024 x 768, the other two for a client area of 400 x 300 with or without bars.
    enum Parent { none, inPlain, inBarred };
    // x, y, w and h are the request; left, top, width and height the expected result. A size of
    // zero or less is taken from the area: -20 gives 400 - 20 = 380. Without a relative window a
    // negative position counts from the far edge: -10 with width 200 on the screen gives 1024 -
    // 200 - 10 = 814. Centring halves what is left over: (400 - 100) / 2 = 150.
    struct Case {
        const char* name;
        Parent parent;
        int32_t x, y, w, h;
        uint32_t attributes;
        bool relative;
        int32_t mouseX, mouseY;
        int32_t left, top, width, height;
    } cases[] = {
        {"child fill between the bars", inBarred, 0, 0, 0, 0, WDW_CHILD, false, 0, 0, 0, 30, 400,
         250},
        {"child less 20 wide, full high", inPlain, 10, 10, -20, 0, WDW_CHILD, false, 0, 0, 10, 10,
         380, 300},
        {"child all client", inBarred, 5, 5, 10, 10, WDW_CHILD | WDW_ALLCLIENT, false, 0, 0, 0, 30,
         400, 250},
        {"child centred", inPlain, 0, 0, 100, 50, WDW_CHILD | WDW_ATCENTER, false, 0, 0, 150, 125,
         100, 50},
        {"child in window from the right", inPlain, 350, 10, 100, 50, WDW_CHILD | WDW_INWINDOW,
         false, 0, 0, 292, 10, 100, 50},
        {"child wider than its area", inPlain, 0, 0, 500, 50, WDW_CHILD | WDW_INWINDOW, false, 0, 0,
         0, 0, 500, 50},
        {"relative without a window", inPlain, -10, -10, 50, 50, WDW_CHILD | WDW_RELATIVE, false, 0,
         0, 340, 240, 50, 50},
        {"relative above, same left", inPlain, 0, -5, 60, 20,
         WDW_CHILD | WDW_RELATIVE | WDW_SAMELEFT, true, 0, 0, 20, 75, 60, 20},
        {"relative after, same top", inPlain, 5, 0, 60, 20, WDW_CHILD | WDW_RELATIVE | WDW_SAMETOP,
         true, 0, 0, 145, 100, 60, 20},
        {"relative before and below", inPlain, -4, 6, 10, 10, WDW_CHILD | WDW_RELATIVE, true, 0, 0,
         6, 146, 10, 10},
        {"top level from the far edges", none, -10, -10, 200, 100, WDW_POPUP, false, 0, 0, 814, 658,
         200, 100},
        {"top level centred", none, 0, 0, 200, 100, WDW_POPUP | WDW_ATCENTER, false, 0, 0, 412, 334,
         200, 100},
        {"at the mouse", none, 5, 5, 200, 100, WDW_POPUP | WDW_ATMOUSE, false, 100, 50, 105, 55,
         200, 100},
        {"at the mouse near the corner", none, 0, 0, 200, 100, WDW_POPUP | WDW_ATMOUSE, false, 1000,
         700, 816, 660, 200, 100},
        {"top level wider than the screen", none, -50, 0, 1100, 100, WDW_POPUP | WDW_INWINDOW,
         false, 0, 0, -84, 0, 1100, 100},
    };
    // Windows kept inside their area stop 8 short of its far edge: x = 350 with width 100 would
    // end at 450 of 400, so left becomes 400 - 100 - 8 = 292. The same sum gives 816 for the
    // window at the mouse, and -84 for the one 1100 wide on the screen. The child 500 wide at 0
    // stays at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor is placed before the window is made, so that a window asking for the mouse
        // position finds this case's values and not those of the case before.
        gui::SetCursorPos(c.mouseX, c.mouseY);
        // The branches hold different pointer types, so each is cast to the common base to give
        // the conditional one type.
        CReceiver* parent = c.parent == none      ? static_cast<CReceiver*>(app.Ptr())
                            : c.parent == inPlain ? static_cast<CReceiver*>(plain.Ptr())
                                                  : static_cast<CReceiver*>(barred.Ptr());
        TPtr<CWindow> w(new CWindow(parent, new CRect(c.x, c.y, c.w, c.h), c.attributes, c.name));
        // The reference is given after construction, so the place checked below must take account
        // of a relative window that was not known when the rectangle was passed in.
        if (c.relative) w->SetRelative(reference);
        EXPECT_EQ(w->GetWindowRect()->Left(), c.left);
        EXPECT_EQ(w->GetWindowRect()->Top(), c.top);
        EXPECT_EQ(w->GetRect()->Wide(), c.width);
        EXPECT_EQ(w->GetRect()->High(), c.height);
        // The parents are shared by all cases, so each window is taken out again before the next
        // one is made.
        parent->RemoveChild(w);
    }
}

// The requested size is that of the client area; the frame is added outside it. The test works out
// the same frame with the native call and compares the two.
TEST_F(Windows, TheFrameLiesAroundTheClientArea) {
    TPtr<CWindow> framed(new CWindow(app, new CRect(100, 80, 300, 200), WDW_FRAME, "framed"));
    // The right and bottom edges are the last pixels inside, so a width of 300 runs from 0 to 299.
    // This is why the width below adds 1: if a frame added 4 on each side, the edges would be -4
    // and 303, and the width 303 + 4 + 1 = 308.
    gui::RECT outer{0, 0, 299, 199};
    gui::AdjustWindowRect(&outer, framed->getStyle(0, WDW_FRAME), false);
    EXPECT_EQ(framed->GetFrameOffset()->X(), -outer.left);
    EXPECT_EQ(framed->GetFrameOffset()->Y(), -outer.top);
    // Without this check the comparisons above would also pass for a style that has no frame at
    // all, where both offsets are zero.
    EXPECT_GT(framed->GetFrameOffset()->Y(), 0);
    EXPECT_EQ(framed->GetWindowRect()->Wide(), outer.right - outer.left + 1);
    // The receiver's rectangle holds the frame offset and the client size.
    EXPECT_EQ(framed->GetRect()->Left(), framed->GetFrameOffset()->X());
    EXPECT_EQ(framed->GetRect()->Wide(), 300);
    EXPECT_EQ(framed->GetClientRect()->Left(), 0);
    EXPECT_EQ(framed->GetClientRect()->Wide(), 300);
}

// Conversion adds the offset of the window and of each parent up to the screen, plus the frame
// offset of the top window. For x that is 1 + 5 + 10 + 100 = 116 plus the frame; going back must
// give the starting point again.
TEST_F(Windows, ConvertsCoordinatesThroughEveryParent) {
    TPtr<CWindow> top(new CWindow(app, new CRect(100, 80, 300, 200), WDW_FRAME, "top"));
    TPtr<CWindow> child(new CWindow(top, new CRect(10, 20, 100, 100), WDW_CHILD, "child"));
    TPtr<CWindow> inner(new CWindow(child, new CRect(5, 6, 20, 20), WDW_CHILD, "inner"));
    const int32_t fx = top->GetFrameOffset()->X();
    const int32_t fy = top->GetFrameOffset()->Y();
    TPtr<CPoint> p(new CPoint(1, 2));
    inner->ClientToScreen(p);
    EXPECT_EQ(p->X(), 1 + 5 + 10 + 100 + fx);
    EXPECT_EQ(p->Y(), 2 + 6 + 20 + 80 + fy);
    inner->ScreenToClient(p);
    EXPECT_EQ(p->X(), 1);
    EXPECT_EQ(p->Y(), 2);
    TPtr<CRect> r(new CRect(0, 0, 7, 8));
    // A rectangle is moved but not resized: its left edge becomes 110 plus the frame offset while
    // the width stays 7.
    child->ClientToScreen(r);
    EXPECT_EQ(r->Left(), 10 + 100 + fx);
    EXPECT_EQ(r->Wide(), 7);
    // Empty handles are refused without harm: scripts can pass them.
    child->ClientToScreen(TPtr<CPoint>());
    child->ScreenToClient(TPtr<CRect>());
}

TEST_F(Windows, OpenMakesTheNativeWindowWhereThePlaceSays) {
    TPtr<Probe> w = openTop(40, 50, 200, 100);
    ASSERT_TRUE(w->GetWindowPtr());
    EXPECT_TRUE(w->IsOpen());
    // The native window leads back to its object, which is how a native message can find the
    // receiver it belongs to.
    EXPECT_EQ(System::GetPointer(w->GetWindowPtr()), w.Ptr());
    gui::RECT r{};
    gui::GetWindowRect(w->GetWindowPtr(), &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_TRUE(gui::IsWindowVisible(w->GetWindowPtr()));
    // The window is given its tooltip timer, disabled while it has no tooltip text.
    EXPECT_TRUE(w->Close());
    // Close drops the native handle but not the object, so the same object can be opened again
    // below with a new native window.
    EXPECT_FALSE(w->GetWindowPtr());
    EXPECT_FALSE(w->IsOpen());
    // Closing again does nothing; the window may be opened again.
    EXPECT_TRUE(w->Close());
    EXPECT_TRUE(w->Open());
    EXPECT_TRUE(w->GetWindowPtr());
    // A second Open leaves the open window alone.
    const gui::HWND first = w->GetWindowPtr();
    EXPECT_FALSE(w->Open());
    EXPECT_EQ(w->GetWindowPtr(), first);
}

TEST_F(Windows, FollowsItsNativeWindowWhenItMoves) {
    TPtr<Probe> framed = openTop(40, 50, 200, 100, WDW_FRAME);
    // The native move takes the outer size, so the window rectangle is used here. The client width
    // would make the window smaller by its frame.
    const int32_t wide = framed->GetWindowRect()->Wide();
    // As when the user drags the frame: the native window moves first.
    gui::MoveWindow(framed->GetWindowPtr(), 70, 90, wide, framed->GetWindowRect()->High(), true);
    // The object learns of the native move through messages, so its rectangle is compared only
    // after the pump.
    pump();
    EXPECT_EQ(framed->GetWindowRect()->Left(), 70);
    EXPECT_EQ(framed->GetWindowRect()->Top(), 90);
    TPtr<CPoint> origin(new CPoint(0, 0));
    // Both sides convert the client origin to the screen, the object by its own stored offsets and
    // the driver by the real window. Equal results show that the stored place took in the move,
    // frame included.
    framed->ClientToScreen(origin);
    gui::POINT native{0, 0};
    gui::ClientToScreen(framed->GetWindowPtr(), &native);
    EXPECT_EQ(origin->X(), native.x);
    EXPECT_EQ(origin->Y(), native.y);
}

TEST_F(Windows, WritesItsPlaceAndFontIntoAManifest) {
    TPtr<CWindow> w(new CWindow(app, new CRect(10, 20, 300, 200), WDW_FRAME, "w"));
    // An empty manifest handle is refused with false, while a manifest that merely lacks the
    // fields is accepted further down.
    EXPECT_FALSE(w->SetManifest(TPtr<CManifest>()));
    TPtr<CManifest> manifest(new CManifest);
    // Only fields already present are filled in, so the empty lines have to be there first.
    // Inserting at the tail keeps the section heading above its fields.
    for (const char* line : {"[Manifest]", "Rect=", "Font="}) manifest->StrInsert(line, atTail);
    EXPECT_TRUE(w->SetManifest(manifest));
    // The order is left, top, width, height. The size written is the requested client size,
    // without the frame.
    EXPECT_EQ(manifest->GetManifestField("Rect"), "10,20,300,200");
    EXPECT_EQ(manifest->GetManifestField("Font"), w->GetFont()->GetFontInfo());
    // A manifest without those fields is left as it is.
    TPtr<CManifest> other(new CManifest);
    other->StrInsert("[Manifest]", atTail);
    EXPECT_TRUE(w->SetManifest(other));
    EXPECT_FALSE(other->IsFieldPresent("Rect"));
}

// The child never asks to be hidden: it takes the attribute from its parent when it is made, and
// loses or regains it as the parent is shown or hidden.
TEST_F(Windows, HiddenParentsMakeHiddenChildren) {
    TPtr<Probe> parent(new Probe(app, 0, 0, 200, 100, WDW_POPUP | WDW_HIDDEN));
    TPtr<Probe> child(new Probe(parent, 0, 0, 50, 50, WDW_CHILD));
    EXPECT_TRUE(child->GetAttributes() & WDW_HIDDEN);
    // Opening the parent opens the child as well, which is why the child's native window can be
    // examined next without a call of its own.
    ASSERT_TRUE(parent->Open());
    // The child's own style bit is read because IsWindowVisible is also false for a visible child
    // of a hidden parent, and would prove nothing about the child.
    EXPECT_FALSE(gui::GetWindowLong(child->GetWindowPtr(), gui::GWL_STYLE) & gui::WS_VISIBLE);
    EXPECT_FALSE(gui::IsWindowVisible(parent->GetWindowPtr()));
    parent->Show();
    EXPECT_TRUE(gui::IsWindowVisible(child->GetWindowPtr()));
    EXPECT_FALSE(child->GetAttributes() & WDW_HIDDEN);
    parent->Hide();
    EXPECT_FALSE(gui::IsWindowVisible(parent->GetWindowPtr()));
    EXPECT_TRUE(child->GetAttributes() & WDW_HIDDEN);
}

TEST_F(Windows, AModalWindowDisablesEverythingOutsideItsSubtree) {
    TPtr<Probe> main = openTop(0, 0, 300, 200);
    TPtr<Probe> mainChild(new Probe(main, 0, 0, 50, 50, WDW_CHILD));
    ASSERT_TRUE(mainChild->Open());
    // The modal window hangs under the application beside `main`, so `main` and its child lie
    // outside its subtree while `modalChild` lies inside it.
    TPtr<Probe> modal(new Probe(app, 100, 100, 200, 100, WDW_POPUP | WDW_MODAL));
    TPtr<Probe> modalChild(new Probe(modal, 0, 0, 50, 50, WDW_CHILD));
    ASSERT_TRUE(modal->Open());
    EXPECT_FALSE(main->IsEnabled());
    EXPECT_FALSE(mainChild->IsEnabled());
    EXPECT_TRUE(modal->IsEnabled());
    EXPECT_TRUE(modalChild->IsEnabled());
    // Input for the disabled part is dropped.
    EXPECT_FALSE(CEvent::Send(main, nullptr, WDE_LMBDOWN, nullptr, 0));
    // The dropped event must not even reach the handler, which would have recorded it before
    // answering.
    EXPECT_EQ(main->count(WDE_LMBDOWN), 0u);

    modal->Close();
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(mainChild->IsEnabled());
    EXPECT_TRUE(CEvent::Send(main, nullptr, WDE_LMBDOWN, nullptr, 0));
}

// Closing a modal window enables again what was enabled when it opened: over a window that is
// no modal one, the whole application (its parent's siblings too); over a modal window that
// is still open, only that one's subtree.
TEST_F(Windows, ClosingAModalWindowEnablesWhatWasEnabledBefore) {
    TPtr<Probe> main = openTop(0, 0, 300, 200);
    TPtr<Probe> other = openTop(400, 0, 100, 100);
    // The dialog's parent is `main`, yet `other`, which is only a sibling of `main`, must be
    // disabled as well, and so must the application itself.
    TPtr<Probe> dialog(new Probe(main, 100, 100, 200, 100, WDW_POPUP | WDW_MODAL));
    ASSERT_TRUE(dialog->Open());
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_FALSE(app->IsEnabled());
    TPtr<Probe> inner(new Probe(dialog, 120, 120, 100, 50, WDW_POPUP | WDW_MODAL));
    ASSERT_TRUE(inner->Open());
    EXPECT_FALSE(dialog->IsEnabled());
    // The windows close in the reverse order of opening. After the inner one goes, only the
    // dialog's subtree is enabled; the rest has to wait for the dialog to close.
    inner->Close();
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_FALSE(main->IsEnabled()) << "the outer dialog still runs";
    EXPECT_FALSE(other->IsEnabled());
    dialog->Close();
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_TRUE(app->IsEnabled());
    EXPECT_TRUE(CEvent::Send(other, nullptr, WDE_LMBDOWN, nullptr, 0));
}

TEST_F(Windows, DeletingTheMainWindowClearsIt) {
    TPtr<CWindow> main(new CWindow(app, new CRect(0, 0, 100, 100), WDW_POPUP, "main"));
    app->SetMainWindow(main);
    ASSERT_TRUE(main->Open());
    // The tree lets go of the window, but the local handle still keeps it alive, so the
    // application may go on naming it.
    app->RemoveChild(main);
    EXPECT_EQ(app->GetMainWindow(), main.Ptr());
    // The address is kept only for comparison and must not be dereferenced once the handle below
    // is cleared.
    CWindow* raw = main.Ptr();
    main = nullptr;
    EXPECT_NE(app->GetMainWindow(), raw);
    EXPECT_EQ(app->GetMainWindow(), nullptr);
}

TEST_F(Windows, TheApplicationKeepsNoPointerToAWindowThatIsGone) {
    // Never opened: no native activation moves to it when the other window goes.
    TPtr<Probe> keep(new Probe(app, 200, 0, 100, 100, WDW_POPUP));
    TPtr<Probe> gone = openTop(0, 0, 100, 100);
    // Activation is sent by hand so that the application records this window, whatever the native
    // activation did when it opened.
    CEvent::Send(gone, nullptr, WDE_ACTIVATE, nullptr, 0);
    app->SetMouseWindow(gone);
    ASSERT_EQ(app->GetActiveWindow(), gone.Ptr());
    // The window is dropped from the tree and then freed while still open, without a call to
    // Close, so its destruction alone has to clear what the application recorded.
    app->RemoveChild(gone);
    gone = nullptr;
    EXPECT_EQ(app->GetActiveWindow(), nullptr);
    EXPECT_EQ(app->GetMouseWindow(), nullptr);
    EXPECT_EQ(app->GetKeyFocus(), nullptr);
    // A click elsewhere has no window to deactivate.
    CEvent::Send(keep, nullptr, WDE_LMBDOWN, nullptr, 0);
    EXPECT_EQ(keep->count(WDE_LMBDOWN), 1u);
}

// A window that took the keys from another hands them back when it closes, but only to one
// still open: the other may have closed, and been freed, in between (a text window closed
// under the tree that took the keys from it). Nor does the application's own focus state name
// a closed window.
TEST_F(Windows, AClosedWindowLeavesNoFocusStateBehind) {
    // The first pass only closes `text`; the second also frees it, so that a pointer left in
    // `tree` would refer to a deleted object when `tree` closes.
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "closed and freed" : "closed");
        TPtr<Probe> text = openTop(0, 0, 100, 100);
        TPtr<Probe> tree = openTop(200, 0, 100, 100);
        app->SetKeyFocus(text);
        app->SetMouseFocus(text);
        // SetKeyFocus answers the window that held the keys before, here `text`, and `tree` stores
        // it as the one to hand them back to.
        tree->SetOldKeyFocus(app->SetKeyFocus(tree));
        tree->SetOldMouseFocus(text);
        CEvent::Send(text, nullptr, WDE_ACTIVATE, nullptr, 0);
        app->SetMouseWindow(text);
        ASSERT_EQ(tree->GetOldKeyFocus(), text.Ptr());
        ASSERT_TRUE(text->Close());
        EXPECT_EQ(tree->GetOldKeyFocus(), nullptr);
        EXPECT_EQ(tree->GetOldMouseFocus(), nullptr);
        EXPECT_EQ(app->GetMouseFocus(), nullptr);
        // This asks only that `text` is no longer active, since closing it may make another window
        // the active one.
        EXPECT_NE(app->GetActiveWindow(), text.Ptr());
        EXPECT_EQ(app->GetMouseWindow(), nullptr);
        // `tree` holds the keys at this point, so closing `text` must clear the remembered
        // pointers without taking the focus from `tree`.
        EXPECT_EQ(app->GetKeyFocus(), tree.Ptr());
        if (freed) {
            app->RemoveChild(text);
            text = nullptr;
        }
        // Nothing is left to hand the keys back to, so closing `tree` leaves the focus empty.
        ASSERT_TRUE(tree->Close());
        EXPECT_EQ(app->GetKeyFocus(), nullptr);
        app->RemoveChild(tree);
        pump();
    }
}

// The focus handed back when a window closes still goes to a window that is open.
TEST_F(Windows, AClosingWindowHandsTheKeysBackToAnOpenWindow) {
    TPtr<Probe> text = openTop(0, 0, 100, 100);
    TPtr<Probe> tree = openTop(200, 0, 100, 100);
    app->SetKeyFocus(text);
    tree->SetOldKeyFocus(app->SetKeyFocus(tree));
    ASSERT_TRUE(tree->Close());
    EXPECT_EQ(app->GetKeyFocus(), text.Ptr());
}

TEST_F(Windows, AnEventSentToAClosedWindowGivesItNoNativeWindow) {
    TPtr<Probe> w(new Probe(app, 0, 0, 100, 100, WDW_POPUP));
    // A sent event's window word is no window: the window stays without one.
    EXPECT_TRUE(CEvent::Send(w, nullptr, WDE_ACTIVATE, nullptr, 0));
    EXPECT_EQ(w->GetWindowPtr(), 0u);
}

TEST_F(Windows, CloseLetsClosedChildWindowsGo) {
    TPtr<Probe> parent = openTop(0, 0, 300, 200);
    TPtr<Probe> a(new Probe(parent, 0, 0, 50, 50, WDW_CHILD, "a"));
    TPtr<Probe> b(new Probe(parent, 60, 0, 50, 50, WDW_CHILD, "b"));
    // A receiver that is no window stands beside the two children to show that Close removes
    // windows and not every child.
    TPtr<wdtest::Recorder> plain(new wdtest::Recorder(parent));
    ASSERT_TRUE(a->Open());
    ASSERT_TRUE(b->Open());
    EXPECT_TRUE(parent->Close());
    // The plain receiver stays; the two windows, closed, left the tree.
    EXPECT_TRUE(parent->IsChild(plain));
    // The local handles keep both windows alive after they leave the tree, so they can still be
    // asked about.
    EXPECT_FALSE(parent->IsChild(a));
    EXPECT_FALSE(parent->IsChild(b));
    EXPECT_FALSE(a->IsOpen());
}

TEST_F(Windows, AClickRunsTheBoundProcedureAndTellsTheOwner) {
    TPtr<Probe> owner = openTop(0, 0, 300, 200);
    TPtr<Probe> child(new Probe(owner, 20, 20, 100, 50, WDW_CHILD, "child"));
    ASSERT_TRUE(child->Open());
    child->SetEventProc(child, WDS_LMBDOWN, "forms", "clicked");
    pump();
    // Runs recorded while the windows were opened and the procedure was bound are discarded, so
    // the list compared below holds the click alone.
    runtime->runs.clear();

    TPtr<CPoint> at = centreOf(child);
    // A click goes through the native driver and is both a press and a release. The owner
    // therefore gets one notification for each, while only the press is bound to a procedure.
    gui::test::Click(at->X(), at->Y());
    pump();
    ASSERT_EQ(runtime->runs, std::vector<std::string>{"forms.clicked"});
    EXPECT_EQ(runtime->seenCodes[0], WDS_LMBDOWN);
    EXPECT_EQ(runtime->seenSenders[0], child.Ptr());
    EXPECT_EQ(runtime->seenNotifySender[0], child.Ptr());
    EXPECT_EQ(owner->count(WDE_NLMBDOWN), 1u);
    EXPECT_EQ(owner->count(WDE_NLMBUP), 1u);
}

TEST_F(Windows, DefaultHandlersNotifyTheOwner) {
    TPtr<Probe> owner = openTop(0, 0, 300, 200);
    TPtr<Probe> child(new Probe(owner, 0, 0, 100, 50, WDW_CHILD, "child"));
    ASSERT_TRUE(child->Open());
    // What the owner sees: the notification, then the event itself when the child's handler
    // passes it on.
    struct Case {
        uint32_t code;
        // This is the result of Send: true when the child's default handling ended the event,
        // false when it was passed on and nobody took it.
        bool taken;
        // The full sequence at the owner. WDE_OK stands twice because its notification uses the
        // same code as the event that is then passed on; WDE_KEYUP stands once because it is only
        // passed on.
        std::vector<uint32_t> owner;
    } cases[] = {
        {WDE_MOUSEENTER, true, {WDE_NMOUSEENTER}},
        {WDE_MOUSELEAVE, true, {WDE_NMOUSELEAVE}},
        {WDE_MOUSEMOVE, true, {WDE_NMOUSEMOVE}},
        {WDE_MOUSEWHEEL, true, {WDE_NMOUSEWHEEL}},
        {WDE_LMBUP, true, {WDE_NLMBUP}},
        {WDE_RMBUP, true, {WDE_NRMBUP}},
        {WDE_LMBDBLCLK, true, {WDE_NDBLCLK}},
        {WDE_DROPFILES, true, {0x8002}},
        {WDE_OK, false, {WDE_OK, WDE_OK}},
        {WDE_CANCEL, false, {WDE_CANCEL, WDE_CANCEL}},
        {WDE_RETRY, false, {WDE_RETRY, WDE_RETRY}},
        {WDE_KEYUP, false, {WDE_KEYUP}},
        {WDE_SUSPEND, false, {WDE_SUSPEND}},
        {WDE_NSELCHANGED, false, {WDE_NSELCHANGED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Codes from opening the windows and from earlier cases are dropped, because the
        // comparison below is exact in order and number.
        owner->seen.clear();
        EXPECT_EQ(CEvent::Send(child, nullptr, c.code, nullptr, 0), c.taken);
        EXPECT_EQ(owner->seen, c.owner);
    }
}

TEST_F(Windows, TheRightButtonReactivatesTheRecordedWindow) {
    TPtr<Probe> w = openTop(0, 0, 300, 200);
    CEvent::Send(w, nullptr, WDE_ACTIVATE, nullptr, 0);
    ASSERT_TRUE(w->IsActive());
    ASSERT_EQ(app->GetActiveWindow(), w.Ptr());
    // Inactive, while the application still records it as its active window.
    CEvent::Send(w, nullptr, WDE_DEACTIVATE, nullptr, 0);
    ASSERT_FALSE(w->IsActive());
    ASSERT_EQ(app->GetActiveWindow(), w.Ptr());

    // The left button moves the activation only away from another recorded window. Here the
    // application already records `w`, so the press leaves it inactive, whereas the right button
    // activates it again.
    CEvent::Send(w, nullptr, WDE_LMBDOWN, nullptr, 0);
    EXPECT_FALSE(w->IsActive());
    CEvent::Send(w, nullptr, WDE_RMBDOWN, nullptr, 0);
    EXPECT_TRUE(w->IsActive());
    EXPECT_EQ(app->GetKeyFocus(), w.Ptr());
}

TEST_F(Windows, TheLeftButtonMovesTheActivation) {
    TPtr<Probe> a = openTop(0, 0, 100, 100);
    TPtr<Probe> b = openTop(200, 0, 100, 100);
    // Both states are set by hand, as opening the windows may already have moved the activation.
    // The application now records `a`, so a press on `b` has a window to deactivate.
    CEvent::Send(a, nullptr, WDE_ACTIVATE, nullptr, 0);
    CEvent::Send(b, nullptr, WDE_DEACTIVATE, nullptr, 0);
    ASSERT_TRUE(a->IsActive());
    CEvent::Send(b, nullptr, WDE_LMBDOWN, nullptr, 0);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(app->GetActiveWindow(), b.Ptr());
}

TEST_F(Windows, ACommandKeyReachesItsHandlerAndThenTheParentOnce) {
    TPtr<Probe> parent = openTop(0, 0, 300, 200);
    TPtr<Probe> child(new Probe(parent, 0, 0, 100, 50, WDW_CHILD, "child"));
    ASSERT_TRUE(child->Open());
    TPtr<CEvent> key(new CEvent(child, nullptr, WDE_CMDKEY, nullptr, 0));
    // The event says only that a command key was pressed; the key set here says which one, and the
    // child is then called with that key's code.
    key->SetKey(WDE_END);
    EXPECT_FALSE(CEvent::Send(key));
    EXPECT_EQ(child->count(WDE_END), 1u);
    // The parent sees the notification and then the key's own code, once each. The general
    // WDE_CMDKEY must not arrive, or the parent would work out the key a second time.
    EXPECT_EQ(parent->count(WDE_NCMDKEY), 1u);
    EXPECT_EQ(parent->count(WDE_END), 1u);
    EXPECT_EQ(parent->count(WDE_CMDKEY), 0u);

    // A key down is passed on after the notifications.
    parent->seen.clear();
    EXPECT_FALSE(CEvent::Send(child, nullptr, WDE_KEYDOWN, nullptr, 0));
    EXPECT_EQ(parent->seen, (std::vector<uint32_t>{WDE_NKEYDOWN, WDE_KEYDOWN}));
}

TEST_F(Windows, CodesWithoutAHandlerGoToTheParent) {
    TPtr<Probe> parent = openTop(0, 0, 300, 200);
    TPtr<Probe> child(new Probe(parent, 0, 0, 100, 50, WDW_CHILD, "child"));
    // The child is never opened: passing on follows the receiver tree and needs no native window.
    // The list includes the code just after WDE_F12, beyond the last function key, to test the end
    // of that range.
    for (uint32_t code : {WDE_MMBDOWN, WDE_EDITREDO, WDE_F12 + 1, WDE_HELP, WDE_F1}) {
        SCOPED_TRACE(code);
        parent->seen.clear();
        CEvent::Send(child, nullptr, code, nullptr, 0);
        EXPECT_EQ(parent->seen, std::vector<uint32_t>{code});
    }
}

TEST_F(Windows, FollowsTheParentsSize) {
    TPtr<Probe> parent = openTop(0, 0, 300, 200);
    TPtr<Probe> fill(new Probe(parent, 0, 0, 0, 0, WDW_CHILD, "fill"));
    TPtr<Probe> hidden(new Probe(parent, 0, 0, -10, -10, WDW_CHILD | WDW_HIDDEN, "hidden"));
    ASSERT_TRUE(fill->Open());
    ASSERT_TRUE(hidden->Open());
    // The children's sizes depend on the parent's: a size of 0 follows it fully to 400 x 250, and
    // -10 gives 400 - 10 = 390.
    parent->MoveWindow(new CRect(0, 0, 400, 250));
    pump();
    EXPECT_EQ(parent->GetRect()->Wide(), 400);
    EXPECT_EQ(fill->GetRect()->Wide(), 400);
    EXPECT_EQ(fill->GetRect()->High(), 250);
    gui::RECT r{};
    // The native size is read for the hidden child, to show that the real window was resized and
    // not only the object's rectangle.
    gui::GetClientRect(hidden->GetWindowPtr(), &r);
    EXPECT_EQ(r.right - r.left, 390);
    // A hidden child stays hidden when it follows.
    EXPECT_FALSE(gui::IsWindowVisible(hidden->GetWindowPtr()));
    EXPECT_TRUE(gui::IsWindowVisible(fill->GetWindowPtr()));
}

TEST_F(Windows, SetTextKeepsTheDirtyFlag) {
    TPtr<Probe> framed = openTop(0, 0, 300, 200, WDW_FRAME);
    // The flag is set explicitly before each title change, so the test covers both values: the
    // change must neither set nor clear it.
    framed->SetDirty(false);
    framed->SetText("New title");
    EXPECT_FALSE(framed->IsDirty());
    char title[64] = {};
    gui::GetWindowText(framed->GetWindowPtr(), title, sizeof title);
    EXPECT_STREQ(title, "New title");
    framed->SetDirty(true);
    framed->SetText("Other");
    EXPECT_TRUE(framed->IsDirty());
}

TEST_F(Windows, FindsDialogItemsDepthFirst) {
    TPtr<CWindow> top(new CWindow(app, new CRect(0, 0, 300, 200), WDW_POPUP, "top"));
    TPtr<CWindow> a(new CWindow(top, new CRect(0, 0, 10, 10), WDW_CHILD, "a"));
    TPtr<CWindow> deep(new CWindow(a, new CRect(0, 0, 10, 10), WDW_CHILD, "deep"));
    TPtr<CWindow> b(new CWindow(top, new CRect(0, 0, 10, 10), WDW_CHILD, "b"));
    // `deep` and `b` share the number 7. A search by levels would meet `b` first; depth first goes
    // down through `a`, which was added before `b`, and finds `deep`.
    deep->SetIdentifier(7);
    b->SetIdentifier(7);
    a->SetIdentifier(3);
    EXPECT_EQ(top->GetDialogItem(7).Ptr(), deep.Ptr());
    EXPECT_EQ(top->GetDialogItem(3).Ptr(), a.Ptr());
    EXPECT_FALSE(top->GetDialogItem(9));
    // A window counts everything below it as its own, at whatever depth, but not its siblings.
    EXPECT_TRUE(top->myWindow(deep.Ptr()));
    EXPECT_FALSE(a->myWindow(b.Ptr()));
}

TEST_F(Windows, ColoursChangeOnlyWithBothHandles) {
    TPtr<CWindow> w(new CWindow(app, new CRect(0, 0, 100, 100), WDW_POPUP, "w"));
    const gui::COLORREF fore = w->GetForeground()->GetColor();
    const gui::COLORREF back = w->GetBackground()->GetColor();
    // Each of these two calls lacks one colour and must change neither, so the colour that was
    // given is ignored as well.
    w->SetColors(new CColor(uint32_t(0x0000FF)), TPtr<CColor>(), true);
    w->SetColors(TPtr<CColor>(), new CColor(uint32_t(0x00FF00)), true);
    EXPECT_EQ(w->GetForeground()->GetColor(), fore);
    EXPECT_EQ(w->GetBackground()->GetColor(), back);
    w->SetColors(new CColor(uint32_t(0x0000FF)), new CColor(uint32_t(0x00FF00)), true);
    EXPECT_EQ(w->GetForeground()->GetColor(), CColor(uint32_t(0x0000FF)).GetColor());
    // The getters answer copies.
    EXPECT_NE(w->GetBackground().Ptr(), w->GetBackground().Ptr());
}

TEST_F(Windows, AChildAskingForColoursGetsTheBackgroundBrush) {
    TPtr<Probe> w = openTop(0, 0, 100, 100);
    w->SetBackground(new CColor(uint32_t(0x123456)), false);
    // The test keeps its own handle to the event because the answer is written into it and is read
    // after Send returns.
    TPtr<CEvent> ask(new CEvent(w, nullptr, WDE_CHILDCOLOR, nullptr, 0));
    EXPECT_TRUE(CEvent::Send(ask));
    // This flag marks that the event's argument now carries a reply; the argument itself is the
    // brush, so it must not be zero.
    EXPECT_TRUE(ask->GetMods() & WDK_REPLYVALUE);
    EXPECT_NE(ask->GetArg(), 0u);
}

TEST_F(Windows, ABackdropWindowDrawsThroughAMemoryCanvasWhileOpen) {
    TPtr<Probe> w = openTop(0, 0, 200, 100, WDW_POPUP | WDW_BACKDROP | WDW_VSCROLL);
    ASSERT_TRUE(w->GetCanvas());
    EXPECT_TRUE(w->GetCanvas()->Isa(iMemoryCanvas));
    // Scrolling repaints the whole picture instead of moving pixels.
    w->ScrollVertical(10, true);
    gui::RECT invalid{}, client{};
    // The update area is read before any pump, because painting would empty it. It must cover the
    // whole client area; moving the pixels would have left only the uncovered strip to be painted.
    EXPECT_TRUE(gui::GetUpdateRect(w->GetWindowPtr(), &invalid, false));
    gui::GetClientRect(w->GetWindowPtr(), &client);
    EXPECT_EQ(invalid.right - invalid.left, client.right - client.left);
    EXPECT_EQ(invalid.bottom - invalid.top, client.bottom - client.top);
    w->Close();
    // The canvas lasts only as long as the native window: it is there after opening and gone after
    // Close.
    EXPECT_FALSE(w->GetCanvas());
}

TEST_F(Windows, ScrollBarsTheWindowLacksAreRefused) {
    TPtr<Probe> w = openTop(0, 0, 100, 100, WDW_POPUP | WDW_VSCROLL);
    w->SetScrollRange(WDW_VSCROLL, 0, 50, 10, false);
    // Starting at -1 shows that the driver really wrote the values that are compared.
    int32_t low = -1, high = -1;
    gui::GetScrollRange(w->GetWindowPtr(), gui::SB_VERT, &low, &high);
    EXPECT_EQ(high, 50);
    w->SetScrollPos(WDW_VSCROLL, 20, false);
    EXPECT_EQ(gui::GetScrollPos(w->GetWindowPtr(), gui::SB_VERT), 20);
    // Neither a bar the window lacks nor a word that names no bar does anything.
    w->SetScrollRange(WDW_HSCROLL, 0, 70, 0, false);
    w->SetScrollPos(0x1234, 5, false);
    EXPECT_EQ(gui::GetScrollPos(w->GetWindowPtr(), gui::SB_VERT), 20);
}

TEST_F(Windows, HitTestsFindTheDeepestEnabledWindow) {
    TPtr<Probe> top = openTop(100, 100, 300, 200);
    TPtr<Probe> child(new Probe(top, 10, 10, 100, 50, WDW_CHILD, "child"));
    ASSERT_TRUE(child->Open());
    // On the screen `child` covers 110 to 210 across and 110 to 160 down, so (120, 120) falls in
    // it. (300, 250) lies in `top` alone, and (50, 50) is outside both.
    EXPECT_EQ(top->InBounds(new CPoint(120, 120)), child.Ptr());
    EXPECT_EQ(top->InBounds(new CPoint(300, 250)), top.Ptr());
    EXPECT_EQ(top->InBounds(new CPoint(50, 50)), nullptr);
    EXPECT_EQ(top->InBounds(TPtr<CPoint>()), nullptr);
    // With false, this call leaves `child` enabled and disables what surrounds it: the point in
    // `top` alone now finds nothing, while the point in `child` still finds it.
    top->EnableReceiver(child, false);
    EXPECT_EQ(top->InBounds(new CPoint(300, 250)), nullptr);
    EXPECT_EQ(top->InBounds(new CPoint(120, 120)), child.Ptr());
}

TEST_F(Windows, TheSystemObjectMakesWindowsAndBooks) {
    // The kind 99 matches no window the system object can make, so an empty handle comes back.
    EXPECT_FALSE(system->NewWindow(app, 99, new CRect(0, 0, 10, 10), 0, "x"));
    EXPECT_TRUE(system->NewWindow(app, wkStaticWindow, new CRect(0, 0, 10, 10), 0, "x"));
    // A child window needs a parent as it is made; a tree window can be a top-level one.
    EXPECT_FALSE(system->NewWindow(nullptr, wkStaticWindow, TPtr<CRect>(), 0, "x"));
    EXPECT_FALSE(system->NewWindow(nullptr, wkButton, TPtr<CRect>(), 0, "x"));
    EXPECT_FALSE(system->NewWindow(nullptr, wkTreeWindow, TPtr<CRect>(), WDW_CHILD, "x"));
    EXPECT_TRUE(system->NewWindow(nullptr, wkTreeWindow, TPtr<CRect>(), 0, "x"));
    // No network object: a remote book cannot be had.
    EXPECT_FALSE(system->NewBook("kiv://example.org/book"));
}

using WindowsDeathTest = Windows;

// Opening a window whose native window cannot be created ends the process, so the check needs a
// process of its own. Names ending in DeathTest are run by the test library before the other
// suites.
TEST_F(WindowsDeathTest, AWindowThatCannotBeMadeEndsTheProgramWithFailure) {
    // In this style the child process starts the test program afresh and runs this test up to the
    // checked statement, instead of going on from a forked copy that may lack other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The application's name selects the native window class, and a class that was never
    // registered makes the native creation fail.
    app->SetAppName("NoSuchWindowClass");
    TPtr<CWindow> w(new CWindow(app, new CRect(0, 0, 10, 10), WDW_POPUP, "lost"));
    // Only the child process runs Open. The parent checks its exit code and looks for the message,
    // with the window's title in it, in the error output.
    EXPECT_EXIT(w->Open(), ::testing::ExitedWithCode(EXIT_FAILURE),
                "failed to create window <lost>");
    // The parent process goes on after the check, so the name is set again before the fixture is
    // torn down.
    app->SetAppName("Tolvane");
}

}  // namespace windowtest

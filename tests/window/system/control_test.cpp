// Native controls and decks: button sizes and styles, what a click sends and to whom, control
// identifiers, and which child a deck shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/simpletest.h"
#include "window/system/controls/control.h"
#include "window/system/controls/deck.h"

namespace control_test {

// The command the test buttons are made with; the owner recognises it by this value.
constexpr uint32_t buttonCommand = 0x10020;

// A window that records the codes reaching it and takes them all.
class OwnerWindow : public CWindow {
public:
    OwnerWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes)
        : CWindow(parent, place, attributes, "owner") {}

    // Every code is recorded first, and the argument is kept only for the button's command. The
    // base class still sees each event, but the command is reported as taken whatever the base
    // answers. For other codes its answer stands, so a release notification can still come back
    // untaken to the button.
    bool OnEvent(CEvent* event) override {
        codes.push_back(event->What());
        if (event->What() == buttonCommand) commandArgs.push_back(event->GetArg());
        return CWindow::OnEvent(event) || event->What() == buttonCommand;
    }

    int32_t count(uint32_t code) const {
        return int32_t(std::count(codes.begin(), codes.end(), code));
    }

    std::vector<uint32_t> codes;
    // One entry for each command received, in the same order. Tests that clear the codes and read
    // arguments clear both lists together.
    std::vector<uintptr_t> commandArgs;
};

// A deck child that counts how often it was shown and hidden.
class CountedChild : public CWindow {
public:
    // The 10 by 10 size differs from any deck used here, so a child found at the deck's size must
    // have been resized by it.
    CountedChild(CReceiver* parent, const char* name)
        : CWindow(parent, new CRect(0, 0, 10, 10), WDW_CHILD, name) {}

    // The call is counted before the base class acts, so showing a child that is already visible
    // counts too. That lets a test detect needless calls and not only changed states.
    void Show() override {
        ++shows;
        CWindow::Show();
    }
    void Hide() override {
        ++hides;
        CWindow::Hide();
    }

    int32_t shows = 0;
    int32_t hides = 0;
};

class Controls : public simpletest::PaintingTest {
protected:
    // An open black-on-white owner at (100, 100), 300 x 200.
    TPtr<OwnerWindow> openOwner() {
        TPtr<OwnerWindow> owner = new OwnerWindow(app, new CRect(100, 100, 300, 200), WDW_POPUP);
        owner->SetColors(simpletest::colorOf(simpletest::black),
                         simpletest::colorOf(simpletest::white), false);
        EXPECT_TRUE(owner->Open());
        pump();
        return owner;
    }

    // A font that cannot be opened fails the test here, but the object is still returned.
    TPtr<CFont> fontOf(int16_t size) {
        TPtr<CFont> f = new CFont;
        EXPECT_TRUE(f->Open(nullptr, "DejaVu Sans", 0, 0, uint16_t(size), false));
        return f;
    }
};

TEST_F(Controls, ButtonSizeFollowsTheCaptionAndKeepsAGivenPlace) {
    TPtr<CFont> small = fontOf(5);
    // Text no higher than 8 plus 12 gives at most 20, so in the small font the minimum height
    // decides. With a higher font that case would not test the minimum.
    ASSERT_LE(small->GetTextHigh(), 8);
    const std::string wide(40, 'W');
    const std::string huge(10000, 'x');
    struct Case {
        const char* name;
        TPtr<CFont> font;
        std::string caption;
        int32_t placeWide;
        int32_t placeHigh;
        int32_t wide;  // 0: the caption's width plus 12
        int32_t high;  // 0: the text height plus 12
    };
    // A place of 0 lets the button choose that side, and each side is decided separately: a given
    // width of 50 is kept while the height still follows the font. The last row shows that a given
    // size is kept even below the usual 70 by 20.
    const Case cases[] = {
        {"narrow caption", font, "OK", 0, 0, 70, 0},
        {"empty caption", font, "", 0, 0, 70, 0},
        {"wide caption", font, wide, 0, 0, 0, 0},
        {"10,000 characters", font, huge, 0, 0, 0, 0},
        {"small font", small, "OK", 0, 0, 70, 20},
        {"place width kept", font, wide, 50, 0, 50, 0},
        {"place kept whole", font, "OK", 50, 17, 50, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> parent = top(300, 200);
        // The font is set before the button is made, because the button takes its size from the
        // parent's font when it is constructed.
        parent->SetFont(c.font, false);
        TPtr<CButton> button =
            new CButton(parent, new CRect(5, 5, c.placeWide, c.placeHigh), 0, c.caption.c_str());
        const int32_t textWide = c.font->GetTextWide(c.caption.c_str(), -1);
        const int32_t wantWide = c.wide ? c.wide : textWide + 12;
        const int32_t wantHigh = c.high ? c.high : std::max(c.font->GetTextHigh() + 12, 20);
        EXPECT_EQ(button->GetPlaceRect()->Wide(), wantWide);
        EXPECT_EQ(button->GetPlaceRect()->High(), wantHigh);
        // The minimum size follows the caption and ignores the given place. A button placed 50
        // wide still reports at least 70 here.
        EXPECT_EQ(button->GetMinSize()->X(), std::max(textWide + 12, 70));
        EXPECT_EQ(button->GetMinSize()->Y(), std::max(c.font->GetTextHigh() + 12, 20));
    }
    if (::testing::Test::HasFailure()) return;
    TPtr<CPoint> size = CButton::DefaultButtonSize();
    EXPECT_EQ(size->X(), 70);
    EXPECT_EQ(size->Y(), 20);
}

// A button made where no font is yet measures in the font its parent gets later, and with no
// font anywhere takes the smallest size; neither stops the program.
TEST_F(Controls, ButtonSizedBeforeAnyFontTakesTheParentsOrTheSmallest) {
    // The default font must go before the parent is made, so that neither the parent nor the
    // application has one to lend.
    app->SetDefaultFont(TPtr<CFont>());
    TPtr<CWindow> parent = new CWindow(app, new CRect(0, 0, 200, 100), WDW_POPUP, "bare");
    ASSERT_FALSE(parent->GetFont());
    const std::string caption(30, 'W');
    TPtr<CButton> button = new CButton(parent, new CRect(0, 0, 0, 0), 0, caption.c_str());
    // Thirty wide letters would normally need more than this, so 70 by 20 shows that the caption
    // was not measured.
    EXPECT_EQ(button->GetPlaceRect()->Wide(), 70);
    EXPECT_EQ(button->GetPlaceRect()->High(), 20);
    parent->SetFont(font, false);
    // The size taken without a font now counts as given and would be kept. Setting the stored
    // rectangle to 0 by 0 makes GetSize measure again, this time in the parent's new font.
    button->GetPlaceRect()->SetSize(0, 0);
    EXPECT_EQ(button->GetSize()->X(), font->GetTextWide(caption.c_str(), -1) + 12);
    EXPECT_EQ(button->GetSize()->Y(), std::max(font->GetTextHigh() + 12, 20));
}

TEST_F(Controls, ControlsCountTheirIdentifiersAndAreControls) {
    TPtr<CWindow> parent = top(200, 100);
    // Asking for the next identifier does not use it up: the first control made afterwards gets
    // this same number. Numbers are compared relative to it because earlier tests may have made
    // controls already.
    const uint32_t first = CControl::NextIdentifier();
    TPtr<CControl> control = new CControl(parent, new CRect(0, 0, 10, 10), 0, "c");
    TPtr<CButton> button = new CButton(parent, TPtr<CRect>(), 0, "b");
    TPtr<CWindow> made = CWindow::NewWindow(parent, wkButton, TPtr<CRect>(), 0, "n");
    ASSERT_TRUE(made);
    EXPECT_EQ(control->GetIdentifier(), first);
    EXPECT_EQ(button->GetIdentifier(), first + 1);
    // A button made through NewWindow takes exactly one number, like one made directly.
    EXPECT_EQ(made->GetIdentifier(), first + 2);
    EXPECT_EQ(CControl::NextIdentifier(), first + 3);
    // The casts give the list a single element type, and the checks then run through the base
    // class pointer.
    for (CWindow* window :
         {static_cast<CWindow*>(control.Ptr()), static_cast<CWindow*>(button.Ptr()), made.Ptr()}) {
        EXPECT_TRUE(window->Isa(iControl));
        EXPECT_TRUE(window->Isa(iWindow));
        EXPECT_TRUE(window->GetAttributes() & WDW_CHILD);
    }
    EXPECT_TRUE(button->Isa(iButton));
    EXPECT_TRUE(made->Isa(iButton));
    EXPECT_FALSE(control->Isa(iButton));
    EXPECT_EQ(button->GetClassName(), "BUTTON");
    EXPECT_EQ(control->GetFont().Ptr(), font.Ptr());
}

// The first control a process makes has identifier 0.
TEST(ControlsFromTheStart, FirstControlOfTheProcessIsZero) {
    // The threadsafe style starts the test program anew for the child process. A plain fork would
    // inherit the counter as earlier tests left it, and the result would depend on the test order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CControl::NextIdentifier() == 0 ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

TEST_F(Controls, ButtonStylesFollowTheAttributes) {
    struct Case {
        const char* name;
        uint32_t attributes;
        uint32_t buttonBits;
        bool tabbable;
    };
    // A tab stop forces left alignment even together with WDW_CENTER. WDW_RIGHT makes the button
    // owner-drawn, and WDW_CENTER then replaces the right alignment but not the owner drawing.
    const Case cases[] = {
        {"plain", 0, gui::BS_PUSHBUTTON, false},
        {"tab stop: left", WDW_TABSTOP, gui::BS_LEFT, true},
        {"centred", WDW_CENTER, gui::BS_CENTER, false},
        {"tab stop wins over centre", WDW_TABSTOP | WDW_CENTER, gui::BS_LEFT, true},
        {"owner-drawn and right", WDW_RIGHT, gui::BS_OWNERDRAW | gui::BS_RIGHT, false},
        {"owner-drawn, centred", WDW_RIGHT | WDW_CENTER, gui::BS_OWNERDRAW | gui::BS_CENTER, false},
        {"default button", WDW_DEFBUTTON, gui::BS_DEFPUSHBUTTON, false},
    };
    TPtr<CWindow> parent = top(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CButton> button = new CButton(parent, TPtr<CRect>(), c.attributes, "b");
        // The style is computed directly; the button is never opened, so no native window takes
        // part.
        const uint32_t style = button->getStyle(0, c.attributes);
        // The low twelve bits are compared as a whole, so an unexpected extra button style fails
        // as well as a missing one.
        EXPECT_EQ(style & 0xFFF, c.buttonBits);
        EXPECT_EQ((style & gui::WS_TABSTOP) != 0, c.tabbable);
        EXPECT_EQ(button->IsTabbable(), c.tabbable);
        EXPECT_TRUE(style & gui::WS_CHILD);
    }
}

// Clicks on the native button: pressed and released inside sends the command with its
// argument to the owner; released outside sends nothing.
TEST_F(Controls, NativeClickSendsTheCommandOnlyWhenReleasedInside) {
    TPtr<OwnerWindow> owner = openOwner();
    // At (10, 10) in an owner at (100, 100) the button starts at (110, 110) and is at least 70 by
    // 20. The press at (115, 115) and the release at (120, 115) fall inside it; (300, 250) is
    // outside it but still over the owner.
    TPtr<CButton> button =
        new CButton(owner, new CRect(10, 10, 0, 0), 0, "Press", buttonCommand, 7);
    ASSERT_TRUE(button->Open());
    pump();
    struct Case {
        const char* name;
        int32_t releaseX;
        int32_t releaseY;
        int32_t commands;
    };
    const Case cases[] = {
        {"inside", 120, 115, 1},
        {"outside", 300, 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->codes.clear();
        owner->commandArgs.clear();
        gui::InputMouseMove(115, 115);
        gui::InputButton(gui::Button::Left, true);
        // The press is handled before the pointer moves, so the button has already reacted to it
        // when the release arrives elsewhere.
        pump();
        gui::InputMouseMove(c.releaseX, c.releaseY);
        gui::InputButton(gui::Button::Left, false);
        pump();
        EXPECT_EQ(owner->count(buttonCommand), c.commands);
        // No argument was recorded in the outside case, and reading the back of an empty vector
        // would be undefined.
        if (c.commands) {
            EXPECT_EQ(owner->commandArgs.back(), 7u);
        }
    }
}

// The window-level handlers: a release that nobody took sends the command when it lies
// inside the button; a script procedure bound to the button takes the click first.
TEST_F(Controls, ReleaseHandlerSendsOnlyInsideAndScriptsComeFirst) {
    TPtr<OwnerWindow> owner = openOwner();
    // With 80 by 24 the button covers 110 to 190 across and 110 to 134 down on the screen, so
    // (120, 120) is inside and (250, 250) is not.
    TPtr<CButton> button = new CButton(owner, new CRect(10, 10, 80, 24), 0, "b", buttonCommand, 3);
    ASSERT_TRUE(button->Open());
    pump();
    struct Case {
        const char* name;
        int16_t x;
        int16_t y;
        int32_t commands;
    };
    const Case cases[] = {
        {"inside", 120, 120, 1},
        {"outside", 250, 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->codes.clear();
        TPtr<CEvent> up = new CEvent(button.Ptr(), nullptr, WDE_LMBUP, nullptr, 0);
        // The position is in screen coordinates; inside the button itself, x = 120 would already
        // be beyond its width of 80.
        up->SetWhere(c.x, c.y);
        EXPECT_TRUE(button->onLMBUp(up.Ptr()));
        // The owner is told of the release in both cases. Only after it leaves that notification
        // untaken does the button look at the position and decide about the command.
        EXPECT_EQ(owner->count(WDE_NLMBUP), 1);
        EXPECT_EQ(owner->count(buttonCommand), c.commands);
    }
    owner->codes.clear();
    // A control event carries no position to test and leads straight to the command.
    TPtr<CEvent> control = new CEvent(button.Ptr(), nullptr, WDE_CONTROL, nullptr, 0);
    EXPECT_TRUE(button->OnEvent(control.Ptr()));
    EXPECT_EQ(owner->count(buttonCommand), 1);
    owner->codes.clear();
    // The same event is sent again, now with a procedure bound. It runs in place of the command,
    // so the owner receives nothing.
    button->SetEventProc(button.Ptr(), WDS_COMMAND, "forms", "pressed");
    EXPECT_TRUE(button->OnEvent(control.Ptr()));
    EXPECT_EQ(owner->count(buttonCommand), 0);
    // Stops the test before the last entry of an empty list is read.
    ASSERT_FALSE(runtime->runs.empty());
    EXPECT_EQ(runtime->runs.back(), "forms.pressed");
}

// The native button draws its caption in the window font, whatever the bytes.
TEST_F(Controls, NativeButtonPaintsItsCaption) {
    struct Case {
        const char* name;
        std::string caption;
        uint32_t attributes;
    };
    const Case cases[] = {
        {"plain", "Cancel", 0},
        {"default button", "OK", WDW_DEFBUTTON},
        {"not UTF-8", "caf\xe9 \xff", 0},
        {"10,000 characters", std::string(10000, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<OwnerWindow> owner = openOwner();
        TPtr<CButton> button =
            new CButton(owner, new CRect(20, 20, 0, 0), c.attributes, c.caption.c_str());
        // Sized by its caption, the 10,000 character button would be far wider than its owner. It
        // is cut to 200 by 30 before opening; the other captions are short enough to keep their
        // own size.
        if (c.caption.size() > 100) button->MoveWindow(new CRect(20, 20, 200, 30));
        ASSERT_TRUE(button->Open());
        const gui::test::Pixels p = shown(button.Ptr());
        std::string name = std::string("button_") + c.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
        keep(p, name.c_str());
        // One band means the caption stands on a single line, even when it is too long for the
        // button or has bytes that are not UTF-8.
        EXPECT_EQ(simpletest::inkBands(p, 4).size(), 1u);
        owner->Close();
    }
}

// A control closed while its parent stays open takes its native window with it; its text
// reaches the native control while it is open.
TEST_F(Controls, ClosedControlLeavesNoNativeWindowBehind) {
    TPtr<OwnerWindow> owner = openOwner();
    TPtr<CButton> button = new CButton(owner, new CRect(10, 10, 0, 0), 0, "Old", buttonCommand, 1);
    ASSERT_TRUE(button->Open());
    button->SetText("New");
    char text[16] = {};
    // The text is read from the native window and not from the button object, so this shows that
    // SetText passed it on.
    gui::GetWindowText(button->GetWindowPtr(), text, int32_t(sizeof text));
    EXPECT_STREQ(text, "New");
    // The handle is saved because it is needed after closing, to ask the platform whether the
    // window still exists.
    const gui::HWND native = button->GetWindowPtr();
    EXPECT_TRUE(button->Close());
    EXPECT_FALSE(gui::IsWindow(native));
    // Closing a control that is already closed also reports success.
    EXPECT_TRUE(button->Close());
    button = nullptr;
    owner->codes.clear();
    // The button stood here. The owner is still open and may receive the click itself, but no
    // command may come from it.
    gui::test::Click(115, 115);
    pump();
    EXPECT_EQ(owner->count(buttonCommand), 0);
}

// A control without children leaves its painting to the native control, whatever type the call
// names it by; one with children is invalidated as any window.
TEST_F(Controls, InvalidateThroughAWindowReachesTheControls) {
    TPtr<OwnerWindow> owner = openOwner();
    TPtr<CButton> button = new CButton(owner, new CRect(10, 10, 0, 0), 0, "B", buttonCommand, 1);
    ASSERT_TRUE(button->Open());
    pump();
    // The calls below go through the base class pointer, so they reach the control's own behaviour
    // only if the function is virtual.
    CWindow* window = button.Ptr();
    const gui::HWND native = button->GetWindowPtr();
    // The pump above has finished the first paint. With nothing left to update, any area found
    // later comes from the Invalidate calls.
    ASSERT_FALSE(gui::GetUpdateRect(native, nullptr, false));
    window->Invalidate(TPtr<CRect>(), true);
    EXPECT_FALSE(gui::GetUpdateRect(native, nullptr, false));
    // The one child is the only difference between the two calls, and it makes the second one mark
    // the native window for painting.
    TPtr<CWindow> child = new CWindow(button, new CRect(0, 0, 5, 5), WDW_CHILD, "child");
    window->Invalidate(TPtr<CRect>(), true);
    EXPECT_TRUE(gui::GetUpdateRect(native, nullptr, false));
    pump();
}

TEST_F(Controls, DeckShowsTheSelectedChild) {
    struct Case {
        const char* name;
        int32_t index;
        int32_t shown;
    };
    // Only -1 is tried below zero, and it wraps to the last child. Past the end the deck goes to
    // the first and takes no remainder: 100 with three children gives 0, although 100 mod 3 is 1.
    const Case cases[] = {
        {"second", 1, 1},
        {"past the end: the first", 3, 0},
        {"negative: the last", -1, 2},
        {"far past the end", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> parent = top(200, 100);
        ASSERT_TRUE(parent->Open());
        TPtr<CDeck> deck = new CDeck(parent, new CRect(0, 0, 120, 80), 0);
        std::vector<TPtr<CountedChild>> children;
        for (const char* name : {"one", "two", "three"})
            children.push_back(new CountedChild(deck, name));
        ASSERT_TRUE(deck->Open());
        pump();
        EXPECT_EQ(deck->SelectedIndex(), 0);
        deck->SelectedIndex(c.index);
        EXPECT_EQ(deck->SelectedIndex(), c.shown);
        pump();
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Exactly one child is visible, but the hidden ones have the deck's 120 by 80 too, so
            // they already fit when they are selected later.
            EXPECT_EQ(children[size_t(i)]->IsWindowVisible(), i == c.shown);
            EXPECT_EQ(children[size_t(i)]->GetRect()->Wide(), 120);
            EXPECT_EQ(children[size_t(i)]->GetRect()->High(), 80);
        }
        deck->Close();
        parent->Close();
    }
}

TEST_F(Controls, DeckLeavesTheSameIndexAloneAndAnEmptyDeckAtZero) {
    TPtr<CWindow> parent = top(200, 100);
    ASSERT_TRUE(parent->Open());
    TPtr<CDeck> deck = new CDeck(parent, new CRect(0, 0, 120, 80), 0);
    TPtr<CountedChild> one = new CountedChild(deck, "one");
    TPtr<CountedChild> two = new CountedChild(deck, "two");
    // The selection is made before the deck is open and must survive the opening, which would
    // otherwise show the first child.
    deck->SelectedIndex(1);
    ASSERT_TRUE(deck->Open());
    EXPECT_FALSE(one->IsWindowVisible());
    EXPECT_TRUE(two->IsWindowVisible());
    // Opening itself may show and hide children, so the totals are taken afterwards and only calls
    // made by the next selection count.
    const int32_t shows = one->shows + two->shows;
    const int32_t hides = one->hides + two->hides;
    // Selecting the child already shown must do nothing at all. Hiding and showing it again would
    // end in the same state, so the calls are compared rather than the visibility.
    deck->SelectedIndex(1);
    EXPECT_EQ(one->shows + two->shows, shows);
    EXPECT_EQ(one->hides + two->hides, hides);

    // With no children there is nothing to select, so every index, even 1 or 5, leaves the deck at
    // 0.
    TPtr<CDeck> empty = new CDeck(parent);
    for (int32_t index : {0, 1, 5}) {
        SCOPED_TRACE(index);
        empty->SelectedIndex(index);
        EXPECT_EQ(empty->SelectedIndex(), 0);
    }
}

}  // namespace control_test

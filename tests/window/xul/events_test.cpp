// Event routing, headless: injected input becomes DOM events for the widget under the mouse or
// with key focus, whose attributes run; the focus pointers forget widgets that go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "tests/window/xul/eventtest.h"

namespace events_test {

using eventtest::EventTest;
using Lines = std::vector<std::string>;

TEST_F(EventTest, APressAndReleaseOnOnePixelClick) {
    moveTo(60, 60);
    taken();
    button(true);
    button(false);
    EXPECT_EQ(taken(), (Lines{"mousedown a d0 b0 ra", "mouseup a d0 b0 ra", "click a d1 b0 ra"}));
    // One pixel apart, there is no click.
    button(true);
    moveTo(61, 60);
    taken();
    button(false);
    EXPECT_EQ(taken(), (Lines{"mouseup a d0 b0 ra"}));
    // The right button clicks with its own number.
    moveTo(100, 60);
    taken();
    button(true, gui::Button::Right);
    button(false, gui::Button::Right);
    EXPECT_EQ(taken(), (Lines{"mousedown b d0 b2 rb", "mouseup b d0 b2 rb", "click b d1 b2 rb"}));
}

TEST_F(EventTest, ADoubleClickIsAClickOfDetailTwo) {
    moveTo(70, 70);
    taken();
    gui::test::DoubleClick(70, 70);
    pump();
    const Lines lines = taken();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "click a d2 b0 ra"), lines.end());
}

TEST_F(EventTest, MovingFromWidgetToWidgetGoesOutThenOver) {
    moveTo(60, 60);
    EXPECT_EQ(window->GetHoverWidget(), widget("a"));
    taken();
    moveTo(61, 60);
    for (const std::string& line : taken()) EXPECT_EQ(line, "mouseover a d0 b0 ra");
    moveTo(100, 60);
    const Lines lines = taken();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "mouseout a d0 b0 rb");
    EXPECT_EQ(lines[1], "mouseover b d0 b0 rb");
    EXPECT_EQ(window->GetHoverWidget(), widget("b"));
    // Leaving the window goes out of the widget under the mouse.
    CEvent::Send(window.Ptr(), nullptr, WDE_MOUSELEAVE, nullptr, 0);
    EXPECT_EQ(taken(), (Lines{"mouseout b d0 b0 rb"}));
    EXPECT_FALSE(window->GetHoverWidget());
}

TEST_F(EventTest, TabFollowsTabto) {
    window->SetKeyFocus(widget("a"));
    pump();
    EXPECT_EQ(window->GetKeyFocus(), widget("a"));
    taken();
    gui::test::Key(gui::VK_TAB);
    pump();
    EXPECT_EQ(taken(), (Lines{"blur a", "focus b"}));
    EXPECT_EQ(window->GetKeyFocus(), widget("b"));
    // A "tabto" that names no widget leaves the focus where it is.
    gui::test::Key(gui::VK_TAB);
    pump();
    EXPECT_EQ(taken(), Lines{});
    EXPECT_EQ(window->GetKeyFocus(), widget("b"));
    // Focus given again to the widget that has it comes again, without a blur.
    window->SetKeyFocus(widget("b"));
    EXPECT_EQ(taken(), (Lines{"focus b"}));
}

TEST_F(EventTest, KeysCarryTheirTextAndModifiers) {
    window->SetKeyFocus(widget("a"));
    taken();
    gui::test::Type("x");
    pump();
    EXPECT_EQ(taken(), (Lines{"keydown a [x]"}));
    // A character without a key of its own carries its whole UTF-8 text.
    gui::test::Type("\xE2\x82\xAC");
    pump();
    EXPECT_EQ(taken(), (Lines{"keydown a [\xE2\x82\xAC]"}));
    // The window's modifier bits become the key event's list.
    TPtr<CEvent> key = new CEvent(window, nullptr, WDE_KEYDOWN, nullptr, 0);
    key->SetKey('q');
    key->SetMods(WDK_CTRL | WDK_SHIFT);
    CEvent::Send(key);
    EXPECT_EQ(taken(), (Lines{"keydown a [q] ctrl shift"}));
    key->SetMods(WDK_ALT | WDK_META);
    CEvent::Send(key);
    EXPECT_EQ(taken(), (Lines{"keydown a [q] alt meta"}));
    // A command key carries its editor byte.
    TPtr<CEvent> command = new CEvent(window, nullptr, WDE_CMDKEY, nullptr, 0);
    command->SetKey(WDE_LEFT);
    CEvent::Send(command);
    EXPECT_EQ(taken(), (Lines{"keydown a [\xBD]"}));
}

TEST_F(EventTest, MouseModifiersTakeMetaFromItsOwnBit) {
    const struct {
        uint32_t mods;
        const char* line;
    } cases[] = {
        {WDK_META, "mousedown a d0 b0 ra meta"},
        {WDK_ALT, "mousedown a d0 b0 ra alt"},
        {WDK_CTRL | WDK_SHIFT, "mousedown a d0 b0 ra ctrl shift"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CEvent::Send(window.Ptr(), nullptr, 0, WDE_LMBDOWN, nullptr, 0, 0, 0, c.mods, 0,
                     new CRect(60, 60, 0, 0));
        EXPECT_EQ(taken(), Lines{c.line});
    }
}

TEST_F(EventTest, AWidgetThatLeavesIsForgottenByEveryPointer) {
    moveTo(60, 60);
    window->SetKeyFocus(widget("a"));
    window->SetMenuFocus(widget("a"));
    window->SetMouseFocus(widget("a"));
    TPtr<CNode> gone = widget("a");
    window->RootWidget()->RemoveChild(gone);
    EXPECT_FALSE(window->GetKeyFocus());
    EXPECT_FALSE(window->GetHoverWidget());
    EXPECT_FALSE(window->GetMenuFocus());
    EXPECT_FALSE(window->GetMouseWidget());
    gone = nullptr;
    // Input after the widget went reaches nothing freed.
    taken();
    moveTo(62, 61);
    button(true);
    button(false);
    gui::test::Type("k");
    TPtr<CEvent> menu = new CEvent(window, nullptr, WDE_CONTROL, nullptr, 0);
    CEvent::Send(menu);
    pump();
    EXPECT_EQ(taken(), Lines{});
    // A widget that closes is forgotten too; one outside the form is never taken.
    window->SetKeyFocus(widget("b"));
    widget("b")->Close();
    EXPECT_FALSE(window->GetKeyFocus());
    TPtr<CElement> stray = CWidget::NewWidget(window, "xul:box");
    window->SetKeyFocus(stray);
    EXPECT_FALSE(window->GetKeyFocus());
}

TEST_F(EventTest, HandlersTakeWholeNamesOfTheirOwnEventClass) {
    CWidget* a = widget("a");
    System::SetAppCursor(System::cursorWait);
    // A plain event named like a mouse event reaches no mouse handler, but its attribute runs.
    TPtr<CDOMEvent> plain = new CDOMEvent;
    plain->InitEvent("mousedown", true, true);
    a->DispatchEvent(plain.Ptr());
    EXPECT_EQ(taken(), (Lines{"mousedown a"}));
    // "mouse" is no "mousemove": the cursor stays.
    TPtr<CMouseEvent> partial = new CMouseEvent;
    partial->InitMouseEvent("mouse", true, true, 0, 0, 0, 0, 0, false, false, false, false, 0,
                            TPtr<CNode>());
    a->DispatchEvent(partial.Ptr());
    EXPECT_EQ(System::GetAppCursor(), System::cursorWait);
    TPtr<CMouseEvent> move = new CMouseEvent;
    move->InitMouseEvent("mousemove", true, true, 0, 0, 0, 0, 0, false, false, false, false, 0,
                         TPtr<CNode>());
    a->DispatchEvent(move.Ptr());
    EXPECT_EQ(System::GetAppCursor(), System::cursorArrow);
    // An attribute written in capitals runs for its event.
    a->SetAttribute("ONCLICK", "r()");
    a->RemoveAttribute("onclick");
    TPtr<CMouseEvent> click = new CMouseEvent;
    click->InitMouseEvent("click", true, true, 1, 0, 0, 0, 0, false, false, false, false, 0,
                          TPtr<CNode>());
    a->DispatchEvent(click.Ptr());
    EXPECT_EQ(taken(), (Lines{"click a d1 b0 r-"}));
}

TEST_F(EventTest, MenuCommandsGoToTheWidgetWithMenuFocus) {
    TPtr<CEvent> menu = new CEvent(window, nullptr, WDE_CONTROL, nullptr, 0);
    EXPECT_TRUE(CEvent::Send(menu));
    EXPECT_EQ(taken(), Lines{});
    window->SetMenuFocus(widget("b"));
    EXPECT_TRUE(CEvent::Send(menu));
    EXPECT_EQ(taken(), Lines{"menuitem b"});
}

TEST_F(EventTest, AHandlerFindsItsEventAgainAfterANestedOne) {
    std::vector<std::string> seen;
    zintra->onRun = [&](const std::string&) {
        auto* event = static_cast<CDOMEvent*>(window->Event());
        seen.push_back(eventtest::describe(event));
        if (event->Type() != "click") return;
        TPtr<CUIEvent> focus = new CUIEvent;
        focus->InitUIEvent("focus", false, false, 0);
        widget("b")->DispatchEvent(focus.Ptr());
        seen.push_back("after " + eventtest::describe(window->Event()));
    };
    TPtr<CMouseEvent> click = new CMouseEvent;
    click->InitMouseEvent("click", true, true, 1, 0, 0, 0, 0, false, false, false, false, 0,
                          TPtr<CNode>());
    widget("a")->DispatchEvent(click.Ptr());
    EXPECT_EQ(seen, (Lines{"click a d1 b0 r-", "focus b", "after click a d1 b0 r-"}));
    EXPECT_FALSE(window->Event());
}

TEST_F(EventTest, TheSystemNamesNoWidgetOrWindowThatWent) {
    TPtr<CElement> made = CWidget::NewWidget(window, "xul:box");
    TPtr<CUIEvent> focus = new CUIEvent;
    focus->InitUIEvent("focus", false, false, 0);
    made->DispatchEvent(focus.Ptr());
    EXPECT_EQ(system->Widget(), made.Ptr());
    focus = nullptr;
    made = nullptr;
    EXPECT_FALSE(system->Widget());
    // The form window is the current window while its scripts run, until it goes.
    EXPECT_EQ(system->Window(), window.Ptr());
    window->Close();
    app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    windows.clear();
    window = nullptr;
    EXPECT_FALSE(system->Window());
}

}  // namespace events_test

// Tooltips: counted in quiet ticks of the tooltip timer, which the tests deliver themselves
// with the mouse position they choose; shown by the window with the key focus, which they
// leave active, kept on the screen, and passing clicks on to their owner.
#include <gtest/gtest.h>

#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/simpletest.h"
#include "window/system/windows/simple.h"

namespace tooltip_test {

// A window that counts the left-button presses reaching its handler.
class ClickedWindow : public CWindow {
public:
    ClickedWindow(CReceiver* parent, TPtr<CRect> place)
        : CWindow(parent, place, WDW_POPUP, "owner") {}
    bool onLMBDown(CEvent* event) override {
        ++presses;
        return CWindow::onLMBDown(event);
    }
    int32_t presses = 0;
};

class ToolTips : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        window = new ClickedWindow(app, new CRect(100, 100, 200, 100));
        window->SetToolTip("Tip text");
        ASSERT_TRUE(window->Open());
        pump();
        app->SetKeyFocus(window);
        CEvent activate(window, window, WDE_ACTIVATE, nullptr, 0);
        window->onActivate(&activate);
        ASSERT_TRUE(window->IsActive());
    }

    // One tick of the tooltip timer with the mouse at the screen point.
    void tick(int32_t x, int32_t y) {
        CEvent event(window, window, WDE_TOOLTIPTIMER, nullptr, 0);
        event.SetWhere(int16_t(x), int16_t(y));
        EXPECT_TRUE(window->onToolTipTimer(&event));
    }
    void ticks(int32_t n, int32_t x, int32_t y) {
        for (int32_t i = 0; i < n; ++i) tick(x, y);
    }
    bool tipShown() const { return bool(window->GetToolTipWindow()); }

    // The timer of the window's tooltip in the application's list.
    TPtr<CTimer> toolTipTimer() {
        for (TPtr<CItem> item = app->Timers()->GetHeadItem(); item; item = item->NextSibItem()) {
            auto* timer = static_cast<CTimer*>(item.Ptr());
            if (timer->GetReceiver() == window.Ptr() && timer->GetCommand() == WDE_TOOLTIPTIMER)
                return timer;
        }
        return TPtr<CTimer>();
    }

    TPtr<ClickedWindow> window;
};

TEST_F(ToolTips, ShowOnTheFiftiethQuietTickAndGoOnTheFiveHundredth) {
    // The first tick at a new place only remembers it.
    tick(150, 150);
    ticks(49, 150, 150);
    EXPECT_FALSE(tipShown());
    tick(150, 150);
    ASSERT_TRUE(tipShown());
    TPtr<CWindow> tip = window->GetToolTipWindow();
    EXPECT_EQ(tip->Ima(), iBasicWindow);
    EXPECT_EQ(tip->GetText(), "Tip text");
    EXPECT_TRUE(tip->IsOpen());
    EXPECT_EQ(tip->Parent(), window.Ptr());
    EXPECT_EQ(tip->GetWindowRect()->Left(), 150);
    EXPECT_EQ(tip->GetWindowRect()->Top(), 150);
    EXPECT_EQ(tip->GetRect()->Wide(), tip->GetMinSize()->X());
    ticks(449, 150, 150);
    EXPECT_TRUE(tipShown());
    tick(150, 150);
    EXPECT_FALSE(tipShown());
    EXPECT_FALSE(tip->IsOpen());
    EXPECT_EQ(window->CList::Number(), 0);
}

// A tip never becomes the active window: its owner keeps the activation and the keys.
TEST_F(ToolTips, TheOwnerStaysActiveWithTheKeysWhileTheTipShows) {
    gui::SetFocus(window->GetWindowPtr());
    pump();
    ASSERT_EQ(gui::GetActiveWindow(), window->GetWindowPtr());
    // The first tick at a new place only remembers it.
    ticks(51, 150, 150);
    ASSERT_TRUE(tipShown());
    pump();
    EXPECT_TRUE(gui::IsWindowVisible(window->GetToolTipWindow()->GetWindowPtr()));
    EXPECT_EQ(gui::GetActiveWindow(), window->GetWindowPtr());
    EXPECT_EQ(gui::GetFocus(), window->GetWindowPtr());
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(app->GetKeyFocus(), window.Ptr());
}

TEST_F(ToolTips, AMoveOfFourPixelsStartsTheCountAgainAndOfThreeDoesNot) {
    struct Case {
        const char* name;
        int32_t dx;
        int32_t dy;
        bool restarts;
    };
    const Case cases[] = {
        {"3 right", 3, 0, false}, {"3 up", 0, -3, false},  {"3 both ways", 3, 3, false},
        {"4 right", 4, 0, true},  {"4 left", -4, 0, true}, {"4 down", 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tick(20, 20);  // outside: the count starts from nothing
        tick(150, 150);
        ticks(49, 150, 150);
        tick(150 + c.dx, 150 + c.dy);
        EXPECT_EQ(tipShown(), !c.restarts);
        ticks(49, 150 + c.dx, 150 + c.dy);
        EXPECT_EQ(tipShown(), !c.restarts);
        tick(150 + c.dx, 150 + c.dy);
        EXPECT_TRUE(tipShown());
    }
}

TEST_F(ToolTips, LeavingTheWindowHidesTheTip) {
    tick(150, 150);
    ticks(50, 150, 150);
    ASSERT_TRUE(tipShown());
    tick(350, 150);
    EXPECT_FALSE(tipShown());
    tick(150, 150);
    ticks(49, 150, 150);
    EXPECT_FALSE(tipShown());
}

TEST_F(ToolTips, OnlyAnActiveWindowWithTheKeyFocusShowsOne) {
    app->SetKeyFocus(nullptr);
    tick(150, 150);
    ticks(50, 150, 150);
    EXPECT_FALSE(tipShown());
    CEvent deactivate(window, window, WDE_DEACTIVATE, nullptr, 0);
    window->onDeactivate(&deactivate);
    app->SetKeyFocus(window);
    ticks(200, 150, 150);
    EXPECT_FALSE(tipShown());
}

TEST_F(ToolTips, StayOnTheScreen) {
    window->MoveWindow(new CRect(900, 700, 120, 60));
    tick(1010, 755);
    ticks(50, 1010, 755);
    ASSERT_TRUE(tipShown());
    TPtr<CWindow> tip = window->GetToolTipWindow();
    TPtr<CRect> rect = tip->GetWindowRect();
    EXPECT_EQ(rect->Left(), 1024 - tip->GetRect()->Wide() - 1);
    EXPECT_EQ(rect->Top(), 768 - tip->GetRect()->High() - 1);
}

TEST_F(ToolTips, AClickOnTheTipReachesItsOwner) {
    tick(150, 150);
    // The first tick at a new place only remembers it.
    ticks(51, 150, 150);
    ASSERT_TRUE(tipShown());
    pump();
    const gui::test::Pixels pixels = shown(window->GetToolTipWindow());
    keep(pixels, "tooltip");
    EXPECT_EQ(pixels.ColorAt(pixels.width - 2, pixels.height - 2), gui::RGB(255, 255, 224));
    gui::test::Click(155, 155);
    pump();
    EXPECT_EQ(window->presses, 1);
}

TEST_F(ToolTips, TheTimerRunsOnlyWhileThereIsAText) {
    TPtr<CTimer> timer = toolTipTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->IsEnabled());
    window->SetToolTip("");
    EXPECT_FALSE(timer->IsEnabled());
    window->SetToolTip("Again");
    EXPECT_TRUE(timer->IsEnabled());
    window->Close();
    window->SetToolTip("");
    ASSERT_TRUE(window->Open());
    EXPECT_FALSE(toolTipTimer()->IsEnabled());
}

}  // namespace tooltip_test

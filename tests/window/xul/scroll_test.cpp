// Widget scroll bars and the root window's scrolling: requests clamped into positions, the
// scroll events of each change, and content that moves with the position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/scroll.h"
#include "platform/gui/testdriver.h"
#include "tests/window/xul/xultest.h"

namespace scroll_test {

// A widget that keeps the details of the scroll events that reach it.
class ScrollProbe : public CWidget {
public:
    using CWidget::CWidget;
    void onVScroll(CDOMEvent* event) override { vertical.push_back(detail(event)); }
    void onHScroll(CDOMEvent* event) override { horizontal.push_back(detail(event)); }
    // The cast is unchecked: the handlers rely on scroll events being CUIEvents, whose detail
    // carries the code and the position.
    static int32_t detail(CDOMEvent* event) { return static_cast<CUIEvent*>(event)->Detail(); }
    std::vector<int32_t> vertical;
    std::vector<int32_t> horizontal;
};

class ScrollBars : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // No form file is written for this window. It serves as the parent of the probe and of the
        // bars.
        owner = Window("owner");
        probe = new ScrollProbe(owner, "probe");
        probe->Open();
    }
    void TearDown() override {
        // The probe is closed and let go before the base class clears up, while its owner is still
        // held.
        probe->Close();
        probe = nullptr;
        FormTest::TearDown();
    }
    // A request of the code (and thumb position) to the bar.
    static void request(CWScrollBar* bar, uint32_t code, uint32_t thumb = 0) {
        TPtr<CEvent> event = new CEvent(bar, nullptr, WDE_VSCROLL, nullptr, thumb);
        // The scroll code travels in the event's modifiers, and the thumb position in the last
        // constructor argument.
        event->SetMods(code);
        bar->onVScroll(event);
    }
    // The code fills the upper 16 bits and the position the lower 16, so this expectation fits
    // positions from 0 to 65535. A larger one would run into the code.
    static int32_t detail(int32_t position) { return int32_t((WDE_VSCROLL << 16) | position); }

    TPtr<CFormWindow> owner;
    TPtr<ScrollProbe> probe;
};

TEST_F(ScrollBars, RequestsAreClampedAndReported) {
    // The last position is range less page, here 100 - 30 = 70, so a page down from 60 can move by
    // 10 at most and a thumb at 500 ends at 70. With range 20 and page 30 the difference is
    // negative, and the position stays at 0.
    const struct {
        const char* name;
        int32_t range, page, from;
        uint32_t code, thumb;
        int32_t to;
        bool event;
    } cases[] = {
        {"page down stops at range - page", 100, 30, 60, gui::SB_PAGEDOWN, 0, 70, true},
        {"page up stops at 0", 100, 30, 10, gui::SB_PAGEUP, 0, 0, true},
        {"line down", 100, 30, 10, gui::SB_LINEDOWN, 0, 11, true},
        {"line up", 100, 30, 10, gui::SB_LINEUP, 0, 9, true},
        {"thumb released", 100, 30, 10, gui::SB_THUMBPOSITION, 42, 42, true},
        {"thumb dragged", 100, 30, 10, gui::SB_THUMBTRACK, 500, 70, true},
        {"nothing to scroll", 20, 30, 0, gui::SB_LINEDOWN, 0, 0, true},
        {"top changes nothing", 100, 30, 10, gui::SB_TOP, 0, 10, false},
        {"end of scrolling", 100, 30, 10, gui::SB_ENDSCROLL, 0, 10, false},
        {"thumb at the position", 100, 30, 10, gui::SB_THUMBTRACK, 10, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWScrollBar> bar = new CWScrollBar(owner, new CRect(0, 0, 50, 50), WDW_VSCROLL, probe);
        bar->SetInfo(c.range, c.page, c.from);
        // The probe is shared by the cases, so its list is emptied after SetInfo and holds just
        // what the request sends.
        probe->vertical.clear();
        request(bar, c.code, c.thumb);
        EXPECT_EQ(bar->GetPosition(), c.to);
        // An event does not always mean a change: a line down with nothing to scroll reports
        // position 0 again, while a thumb dragged to where it already stands reports nothing.
        EXPECT_EQ(probe->vertical,
                  c.event ? std::vector<int32_t>{detail(c.to)} : std::vector<int32_t>{});
    }
}

TEST_F(ScrollBars, ABarLiesAlongTheEdgeOfItsRectangle) {
    TPtr<CMetrics> metrics = new CMetrics;
    TPtr<CWScrollBar> vertical =
        new CWScrollBar(owner, new CRect(10, 20, 200, 100), WDW_VSCROLL, probe);
    EXPECT_EQ(vertical->GetWidget(), probe.Ptr());
    TPtr<CRect> v = vertical->GetWindowRect();
    // The rectangle is given as left, top, width and height, so its right edge is 10 + 200 = 210.
    // The bar keeps the full height and takes the system's scroll bar width off that edge.
    EXPECT_EQ(v->Left(), 210 - metrics->SzXVScrollBar());
    EXPECT_EQ(v->Top(), 20);
    EXPECT_EQ(v->Wide(), metrics->SzXVScrollBar());
    EXPECT_EQ(v->High(), 100);
    TPtr<CWScrollBar> horizontal =
        new CWScrollBar(owner, new CRect(10, 20, 200, 100), WDW_HSCROLL, probe);
    TPtr<CRect> h = horizontal->GetWindowRect();
    EXPECT_EQ(h->Left(), 10);
    // The bottom edge is 20 + 100 = 120, and the bar lies directly above it over the full width.
    EXPECT_EQ(h->Top(), 120 - metrics->SzYHScrollBar());
    EXPECT_EQ(h->Wide(), 200);
    // A horizontal bar reports with the horizontal code.
    horizontal->SetInfo(100, 10, 0);
    horizontal->scrollH(5);
    EXPECT_EQ(probe->horizontal, std::vector<int32_t>{int32_t((WDE_HSCROLL << 16) | 5)});
}

// The root window of a form taller than its window.
class RootScrolling : public xultest::FormTest {
protected:
    // The first box takes 40 of the height and the second the rest, so 200 gives 40 + 160. The
    // argument has to be greater than 40.
    void open(int32_t contentHigh) {
        Write(forms, "tall.xul",
              xultest::Form("<xul:vbox id=\"column\">"
                            "<xul:box id=\"top\" width=\"60\" height=\"40\"/>"
                            "<xul:box id=\"rest\" width=\"60\" height=\"" +
                            std::to_string(contentHigh - 40) + "\"/></xul:vbox>"));
        window = Window("tall");
        ASSERT_TRUE(window->Open());
        // The pointer is not owned: it is good as long as the window keeps its root widget.
        root = static_cast<CWWindow*>(window->RootWidget());
    }
    void resize(int32_t w, int32_t h) {
        window->SetSize(new CRect(0, 0, w, h));
        // Messages that the new size puts in the queue are handled before a test looks at the
        // bars.
        pump();
    }
    CWidget* widget(const char* id) { return ById(window->Document(), id); }

    TPtr<CFormWindow> window;
    CWWindow* root = nullptr;
};

TEST_F(RootScrolling, TheBarComesAndGoesWithTheContent) {
    open(200);
    pump();
    EXPECT_FALSE(root->GetVScroller());
    // The count is taken while there is no bar and compared after two rounds of shrinking and
    // growing, so a bar left among the children would show.
    const int32_t children = window->Children()->Number();
    resize(100, 80);
    ASSERT_TRUE(root->GetVScroller());
    // This reference keeps the bar alive after the root has dropped it, so that it can still be
    // asked whether it is open.
    TPtr<CWScrollBar> bar = root->GetVScroller();
    EXPECT_TRUE(bar->IsOpen());
    EXPECT_EQ(bar->GetRange(), 200);
    EXPECT_EQ(bar->GetPage(), 80);
    // It stands at the right edge of the window's client area.
    TPtr<CMetrics> metrics = new CMetrics;
    EXPECT_EQ(bar->GetWindowRect()->Left(), 100 - metrics->SzXVScrollBar());
    EXPECT_EQ(bar->GetWindowRect()->High(), 80);
    resize(100, 300);
    EXPECT_FALSE(root->GetVScroller());
    EXPECT_FALSE(bar->IsOpen());
    // The window does not keep the bars that went.
    resize(100, 80);
    resize(100, 300);
    EXPECT_EQ(window->Children()->Number(), children);
}

TEST_F(RootScrolling, ContentMovesWithThePosition) {
    open(200);
    resize(100, 80);
    TPtr<CWScrollBar> bar = root->GetVScroller();
    ASSERT_TRUE(bar);
    bar->scrollV(30);
    EXPECT_EQ(root->GetVScrollPos(), 30);
    EXPECT_EQ(widget("top")->Top(), -30);
    // The second box starts at 40 in the content, and 40 - 30 = 10.
    EXPECT_EQ(widget("rest")->Top(), 10);
    // Hit tests find what the position shows.
    TPtr<CPoint> screen = new CPoint(10, 15);
    window->ClientToScreen(screen);
    // Height 15 lies in the first box while nothing is scrolled. At position 30 that box ends at
    // 10, so the second one is found.
    EXPECT_EQ(window->inBounds(screen).Ptr(), widget("rest"));
    // The position stays when the window is laid out again, and goes back when all fits.
    resize(100, 90);
    // With a height of 90 the last position is 200 - 90 = 110, so 30 is still allowed and is kept.
    EXPECT_EQ(widget("rest")->Top(), 10);
    resize(100, 400);
    EXPECT_EQ(root->GetVScrollPos(), 0);
    EXPECT_EQ(widget("top")->Top(), 0);
}

TEST_F(RootScrolling, TheBarsArrowsScrollTheContent) {
    open(200);
    resize(100, 80);
    TPtr<CWScrollBar> bar = root->GetVScroller();
    ASSERT_TRUE(bar);
    // A click on the lower arrow, as the user would.
    TPtr<CRect> place = bar->GetWindowRect();
    // The point is in the middle of the bar's width and 3 pixels above its lower end, inside the
    // arrow. It is turned into screen coordinates because the click needs them.
    TPtr<CPoint> arrow = new CPoint(place->Left() + place->Wide() / 2, place->Bottom() - 3);
    window->ClientToScreen(arrow);
    gui::test::Click(arrow->X(), arrow->Y());
    pump();
    EXPECT_EQ(bar->GetPosition(), 1);
    EXPECT_EQ(root->GetVScrollPos(), 1);
    EXPECT_EQ(widget("top")->Top(), -1);
}

TEST_F(RootScrolling, PositionsBeyondSixteenBitsAreKept) {
    open(70000);
    resize(100, 80);
    TPtr<CWScrollBar> bar = root->GetVScroller();
    ASSERT_TRUE(bar);
    // 66000 does not fit into 16 bits; cut to them it would be 464. The position is therefore read
    // from the root and not from an event's packed detail.
    bar->scrollV(66000);
    EXPECT_EQ(root->GetVScrollPos(), 66000);
    EXPECT_EQ(widget("rest")->Top(), 40 - 66000);
    bar->scrollV(100000);
    // The request for 100000 is held at range less page, 70000 - 80 = 69920.
    EXPECT_EQ(root->GetVScrollPos(), 70000 - 80);
}

}  // namespace scroll_test

// The tab strip, page stack and tab box: where the tabs go, which numbers are taken, what a
// click changes, what is drawn, and tabs that do not fit.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/simpletest.h"
#include "window/editing/tabs.h"

namespace tabs_test {

using simpletest::white;

// A tab of a fixed size, whatever the font.
class FixedTab : public CTab {
public:
    FixedTab(int32_t wide, int32_t high) : CTab("fixed"), wide_(wide), high_(high) {}
    int32_t GetWide(TPtr<CFont>) override { return wide_; }
    int32_t GetHigh(TPtr<CFont>) override { return high_; }

private:
    int32_t wide_;
    int32_t high_;
};

// Logs every tab choice that reaches it.
class LoggingBox : public CTabBox {
public:
    using CTabBox::CTabBox;
    // Logs before the base class judges the number, so a refused choice is recorded too. Going
    // through the signed pointer type keeps the sign: -1 is logged as -1 and not as a huge number.
    bool onSelectTab(CEvent* event) override {
        chosen.push_back(int64_t(intptr_t(event->GetArg())));
        return CTabBox::onSelectTab(event);
    }
    std::vector<int64_t> chosen;
};

// Tabs are numbered from 1 but pages from 0, so tab n shows pages[n - 1]. box() opens the window
// but not the tab box, which lets a test check or change the state before it opens the box itself.
class Tabs : public simpletest::PaintingTest {
protected:
    // A box over the whole client area of a 400 x 300 window, with the tabs named.
    TPtr<LoggingBox> box(const std::vector<const char*>& labels, uint32_t attributes = 0,
                         int32_t wide = 400, int32_t high = 300) {
        window = top(wide, high);
        EXPECT_TRUE(window->Open());
        TPtr<LoggingBox> made =
            new LoggingBox(window.Ptr(), new CRect(0, 0, wide, high), WDW_CHILD | attributes);
        // Pages are appended and never cleared here, so a test that calls box() twice has to empty
        // the vector between the calls.
        for (const char* label : labels) pages.push_back(made->NewTab(label));
        return made;
    }

    // The tab's centre in screen coordinates.
    TPtr<CPoint> centreOf(TPtr<CTabs> strip, int32_t n) {
        // The rectangle is relative to the strip and the test mouse wants screen coordinates, so
        // the point is converted in place. Call this only after the box is open and its tabs have
        // been laid out.
        TPtr<CRect> rect = strip->GetTab(n)->GetRect();
        TPtr<CPoint> point =
            new CPoint(rect->Left() + rect->Wide() / 2, rect->Top() + rect->High() / 2);
        strip->ClientToScreen(point);
        return point;
    }

    // One flag for each page in tab order, so a single comparison shows both that the right page
    // is visible and that the others are hidden.
    std::vector<bool> visible() const {
        std::vector<bool> shown;
        for (const TPtr<CWindow>& page : pages) shown.push_back(page->IsWindowVisible());
        return shown;
    }

    TPtr<CWindow> window;
    std::vector<TPtr<CWindow>> pages;
};

// Each tab starts where the one before it ends: 4, then 4 + 40 = 44, then 44 + 60 = 104. The
// heights are 20, 30 and 25, and all three tabs get 30. With the margin of 4 the strip takes 34 of
// the 300 pixels and leaves 266.
TEST_F(Tabs, TheRowStartsFourInAndTakesTheTallestHeight) {
    window = top(400, 300);
    TPtr<CTabs> strip = new CTabs(window.Ptr(), new CRect(0, 0, 400, 300), WDW_CHILD, "");
    const int32_t wides[] = {40, 60, 50};
    const int32_t highs[] = {20, 30, 25};
    for (int32_t i = 0; i < 3; ++i) strip->TabInsert(new FixedTab(wides[i], highs[i]), atTail);
    TPtr<CRect> area = new CRect(0, 0, 400, 300);
    // The rectangle is both input and output: it goes in as the whole area and comes back as the
    // part left for the pages.
    strip->SetSize(area);
    const int32_t lefts[] = {4, 44, 104};
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        TPtr<CRect> rect = strip->GetTab(n)->GetRect();
        EXPECT_EQ(rect->Left(), lefts[n - 1]);
        EXPECT_EQ(rect->Wide(), wides[n - 1]);
        EXPECT_EQ(rect->High(), 30);
    }
    // The strip is the row and its margin; the pages get the rest.
    EXPECT_EQ(strip->GetWindowRect()->Top(), 0);
    EXPECT_EQ(strip->GetWindowRect()->High(), 34);
    EXPECT_EQ(area->Top(), 34);
    EXPECT_EQ(area->High(), 266);
    // Numbers start at 1, so with three tabs both 0 and 4 give a null pointer.
    EXPECT_FALSE(strip->GetTab(4));
    EXPECT_FALSE(strip->GetTab(0));
}

// The carriage return and the line feed each end a line, so an empty line is counted between the
// two texts. The width follows the longest line, and both measures add 12 pixels.
TEST_F(Tabs, ALabelOfTwoLinesEndedByCrLfIsThreeLinesHigh) {
    TPtr<CTab> tab = new CTab("short\r\nthe longer line");
    const int32_t longer = font->GetTextWide("the longer line", -1);
    EXPECT_EQ(tab->GetHigh(font), 3 * font->GetTextHigh() + 12);
    EXPECT_EQ(tab->GetWide(font), longer + 12);
    // Empty and null text measure 1 and not 0, so a width taken from them is never zero.
    EXPECT_EQ(CTab::getTextWide("", font), 1);
    EXPECT_EQ(CTab::getTextWide(nullptr, font), 1);
    // The temporary pointer keeps the tab alive until the comparison is done. A null label is read
    // back as an empty string.
    EXPECT_STREQ(TPtr<CTab>(new CTab(nullptr))->GetLabel(), "");
}

TEST_F(Tabs, APointOnAnyBorderIsInTheTab) {
    TPtr<CTab> tab = new CTab("x");
    // The last two values are width and height, so the right edge is at 40 and the bottom at 60.
    // Both edges count as inside; 41 and 61 are the first positions outside.
    tab->GetRect()->SetRect(10, 20, 30, 40);
    struct Case {
        int32_t x, y;
        bool in;
    };
    const Case cases[] = {{10, 20, true}, {40, 60, true},  {25, 40, true},
                          {9, 20, false}, {41, 60, false}, {25, 61, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        CPoint point(c.x, c.y);
        EXPECT_EQ(tab->inTab(&point), c.in);
    }
}

TEST_F(Tabs, NumbersOutsideTheTabsAreRefusedAndChangeNothing) {
    TPtr<LoggingBox> tabs = box({"one", "two", "three"});
    ASSERT_TRUE(tabs->Open());
    TPtr<CTabs> strip = tabs->GetStrip();
    TPtr<CTabPanels> stack = tabs->GetPages();
    // The values next to the valid range of 1 to 3, and both ends of the type.
    const int32_t bad[] = {-1, 0, 4, INT32_MAX, INT32_MIN};
    for (int32_t n : bad) {
        SCOPED_TRACE(n);
        // Each class refuses in its own way: the strip returns -1, while the stack and the box
        // return no page.
        EXPECT_EQ(strip->SelectTab(n), -1);
        EXPECT_FALSE(stack->SelectTab(n));
        EXPECT_FALSE(tabs->SelectTab(n));
        EXPECT_EQ(strip->CurTab(), 1);
        EXPECT_EQ(stack->CurTab(), 1);
        EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    }
    // A script's number arrives whole in the event: one past 32 bits is no tab 2.
    const int64_t badArgs[] = {-1, 0, 4, int64_t(1) << 31, (int64_t(1) << 32) + 2, INT64_MIN};
    for (int64_t n : badArgs) {
        SCOPED_TRACE(n);
        CEvent::Send(tabs.Ptr(), strip.Ptr(), WDE_TABSELECT, nullptr, uintptr_t(intptr_t(n)));
        EXPECT_EQ(strip->CurTab(), 1);
        EXPECT_EQ(stack->CurTab(), 1);
        EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    }
    EXPECT_EQ(strip->SelectTab(2), 2);
    // Choosing the current tab again is no refusal: its number is returned as before.
    EXPECT_EQ(strip->SelectTab(2), 2);
    EXPECT_EQ(tabs->SelectTab(3), pages[2]);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
}

// With no tab there is no first page to show, so opening fails. The handler is called directly and
// still reports the event as handled, although tab 1 does not exist.
TEST_F(Tabs, ABoxWithoutTabsDoesNotOpen) {
    window = top(200, 100);
    ASSERT_TRUE(window->Open());
    TPtr<CTabBox> empty = new CTabBox(window.Ptr(), new CRect(0, 0, 200, 100), WDW_CHILD);
    EXPECT_FALSE(empty->Open());
    EXPECT_FALSE(empty->SelectTab(1));
    CEvent event(empty.Ptr(), empty.Ptr(), WDE_TABSELECT, nullptr, 1);
    EXPECT_TRUE(empty->onSelectTab(&event));
}

TEST_F(Tabs, OpeningShowsTheFirstPageAndPutsTheStripAboveOrBelow) {
    struct Case {
        const char* name;
        uint32_t attributes;
        bool below;
    };
    const Case cases[] = {{"above", 0, false}, {"below", WDW_TABSBELOW, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second round would hold six pages, and visible() could not match three
        // flags.
        pages.clear();
        TPtr<LoggingBox> tabs = box({"one", "two", "three"}, c.attributes);
        // Moves the strip off its first tab, so that finding tab 1 afterwards shows that opening
        // selects it.
        tabs->GetStrip()->SelectTab(3);
        ASSERT_TRUE(tabs->Open());
        // Opening a box that is already open succeeds, and the checks below hold after both calls.
        EXPECT_TRUE(tabs->Open());
        TPtr<CTabs> strip = tabs->GetStrip();
        EXPECT_EQ(strip->CurTab(), 1);
        EXPECT_EQ(strip->IsAbove(), !c.below);
        EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
        TPtr<CRect> stripRect = strip->GetWindowRect();
        TPtr<CRect> stackRect = tabs->GetPages()->GetWindowRect();
        // Strip and pages fill the window's 300 pixels between them; the next two checks put the
        // upper one at 0 and the lower one exactly where the upper one ends.
        EXPECT_EQ(stripRect->High() + stackRect->High(), 300);
        EXPECT_EQ(c.below ? stripRect->Top() : stackRect->Top(),
                  c.below ? stackRect->High() : stripRect->High());
        EXPECT_EQ(c.below ? stackRect->Top() : stripRect->Top(), 0);
        // Every page covers the page area.
        for (const TPtr<CWindow>& page : pages)
            EXPECT_EQ(page->GetWindowRect()->High(), stackRect->High());
        keep(shown(window.Ptr()), c.below ? "tabs_below" : "tabs_above");
        // The next round makes a new window, so this one is closed while the fixture still holds
        // it.
        window->Close();
        window = nullptr;
    }
}

// The order of the clicks matters: the first goes to the tab that is already selected and must
// leave the log empty, so the single 3 found later can only come from the second.
TEST_F(Tabs, ClickingATabShowsItsPageAndTheSelectedTabIsUnlined) {
    TPtr<LoggingBox> tabs = box({"one", "two", "three"});
    ASSERT_TRUE(tabs->Open());
    TPtr<CTabs> strip = tabs->GetStrip();
    TPtr<CPoint> first = centreOf(strip, 1);
    gui::test::Click(first->X(), first->Y());
    pump();
    EXPECT_TRUE(tabs->chosen.empty()) << "the selected tab sends nothing";
    TPtr<CPoint> third = centreOf(strip, 3);
    gui::test::Click(third->X(), third->Y());
    pump();
    EXPECT_EQ(tabs->chosen, (std::vector<int64_t>{3}));
    EXPECT_EQ(strip->CurTab(), 3);
    EXPECT_EQ(tabs->GetPages()->CurTab(), 3);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));

    const gui::test::Pixels pixels = shown(strip.Ptr());
    keep(pixels, "tabs_third");
    // The line along the pages runs under tab 1 and stops under tab 3.
    auto lined = [&](int32_t n) {
        TPtr<CRect> rect = strip->GetTab(n)->GetRect();
        const int32_t x = rect->Left() + rect->Wide() / 2;
        // Looks down the middle of the tab through the lowest four pixel rows of the strip; one
        // pixel that is not white counts as a line.
        for (int32_t y = pixels.height - 4; y < pixels.height; ++y) {
            if (pixels.ColorAt(x, y) != white) return true;
        }
        return false;
    };
    EXPECT_TRUE(lined(1));
    EXPECT_FALSE(lined(3));
    // The selected tab is written bold and underlined.
    EXPECT_EQ(strip->GetSelFont()->GetStyle(), strip->GetTabFont()->GetStyle() | 1 | 4);
}

// Two labels are far wider than the 300 pixel window and one has twelve lines in a height of 120.
// The tabs must shrink to fit, while the short one between them keeps the width it asks for.
TEST_F(Tabs, TabsThatDoNotFitAreCutWithTheirLabels) {
    const std::string wide(200, 'W');
    const std::string tall = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    TPtr<LoggingBox> tabs = box({wide.c_str(), wide.c_str(), "ok", tall.c_str()}, 0, 300, 120);
    ASSERT_TRUE(tabs->Open());
    TPtr<CTabs> strip = tabs->GetStrip();
    const int32_t innerRight = 300 - 4;
    for (int32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        TPtr<CRect> rect = strip->GetTab(n)->GetRect();
        EXPECT_GE(rect->Wide(), 13);
        EXPECT_LE(rect->Right(), innerRight);
        EXPECT_LT(rect->High(), 120 - 8);
    }
    // A tab that fitted keeps its width.
    EXPECT_GE(strip->GetTab(3)->GetRect()->Wide(), strip->GetTab(3)->GetWide(strip->GetFont()));
    // However tall the labels are, some height must remain for the pages.
    EXPECT_GT(tabs->GetPages()->GetWindowRect()->High(), 0);
    const gui::test::Pixels pixels = shown(strip.Ptr());
    keep(pixels, "tabs_cut");
    // The rectangles alone do not show that the text was clipped, so the strip's pixels right of
    // the limit are checked for ink. The assertion stops at the first one found and prints its
    // position.
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = innerRight + 1; x < pixels.width; ++x) {
            ASSERT_TRUE(!simpletest::inked(pixels.ColorAt(x, y))) << x << "," << y;
        }
    }
}

TEST_F(Tabs, ManyTabsNeverFailTheProcess) {
    std::vector<const char*> labels(300, "tab");
    // Named, and not a temporary, because the list holds only pointers and this text has to last
    // until box() has read it.
    const std::string huge(100 * 1024, 'x');
    labels.push_back(huge.c_str());
    TPtr<LoggingBox> tabs = box(labels, 0, 200, 60);
    ASSERT_TRUE(tabs->Open());
    EXPECT_EQ(tabs->GetStrip()->NumberOfTabs(), 301);
    // The last tab can still be selected although 301 tabs cannot fit in 200 pixels, and it is the
    // one with the 100 KB label.
    EXPECT_EQ(tabs->SelectTab(301), pages.back());
    // The picture is not examined; the point is that painting comes to an end.
    shown(window.Ptr());
}

}  // namespace tabs_test

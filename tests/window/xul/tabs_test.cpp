// Tab boxes: a press on a tab shows its panel through "widget.selectTab", the selected tab
// sends nothing, numbers without a tab are refused, and the strip stands above or below the
// panels as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/xul/widgettest.h"

namespace tabs_test {

using widgettest::DarkColumns;

// Counts the "widget.selectTab" events that reach the node it listens on.
class SelectCounter : public CItem {
public:
    void HandleEvent(CAtom* event) override {
        auto* custom = static_cast<CCustomEvent*>(event);
        numbers.push_back(static_cast<CWTabIdent*>(custom->Detail())->tab);
    }
    std::vector<int32_t> numbers;
};

const std::string kStrip =
    "<xul:tabs id=\"strip\"><xul:tab id=\"t1\" label=\"First\"/><xul:tab id=\"t2\" "
    "label=\"Second\"/><xul:tab id=\"t3\" label=\"Third\"/></xul:tabs>";
const std::string kPanels =
    "<xul:tabpanels id=\"panels\" edge=\"sunken\"><xul:tabpanel id=\"p1\"><xul:label id=\"l1\" "
    "value=\"One\"/></xul:tabpanel><xul:tabpanel id=\"p2\"><xul:label id=\"l2\" value=\"Two "
    "two two two\"/></xul:tabpanel></xul:tabpanels>";

class Tabs : public widgettest::WidgetTest {
protected:
    void open(const std::string& inner) {
        form = Open("tabs", "<xul:tabbox id=\"box\">" + inner + "</xul:tabbox>");
        strip = static_cast<CWTabs*>(W(form, "strip"));
        panels = static_cast<CWTabPanels*>(W(form, "panels"));
        counter = new SelectCounter;
        W(form, "box")->AddEventListener(evtWidgetSelectTab, TPtr<CItem>(counter.Ptr()), false);
    }
    void clickTab(const char* id) {
        CWidget* tab = W(form, id);
        ClickAt(form, tab->Left() + tab->Wide() / 2, tab->Top() + tab->High() / 2 + 2);
    }
    // The columns of the panel area that hold dark pixels.
    widgettest::Extent panelText(const gui::test::Pixels& shot) {
        return DarkColumns(shot, panels->Left() + 3, panels->Top() + 3, panels->Wide() - 6,
                           panels->High() - 6);
    }

    TPtr<CFormWindow> form;
    CWTabs* strip = nullptr;
    CWTabPanels* panels = nullptr;
    TPtr<SelectCounter> counter;
};

TEST_F(Tabs, TheSecondTabShowsTheSecondPanel) {
    open(kStrip + kPanels);
    EXPECT_TRUE(strip->Above());
    EXPECT_EQ(strip->GetSelectedTab(), 1);
    EXPECT_EQ(panels->GetSelectedPanel(), 1);
    EXPECT_FALSE(W(form, "p1")->IsHidden());
    EXPECT_TRUE(W(form, "p2")->IsHidden());
    const widgettest::Extent first = panelText(Shown(form, "tabs_first"));
    ASSERT_FALSE(first.Empty());
    const int32_t widths[] = {W(form, "t1")->Wide(), W(form, "t2")->Wide(), W(form, "t3")->Wide()};
    clickTab("t2");
    EXPECT_EQ(counter->numbers, std::vector<int32_t>{2});
    EXPECT_EQ(strip->GetSelectedTab(), 2);
    EXPECT_EQ(panels->GetSelectedPanel(), 2);
    EXPECT_TRUE(W(form, "p1")->IsHidden());
    EXPECT_FALSE(W(form, "p2")->IsHidden());
    const widgettest::Extent second = panelText(Shown(form, "tabs_second"));
    ASSERT_FALSE(second.Empty());
    // The second panel's longer label, where the first one's was.
    EXPECT_GT(second.last, first.last + 10);
    // A tab has room for its label inside its edge, 4 pixels in, and for the 8 pixels away from
    // the panels.
    EXPECT_GE(W(form, "t2")->High(), W(form, "t2")->GetWidgetFont()->GetTextHigh() + 2 * 4 + 8);
    // The tabs keep their widths whichever is selected.
    CWidget* root = form->RootWidget();
    root->SetMinSize();
    root->SetSize(root->Wide(), root->High());
    EXPECT_EQ(W(form, "t1")->Wide(), widths[0]);
    EXPECT_EQ(W(form, "t2")->Wide(), widths[1]);
    EXPECT_EQ(W(form, "t3")->Wide(), widths[2]);
}

TEST_F(Tabs, PressingTheSelectedTabSendsNothing) {
    open(kStrip + kPanels);
    clickTab("t1");
    EXPECT_TRUE(counter->numbers.empty());
    clickTab("t2");
    clickTab("t2");
    EXPECT_EQ(counter->numbers, std::vector<int32_t>{2});
}

TEST_F(Tabs, ATabWithoutAPanelHidesThePanelShown) {
    open(kStrip + kPanels);
    clickTab("t3");
    EXPECT_EQ(strip->GetSelectedTab(), 3);
    EXPECT_TRUE(W(form, "p1")->IsHidden());
    EXPECT_TRUE(W(form, "p2")->IsHidden());
    EXPECT_TRUE(panelText(Shown(form, "tabs_no_panel")).Empty());
    clickTab("t1");
    EXPECT_FALSE(W(form, "p1")->IsHidden());
    EXPECT_EQ(panels->GetSelectedPanel(), 1);
}

TEST_F(Tabs, NumbersWithoutATabAreRefused) {
    open(kStrip + kPanels);
    EXPECT_EQ(strip->SelectTab(7), 1);
    EXPECT_EQ(strip->SelectTab(0), 1);
    EXPECT_EQ(strip->GetSelectedTab(), 1);
    EXPECT_FALSE(strip->GetTab(0));
    EXPECT_FALSE(strip->GetTab(4));
    EXPECT_EQ(strip->GetTab(2).Ptr(), W(form, "t2"));
    EXPECT_EQ(strip->SelectTab(-3), 1);
    // A script's event with a number past the tabs changes neither the strip nor the panels.
    TPtr<CCustomEvent> select = new CCustomEvent;
    select->InitCustomEventNS("", evtWidgetSelectTab, true, true, new CWTabIdent(9));
    strip->DispatchEvent(select.Ptr());
    EXPECT_EQ(strip->GetSelectedTab(), 1);
    EXPECT_EQ(panels->GetSelectedPanel(), 1);
    EXPECT_FALSE(W(form, "p1")->IsHidden());
    // A strip whose selected tab went draws without one.
    TPtr<CNode> gone = W(form, "t1");
    strip->RemoveChild(gone);
    form->Invalidate(TPtr<CRect>(), true);
    Shown(form, "tabs_without_selected");
}

TEST_F(Tabs, PanelsWrittenFirstStandAbove) {
    open(kPanels + kStrip);
    EXPECT_FALSE(strip->Above());
    EXPECT_LT(panels->Top(), strip->Top());
    const gui::test::Pixels shot = Shown(form, "tabs_below");
    // The tabs lose their 8 pixels at the bottom: the top rim of the first tab is drawn at its
    // top, its bottom rim is not.
    CWidget* tab = W(form, "t2");
    EXPECT_FALSE(DarkColumns(shot, tab->Left(), tab->Top(), tab->Wide(), tab->High() - 8).Empty());
    clickTab("t2");
    EXPECT_EQ(panels->GetSelectedPanel(), 2);
}

}  // namespace tabs_test

// List boxes, list items and the popup button: items painted into their cells with their own
// children, the scroll bar while they do not fit and the first item it shows, the selection a
// press or a command key makes, and the popup button's triangle.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/widgettest.h"

namespace listbox_test {

using widgettest::DarkColumns;
using widgettest::DarkRows;

// Five items, each a label "Item n" with the id cn in an item with the id in.
std::string fiveItems() {
    std::string items;
    for (int32_t n = 0; n < 5; ++n) {
        const std::string number = std::to_string(n);
        items += "<xul:listitem id=\"i" + number + "\"><xul:label id=\"c" + number +
                 "\" value=\"Item " + number + "\"/></xul:listitem>";
    }
    return items;
}

class ListBoxes : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        form = Open("list", "<xul:listbox id=\"l\" rows=\"3\">" + fiveItems() + "</xul:listbox>");
        list = static_cast<CWListBox*>(W(form, "l"));
    }
    std::string hitAt(int32_t x, int32_t y) {
        TPtr<CWidget> hit = list->inBounds(new CPoint(x, y));
        return hit ? hit->getIDAttribute() : "none";
    }
    CWidget* item(int32_t n) { return W(form, ("i" + std::to_string(n)).c_str()); }
    CWidget* label(int32_t n) { return W(form, ("c" + std::to_string(n)).c_str()); }

    TPtr<CFormWindow> form;
    CWListBox* list = nullptr;
};

TEST_F(ListBoxes, ThreeOfFiveItemsShowAndTheBarScrollsTheRest) {
    const int32_t cell = list->GetItemHigh();
    ASSERT_GT(cell, 0);
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetRows(), 3);
    EXPECT_EQ(list->High(), 3 * cell);
    Shown(form, "listbox_first");
    for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(item(n)->Top(), list->Top() + n * cell) << n;
    TPtr<CWScrollBar> bar = list->GetVScroll();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetRange(), 5);
    EXPECT_EQ(bar->GetPage(), 3);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(hitAt(list->Left() + 2, list->Top() + 2), "c0");
    // Scrolled by two: items 2 to 4 in the three cells, each with its label where it is.
    bar->scrollV(2);
    EXPECT_EQ(list->GetFirst(), 2);
    const gui::test::Pixels shot = Shown(form, "listbox_scrolled");
    for (int32_t n = 2; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(item(n)->Top(), list->Top() + (n - 2) * cell);
        EXPECT_EQ(label(n)->Top(), item(n)->Top());
    }
    EXPECT_EQ(hitAt(list->Left() + 2, list->Top() + 2), "c2");
    EXPECT_EQ(list->GetHitIndex(), 3);
    EXPECT_EQ(hitAt(list->Left() + 2, list->Top() + 2 * cell + 2), "c4");
    // Each cell shows its label; below the last cell nothing.
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_FALSE(DarkColumns(shot, list->Left(), list->Top() + row * cell, 40, cell).Empty())
            << row;
    }
    EXPECT_TRUE(
        DarkColumns(shot, list->Left(), list->Top() + 3 * cell + 1, 40, shot.height).Empty());
}

TEST_F(ListBoxes, TheFirstItemShownIsAWholeNumber) {
    TPtr<CWScrollBar> bar = list->GetVScroll();
    ASSERT_TRUE(bar);
    // A position past 65535 is kept whole, not cut to its low 16 bits.
    bar->SetInfo(100000, 3, 0);
    bar->scrollV(70000);
    EXPECT_EQ(list->GetFirst(), 70000);
}

TEST_F(ListBoxes, HiddenItemsTakeNoCellAndTheBarGoesWhenAllFit) {
    ASSERT_TRUE(list->GetVScroll());
    item(3)->SetAttribute("hidden", "true");
    item(4)->SetAttribute("hidden", "true");
    form->SetSize(form->GetClientRect());
    list->SetMinSize();
    list->SetSize(list->Wide(), list->High());
    EXPECT_EQ(list->GetCount(), 3);
    form->Invalidate(TPtr<CRect>(), true);
    Shown(form, "listbox_fits");
    EXPECT_FALSE(list->GetVScroll());
}

TEST_F(ListBoxes, CellsFollowTheirItemsBothWays) {
    const int32_t wide = list->GetItemWide();
    label(1)->SetAttribute("value", "A much longer item label");
    list->SetMinSize();
    EXPECT_GT(list->GetItemWide(), wide);
    // And back: cells shrink with their items.
    label(1)->SetAttribute("value", "Item 1");
    list->SetMinSize();
    EXPECT_EQ(list->GetItemWide(), wide);
}

TEST_F(ListBoxes, APressSelectsTheItemAloneAndKeysMoveIt) {
    Shown(form, "listbox_select");
    ClickAt(form, label(1)->Left() + 2, label(1)->Top() + 2);
    EXPECT_TRUE(item(1)->isSelected());
    EXPECT_FALSE(item(0)->isSelected());
    // The element pressed is the selection: the item's label.
    EXPECT_EQ(list->GetSelected().Ptr(), label(1));
    EXPECT_EQ(list->GetChanged(), 1);
    EXPECT_EQ(form->GetKeyFocus(), item(1));
    ClickAt(form, label(2)->Left() + 2, label(2)->Top() + 2);
    EXPECT_FALSE(item(1)->isSelected());
    EXPECT_TRUE(item(2)->isSelected());
    // Up moves the selection to the item before, and the list's selection with it.
    gui::test::Key(gui::VK_UP);
    pump();
    EXPECT_TRUE(item(1)->isSelected());
    EXPECT_FALSE(item(2)->isSelected());
    EXPECT_EQ(list->GetSelected().Ptr(), item(1));
    EXPECT_EQ(form->GetKeyFocus(), item(1));
    gui::test::Key(gui::VK_DOWN);
    gui::test::Key(gui::VK_DOWN);
    pump();
    EXPECT_TRUE(item(3)->isSelected());
}

class Items : public widgettest::WidgetTest {};

TEST_F(Items, ALabelStartsAtTheLeftUnlessCentred) {
    TPtr<CFormWindow> form =
        Open("items",
             "<xul:listbox id=\"l\" rows=\"2\" width=\"200\">"
             "<xul:listitem id=\"a\" label=\"Left\"/>"
             "<xul:listitem id=\"b\" label=\"Mid\" align=\"center\"/></xul:listbox>");
    const gui::test::Pixels shot = Shown(form, "listitems");
    CWidget* a = W(form, "a");
    CWidget* b = W(form, "b");
    const widgettest::Extent left = DarkColumns(shot, a->Left(), a->Top(), a->Wide(), a->High());
    const widgettest::Extent mid = DarkColumns(shot, b->Left(), b->Top(), b->Wide(), b->High());
    ASSERT_FALSE(left.Empty());
    ASSERT_FALSE(mid.Empty());
    EXPECT_LE(left.first, a->Left() + 2);
    EXPECT_NEAR(mid.first + mid.last, 2 * b->Left() + b->Wide(), 4);
}

TEST_F(Items, ThePopupButtonDrawsA9By8TriangleAndSendsNoCommand) {
    TPtr<CFormWindow> form = Open("popup",
                                  "<xul:script>proc hit?\nreturn true\nendproc</xul:script>"
                                  "<xul:popupbutton id=\"p\" size=\"30,20\" oncommand=\"hit()\"/>");
    const gui::test::Pixels shot = Shown(form, "popupbutton");
    CWidget* button = W(form, "p");
    const int32_t cx = button->Left() + button->Wide() / 2;
    const int32_t cy = button->Top() + button->High() / 2;
    const widgettest::Extent across = DarkColumns(shot, cx - 7, cy - 7, 15, 14);
    const widgettest::Extent down = DarkRows(shot, cx - 7, cy - 7, 15, 14);
    EXPECT_EQ(across.first, cx - 4);
    EXPECT_EQ(across.last, cx + 4);
    EXPECT_EQ(down.first, cy - 4);
    EXPECT_EQ(down.last, cy + 3);
    ClickAt(form, cx, cy);
    EXPECT_EQ(static_cast<CWButton*>(button)->GetState(), CWButton::stIdle);
    for (const std::string& run : zintra->codes) EXPECT_EQ(run.find("hit()"), std::string::npos);
}

}  // namespace listbox_test

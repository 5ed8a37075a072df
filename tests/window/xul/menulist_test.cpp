// The menu list, headless: a press on its button opens the popup below it, a choice comes back
// as the control notification and a "menuitem" event and sets the value, the index and the
// item; items with known commands send those instead; the popup's items are numbered by their
// place; long labels, stray popups and a second opening are taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/texttest.h"

namespace menulist_test {

// Records the "menuitem" events that reach the node, with the window event they carry.
class ItemCatcher : public CItem {
public:
    void HandleEvent(CAtom* atom) override {
        auto* event = static_cast<CCustomEvent*>(atom);
        CAtom* detail = event->Detail();
        codes.push_back(detail && detail->Isa(iEvent) ? static_cast<CEvent*>(detail)->What() : 0);
    }
    std::vector<uint32_t> codes;
};

class MenuList : public texttest::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        form = open(
            "<xul:menulist id=\"m\" width=\"150\" edge=\"sunken\"><xul:menupopup>"
            "<xul:menuitem label=\"Red\"/>"
            "<xul:menuitem label=\"Copy it\" command=\"Copy\" disabled=\"TRUE\"/>"
            "<xul:menuseparator/>"
            "<xul:menuitem label=\"Blue\" disabled=\"true\"/>"
            "<xul:menuitem id=\"long\" label=\"" +
            std::string(2000, 'L') +
            "\"/>"
            "<xul:menuitem label=\"Cut it\" command=\"Cut\"/>"
            "</xul:menupopup></xul:menulist>");
        list = widget<CWMenuList>(form, "m");
        ASSERT_TRUE(list);
        catcher = new ItemCatcher;
        list->AddEventListener("menuitem", catcher, false);
    }
    void TearDown() override {
        if (list) list->RemoveEventListener("menuitem", catcher, false);
        TextWidgetTest::TearDown();
    }
    // Presses the popup button, chooses the entry with keys while the menu is open, and
    // releases the button.
    void choose(int32_t downs) {
        CWPopupButton* button = list->GetPopupButton();
        ASSERT_TRUE(button);
        TPtr<CPoint> point =
            new CPoint(button->Left() + button->Wide() / 2, button->Top() + button->High() / 2);
        form->ClientToScreen(point);
        clock.Advance(1000);
        gui::test::MouseMove(point->X(), point->Y());
        gui::InputButton(gui::Button::Left, true);
        for (int32_t n = 0; n < downs; ++n) gui::test::Key(gui::VK_DOWN);
        gui::test::Key(gui::VK_RETURN);
        gui::InputButton(gui::Button::Left, false);
        pump();
    }
    TPtr<CFormWindow> form;
    CWMenuList* list = nullptr;
    TPtr<ItemCatcher> catcher;
};

TEST_F(MenuList, AChoiceSetsTheValueTheIndexAndTheItem) {
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    // Red, Copy it, Blue: the separator is passed over.
    choose(3);
    EXPECT_STREQ(list->GetAttributePtr("value"), "Blue");
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    ASSERT_TRUE(list->GetSelectedItem());
    EXPECT_STREQ(list->GetSelectedItem()->GetAttributePtr("label"), "Blue");
    EXPECT_EQ(catcher->codes, std::vector<uint32_t>{WDE_CONTROL});
    EXPECT_FALSE(form->GetMenuFocus());
    EXPECT_EQ(list->GetPopupButton()->GetState(), CWButton::stIdle);
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    edgestest::keep(gui::test::ReadWindow(form->GetWindowPtr()), "menulist_chosen");
    // A label of any length is taken whole.
    choose(4);
    EXPECT_EQ(list->GetSelectedIndex(), 4);
    EXPECT_EQ(std::string(list->GetAttributePtr("value")), std::string(2000, 'L'));
}

TEST_F(MenuList, AnItemWithAKnownCommandSendsItInstead) {
    list->SetAttribute("value", "before");
    CWidget* popup = nullptr;
    list->eachChild([&](CWidget* child) {
        if (child->Isa(iWMenuPopup)) popup = child;
        return !popup;
    });
    ASSERT_TRUE(popup);
    TPtr<CMenu> menu = static_cast<CWMenuPopup*>(popup)->MenuPopup();
    // "disabled" in any case greys an item with a command, and nothing else.
    const uint32_t copy = CCommand::Translate("Copy");
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(menu->GetEnable(copy), efGrayed);
    EXPECT_EQ(menu->GetArg(WDE_CONTROL), 1u);
    TPtr<CMenuItem> blue = menu->FindByName("Blue");
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->GetEnable(), efEnabled);
    EXPECT_EQ(blue->GetArg(), 3u);
    // Red, Copy it, Blue, the long one, Cut it.
    ASSERT_NE(CCommand::Translate("Cut"), 0u);
    choose(5);
    EXPECT_EQ(catcher->codes, std::vector<uint32_t>{});
    EXPECT_STREQ(list->GetAttributePtr("value"), "before");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
}

TEST_F(MenuList, TheTextPartIsATextBox) {
    list->SetAttribute("value", "abc");
    TPtr<CPoint> point = new CPoint(list->Left() + 4, list->Top() + 5);
    form->ClientToScreen(point);
    gui::test::Click(point->X(), point->Y());
    pump();
    EXPECT_TRUE(list->Active());
    EXPECT_EQ(list->GetCaretChar(), 0);
    type(list, "x");
    EXPECT_STREQ(list->GetAttributePtr("value"), "xabc");
    EXPECT_EQ(catcher->codes, std::vector<uint32_t>{});
}

TEST_F(MenuList, OpeningAgainKeepsOneButtonAndStrayPopupsAreSkipped) {
    list->Close();
    ASSERT_TRUE(list->Open());
    int32_t buttons = 0;
    list->eachChild([&](CWidget* child) {
        if (child->Isa(iWPopupButton)) ++buttons;
        return true;
    });
    EXPECT_EQ(buttons, 1);
    // A menu popup outside a menu list opens with the form, and leaves no menu behind.
    TPtr<CFormWindow> stray = open(
        "<xul:menupopup id=\"p\"><xul:menuitem label=\"One\"/></xul:menupopup>"
        "<xul:textbox id=\"t\" width=\"50\"/>");
    EXPECT_TRUE(stray->IsOpen());
    EXPECT_TRUE(widget<CWMenuPopup>(stray, "p"));
}

}  // namespace menulist_test

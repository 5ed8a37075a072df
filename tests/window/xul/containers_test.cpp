// The containers that add to a box: a group box makes room for its caption, and a radio group
// keeps one of its radios selected.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/xultest.h"

namespace containers_test {

using xultest::Markup;

class Containers : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        window = Window("containers");
    }
    TPtr<CFormWindow> window;
};

TEST_F(Containers, AGroupBoxMakesRoomForHalfItsCaption) {
    TPtr<CFormDocument> document =
        Document(window, Markup("groupbox", "id=\"g\" margins=\"3\"",
                                "<xul:box id=\"a\" width=\"50\" height=\"20\"/>"));
    auto* group = static_cast<CWGroupBox*>(ById(document, "g"));
    // A caption 40 x 10.
    TPtr<CElement> made = CWidget::NewWidget(window, "xul:caption");
    made->SetAttribute("size", "40,10");
    TPtr<CWidget> caption = static_cast<CWidget*>(made.Ptr());
    group->AppendChild(TPtr<CNode>(caption.Ptr()));
    group->SetCaption(caption);
    EXPECT_EQ(group->GetCaption(), caption.Ptr());
    group->ValidateForm();
    group->SetMinSize();
    group->SetSize(0, 0);
    EXPECT_EQ(group->GetMinWide(), 56);
    EXPECT_EQ(group->GetMinHigh(), 30);
    CWidget* a = ById(document, "a");
    EXPECT_EQ(a->Left(), 3);
    EXPECT_EQ(a->Top(), 5);
    EXPECT_EQ(a->Wide(), 50);
    // A caption that left the group box no longer counts.
    group->RemoveChild(TPtr<CNode>(caption.Ptr()));
    EXPECT_FALSE(group->GetCaption());
    group->SetMinSize();
    EXPECT_EQ(group->GetMinHigh(), 20);
}

// The group box holds the caption it is given: a caption whose maker let it go and that left
// the group box is still there to read, and goes with the group box.
TEST_F(Containers, AGroupBoxHoldsItsCaption) {
    TPtr<CFormDocument> document = Document(window, Markup("groupbox", "id=\"g\"", ""));
    TPtr<CWGroupBox> group = static_cast<CWGroupBox*>(ById(document, "g"));
    TPtr<CElement> made = CWidget::NewWidget(window, "xul:caption");
    CWidget* caption = static_cast<CWidget*>(made.Ptr());
    group->AppendChild(TPtr<CNode>(caption));
    const uint32_t before = caption->RefCount();
    group->SetCaption(caption);
    EXPECT_EQ(caption->RefCount(), before + 1);
    group->RemoveChild(TPtr<CNode>(caption));
    made = nullptr;
    EXPECT_EQ(caption->RefCount(), 1u);
    EXPECT_FALSE(group->GetCaption());
}

TEST_F(Containers, ARadioGroupKeepsOneRadioSelected) {
    TPtr<CFormDocument> document = Document(window, Markup("radiogroup", "id=\"g\"", ""));
    auto* group = static_cast<CWRadioGroup*>(ById(document, "g"));
    TPtr<CElement> first = CWidget::NewWidget(window, "xul:radio");
    TPtr<CElement> second = CWidget::NewWidget(window, "xul:radio");
    group->AppendChild(TPtr<CNode>(first.Ptr()));
    group->AppendChild(TPtr<CNode>(second.Ptr()));
    ASSERT_TRUE(group->Open());
    const auto click = [](CNode* target, int32_t detail) {
        TPtr<CMouseEvent> event = new CMouseEvent;
        event->InitMouseEvent("click", true, true, detail, 0, 0, 0, 0, false, false, false, false,
                              0, TPtr<CNode>());
        target->DispatchEvent(event.Ptr());
    };
    const auto selected = [](CElement* radio) {
        const char* value = radio->GetAttributePtr("selected");
        return std::string(value ? value : "-");
    };
    click(first, 1);
    EXPECT_EQ(group->GetSelectedRadio(), first.Ptr());
    EXPECT_EQ(selected(first), "true");
    click(second, 1);
    EXPECT_EQ(selected(first), "false");
    EXPECT_EQ(selected(second), "true");
    // A double click, and a click on the group itself, change nothing.
    click(first, 2);
    click(group, 1);
    EXPECT_EQ(group->GetSelectedRadio(), second.Ptr());
    EXPECT_EQ(selected(first), "false");
    group->Close();
}

}  // namespace containers_test

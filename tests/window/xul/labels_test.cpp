// Labels and captions: lines broken at every CR and LF, measured and drawn whatever their
// length, placed left, right or centred; captions registered with their group box and sized by
// the label it draws.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/widgettest.h"

namespace labels_test {

using widgettest::DarkColumns;
using widgettest::Extent;
using xultest::Markup;

class Labels : public widgettest::WidgetTest {};

TEST_F(Labels, LinesBreakAtEveryCarriageReturnAndLineFeed) {
    EXPECT_EQ(WidgetLines("ab\r\ncd"), (std::vector<std::string>{"ab", "", "cd"}));
    EXPECT_EQ(WidgetLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(WidgetLines("x\n"), (std::vector<std::string>{"x", ""}));
    TPtr<CFormWindow> window = Window("measure");
    TPtr<CFormDocument> document =
        Document(window, Markup("label", "id=\"l\" value=\"ab&#13;&#10;cd\" margins=\"3,2\"", ""));
    auto* label = static_cast<CWText*>(ById(document, "l"));
    label->ValidateForm();
    TPtr<CFont> shown = label->GetWidgetFont();
    const int32_t lineHigh = shown->GetTextHigh();
    EXPECT_EQ(label->getTextHigh("ab\r\ncd"), 3 * lineHigh);
    EXPECT_EQ(label->getTextWide("ab\r\ncd"), shown->GetTextWide("ab", -1));
    EXPECT_EQ(label->getTextWide(""), 0);
    EXPECT_EQ(label->getTextHigh(""), 0);
    // A line of blanks is at least one pixel wide.
    EXPECT_GE(label->getTextWide(" "), 1);
    label->SetMinSize();
    EXPECT_EQ(label->GetMinWide(), shown->GetTextWide("ab", -1) + 6);
    EXPECT_EQ(label->GetMinHigh(), 3 * lineHigh + 4);
}

TEST_F(Labels, LinesOfAnyLengthAreMeasuredAndDrawn) {
    // Longer than the line buffers labels had: taken whole.
    const std::string line(1500, 'w');
    TPtr<CFormWindow> form = Open("long", "<xul:label id=\"l\" value=\"" + line + "&#10;x\"/>");
    auto* label = static_cast<CWText*>(W(form, "l"));
    EXPECT_EQ(label->GetMinWide(), label->GetWidgetFont()->GetTextWide(line.c_str(), -1));
    EXPECT_GT(label->GetMinWide(), 1500);
    const gui::test::Pixels shot = Shown(form, "label_long");
    EXPECT_FALSE(DarkColumns(shot, 0, 0, shot.width, 20).Empty());
}

TEST_F(Labels, MultiLineLabelsAreAligned) {
    const std::string lines = "M&#10;MMM&#13;MMMMM";
    TPtr<CFormWindow> form =
        Open("aligned",
             "<xul:vbox>"
             "<xul:label id=\"left\" width=\"200\" align=\"left\" value=\"" +
                 lines +
                 "\"/>"
                 "<xul:label id=\"right\" width=\"200\" align=\"right\" value=\"" +
                 lines +
                 "\"/>"
                 "<xul:label id=\"centre\" width=\"200\" value=\"" +
                 lines +
                 "\"/>"
                 "</xul:vbox>");
    const gui::test::Pixels shot = Shown(form, "label_aligned");
    for (const char* id : {"left", "right", "centre"}) {
        SCOPED_TRACE(id);
        CWidget* label = W(form, id);
        ASSERT_EQ(label->Wide(), 200);
        const int32_t lineHigh = label->GetMinHigh() / 3;
        Extent line[3];
        for (int32_t i = 0; i < 3; ++i) {
            line[i] = DarkColumns(shot, label->Left(), label->Top() + i * lineHigh, label->Wide(),
                                  lineHigh);
            ASSERT_FALSE(line[i].Empty()) << i;
        }
        // Each line is wider than the one above it.
        EXPECT_LT(line[0].last - line[0].first, line[1].last - line[1].first);
        EXPECT_LT(line[1].last - line[1].first, line[2].last - line[2].first);
        if (std::string(id) == "left") {
            EXPECT_EQ(line[0].first, line[2].first);
            EXPECT_LE(line[0].first, label->Left() + 2);
        } else if (std::string(id) == "right") {
            EXPECT_EQ(line[0].last, line[2].last);
            EXPECT_GE(line[0].last, label->Left() + 200 - 4);
        } else {
            EXPECT_NEAR(line[0].first + line[0].last, line[2].first + line[2].last, 2);
            EXPECT_NEAR(line[0].first + line[0].last, 2 * label->Left() + 200, 4);
        }
    }
}

TEST_F(Labels, AnEmptyLabelDrawsNothingButItsEdge) {
    TPtr<CFormWindow> form =
        Open("empty", "<xul:label id=\"l\" width=\"40\" height=\"20\" edge=\"sunken\"/>");
    const gui::test::Pixels shot = Shown(form, "label_empty");
    // The sunken edge's dark inner line; inside it only the background.
    EXPECT_FALSE(DarkColumns(shot, 0, 1, 40, 1).Empty());
    EXPECT_TRUE(DarkColumns(shot, 3, 3, 34, 14).Empty());
}

TEST_F(Labels, ACaptionRegistersWithItsGroupBoxOnly) {
    TPtr<CFormWindow> window = Window("captions");
    TPtr<CFormDocument> document = Document(
        window,
        Markup("vbox", "id=\"root\"",
               "<xul:groupbox id=\"g\" margins=\"4,4\"><xul:caption id=\"c\" label=\"Options\"/>"
               "<xul:box id=\"in\" width=\"20\" height=\"20\"/></xul:groupbox>"
               "<xul:box id=\"b\"><xul:caption id=\"stray\" label=\"Stray\"/></xul:box>"));
    CWidget* root = ById(document, "root");
    root->ValidateForm();
    root->SetMinSize();
    root->SetSize(0, 0);
    auto* group = static_cast<CWGroupBox*>(ById(document, "g"));
    auto* caption = static_cast<CWText*>(ById(document, "c"));
    // The caption outside a group box took nothing over.
    EXPECT_EQ(group->GetCaption(), caption);
    // The caption asks for the room of the label its group box draws, and the group box makes
    // room for half of it above its children.
    EXPECT_EQ(caption->GetMinWide(), caption->getTextWide("Options"));
    EXPECT_GT(caption->GetMinHigh(), 0);
    EXPECT_EQ(ById(document, "in")->Top(), 4 + caption->GetMinHigh() / 2);
    EXPECT_EQ(caption->Left(), group->Left() + 8);
}

TEST_F(Labels, TheGroupBoxDrawsItsCaptionOverTheFrame) {
    TPtr<CFormWindow> form = Open("framed",
                                  "<xul:groupbox id=\"g\" margins=\"6\" align=\"center\">"
                                  "<xul:caption id=\"c\" label=\"Title\"/>"
                                  "<xul:box width=\"160\" height=\"40\"/></xul:groupbox>");
    const gui::test::Pixels shot = Shown(form, "groupbox_caption");
    CWidget* group = W(form, "g");
    CWidget* caption = W(form, "c");
    // The frame's top line runs through the caption's middle; the caption covers it where it
    // stands, centred.
    const int32_t line = group->Top() + caption->High() / 2;
    const Extent frame = DarkColumns(shot, group->Left(), line, group->Wide(), 1);
    ASSERT_FALSE(frame.Empty());
    const Extent text =
        DarkColumns(shot, group->Left(), group->Top(), group->Wide(), caption->High());
    ASSERT_FALSE(text.Empty());
    EXPECT_NEAR(text.first + text.last, 2 * group->Left() + group->Wide(), 8);
    EXPECT_FALSE(widgettest::Dark(shot.ColorAt(caption->Left() + 1, line)));
}

}  // namespace labels_test

// Images, rules and the widget debug window: the bitmap an image loads and where it is drawn,
// the line a rule draws, and the window a right press opens over a widget in debug mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/xul/widgettest.h"

namespace images_test {

using xultest::Markup;

// Both functions ignore the position, so each bitmap is one flat colour and a sample from anywhere
// on it gives the same answer.
gui::COLORREF red(int32_t, int32_t) { return gui::RGB(200, 0, 0); }
gui::COLORREF blue(int32_t, int32_t) { return gui::RGB(0, 0, 200); }

// The two bitmaps differ in size as well as in colour, so a size alone tells which one was loaded:
// 32x20 is pic.bmp, 5x4 is default.bmp.
class Images : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        canvastest::WriteImage(images / "pic.bmp", 32, 20, red);
        canvastest::WriteImage(images / "default.bmp", 5, 4, blue);
    }
};

TEST_F(Images, TheBitmapComesFromSrcElseTheDefault) {
    TPtr<CFormWindow> window = Window("images");
    TPtr<CFormDocument> document =
        Document(window, Markup("hbox", "id=\"root\"",
                                "<xul:image id=\"pic\" src=\"pic\"/><xul:image id=\"none\"/>"
                                "<xul:image id=\"missing\" src=\"nosuch.bmp\"/>"));
    ById(document, "root")->ValidateForm();
    // A widget without an image gives "-", so that case shows up as a mismatch and not as a null
    // dereference.
    const auto sizeOf = [&](const char* id) {
        TPtr<CImage> image = static_cast<CWImage*>(ById(document, id))->GetImage();
        return image ? std::to_string(image->Wide()) + "x" + std::to_string(image->High()) : "-";
    };
    EXPECT_EQ(sizeOf("pic"), "32x20");
    EXPECT_EQ(sizeOf("none"), "5x4");
    // A src that names no file ends at the default, just as having no src does.
    EXPECT_EQ(sizeOf("missing"), "5x4");
    // The same name in another case keeps the bitmap; another name loads its own.
    auto* pic = static_cast<CWImage*>(ById(document, "pic"));
    // The pointer is compared and not the size, since a second load of the same file would measure
    // 32x20 too.
    CImage* loaded = pic->GetImage().Ptr();
    pic->SetAttribute("src", "PIC");
    pic->ValidateForm();
    EXPECT_EQ(pic->GetImage().Ptr(), loaded);
    pic->SetAttribute("src", "default");
    pic->ValidateForm();
    EXPECT_EQ(sizeOf("pic"), "5x4");
}

TEST_F(Images, TheBitmapIsDrawnAtTheCornerInsideTheEdge) {
    // The box of 10 in front moves the image off the window's left side, so positions counted from
    // the window instead of the image would show. The size of 50 by 30 leaves background to sample
    // beside the bitmap.
    TPtr<CFormWindow> form = Open("drawn",
                                  "<xul:box width=\"10\"/><xul:image id=\"i\" "
                                  "src=\"pic\" edge=\"sunken\" size=\"50,30\"/>");
    const gui::test::Pixels shot = Shown(form, "image_sunken");
    CWidget* image = W(form, "i");
    ASSERT_EQ(image->Left(), 10);
    EXPECT_EQ(shot.ColorAt(image->Left() + 2, image->Top() + 2), gui::RGB(200, 0, 0));
    EXPECT_EQ(shot.ColorAt(image->Left() + 31, image->Top() + 19), gui::RGB(200, 0, 0));
    // Beyond the bitmap the background; on the rim the edge.
    EXPECT_EQ(shot.ColorAt(image->Left() + 33, image->Top() + 10), gui::RGB(255, 255, 255));
    EXPECT_NE(shot.ColorAt(image->Left(), image->Top() + 10), gui::RGB(200, 0, 0));
}

TEST_F(Images, ARuleDrawsOneLineWithinItsMargins) {
    TPtr<CFormWindow> form =
        Open("rules",
             "<xul:vbox><xul:box width=\"60\" height=\"4\"/><xul:hrule id=\"r\" "
             "margins=\"2,3\"/></xul:vbox>");
    const gui::test::Pixels shot = Shown(form, "rule");
    CWidget* rule = W(form, "r");
    // The rule names no width: the 60 comes from the box above it, as a column stretches its
    // children to its own width. The 6 is the margin of 3 above the line and again below it.
    ASSERT_EQ(rule->Wide(), 60);
    ASSERT_EQ(rule->High(), 6);
    const int32_t y = rule->Top() + 3;
    EXPECT_EQ(widgettest::DarkRows(shot, rule->Left(), rule->Top(), 60, 6).first, y);
    EXPECT_EQ(widgettest::DarkRows(shot, rule->Left(), rule->Top(), 60, 6).last, y);
    // From left + 2 to left + wide - 4, the end point left out as lines are drawn.
    const widgettest::Extent line = widgettest::DarkColumns(shot, rule->Left(), y, 60, 1);
    EXPECT_EQ(line.first, rule->Left() + 2);
    // 60 - 4 - 1 is 55, so the line covers columns 2 to 55 of the rule.
    EXPECT_EQ(line.last, rule->Left() + 60 - 4 - 1);
}

class DebugWindow : public widgettest::WidgetTest {
protected:
    // Debug mode is a setting of the application, not of a form. It is switched off here because
    // TearDown also runs after a failed ASSERT has left the test early.
    void TearDown() override {
        app->SetDebug(false);
        WidgetTest::TearDown();
    }
    void rightButton(bool down) { Press(down, gui::Button::Right); }
};

TEST_F(DebugWindow, ARightPressOnAWidgetShowsItInDebugMode) {
    TPtr<CFormWindow> form =
        Open("debug",
             "<xul:vbox id=\"outer\" margins=\"4,4\"><xul:box id=\"inner\" width=\"30\" "
             "height=\"20\" edge=\"raised\" flex=\"2\"/></xul:vbox>");
    CWidget* outer = W(form, "outer");
    CWidget* inner = W(form, "inner");
    // Outside debug mode nothing opens.
    PointAt(form, 10, 10);
    // The pointer stays at 10, 10 for every press. That is on inner, which lies inside outer's
    // margins from 4 to 34 across and from 4 to 24 down.
    rightButton(true);
    EXPECT_FALSE(inner->GetDebugWindow());
    // The button has to come up again, or the press in debug mode below would not be a new one.
    rightButton(false);
    app->SetDebug(true);
    rightButton(true);
    // Only the widget pressed opens one, not the box the press bubbles to.
    ASSERT_TRUE(inner->GetDebugWindow());
    EXPECT_FALSE(outer->GetDebugWindow());
    EXPECT_TRUE(inner->GetDebugWindow()->IsOpen());
    EXPECT_EQ(inner->GetDebugWindow()->GetText(), "inner");
    const std::vector<std::string> lines = inner->GetDebugWindow()->Lines();
    // The font's face, style and size can differ between systems, so they are read from the
    // widget; the other lines are fixed text.
    const std::string fontLine = "Style = " + std::to_string(inner->GetWidgetFont()->GetStyle()) +
                                 " Size = " + std::to_string(inner->GetWidgetFont()->GetWidth());
    // Numbers are padded to three places, and the empty lines count. The flex of 2 set on inner
    // does not appear as subFlex, which is 0 for this childless box.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Id = inner", "Type = xul:box", "Disabled = No", "Editable = Yes Edge = Raised",
                  "", "subFlex =   0", "Left    =   4 Top     =   4", "Wide    =  30 High    =  20",
                  "minWide =  30 minHigh =  20", "",
                  std::string("Font-name = ") + inner->GetWidgetFont()->GetFace(), fontLine}));
    const gui::test::Pixels shot = Shown(inner->GetDebugWindow(), "debug_window");
    EXPECT_FALSE(widgettest::DarkColumns(shot, 0, 0, shot.width, shot.height).Empty());
    rightButton(false);
    // The debug window lasts only while the button is held: the release takes it from the widget.
    EXPECT_FALSE(inner->GetDebugWindow());
    // A box shows its orientation.
    CWDebug shown(nullptr, new CRect(0, 0, 320, 240), WDW_POPUP, "outer", outer);
    // This one is built directly for outer and never opened, as Lines can be asked without showing
    // it. Index 2, which held the Disabled line for inner, holds the orientation for a vbox.
    EXPECT_EQ(shown.Lines()[2], "Box = Yes Orient = Ver");
}

}  // namespace images_test

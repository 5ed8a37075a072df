// The widgets as the X server shows them, driven by real input sent through XTest: a check box's
// mark and its click, a toolbar button raised under the pointer, aligned label lines and a tab
// that shows its panel. Runs under the xvfb-run entry; headless it is skipped.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/widgettest.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "tests/window/xul/x11shot.h"

#include <X11/extensions/XTest.h>

namespace x11widgets_test {

using widgettest::DarkColumns;

// Works over two X connections: the form lives on the driver's, while pointer and button events
// are faked on a second one, as another client would send them. A step fakes input, lets settle()
// carry it to the widgets, then reads attributes or pixels.
class X11Widgets : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        driver = gui::CurrentX11Driver();
        // Skipping leaves SetUp here with user still null; gtest runs TearDown all the same, hence
        // its null check.
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        form = Open("server",
                    "<xul:script>proc hit?\nreturn true\nendproc</xul:script>"
                    "<xul:vbox margins=\"4,4\">"
                    "<xul:hbox><xul:checkbox id=\"check\" checked=\"YES\" label=\"Checked\" "
                    "oncommand=\"hit()\"/><xul:button id=\"tool\" class=\"toolbar\" "
                    "label=\"Tool\" size=\"60,24\"/></xul:hbox>"
                    "<xul:label id=\"lines\" width=\"160\" align=\"right\" "
                    "value=\"short&#10;a longer line\"/>"
                    "<xul:tabbox><xul:tabs><xul:tab id=\"t1\" label=\"One\"/>"
                    "<xul:tab id=\"t2\" label=\"Two\"/></xul:tabs>"
                    "<xul:tabpanels id=\"panels\"><xul:tabpanel><xul:label value=\"1\"/>"
                    "</xul:tabpanel><xul:tabpanel><xul:label value=\"second panel\"/>"
                    "</xul:tabpanel></xul:tabpanels></xul:tabbox></xul:vbox>");
        settle();
    }
    void TearDown() override {
        if (user) XCloseDisplay(user);
        WidgetTest::TearDown();
    }

    // The order matters: the first sync makes the server process the faked input, the second
    // brings the events it caused into the driver's queue, and pump() then lets the form handle
    // them. False keeps queued events; True would discard them.
    void settle() {
        if (user) XSync(user, False);
        XSync(driver->XDisplay(), False);
        pump();
    }
    // What the server shows after the window painted what changed.
    gui::test::Pixels served(const char* name) {
        settle();
        const gui::test::Pixels shot = x11shot::OnScreen(driver, form);
        edgestest::keep(shot, name);
        return shot;
    }
    // dx and dy count from the widget's top left corner. ClientToScreen changes place itself, so
    // the motion gets screen coordinates; -1 means the screen the pointer is on.
    void pointAt(CWidget* widget, int32_t dx, int32_t dy) {
        TPtr<CPoint> place = new CPoint(widget->Left() + dx, widget->Top() + dy);
        form->ClientToScreen(place);
        XTestFakeMotionEvent(user, -1, place->X(), place->Y(), CurrentTime);
        settle();
    }
    void click() {
        clock.Advance(1000);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        settle();
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        settle();
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
    TPtr<CFormWindow> form;
};

TEST_F(X11Widgets, ACheckBoxShowsItsMarkAndAClickTurnsItOver) {
    CWidget* check = W(form, "check");
    EXPECT_TRUE(widgettest::Marked(served("x11_checkbox_checked"), check));
    pointAt(check, 8, 8);
    click();
    EXPECT_STREQ(check->GetAttributePtr("checked"), "false");
    // Press and release together must run the command once, not once each.
    EXPECT_EQ(Runs("hit()"), 1);
    EXPECT_FALSE(widgettest::Marked(served("x11_checkbox_unchecked"), check));
}

TEST_F(X11Widgets, AToolbarButtonRisesUnderThePointer) {
    CWidget* tool = W(form, "tool");
    EXPECT_EQ(widgettest::EdgeOf(served("x11_toolbar_idle"), tool), "flat");
    pointAt(tool, 20, 10);
    EXPECT_EQ(widgettest::EdgeOf(served("x11_toolbar_hover"), tool), "raised");
    // click() would release the button before a shot could be taken, so press and release are sent
    // apart here.
    clock.Advance(1000);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    EXPECT_EQ(widgettest::EdgeOf(served("x11_toolbar_pressed"), tool), "sunken");
    // The button state belongs to the server and outlasts this window; left down, it would carry
    // over into later tests on the same display.
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    settle();
}

TEST_F(X11Widgets, LabelLinesEndTogetherAndTabsShowTheirPanels) {
    CWidget* lines = W(form, "lines");
    // The value holds two lines, so half the height is one line: 30 gives rows 0 to 14 and 15 to
    // 29.
    const int32_t lineHigh = lines->GetMinHigh() / 2;
    gui::test::Pixels shot = served("x11_label_tabs");
    const widgettest::Extent first = DarkColumns(shot, lines->Left(), lines->Top(), 160, lineHigh);
    const widgettest::Extent second =
        DarkColumns(shot, lines->Left(), lines->Top() + lineHigh, 160, lineHigh);
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(second.Empty());
    // Right alignment: both lines end within a pixel of each other, and the longer one starts
    // further left.
    EXPECT_NEAR(first.last, second.last, 1);
    EXPECT_LT(second.first, first.first);
    CWidget* panels = W(form, "panels");
    const widgettest::Extent before =
        DarkColumns(shot, panels->Left(), panels->Top(), panels->Wide(), panels->High());
    pointAt(W(form, "t2"), 10, W(form, "t2")->High() / 2 + 2);
    click();
    shot = served("x11_tab_second");
    const widgettest::Extent after =
        DarkColumns(shot, panels->Left(), panels->Top(), panels->Wide(), panels->High());
    ASSERT_FALSE(after.Empty());
    // The second panel's text is longer than the "1" of the first, so it reaches further right:
    // with before.last at 10, after.last must be at least 31.
    EXPECT_GT(after.last, before.last + 20);
}

}  // namespace x11widgets_test

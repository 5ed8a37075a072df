// Buttons, check boxes, radios and canvases, driven by injected input: the edge each state
// shows, the "command" a release sends and the attribute script it runs, the mark a check box
// turns over, the one choice of a radio group, and what a canvas hands its script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/xul/widgettest.h"

namespace buttons_test {

using widgettest::Dark;
using widgettest::DarkColumns;
using xultest::Markup;

// The script that the event attributes of the forms call.
const char* kScript = "<xul:script>proc hit?\nreturn true\nendproc</xul:script>";

// Opens small forms, moves and presses an injected mouse over them, and judges the result by the
// pixels shown, the widget's state or attributes, and how often the script "hit()" ran. PointAt
// sets where the pointer is and Press acts at that place, so the pointing has to come first. Some
// tests send a mouse event straight to a widget instead, which lets them pair a target with
// coordinates that lie elsewhere. Others measure or query widgets without any input.
class Buttons : public widgettest::WidgetTest {};

TEST_F(Buttons, TheEdgeFollowsTheStateAndTheClass) {
    // The sizes put the four widgets side by side: tool from x 0 to 59, plain from 60 to 119, menu
    // from 120 to 179 and the empty box from 180. The points used below, 30, 90 and 190, therefore
    // hit tool, plain and the box, and y 40 lies under the 24-pixel row.
    TPtr<CFormWindow> form =
        Open("bar", std::string(kScript) +
                        "<xul:button id=\"tool\" class=\"TOOLBAR\" label=\"Tool\" "
                        "size=\"60,24\" oncommand=\"hit()\"/>"
                        "<xul:button id=\"plain\" label=\"Plain\" size=\"60,24\"/>"
                        "<xul:button id=\"menu\" class=\"menubar\" label=\"Menu\" size=\"60,24\"/>"
                        "<xul:box id=\"away\" width=\"40\" height=\"24\"/>");
    auto* tool = static_cast<CWButton*>(W(form, "tool"));
    CWidget* plain = W(form, "plain");
    CWidget* menu = W(form, "menu");
    // The class word is matched without regard to case. Toolbar and menubar buttons are flat when
    // idle, while a button without a class is raised.
    EXPECT_EQ(tool->getClassAttribute(), bkToolbar);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_idle"), tool), "flat");
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_idle"), plain), "raised");
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_idle"), menu), "flat");
    // Under the mouse a flat button rises at once.
    PointAt(form, 30, 12);
    EXPECT_EQ(tool->GetState(), CWButton::stOver);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_hover"), tool), "raised");
    Press(true);
    EXPECT_EQ(tool->GetState(), CWButton::stPressed);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_pressed"), tool), "sunken");
    // The press alone runs nothing; the command waits for the release.
    EXPECT_EQ(Runs("hit()"), 0);
    // Pressed, out and back: 3, 5, 4.
    PointAt(form, 30, 40);
    PointAt(form, 30, 12);
    EXPECT_EQ(tool->GetState(), CWButton::stPressedOver);
    // The pointer is now over another widget with the button still down. The tool button keeps the
    // press in mind but no longer looks sunken.
    PointAt(form, 190, 12);
    EXPECT_EQ(tool->GetState(), CWButton::stPressedOut);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_pressed_out"), tool), "raised");
    PointAt(form, 30, 12);
    EXPECT_EQ(tool->GetState(), CWButton::stPressedOver);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_pressed_back"), tool), "sunken");
    Press(false);
    // The state goes straight to idle although the pointer is still on the button, and the command
    // has run once for the whole press, trips outside included.
    EXPECT_EQ(tool->GetState(), CWButton::stIdle);
    EXPECT_EQ(Runs("hit()"), 1);
    // The release leaves the button idle until the mouse moves over it again.
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_released"), tool), "flat");
    // One pixel is enough: it is the movement that brings the hover state back, not the position.
    PointAt(form, 31, 12);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_over_again"), tool), "raised");
    PointAt(form, 190, 12);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_left"), tool), "flat");
    // A plain button is raised under the mouse too, and sunken only while pressed.
    PointAt(form, 90, 12);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_plain_hover"), plain), "raised");
    Press(true);
    EXPECT_EQ(widgettest::EdgeOf(Shown(form, "buttons_plain_pressed"), plain), "sunken");
    // Lets the injected button go again, so the test does not end in the middle of a press.
    Press(false);
}

TEST_F(Buttons, AReleaseSendsCommandWhereverThePointerIs) {
    TPtr<CFormWindow> form = Open(
        "release", std::string(kScript) + "<xul:button id=\"b\" label=\"B\" oncommand=\"hit()\"/>");
    CWidget* button = W(form, "b");
    std::vector<std::string> types;
    // Dispatches to the button itself, so no search for the widget under the point takes place and
    // x and y are just data in the event.
    const auto send = [&](const char* type, int32_t x, int32_t y) {
        TPtr<CMouseEvent> mouse = new CMouseEvent;
        mouse->InitMouseEvent(type, true, true, 0, 0, 0, x, y, false, false, false, false, 0,
                              TPtr<CNode>(button));
        button->DispatchEvent(mouse.Ptr());
    };
    send("mousedown", 1, 1);
    // The point is far outside the button, yet the release still sends the command and returns the
    // state to idle.
    send("mouseup", 500, 500);
    EXPECT_EQ(Runs("hit()"), 1);
    EXPECT_EQ(static_cast<CWButton*>(button)->GetState(), CWButton::stIdle);
}

TEST_F(Buttons, LabelsAndChildren) {
    TPtr<CFormWindow> window = Window("sizes");
    // The line break is written as character references because an XML parser turns literal line
    // ends in an attribute into blanks; written this way, both CR and LF reach the label.
    TPtr<CFormDocument> document =
        Document(window, Markup("hbox", "id=\"root\"",
                                "<xul:button id=\"two\" label=\"A&#13;&#10;B\" margins=\"3,1\"/>"
                                "<xul:button id=\"kids\" label=\"ignored label\" margins=\"2\">"
                                "<xul:box width=\"30\" height=\"12\"/></xul:button>"));
    CWidget* root = ById(document, "root");
    // The attributes must be in the fields before SetMinSize measures, since margins and label
    // feed the minimum size.
    root->ValidateForm();
    root->SetMinSize();
    auto* two = static_cast<CWButton*>(ById(document, "two"));
    // The expected sizes are built from this font's own measurements, so they hold for whatever
    // font the machine supplies.
    TPtr<CFont> shown = two->GetWidgetFont();
    // CR and LF each break: three lines high; raised (2 pixels) on each side.
    EXPECT_EQ(two->GetMinHigh(), 3 * shown->GetTextHigh() + 2 + 4);
    // The wider of the two lines, plus the left and right margins of 3 each, plus 2 pixels of edge
    // on either side: the 6 and the 4.
    EXPECT_EQ(two->GetMinWide(),
              std::max(shown->GetTextWide("A", -1), shown->GetTextWide("B", -1)) + 6 + 4);
    // A button with children is a row: its label counts for nothing.
    EXPECT_EQ(ById(document, "kids")->GetMinWide(), 2 + 30 + 2 + 2);
    // A single margin of 2 applies to left and right and leaves top and bottom at 0, so the height
    // is just the 12 of the box inside.
    EXPECT_EQ(ById(document, "kids")->GetMinHigh(), 12);
}

TEST_F(Buttons, CheckBoxesAndRadiosAreNeitherButtonsNorBoxes) {
    TPtr<CFormWindow> window = Window("types");
    TPtr<CElement> box = CWidget::NewWidget(window, "xul:checkbox");
    TPtr<CElement> radio = CWidget::NewWidget(window, "xul:radio");
    // Isa answers for a widget's own kind and for the kinds it is built on. A check box is no
    // iWButton, so code that casts to CWButton after such a test will pass it by, whereas a button
    // also counts as a box.
    EXPECT_TRUE(box->Isa(iWCheckBox) && box->Isa(iWidget));
    EXPECT_FALSE(box->Isa(iWButton) || box->Isa(iWBox));
    EXPECT_TRUE(radio->Isa(iWRadio) && radio->Isa(iWidget));
    EXPECT_FALSE(radio->Isa(iWCheckBox) || radio->Isa(iWButton));
    EXPECT_TRUE(CWidget::NewWidget(window, "xul:button")->Isa(iWBox));
}

TEST_F(Buttons, LongAttributeValuesAreTakenWhole) {
    const std::string yes = "yes" + std::string(600, ' ');
    const std::string long_ = std::string(600, 'x');
    TPtr<CFormWindow> window = Window("long");
    TPtr<CFormDocument> document =
        Document(window, Markup("hbox", "id=\"root\"",
                                "<xul:checkbox id=\"c\" checked=\"" + long_ +
                                    "\"/>"
                                    "<xul:radio id=\"r\" selected=\"" +
                                    long_ +
                                    "\"/>"
                                    "<xul:button id=\"b\" class=\"" +
                                    long_ + "\" default=\"" + long_ + "\"/>"));
    ById(document, "root")->ValidateForm();
    // Six hundred x's match no known word, so the flags read as off and the class as bkPlain.
    EXPECT_FALSE(static_cast<CWCheckBox*>(ById(document, "c"))->getCheckedAttribute());
    EXPECT_FALSE(static_cast<CWRadio*>(ById(document, "r"))->getCheckedAttribute());
    EXPECT_EQ(static_cast<CWButton*>(ById(document, "b"))->getClassAttribute(), bkPlain);
    EXPECT_FALSE(static_cast<CWButton*>(ById(document, "b"))->getDefaultAttribute());
}

// Adds nothing to the fixture; it groups the check box and radio tests under a suite name of their
// own.
class CheckBoxes : public Buttons {};

TEST_F(CheckBoxes, ACheckedBoxShowsItsMarkAndAClickTurnsItOver) {
    TPtr<CFormWindow> form = Open(
        "checks", std::string(kScript) +
                      "<xul:vbox><xul:checkbox id=\"yes\" checked=\"YES\" label=\"Yes\" "
                      "oncommand=\"hit()\"/><xul:checkbox id=\"no\" label=\"No\"/></xul:vbox>");
    CWidget* yes = W(form, "yes");
    CWidget* no = W(form, "no");
    gui::test::Pixels shot = Shown(form, "checkbox_checked");
    EXPECT_TRUE(widgettest::Marked(shot, yes));
    EXPECT_FALSE(widgettest::Marked(shot, no));
    // The label stands right of the mark box.
    const int32_t labelLeft = yes->Left() + yes->GetWidgetFont()->GetTextHigh() + 2;
    // The search starts 18 pixels in so that the dark outline and mark of the box do not count.
    // The first dark column found is then the label's, and it must not lie left of the box, which
    // is one text height wide, plus a gap of 2.
    EXPECT_GE(DarkColumns(shot, yes->Left() + 18, yes->Top(), yes->Wide(), yes->High()).first,
              labelLeft);
    ClickAt(form, yes->Left() + 8, yes->Top() + 8);
    // The click writes a plain "false" or "true", whatever spelling the markup had; here "YES"
    // becomes "false" and the next click makes it "true".
    EXPECT_STREQ(yes->GetAttributePtr("checked"), "false");
    // One run for each click, in whichever direction the mark turns.
    EXPECT_EQ(Runs("hit()"), 1);
    EXPECT_FALSE(widgettest::Marked(Shown(form, "checkbox_unchecked"), yes));
    ClickAt(form, yes->Left() + 8, yes->Top() + 8);
    EXPECT_STREQ(yes->GetAttributePtr("checked"), "true");
    EXPECT_EQ(Runs("hit()"), 2);
    EXPECT_TRUE(widgettest::Marked(Shown(form, "checkbox_again"), yes));
}

TEST_F(CheckBoxes, AReleaseElsewhereLeavesTheMarkButSendsCommand) {
    TPtr<CFormWindow> form =
        Open("elsewhere", std::string(kScript) +
                              "<xul:checkbox id=\"c\" checked=\"true\" oncommand=\"hit()\"/>");
    CWidget* box = W(form, "c");
    TPtr<CMouseEvent> up = new CMouseEvent;
    // The event names the box as its target but carries the point 300, 300, which is off it, and
    // no press came before.
    up->InitMouseEvent("mouseup", true, true, 0, 0, 0, 300, 300, false, false, false, false, 0,
                       TPtr<CNode>(box));
    box->DispatchEvent(up.Ptr());
    // The mark turns over for a release inside the box, while the command goes out regardless of
    // the point.
    EXPECT_STREQ(box->GetAttributePtr("checked"), "true");
    EXPECT_EQ(Runs("hit()"), 1);
}

TEST_F(CheckBoxes, ARadioGroupKeepsOneChoice) {
    TPtr<CFormWindow> form = Open("radios",
                                  "<xul:radiogroup id=\"g\"><xul:radio id=\"a\" label=\"Alpha\"/>"
                                  "<xul:radio id=\"b\" label=\"Beta\" selected=\"true\"/>"
                                  "<xul:radio id=\"c\" label=\"Gamma\"/></xul:radiogroup>");
    CWidget* radios[] = {W(form, "a"), W(form, "b"), W(form, "c")};
    // Reads the group from the picture rather than from the attributes, one character for each
    // radio: "-o-" means that the second alone is dotted.
    const auto dotted = [&](const gui::test::Pixels& shot) {
        std::string shown;
        for (CWidget* radio : radios) {
            // The dot: 4 x 4 at the circle's centre, half the radio's height from its left.
            const int32_t cx = radio->Left() + radio->High() / 2;
            // With a height of 16 and the corner at 0, the centre is 8 and the square covers 6 to
            // 9, well inside the circle, so its outline is not taken for a dot.
            const int32_t cy = radio->Top() + radio->High() / 2;
            shown += DarkColumns(shot, cx - 2, cy - 2, 4, 4).Empty() ? "-" : "o";
        }
        return shown;
    };
    EXPECT_EQ(dotted(Shown(form, "radios_start")), "-o-");
    ClickAt(form, radios[0]->Left() + 4, radios[0]->Top() + radios[0]->High() / 2);
    EXPECT_EQ(dotted(Shown(form, "radios_first")), "o--");
    ClickAt(form, radios[2]->Left() + 4, radios[2]->Top() + radios[2]->High() / 2);
    EXPECT_EQ(dotted(Shown(form, "radios_third")), "--o");
    // The radio that loses the choice has the attribute set to "false" rather than removed, so the
    // text alone tells the two apart.
    EXPECT_STREQ(radios[0]->GetAttributePtr("selected"), "false");
    EXPECT_STREQ(radios[2]->GetAttributePtr("selected"), "true");
    // A click on the chosen radio keeps it.
    ClickAt(form, radios[2]->Left() + 4, radios[2]->Top() + radios[2]->High() / 2);
    EXPECT_EQ(dotted(Shown(form, "radios_again")), "--o");
}

TEST_F(Buttons, ACanvasFillsAndHandsItsScriptAPaintEvent) {
    std::vector<std::string> painted;
    CAtom* surface = nullptr;
    // Stands in for the script at the moment it is run. It has to be set before the form opens, or
    // the first paint could go by unrecorded.
    zintra->onRun = [&](const std::string& code) {
        if (code != "drawn()") return;
        // While the script runs, the system's window is the one whose event is being handled, so
        // the paint event and the surface in its detail are reached through it.
        auto* running = static_cast<CFormWindow*>(CSystem::GetInstance()->Window());
        auto* event = static_cast<CCustomEvent*>(running->Event());
        painted.push_back(event->Type().value_or(""));
        surface = event->Detail();
    };
    TPtr<CFormWindow> form =
        Open("canvas", std::string(kScript) +
                           "<xul:canvas id=\"plain\" size=\"30,20\" onpaint=\"drawn()\"/>"
                           "<xul:canvas id=\"red\" size=\"30,20\" bgcolor=\"#FF0000\"/>"
                           "<xul:label id=\"after\" value=\"After\"/>");
    const gui::test::Pixels shot = Shown(form, "canvas");
    // An empty list ends the test here, before its first entry is read.
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted[0], "paint");
    EXPECT_TRUE(surface && surface->Isa(iCanvas));
    CWidget* red = W(form, "red");
    // A canvas without a background colour is filled white.
    EXPECT_EQ(shot.ColorAt(W(form, "plain")->Left() + 5, 5), gui::RGB(255, 255, 255));
    // This point and the next lie close to opposite corners of the 30 by 20 canvas, which shows
    // that the colour fills all of it.
    EXPECT_EQ(shot.ColorAt(red->Left() + 1, 1), gui::RGB(255, 0, 0));
    EXPECT_EQ(shot.ColorAt(red->Left() + 28, 18), gui::RGB(255, 0, 0));
    // The widgets after a canvas still paint beyond its rectangle.
    CWidget* after = W(form, "after");
    EXPECT_FALSE(
        DarkColumns(shot, after->Left(), after->Top(), after->Wide(), after->High()).Empty());
    // Once per repaint.
    const size_t before = painted.size();
    // The repaint is merely requested here; pump handles the waiting events, and the count is
    // compared after that.
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    EXPECT_EQ(painted.size(), before + 1);
}

}  // namespace buttons_test

// The text box's mouse, scrolling and caret, headless: the first click only focuses and places
// the caret, a held button marks on the widget timer's ticks and scrolls while the mouse rests
// past the field's end, the release goes to the field wherever it happens, and the caret stays
// in sight.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/input.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/texttest.h"

namespace textboxmouse_test {

using texttest::cmd;

class TextBoxMouse : public texttest::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        form = open(
            "<xul:textbox id=\"t\" width=\"120\" edge=\"sunken\"/>"
            "<xul:box id=\"b\" width=\"200\" height=\"30\"/>");
        box = widget<CWTextBox>(form, "t");
        ASSERT_TRUE(box);
        box->SetAttribute("value", kValue);
    }
    void TearDown() override {
        gui::InputButton(gui::Button::Left, false);
        TextWidgetTest::TearDown();
    }

    // The screen point in the middle of the value's character at the column, as it stands
    // with the first shown character first.
    TPtr<CPoint> atChar(int32_t column, int32_t first = 0) {
        CFont* font = box->GetWidgetFont().Ptr();
        const std::string value = kValue;
        const int32_t x = box->Left() + 3 +
                          font->GetTextWide(value.c_str() + first, int16_t(column - first)) +
                          font->GetTextWide(value.c_str() + column, 1) / 2;
        TPtr<CPoint> point = new CPoint(x, box->Top() + 6);
        form->ClientToScreen(point);
        return point;
    }
    void moveTo(TPtr<CPoint> point) {
        gui::test::MouseMove(point->X(), point->Y());
        pump();
    }
    void button(bool down) {
        gui::InputButton(gui::Button::Left, down);
        pump();
    }
    // One poll of the form window: the mouse timer's tick.
    void tick() {
        clock.Advance(30);
        pump();
    }

    static constexpr const char* kValue = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    TPtr<CFormWindow> form;
    CWTextBox* box = nullptr;
};

TEST_F(TextBoxMouse, TheFirstClickFocusesAndPlacesTheCaret) {
    moveTo(atChar(3));
    button(true);
    EXPECT_TRUE(box->Active());
    EXPECT_EQ(box->GetCaretChar(), 3);
    // No marking timer on the first press.
    EXPECT_EQ(timers->Number(), 0);
    button(false);
    EXPECT_FALSE(form->GetMouseHolder());
    EXPECT_EQ(box->GetMarkBegin(), -1);
    // The caret is drawn before its character.
    CFont* font = box->GetWidgetFont().Ptr();
    EXPECT_EQ(box->GetCaretX(), box->Left() + 3 + font->GetTextWide(kValue, 3));
}

TEST_F(TextBoxMouse, AHeldButtonMarksAndScrollsWhileTheMouseRests) {
    form->SetKeyFocus(box);
    moveTo(atChar(2));
    button(true);
    EXPECT_EQ(form->GetMouseHolder(), box);
    EXPECT_EQ(timers->Number(), 1);
    tick();
    moveTo(atChar(6));
    tick();
    EXPECT_EQ(box->GetMarkBegin(), 2);
    EXPECT_EQ(box->GetMarkEnd(), 6);
    // Past the right end: the mark reaches the last shown character, and every tick while the
    // mouse rests there scrolls one character and marks further.
    TPtr<CPoint> outside = atChar(2);
    outside->Set(outside->X() + 400, outside->Y());
    moveTo(outside);
    tick();
    const int32_t first = box->GetFirstChar();
    const int32_t end = box->GetMarkEnd();
    EXPECT_GT(end, 6);
    for (int32_t n = 0; n < 5; ++n) tick();
    EXPECT_EQ(box->GetFirstChar(), first + 5);
    EXPECT_GT(box->GetMarkEnd(), end);
    EXPECT_EQ(box->GetMarkBegin(), 2);
    // Released outside the field, the release still reaches it.
    button(false);
    EXPECT_FALSE(box->Selecting());
    EXPECT_FALSE(form->GetMouseHolder());
    EXPECT_EQ(timers->Number(), 0);
    const int32_t marked = box->GetMarkEnd();
    tick();
    EXPECT_EQ(box->GetMarkEnd(), marked);
}

TEST_F(TextBoxMouse, AMouseTimeEventMarksAsATickDoes) {
    form->SetKeyFocus(box);
    moveTo(atChar(1));
    button(true);
    moveTo(atChar(1));
    texttest::TextWidgetTest::custom(box, evtWidgetMouseTime);
    moveTo(atChar(4));
    texttest::TextWidgetTest::custom(box, evtWidgetMouseTime);
    EXPECT_EQ(box->GetMarkBegin(), 1);
    EXPECT_EQ(box->GetMarkEnd(), 4);
    // Back before the anchor, the mark runs from the mouse to the anchor.
    moveTo(atChar(0));
    texttest::TextWidgetTest::custom(box, evtWidgetMouseTime);
    EXPECT_EQ(box->GetMarkBegin(), 0);
    EXPECT_EQ(box->GetMarkEnd(), 1);
    button(false);
}

TEST_F(TextBoxMouse, TheCaretStaysInSight) {
    form->SetKeyFocus(box);
    type(box, cmd(ED_LASTINLINE));
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    const int32_t first = box->GetFirstChar();
    ASSERT_GT(first, 12);
    CFont* font = box->GetWidgetFont().Ptr();
    const std::string value = kValue;
    // The caret at the end stands inside the field, and one character more would not fit.
    const int32_t inner = box->Wide() - 6;
    EXPECT_LE(font->GetTextWide(kValue + first, int16_t(value.size() - first)), inner);
    EXPECT_GT(font->GetTextWide(kValue + first - 1, int16_t(value.size() - first + 1)), inner);
    // Left of the first shown character, the view goes back ten characters.
    std::string left;
    for (int32_t n = int32_t(value.size()); n > first - 1; --n) left += cmd(ED_LEFTCHAR);
    type(box, left);
    pump();
    EXPECT_EQ(box->GetFirstChar(), first - 10);
    EXPECT_EQ(box->GetCaretX(), box->Left() + 3 + font->GetTextWide(kValue + first - 10, 9));
    edgestest::keep(gui::test::ReadWindow(form->GetWindowPtr()), "textbox_scrolled");
}

}  // namespace textboxmouse_test

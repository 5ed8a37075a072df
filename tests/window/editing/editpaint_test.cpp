// What the edit field draws, read back from its pixels: the marked block in the mark colours,
// masked and right-aligned text, and the caret's bar after the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/testdriver.h"
#include "tests/window/editing/edittest.h"
#include "window/editing/editwin.h"

namespace editpaint_test {

using edittest::EditField;

// The leftmost and rightmost columns of the row that hold a pixel of the colour; -1 when none
// does. The top row of the text cell holds no glyph's ink, only its background.
std::pair<int32_t, int32_t> spanOf(const gui::test::Pixels& p, gui::COLORREF color, int32_t y = 4) {
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t x = 0; x < p.width; ++x) {
        if (p.ColorAt(x, y) != color) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

// Whether some pixel of the column differs from the colour.
bool inkIn(const gui::test::Pixels& p, int32_t x, gui::COLORREF background) {
    for (int32_t y = 0; y < p.height; ++y) {
        if (p.ColorAt(x, y) != background) return true;
    }
    return false;
}

constexpr gui::COLORREF kWhite = gui::RGB(255, 255, 255);
constexpr gui::COLORREF kLightGrey = gui::RGB(192, 192, 192);

TEST_F(EditField, TheBlockIsDrawnInTheMarkColours) {
    make("abcdefgh", 200);
    field->Select(2, 5);
    const gui::test::Pixels p = shot("editfield_block");
    ASSERT_GT(p.width, 0);
    TPtr<CFont> font = field->GetFont();
    const int32_t from = 4 + font->GetTextWide("abcdefgh", 2);
    const int32_t to = 4 + font->GetTextWide("abcdefgh", 5);
    const auto [first, last] = spanOf(p, kLightGrey);
    EXPECT_EQ(first, from);
    EXPECT_EQ(last, to - 1);
    // Nothing marked: no grey at all.
    field->Select(0, 0);
    EXPECT_EQ(spanOf(shot("editfield_noblock"), kLightGrey).first, -1);
}

TEST_F(EditField, MaskedTextShowsAStarPerCharacter) {
    make("a\xC3\xA9z", 200, WDW_CENTER);
    const gui::test::Pixels masked = shot("editfield_masked");
    field->Close();
    make("***", 200);
    const gui::test::Pixels stars = shot("editfield_stars");
    ASSERT_EQ(masked.argb.size(), stars.argb.size());
    EXPECT_TRUE(masked.argb == stars.argb);
}

TEST_F(EditField, RightAlignedTextEndsFourPixelsFromTheEdge) {
    make("abc", 200, WDW_RIGHT);
    const gui::test::Pixels p = shot("editfield_right");
    const gui::COLORREF back = p.ColorAt(0, 0);
    EXPECT_FALSE(inkIn(p, 4, back));
    EXPECT_FALSE(inkIn(p, p.width - 4, back));
    const int32_t wide = field->GetFont()->GetTextWide("abc", 3);
    bool ink = false;
    for (int32_t x = p.width - 4 - wide; x < p.width - 4; ++x) ink = ink || inkIn(p, x, back);
    EXPECT_TRUE(ink);
}

TEST_F(EditField, TheActiveFieldShowsItsCaretAfterTheText) {
    make("abc", 200);
    activate();
    field->Select(0, 0);
    const gui::test::Pixels p = shot("editfield_caret");
    const int32_t x = field->GetCaretX();
    EXPECT_EQ(x, 4 + field->GetFont()->GetTextWide("abc", 3));
    // The bar inverts the white background.
    EXPECT_EQ(p.ColorAt(x, 6), gui::RGB(0, 0, 0));
    EXPECT_EQ(p.ColorAt(x + 2, 6), kWhite);
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_DEACTIVATE, nullptr, 0);
    EXPECT_EQ(shot("editfield_inactive").ColorAt(x, 6), kWhite);
}

}  // namespace editpaint_test

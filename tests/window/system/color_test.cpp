/*
 * Checks how colours are read from texts, numbers and components, and what they draw. A CColor is
 * tested in two ways: by equality, which compares the stored word, and by GetColor, which gives
 * the drawn value with red in the lowest byte. The two can differ, since a system colour and a
 * plain one may draw alike without being equal. Each test makes its own objects; the system
 * colours are read from the platform while it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gui/syscolor.h"
#include "window/wendra.h"

namespace {

// Added to a small index, this bit selects a table entry instead of a plain RGB value.
constexpr uint32_t kColorMarker = 0x80000000;

struct ColorTextCase {
    const char* text;
    uint32_t number;      // a colour number that gives the same word
    gui::COLORREF drawn;  // what it draws with the standard scheme
};

TEST(Color, TextsAndNumbersGiveTheirWords) {
    const gui::COLORREF window = gui::GetSysColor(gui::COLOR_WINDOW);
    // Digits that are not hexadecimal count as zero, so "#FFzz10" reads as FF0010. Unknown, empty
    // or too short texts give black.
    const ColorTextCase cases[] = {
        {"#FF0000", 0xFF0000, 0x0000FF},
        {"!FF0000", 0xFF0000, 0x0000FF},
        {"#00ff00", 0x00FF00, 0x00FF00},
        {"red", 0xAA0000, 0x0000AA},
        {"LtRed", 0xFF0000, 0x0000FF},
        {"crimson", 0xDC143C, 0x3C14DC},
        {"LightSalmon", 0xFFA07A, 0x7AA0FF},
        {"DARKSLATEGREY", 0x2F4F4F, 0x4F4F2F},
        {"Sunflower", 0x00BBFF, 0xFFBB00},
        {"window", kColorMarker + 5, window},
        {"SCROLLBAR", kColorMarker + 5, window},
        {"3DHILIGHT", kColorMarker + 22, gui::GetSysColor(gui::COLOR_3DLIGHT)},
        {"BTNHILIGHT", kColorMarker + 20, gui::GetSysColor(gui::COLOR_BTNHIGHLIGHT)},
        {"unknown", 0, 0},
        {"", 0, 0},
        {"#F", 0, 0},
        {"#FFzz10", 0xFF0010, 0x1000FF},
    };
    for (const ColorTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        CColor colour(c.text);
        EXPECT_EQ(colour.GetColor(), c.drawn);
        // Number 20 is left out because, as a number, it becomes entry 22, as the next test shows,
        // while the text "BTNHILIGHT" keeps its own entry.
        if (c.number != kColorMarker + 20) {
            EXPECT_TRUE(colour == CColor(c.number));
        }
    }
}

TEST(Color, NumbersMapAsTheTableSays) {
    const struct {
        uint32_t number;
        uint32_t same;
        gui::COLORREF drawn;
    } cases[] = {
        {kColorMarker + 0x14, kColorMarker + 0x16, gui::GetSysColor(gui::COLOR_3DLIGHT)},
        {0xFF, 0xFF, 0xFF0000},
        {0xAB123456, 0x123456, 0x563412},
        {kColorMarker + 0x35, 0xFF0000, 0x0000FF},
        {kColorMarker + 0x3A, 0x00FFFF, 0xFFFF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CColor colour(c.number);
        EXPECT_TRUE(colour == CColor(c.same));
        EXPECT_EQ(colour.GetColor(), c.drawn);
    }
}

TEST(Color, AMarkerDiffersFromTheValueItDraws) {
    CColor window("WINDOW");
    EXPECT_TRUE(window == CColor("window"));
    // Picks the plain colour that draws like the window colour, so only the stored words can
    // differ.
    CColor same(gui::GetSysColor(gui::COLOR_WINDOW) == 0xFFFFFF ? "#FFFFFF" : "#000000");
    ASSERT_EQ(same.GetColor(), window.GetColor());
    EXPECT_TRUE(window != same);
}

TEST(Color, ComponentsAndCopies) {
    EXPECT_EQ(CColor(uint16_t(0x1FF), uint16_t(2), uint16_t(3)).GetColor(), 0x0302FFu);
    // 0.5 * 255 = 127.5 is cut to 0x7F. Likewise 2.0 gives 510, or 0x1FE, whose low byte is 0xFE.
    EXPECT_EQ(CColor(0.5f, 1.0f, 0.0f).GetColor(), 0x00FF7Fu);
    // Out of range from a script: the low byte, and nothing undefined.
    EXPECT_EQ(CColor(2.0f, -1.0f, std::nanf("")).GetColor(), 0x0001FEu);
    // The shift drops the red byte, so only green and blue are checked.
    EXPECT_EQ(CColor(1e30f, 0.0f, 0.0f).GetColor() >> 8, 0u);
    EXPECT_EQ(CColor(TPtr<CColor>()).GetColor(), 0u);
    TPtr<CColor> window = new CColor("window");
    EXPECT_TRUE(CColor(window) == *window);
    EXPECT_EQ(CColor(static_cast<const char*>(nullptr)).GetColor(), 0u);
    // A system colour is not changed by ColorHLS.
    window->ColorHLS(1.0f, 0.5f, 0.5f);
    EXPECT_TRUE(CColor("window") == *window);
}

TEST(Color, TheNameTableIsSearchedWithoutCase) {
    // The result has red lowest, so F0F8FF comes back as FFF8F0.
    EXPECT_EQ(CColor::searchColorName("aliceblue"), 0xFFF8F0u);
    EXPECT_EQ(CColor::searchColorName("WAVE"), 0x000006u);
    EXPECT_EQ(CColor::searchColorName("Wave2"), 0u);
    EXPECT_EQ(CColor::searchColorName(nullptr), 0u);
}

// Texts from preferences and scripts may be of any length.
TEST(Color, LongTextsAreReadWhole) {
    std::string padded = "#FF0000" + std::string(600, ' ');
    EXPECT_EQ(CColor(padded.c_str()).GetColor(), 0x0000FFu);
    std::string longName(1024, 'a');
    EXPECT_EQ(CColor(longName.c_str()).GetColor(), 0u);
    // A known name followed by more letters must not match by its beginning.
    std::string nearName = "crimson" + std::string(600, 'x');
    EXPECT_EQ(CColor(nearName.c_str()).GetColor(), 0u);
}

TEST(ColorPair, SharesItsColours) {
    TPtr<CColor> fore = new CColor("red");
    TPtr<CColor> back = new CColor("window");
    TPtr<CColorPair> pair = new CColorPair(fore, back);
    CColorPair copy(pair);
    // Comparing pointers shows that the copy holds the same colour objects, not equal ones.
    EXPECT_EQ(copy.GetForeground().Ptr(), fore.Ptr());
    EXPECT_EQ(copy.GetBackground().Ptr(), back.Ptr());
    EXPECT_TRUE(copy.Isa(iColorPair));
    EXPECT_FALSE(CColorPair(TPtr<CColorPair>()).GetForeground());
}

}  // namespace

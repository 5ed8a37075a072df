// The static colours of the system palette, and how a request for entries is cut to it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/syscolor.h"

namespace {

using gui::PALETTEENTRY;

struct PaletteExpect {
    uint32_t index;
    uint8_t red, green, blue;
};

TEST(SystemPalette, StaticColoursSitAtBothEndsAndTheMiddleReadsBlack) {
    std::vector<PALETTEENTRY> all(256);
    // The vector starts zeroed, so black entries look the same before and after the call; the
    // count returned is what tells that all 256 were filled.
    ASSERT_EQ(gui::GetSystemPaletteEntries(0, 256, all.data()), 256u);
    // The rows take in both edges of the middle: 9 and 246 are the static colours beside it, 10
    // and 245 its first and last black entries.
    const PaletteExpect expected[] = {
        {0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},   {8, 192, 220, 192},
        {9, 166, 202, 240},   {10, 0, 0, 0},        {128, 0, 0, 0},       {245, 0, 0, 0},
        {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},
        {252, 0, 0, 255},     {255, 255, 255, 255},
    };
    for (const PaletteExpect& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(all[e.index].peRed, e.red);
        EXPECT_EQ(all[e.index].peGreen, e.green);
        EXPECT_EQ(all[e.index].peBlue, e.blue);
        EXPECT_EQ(all[e.index].peFlags, 0);
    }
}

TEST(SystemPalette, RequestsAreCutAtTheLastEntry) {
    struct Case {
        const char* name;
        // The expected count is what remains of the 256 entries from start, at most count: from
        // 250, ten asked give 256 - 250 = 6.
        uint32_t start, count, copied;
    } cases[] = {
        {"first ten", 0, 10, 10},     {"last ten", 246, 10, 10},
        {"past the end", 250, 10, 6}, {"start beyond the palette", 256, 1, 0},
        {"nothing asked", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One entry more than asked for, so that entries[c.copied] exists even when the whole
        // request is met. Its flags of 4 differ from the 0 that a copied entry carries.
        std::vector<PALETTEENTRY> entries(c.count + 1, PALETTEENTRY{1, 2, 3, 4});
        EXPECT_EQ(gui::GetSystemPaletteEntries(c.start, c.count, entries.data()), c.copied);
        // Nothing is written past what was copied.
        EXPECT_EQ(entries[c.copied].peFlags, 4);
    }
    std::vector<PALETTEENTRY> last(10);
    gui::GetSystemPaletteEntries(246, 10, last.data());
    EXPECT_EQ(last[9].peRed, 255);
    EXPECT_EQ(last[9].peBlue, 255);
    EXPECT_EQ(gui::GetSystemPaletteEntries(0, 10, nullptr), 0u);
}

}  // namespace

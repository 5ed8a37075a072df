// Reading a font's LOGFONT back.
#include <cstring>

#include "tests/platform/gui/drawtest.h"

namespace font_test {

using namespace drawtest;

TEST(FontObject, GetObjectAnswersTheLogfontAsGiven) {
    LOGFONT request = Face("DejaVu Serif", -17, FW_BOLD);
    request.lfItalic = 1;
    request.lfUnderline = 1;
    request.lfWidth = 6;
    Object font(CreateFontIndirect(&request));
    ASSERT_TRUE(font);
    EXPECT_EQ(GetObject(font.get(), 0, nullptr), int32_t(sizeof(LOGFONT)));
    LOGFONT read{};
    ASSERT_EQ(GetObject(font.get(), sizeof read, &read), int32_t(sizeof(LOGFONT)));
    EXPECT_EQ(std::memcmp(&read, &request, sizeof read), 0);
    EXPECT_STREQ(read.lfFaceName, "DejaVu Serif");

    LOGFONT system{};
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof system, &system),
              int32_t(sizeof(LOGFONT)));
    EXPECT_STREQ(system.lfFaceName, "System");
}

TEST(FontObject, GetObjectRefusesWhatItCannotAnswer) {
    LOGFONT request = Face("DejaVu Sans", -12);
    GdiObject* font = CreateFontIndirect(&request);
    ASSERT_TRUE(font);
    LOGFONT read{};
    read.lfHeight = 99;
    // Too small a room copies nothing.
    EXPECT_EQ(GetObject(font, sizeof read - 1, &read), 0);
    EXPECT_EQ(read.lfHeight, 99);
    Object pen(CreatePen(PS_SOLID, 1, kBlack));
    EXPECT_EQ(GetObject(pen.get(), sizeof read, &read), 0);
    EXPECT_EQ(GetObject(nullptr, sizeof read, &read), 0);
    // A selected font outlives its handle, but the handle no longer answers.
    Context dc = Memory(4, 4);
    SelectObject(dc.get(), font);
    DeleteObject(font);
    EXPECT_EQ(GetObject(font, sizeof read, &read), 0);
    EXPECT_EQ(read.lfHeight, 99);
}

}  // namespace font_test

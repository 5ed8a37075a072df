// Reading a font's LOGFONT back, and measuring that remembers what it measured.
#include <cstring>
#include <string>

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

// The width of the text as a font that has measured nothing before gives it: every character
// is new to it, so nothing it remembered can be wrong.
int32_t freshWidth(const std::string& text) {
    LOGFONT request = Face("DejaVu Sans", -15);
    Object font(CreateFontIndirect(&request));
    Context dc = Memory(1, 1);
    SelectObject(dc.get(), font.get());
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(dc.get(), text.data(), int32_t(text.size()), &size));
    return size.cx;
}

TEST(FontObject, RememberedWidthsAreTheWidthsMeasuredAfresh) {
    LOGFONT request = Face("DejaVu Sans", -15);
    Object font(CreateFontIndirect(&request));
    Context dc = Memory(1, 1);
    SelectObject(dc.get(), font.get());
    const std::string texts[] = {
        "Hello",
        "Hello",
        "Hello world, again",
        "Hello world, again and again",
        // UTF-8 and Latin-1 bytes among known ones.
        "Hello \xC3\xA9t\xC3\xA9",
        "Hello \xE9t\xE9",
        "\xE9",
        // A byte not met yet among known ones: in an eight-byte read (last, first, inside), in
        // the four-byte read after one, and in the bytes read one by one.
        "lllllllQ",
        "Wlllllll",
        "lllXllll",
        "llllllllllYl",
        "lllllllllllllZ",
        "lllllllllllllZ",
        "",
        std::string(5000, 'e'),
        std::string(5000, 'e') + "Z",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 30));
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(dc.get(), text.data(), int32_t(text.size()), &size));
        EXPECT_EQ(size.cx, freshWidth(text));
    }
}

}  // namespace font_test

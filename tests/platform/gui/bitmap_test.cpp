// Bitmaps from tests/data/gui draw exactly the pixels FreeImage reads from them.
#include <FreeImage.h>

#include "platform/gui/bitmap.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/support/scratch.h"

namespace {

using namespace drawtest;

// Loads picture files, draws them into memory contexts and compares the result pixel by pixel with
// the colours FreeImage reports for the same bits. The contexts are larger than the pictures, so
// drawing past an edge would show on the white around them. Further tests cover alpha blending, a
// redraw after the bits have changed, and unreadable files, which must give no bitmap.
std::string fixture(const char* name) { return std::string(TL_TEST_DATA) + "/gui/" + name; }

// The colour FreeImage gives the pixel, counted from the top row.
COLORREF freeImageColor(FIBITMAP* bits, int32_t x, int32_t y) {
    // FreeImage counts rows from the bottom: in a picture 4 rows high, y = 0 is row 3.
    const unsigned row = FreeImage_GetHeight(bits) - 1 - unsigned(y);
    RGBQUAD c{};
    // FreeImage_GetPixelColor does not serve palette pictures, so their index is looked up in the
    // palette.
    if (FreeImage_GetBPP(bits) <= 8) {
        BYTE index = 0;
        FreeImage_GetPixelIndex(bits, unsigned(x), row, &index);
        c = FreeImage_GetPalette(bits)[index];
    } else {
        FreeImage_GetPixelColor(bits, unsigned(x), row, &c);
    }
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

TEST(Bitmaps, DrawExactlyThePixelsFreeImageReads) {
    const struct {
        const char* file;
        uint32_t bpp;
    } cases[] = {{"rgb24.bmp", 24}, {"palette.gif", 8}, {"rgba.png", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<Bitmap> bitmap = Bitmap::Load(fixture(c.file).c_str());
        ASSERT_TRUE(bitmap);
        // The depths decide which branch of freeImageColor runs: 8 takes the palette, 24 and 32
        // the direct colour.
        EXPECT_EQ(FreeImage_GetBPP(bitmap->Bits()), c.bpp);
        const int32_t w = bitmap->Width();
        const int32_t h = bitmap->Height();
        Context dc = Memory(w + 6, h + 4);
        // The last argument turns blending off, so even rgba.png must show its stored colours
        // unchanged.
        ASSERT_TRUE(DrawBitmap(dc.get(), *bitmap, 3, 2, w, h, 0, 0, false));
        const test::Pixels pixels = test::ReadContext(dc.get());
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(pixels.ColorAt(3 + x, 2 + y), freeImageColor(bitmap->Bits(), x, y))
                    << x << "," << y;
            }
        }
        // The picture starts at (3, 2), so these samples lie just outside its left, right, top and
        // bottom edges.
        ExpectPixels(pixels, {{2, 2, kWhite}, {3 + w, 2, kWhite}, {3, 1, kWhite}, {3, 2 + h, kWhite}});
        // A part from a source offset, cut at the bitmap's edge.
        Context part = Memory(w + 6, h + 4);
        ASSERT_TRUE(DrawBitmap(part.get(), *bitmap, 0, 0, 100, 100, 2, 1, false));
        const test::Pixels cut = test::ReadContext(part.get());
        EXPECT_EQ(cut.ColorAt(0, 0), freeImageColor(bitmap->Bits(), 2, 1));
        // From source (2, 1) there remain w - 2 columns and h - 1 rows, so the last pixel lands at
        // (w - 3, h - 2) and column w - 2 stays white.
        EXPECT_EQ(cut.ColorAt(w - 3, h - 2), freeImageColor(bitmap->Bits(), w - 1, h - 1));
        EXPECT_EQ(cut.ColorAt(w - 2, 0), kWhite);
        // Source column w is the first past the picture, so nothing is left to draw.
        EXPECT_FALSE(DrawBitmap(part.get(), *bitmap, 0, 0, 5, 5, w, 0, false));
        EXPECT_FALSE(DrawBitmap(part.get(), *bitmap, 0, 0, 0, 5, 0, 0, false));
    }
}

TEST(Bitmaps, AlphaBlendsAndChangedPixelsAreReadAgain) {
    std::unique_ptr<Bitmap> bitmap = Bitmap::Load(fixture("rgba.png").c_str());
    ASSERT_TRUE(bitmap);
    Context dc = Memory(8, 8);
    DrawBitmap(dc.get(), *bitmap, 0, 0, 5, 4, 0, 0, true);
    // The first column is fully transparent: the white stays.
    EXPECT_EQ(test::ReadContext(dc.get()).ColorAt(0, 0), kWhite);
    EXPECT_EQ(test::ReadContext(dc.get()).ColorAt(1, 0), freeImageColor(bitmap->Bits(), 1, 0));
    // The pixels change after a first draw: Changed makes the next draw read them.
    RGBQUAD blue{255, 0, 0, 255};
    // Row 3 from the bottom is the top row of this picture of 4 rows, so the change shows at (1,
    // 0).
    FreeImage_SetPixelColor(bitmap->Bits(), 1, 3, &blue);
    bitmap->Changed();
    DrawBitmap(dc.get(), *bitmap, 0, 0, 5, 4, 0, 0, true);
    EXPECT_EQ(test::ReadContext(dc.get()).ColorAt(1, 0), RGB(0, 0, 255));
}

TEST(Bitmaps, DamagedOrMissingFilesFailCleanly) {
    tltest::ScratchDir dir;
    // The text begins with the PNG signature, so a look at the first bytes alone would not reject
    // it.
    tltest::WriteText(dir / "garbage.png", "\x89PNG\r\n\x1a\n this is no picture");
    tltest::WriteText(dir / "empty.bmp", "");
    // The cut files keep a genuine beginning and fail because their data ends early.
    tltest::WriteText(dir / "cut.gif", tltest::ReadText(fixture("palette.gif")).substr(0, 400));
    tltest::WriteText(dir / "cut.png", tltest::ReadText(fixture("rgba.png")).substr(0, 70));
    const std::string names[] = {fixture("damaged.bmp"), dir / "garbage.png", dir / "empty.bmp",
                                 dir / "cut.gif",        dir / "cut.png",     dir / "missing.gif"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Bitmap::Load(name.c_str()));
    }
    EXPECT_FALSE(Bitmap::Load(nullptr));
}

}  // namespace

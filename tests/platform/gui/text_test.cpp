// Text: extents and metrics against cairo's for the same face, UTF-8 and Latin-1 spellings of
// one text, and faces that are not installed.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

#include "tests/platform/gui/drawtest.h"

namespace {

using namespace drawtest;

// The face fontconfig gives for the family, as cairo would draw it at the size, with whole-pixel
// advances as the layer asks for.
cairo_scaled_font_t* cairoFont(const char* family, double size) {
    // The match depends on the order: the configured rules and then the defaults are filled into
    // the pattern before FcFontMatch picks a face. Each pattern is released once it has been used,
    // and the face once the scaled font holds it. The caller owns the result and ends it with
    // cairo_scaled_font_destroy.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
    FcPatternDestroy(found);
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    // With hinted metrics cairo rounds advances and font extents to whole pixels, so the
    // comparison can be exact.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    return scaled;
}

struct FontCase {
    const char* face;
    int32_t height;
    const char* text;
};

TEST(Text, ExtentsAndMetricsAgreeWithCairosForTheSameFace) {
    const FontCase cases[] = {
        {"DejaVu Sans", -16, "Hello, World"},
        {"DejaVu Sans Mono", -13, "fixed width 0123456789"},
        {"DejaVu Serif", -24, "Quick brown fox jumps: WAVY"},
        {"DejaVu Sans", -9, "small"},
    };
    Context dc = Memory(1, 1);
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.face);
        const LOGFONT request = Face(c.face, c.height);
        Object font(CreateFontIndirect(&request));
        ASSERT_TRUE(font);
        SelectObject(dc.get(), font.get());
        // A negative height asks for the size of the letters without the internal leading, so -16
        // stands for a cairo size of 16.
        cairo_scaled_font_t* reference = cairoFont(c.face, -c.height);
        cairo_text_extents_t text;
        cairo_scaled_font_text_extents(reference, c.text, &text);
        cairo_font_extents_t face;
        cairo_scaled_font_extents(reference, &face);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(dc.get(), c.text, int32_t(strlen(c.text)), &size));
        EXPECT_EQ(size.cx, std::lround(text.x_advance));
        TEXTMETRIC m{};
        ASSERT_TRUE(GetTextMetrics(dc.get(), &m));
        EXPECT_EQ(m.tmAscent, std::lround(face.ascent));
        EXPECT_EQ(m.tmDescent, std::lround(face.descent));
        EXPECT_EQ(size.cy, m.tmHeight);
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
        // The height is negative, so this is the cell height less the letter size: a cell of 19 at
        // -16 would have a leading of 3.
        EXPECT_EQ(m.tmInternalLeading, m.tmHeight + c.height);
        cairo_scaled_font_destroy(reference);
        // The context outlives the font, so the font is taken out of it before the Object ends.
        SelectObject(dc.get(), GetStockObject(SYSTEM_FONT));
    }
}

// Draws the text at 2,2 on a fresh context with the font.
test::Pixels drawn(HFONT font, const char* text) {
    Context dc = Memory(120, 30);
    SelectObject(dc.get(), font);
    TextOut(dc.get(), 2, 2, text, int32_t(strlen(text)));
    return test::ReadContext(dc.get());
}

TEST(Text, Utf8AndLatin1FormsDrawTheSameGlyphs) {
    const LOGFONT request = Face("DejaVu Sans", -14);
    Object font(CreateFontIndirect(&request));
    // A hex escape takes every hex digit that follows, so the literals are split before e and b to
    // keep those as letters. The pairs spell the same characters: C3 BC decodes to 0xC0 + 0x3C =
    // 0xFC.
    const struct {
        const char* utf8;
        const char* latin1;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
        {"caf\xC3\xA9 \xC2\xA9 \xC3\x85", "caf\xE9 \xA9 \xC5"},
        // A lone continuation byte and a truncated sequence are Latin-1 too.
        {"a\xC2\x80" "b", "a\x80" "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latin1);
        const test::Pixels utf8 = drawn(font.get(), c.utf8);
        EXPECT_EQ(utf8.argb, drawn(font.get(), c.latin1).argb);
        EXPECT_NE(utf8.argb, drawn(font.get(), "").argb);
    }
    // And a text that is not valid UTF-8 is read byte by byte, not dropped.
    EXPECT_NE(drawn(font.get(), "\xC3").argb, drawn(font.get(), "").argb);
}

TEST(Text, MissingFaceFallsBackAndStillMeasures) {
    LOGFONT unterminated = Face("", -14);
    // Fills all of the name and leaves no terminator, so a reader has to stop at LF_FACESIZE by
    // itself; the trace below does so with strnlen.
    std::fill(std::begin(unterminated.lfFaceName), std::end(unterminated.lfFaceName), 'Q');
    const LOGFONT requests[] = {Face("No Such Face At All", -14), unterminated, Face("", -14),
                                Face("system", 0)};
    const LOGFONT sans = Face("sans-serif", -14);
    Object reference(CreateFontIndirect(&sans));
    Context dc = Memory(1, 1);
    SelectObject(dc.get(), reference.get());
    SIZE expected{};
    GetTextExtentPoint32(dc.get(), "Fallback", 8, &expected);
    for (const LOGFONT& request : requests) {
        SCOPED_TRACE(std::string(request.lfFaceName, strnlen(request.lfFaceName, LF_FACESIZE)));
        Object font(CreateFontIndirect(&request));
        ASSERT_TRUE(font);
        SelectObject(dc.get(), font.get());
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(dc.get(), "Fallback", 8, &size));
        EXPECT_GT(size.cx, 20);
        // A height of 0 lets the layer choose the size, so only the requests for -14 are compared
        // with the sans-serif width.
        if (request.lfHeight == -14) {
            EXPECT_EQ(size.cx, expected.cx);
        }
        EXPECT_NE(drawn(font.get(), "Fallback").argb, drawn(font.get(), "").argb);
        SelectObject(dc.get(), reference.get());
    }
}

TEST(Text, AlignmentAndCurrentPosition) {
    Context dc = Memory(100, 40);
    SIZE size{};
    GetTextExtentPoint32(dc.get(), "Wide", 4, &size);
    // With TA_UPDATECP the text starts at the current position, and the 0,0 given to TextOut is
    // ignored. Drawing moves x on by the width, from 10 to 10 + size.cx, and leaves y alone.
    SetTextAlign(dc.get(), TA_UPDATECP);
    MoveToEx(dc.get(), 10, 5, nullptr);
    TextOut(dc.get(), 0, 0, "Wide", 4);
    POINT at{};
    GetCurrentPositionEx(dc.get(), &at);
    EXPECT_EQ(at.x, 10 + size.cx);
    EXPECT_EQ(at.y, 5);
    // Right-aligned at the right edge: the opaque cell ends exactly there.
    Context right = Memory(100, 40);
    SetBkColor(right.get(), kRed);
    SetTextAlign(right.get(), TA_RIGHT | TA_TOP);
    TextOut(right.get(), 60, 5, "Wide", 4);
    // The cell covers x from 60 - size.cx up to 59: the right edge is exclusive, so column 60 and
    // column 59 - size.cx keep the white of the bitmap.
    ExpectPixels(test::ReadContext(right.get()),
                 {{59, 5, kRed}, {60, 5, kWhite}, {60 - size.cx, 5, kRed}, {59 - size.cx, 5, kWhite}});
}

}  // namespace

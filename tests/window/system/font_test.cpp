// Fonts: opening from faces, records and preferences, the stock system font, measuring against
// the drawing layer's own answers, and fonts kept in named lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/config/prefs.h"
#include "base/core/record.h"
#include "base/dom/xpath.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/support/scratch.h"
#include "tests/window/system/wdtest.h"
#include "window/wendra.h"

namespace font_test {

// Reads back the LOGFONT the platform holds for the font's handle, so a test compares what the
// drawing layer was asked for and not only what CFont remembers. The size check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value; after a failed read the
// caller goes on with whatever the zeroed struct holds.
gui::LOGFONT logFontOf(const CFont& font) {
    gui::LOGFONT read{};
    EXPECT_EQ(gui::GetObject(font.GetFont(), sizeof read, &read), int32_t(sizeof read));
    return read;
}

// What the drawing layer measures for a font in a context of its own.
struct Measured {
    gui::TEXTMETRIC metrics{};
    int32_t width = 0;
    int32_t height = 0;
};

// Selects the font into a fresh one-pixel context, so no state is carried over from another
// measure. The font must be selected before the two queries, as both answer for the font currently
// in the context. The text must not be null, and its length is counted in bytes. The handle stays
// the caller's; only the context is deleted.
Measured measuredByLayer(gui::HFONT font, const char* text) {
    Measured m;
    gui::HDC dc = gui::CreateMemoryDC(1, 1);
    gui::SelectObject(dc, font);
    gui::GetTextMetrics(dc, &m.metrics);
    gui::SIZE size{};
    gui::GetTextExtentPoint32(dc, text, int32_t(std::strlen(text)), &size);
    m.width = size.cx;
    m.height = size.cy;
    gui::DeleteDC(dc);
    return m;
}

class Fonts : public wdtest::WindowTest {};

TEST_F(Fonts, SystemFaceIsTheStockFontAndOutlivesItsFonts) {
    gui::HGDIOBJ stock = gui::GetStockObject(gui::SYSTEM_FONT);
    // Three spellings of one name: the face is matched without regard to case, yet GetFace and the
    // record give back the spelling that was passed in.
    for (const char* face : {"system", "System", "SYSTEM"}) {
        SCOPED_TRACE(face);
        // The pointer lets go of its font at the end of each pass. Since the handle is the shared
        // stock object itself and no copy, a font that deleted it on the way out would break the
        // next pass and the checks after the loop.
        TPtr<CFont> font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, face, 1, 0, 12, false));
        EXPECT_EQ(font->GetFont(), stock);
        EXPECT_STREQ(font->GetFace(), face);
        // Style and size stay in the record although the handle is the same stock font whatever
        // they are: "SYSTEM" gives "SYSTEM,1,0,12".
        EXPECT_EQ(std::string(font->GetFontInfo()), std::string(face) + ",1,0,12");
        EXPECT_GT(font->GetTextWide("Stock", -1), 0);
    }
    // Every font above is gone; the stock font still answers and still measures.
    gui::LOGFONT read{};
    EXPECT_EQ(gui::GetObject(stock, sizeof read, &read), int32_t(sizeof read));
    EXPECT_STREQ(read.lfFaceName, "System");
    EXPECT_GT(measuredByLayer(stock, "Stock").width, 0);
}

// One style number and the LOGFONT fields it must turn into. The style is a sum of bits: 1 is
// bold, 2 italic, 4 underline, so 5 gives bold and underlined and 7 gives all three.
struct StyleCase {
    uint32_t style;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
};

TEST_F(Fonts, FaceStyleAndSizeMakeTheLogfontAndRecord) {
    const StyleCase cases[] = {
        {0, gui::FW_NORMAL, 0, 0}, {1, gui::FW_BOLD, 0, 0}, {2, gui::FW_NORMAL, 1, 0},
        {4, gui::FW_NORMAL, 0, 1}, {5, gui::FW_BOLD, 0, 1}, {7, gui::FW_BOLD, 1, 1},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        TPtr<CFont> font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "Arial", c.style, 0, 16, false));
        const gui::LOGFONT read = logFontOf(*font);
        // A negative lfHeight asks for the height of the characters without internal leading, a
        // positive one for the whole cell. Size 16 must therefore arrive as -16; losing the sign
        // would give smaller letters.
        EXPECT_EQ(read.lfHeight, -16);
        // Width 0 leaves the choice of a matching width to the platform.
        EXPECT_EQ(read.lfWidth, 0);
        EXPECT_EQ(read.lfWeight, c.weight);
        EXPECT_EQ(read.lfItalic, c.italic);
        EXPECT_EQ(read.lfUnderline, c.underline);
        EXPECT_STREQ(read.lfFaceName, "Arial");
        EXPECT_EQ(std::string(font->GetFontInfo()), "Arial," + std::to_string(c.style) + ",0,16");
        EXPECT_EQ(font->GetStyle(), c.style);
        EXPECT_EQ(font->GetWidth(), 0);
        EXPECT_EQ(font->GetPitch(), 16);
        EXPECT_STREQ(font->GetFace(), "Arial");
        EXPECT_EQ(font->Error(), 0u);
    }
    // The width asked for goes into the LOGFONT as well.
    TPtr<CFont> narrow = new CFont;
    ASSERT_TRUE(narrow->Open(nullptr, "DejaVu Sans", 0, 6, 11, false));
    EXPECT_EQ(logFontOf(*narrow).lfWidth, 6);
    EXPECT_STREQ(narrow->GetFontInfo(), "DejaVu Sans,0,6,11");
}

TEST_F(Fonts, UnopenedFontHasNothing) {
    TPtr<CFont> font = new CFont;
    EXPECT_EQ(font->Ima(), iFont);
    EXPECT_EQ(font->GetFont(), nullptr);
    // The texts are empty strings and not null pointers, since EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(font->GetFace(), "");
    EXPECT_STREQ(font->GetFontInfo(), "");
    EXPECT_EQ(font->GetStyle(), 0u);
    EXPECT_EQ(font->GetWidth(), 0);
    EXPECT_EQ(font->GetPitch(), 0);
    // It measures with the system font, as a context with no font of its own does.
    const Measured stock = measuredByLayer(gui::GetStockObject(gui::SYSTEM_FONT), "Plain");
    EXPECT_EQ(font->GetTextWide("Plain", -1), stock.width);
    // Line height is the cell height plus the external leading, here taken from the stock font's
    // metrics because the font has no handle of its own.
    EXPECT_EQ(font->GetLineHigh(), stock.metrics.tmHeight + stock.metrics.tmExternalLeading);
}

TEST_F(Fonts, FacesThatCannotBeOpenedAreRefused) {
    TPtr<CFont> font = new CFont;
    EXPECT_FALSE(font->Open(nullptr, "", 0, 0, 12, false));
    EXPECT_FALSE(font->Open(nullptr, static_cast<const char*>(nullptr), 0, 0, 12, false));
    EXPECT_FALSE(font->Open(nullptr, TPtr<CRecord>(), false));
    // With one argument the record takes its first character as the delimiter. What follows it is
    // ",0,0,12", so the face field is empty and the font is refused just as for an empty name.
    EXPECT_FALSE(font->Open(nullptr, TPtr<CRecord>(new CRecord(",,0,0,12")), false));
    // Four refusals in a row leave the font in the state of one never opened.
    EXPECT_EQ(font->GetFont(), nullptr);
    EXPECT_STREQ(font->GetFontInfo(), "");
}

TEST_F(Fonts, LongFacesAreKeptWholeAndCutOnlyForThePlatform) {
    const std::string face(600, 'Q');
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, face.c_str(), 0, 0, 12, false));
    EXPECT_EQ(std::string(font->GetFace()), face);
    EXPECT_EQ(std::string(font->GetFontInfo()), face + ",0,0,12");
    // LF_FACESIZE counts the closing zero, so one character less fits into the LOGFONT. The 600
    // letters are far past that limit, while the font's own record keeps them all.
    EXPECT_EQ(std::string(logFontOf(*font).lfFaceName), face.substr(0, gui::LF_FACESIZE - 1));
    // The face is not installed: the fallback face still measures.
    EXPECT_GT(font->GetTextWide("Fallback", -1), 0);
}

TEST_F(Fonts, RecordIsCopiedUnderItsOwnDelimiter) {
    TPtr<CRecord> record = new CRecord("|DejaVu Serif|3|0|18");
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, record, false));
    // Field 1 is the face. If the font shared the caller's record and did not copy it, the checks
    // below would read "Changed".
    record->PutField(1, "Changed");
    // The leading bar only names the delimiter and is no part of the text form, but it goes on
    // separating the fields in the copy.
    EXPECT_STREQ(font->GetFontInfo(), "DejaVu Serif|3|0|18");
    EXPECT_STREQ(font->GetFace(), "DejaVu Serif");
    // Style 3 is 1 + 2, which the LOGFONT below shows as bold and italic.
    EXPECT_EQ(font->GetStyle(), 3u);
    EXPECT_EQ(font->GetPitch(), 18);
    const gui::LOGFONT read = logFontOf(*font);
    EXPECT_EQ(read.lfHeight, -18);
    EXPECT_EQ(read.lfWeight, gui::FW_BOLD);
    EXPECT_EQ(read.lfItalic, 1);
    // The text form of one font opens the same font again.
    TPtr<CFont> again = new CFont;
    // With the delimiter given as a second argument the text starts directly with the face. Style
    // 5 is 4 + 1, hence the underline.
    ASSERT_TRUE(again->Open(nullptr, TPtr<CRecord>(new CRecord("Arial,5,0,16", ",")), false));
    EXPECT_STREQ(again->GetFontInfo(), "Arial,5,0,16");
    EXPECT_EQ(logFontOf(*again).lfUnderline, 1);
}

TEST_F(Fonts, FontOpensAgainAndReplacesItsHandle) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "Arial", 5, 0, 16, false));
    // Measuring before the second Open lets the font learn widths of Arial. Any of them kept over
    // the change of face would show up when the same word is measured again below.
    EXPECT_GT(font->GetTextWide("Wide", -1), 0);
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Serif", 0, 0, 30, false));
    EXPECT_EQ(font->Error(), 0u);
    EXPECT_STREQ(font->GetFontInfo(), "DejaVu Serif,0,0,30");
    EXPECT_EQ(logFontOf(*font).lfHeight, -30);
    // Measuring follows the new font.
    EXPECT_EQ(font->GetTextWide("Wide", -1), measuredByLayer(font->GetFont(), "Wide").width);
    // From a font of its own to the stock font, and in the next Open back again. The two kinds of
    // handle differ in ownership, so both directions of replacing are run. Size 0 is accepted for
    // the system face.
    ASSERT_TRUE(font->Open(nullptr, "system", 0, 0, 0, false));
    EXPECT_EQ(font->GetFont(), gui::GetStockObject(gui::SYSTEM_FONT));
    ASSERT_TRUE(font->Open(nullptr, "Arial", 0, 0, 10, false));
    EXPECT_EQ(logFontOf(*font).lfHeight, -10);
}

TEST_F(Fonts, CancelledDialogLeavesTheFontAsItWas) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "Arial", 5, 0, 16, false));
    // Kept to compare by identity: a font rebuilt with the same values would pass the text checks
    // but could have another handle.
    const gui::HFONT handle = font->GetFont();
    // Asking the user: the dialog is cancelled, which is no failure.
    EXPECT_TRUE(font->Open(nullptr, "DejaVu Serif", 1, 0, 20, true));
    EXPECT_TRUE(font->Open(nullptr, TPtr<CRecord>(new CRecord("Courier,2,0,9", ",")), true));
    // The first pass checks the state after the two dialogs above, the second the state after the
    // dialog that the first pass opened at its end.
    for (uint32_t step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(font->GetFont(), handle);
        EXPECT_STREQ(font->GetFace(), "Arial");
        EXPECT_STREQ(font->GetFontInfo(), "Arial,5,0,16");
        EXPECT_EQ(font->GetStyle(), 5u);
        EXPECT_EQ(font->GetPitch(), 16);
        EXPECT_EQ(font->Error(), 0u);
        EXPECT_EQ(logFontOf(*font).lfHeight, -16);
        // Without preferences the plain dialog is asked, and cancelled too.
        EXPECT_TRUE(font->Open(nullptr, "/preferences/windows/font"));
    }
    // A new font cancelled stays without a font.
    TPtr<CFont> fresh = new CFont;
    // Cancelling must not open the font that was offered as the starting point, even when there is
    // no earlier font to keep.
    EXPECT_TRUE(fresh->Open(nullptr, "Arial", 0, 0, 16, true));
    EXPECT_EQ(fresh->GetFont(), nullptr);
    EXPECT_STREQ(fresh->GetFontInfo(), "");
}

TEST_F(Fonts, TextWidthsAreTheLayersForTheCountAsked) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 14, false));
    const char* text = "Measured text";
    const int32_t whole = measuredByLayer(font->GetFont(), text).width;
    // Without this a layer that measures nothing would let the cases agree on 0.
    ASSERT_GT(whole, 0);
    // A negative n measures up to the closing zero, whatever its value; otherwise n is the largest
    // number of bytes to measure.
    struct WideCase {
        const char* text;
        int16_t n;
        int32_t width;
    };
    // The text has 13 bytes, so 13 and 200 both give the whole width, while 8 stops after
    // "Measured" and leaves out the space.
    const WideCase cases[] = {
        {text, -1, whole},
        {text, -5, whole},
        {text, 13, whole},
        // Past the end: the text ends at its zero.
        {text, 200, whole},
        {text, 0, 0},
        {text, 8, measuredByLayer(font->GetFont(), "Measured").width},
        {"", -1, 0},
        {"", 4, 0},
        {nullptr, -1, 0},
    };
    for (const WideCase& c : cases) {
        // A std::string cannot be built from a null pointer, so the null case is given a printable
        // name.
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " " + std::to_string(c.n));
        EXPECT_EQ(font->GetTextWide(c.text, c.n), c.width);
    }
}

// Each text measured twice: first with characters the font has not measured yet, then with
// what the first measure taught it, around the lengths where measuring changes its way (the
// first eight bytes summed as the end is looked for, the layer's own limit of 4096 bytes).
TEST_F(Fonts, TextWidthsAreTheLayersOnEveryWayOfMeasuring) {
    // One font serves all cases, so what it learns in one is still known in the next. The order of
    // the cases decides which characters are new: the "i" after the eight letters, for example,
    // has already been measured by the first case.
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
    const std::string eight = "abcdefgh";
    const std::string longest(4096, 'm');
    struct WideCase {
        std::string text;
        int16_t n;
    };
    // The lengths lie on both sides of each change: 7, 8, 9 and more bytes up to the zero, and
    // 4096 against 4097. Counts fall inside the text, on its end and past it: of the ten bytes of
    // eight + "ij", 9 leaves one out and 60 means all ten.
    const WideCase cases[] = {
        {"i", -1},
        {"Zq", -1},
        {"seven!!", -1},
        {eight, -1},
        {eight + "i", -1},
        {eight + "ij, and on", -1},
        {eight, 3},
        {eight, 8},
        {eight + "i", 8},
        {eight + "ij", 9},
        {eight + "ij", 60},
        // Bytes from 0x80 on: UTF-8 characters, and a byte that stands for its Latin-1 one.
        {"caf\xC3\xA9", -1},
        {"\xE9t\xE9", -1},
        {"long \xE2\x82\xAC text", -1},
        {longest, -1},
        {longest + "m", -1},
        {longest + "m", 4096},
        // Wider than a width holds: cut as every measure is.
        {std::string(3000, 'W'), -1},
        {std::string(3000, 'W'), 3000},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20) + " " + std::to_string(c.n));
        // The font goes first, before the layer is asked. The layer measures in a context of its
        // own, so its answer teaches the font nothing before the repeat below.
        const int16_t first = font->GetTextWide(c.text.c_str(), c.n);
        // The bytes really measured: all for a negative n, else the smaller of n and the length. A
        // text of 10 with n 60 gives 10.
        const size_t count = c.n < 0 ? c.text.size() : std::min(c.text.size(), size_t(c.n));
        const int32_t layer = measuredByLayer(font->GetFont(), c.text.substr(0, count).c_str()).width;
        // Widths are returned in 16 bits, so the expected value stops at 32767. At 13 pixels a
        // letter, 3000 letters would make 39000, which a bare cast would turn into a negative
        // number.
        const auto expected = int16_t(std::min<int32_t>(layer, INT16_MAX));
        EXPECT_EQ(first, expected);
        EXPECT_EQ(font->GetTextWide(c.text.c_str(), c.n), expected);
    }
}

TEST_F(Fonts, MetricsAreTheLayersForTheFont) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Serif", 0, 0, 20, false));
    // The text only matters for the height of its extent; the other checks use metrics that belong
    // to the font as a whole.
    const Measured m = measuredByLayer(font->GetFont(), "Mj");
    EXPECT_EQ(font->GetCharWide(), m.metrics.tmAveCharWidth);
    EXPECT_EQ(font->GetLineHigh(), m.metrics.tmHeight + m.metrics.tmExternalLeading);
    // Text height is the extent's height plus one pixel, unlike line height, which adds the
    // external leading.
    EXPECT_EQ(font->GetTextHigh(), m.height + 1);
    EXPECT_EQ(font->GetAscenderHigh(), m.metrics.tmAscent);
    EXPECT_EQ(font->GetDescenderHigh(), m.metrics.tmDescent);
    EXPECT_EQ(font->GetInternalLeading(), m.metrics.tmInternalLeading);
    EXPECT_EQ(font->GetExternalLeading(), m.metrics.tmExternalLeading);
    // Size 20 leaves out the internal leading, so the cell is at least that high and the added
    // pixel takes the result above it.
    EXPECT_GT(font->GetTextHigh(), 20);
}

TEST_F(Fonts, TextColumnIsTheLongestPrefixThatFits) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 14, false));
    const std::string text = "Fits a width";
    const auto length = int16_t(text.size());
    EXPECT_EQ(font->GetTextCol(text.c_str(), 0), 0);
    // A width of zero or less holds no character, so a negative width gives column 0 and no error.
    EXPECT_EQ(font->GetTextCol(text.c_str(), -3), 0);
    EXPECT_EQ(font->GetTextCol("", 100), 0);
    EXPECT_EQ(font->GetTextCol(nullptr, 100), 0);
    const int16_t whole = font->GetTextWide(text.c_str(), -1);
    // A prefix that fills the width exactly still fits; the comparison is inclusive. More room
    // than the text needs gives its length and nothing beyond.
    EXPECT_EQ(font->GetTextCol(text.c_str(), whole), length);
    EXPECT_EQ(font->GetTextCol(text.c_str(), int16_t(whole + 500)), length);
    EXPECT_EQ(font->GetTextCol(text.c_str(), INT16_MAX), length);
    // Tries both sides of the limit for each prefix: the width of "F" gives column 1, and one
    // pixel less gives 0.
    for (int16_t n = 1; n <= length; ++n) {
        SCOPED_TRACE(n);
        const int16_t exact = font->GetTextWide(text.c_str(), n);
        EXPECT_EQ(font->GetTextCol(text.c_str(), exact), n);
        // One pixel less drops the last character (every character here has an advance).
        EXPECT_EQ(font->GetTextCol(text.c_str(), int16_t(exact - 1)), n - 1);
    }
}

TEST_F(Fonts, TextColumnNeverSplitsACharacter) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 14, false));
    const char* text = "a\xC3\xA9\xE2\x82\xAC!";  // a, e acute, euro sign, !
    // The counts passed are bytes, not characters: "a" ends after 1, the two-byte e acute after 3
    // and the three-byte euro sign after 6.
    const int16_t a = font->GetTextWide(text, 1);
    const int16_t ae = font->GetTextWide(text, 3);
    const int16_t aeEuro = font->GetTextWide(text, 6);
    struct ColCase {
        int16_t width;
        int16_t count;
    };
    // One pixel short of a character drops all of its bytes: ae - 1 falls back to 1 and not to 2,
    // which would lie inside the e acute, and aeEuro - 1 falls back to 3.
    for (const ColCase& c : {ColCase{a, 1}, ColCase{int16_t(ae - 1), 1}, ColCase{ae, 3},
                             ColCase{int16_t(aeEuro - 1), 3}, ColCase{aeEuro, 6}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(font->GetTextCol(text, c.width), c.count);
    }
    // A byte that begins no character stands for itself and may be cut after.
    EXPECT_EQ(font->GetTextCol("\xA9\xA9", font->GetTextWide("\xA9", 1)), 1);
}

TEST_F(Fonts, FontItemHoldsItsFont) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "Arial", 1, 0, 12, false));
    TPtr<CFontItem> item = new CFontItem("Heading", font);
    EXPECT_EQ(item->Ima(), iFontItem);
    EXPECT_TRUE(item->Isa(iStrItem));
    EXPECT_EQ(item->GetString(), "Heading");
    // The plain pointer is taken before the test gives up its own reference. From the next line on
    // the item alone must keep the font alive; the pointer itself is used only for comparing.
    CFont* held = font.Ptr();
    font = nullptr;
    ASSERT_EQ(item->GetFont().Ptr(), held);
    EXPECT_STREQ(item->GetFont()->GetFontInfo(), "Arial,1,0,12");
    EXPECT_GT(item->GetFont()->GetTextWide("Held", -1), 0);
    TPtr<CStrList> list = new CStrList;
    list->Insert(TPtr<CItem>(item), atTail);
    // The cast down is valid because the only item put into this list is a CFontItem.
    EXPECT_EQ(TPtr<CFontItem>(static_cast<CFontItem*>(list->GetHeadItem().Ptr()))->GetFont().Ptr(),
              held);
    // A null name reads as an empty string, and an item may be made without a font.
    EXPECT_EQ(TPtr<CFontItem>(new CFontItem(nullptr, TPtr<CFont>()))->GetString(), "");
}

// Fonts of a preferences document of the test's own.
class PrefFonts : public Fonts {
protected:
    // Writes the XML to a scratch file and loads it, so the tests go through real parsing. Each
    // test has its own fixture and so its own document; what one test writes or removes is not
    // seen by another.
    void SetUp() override {
        Fonts::SetUp();
        tltest::WriteText(file, preferencesText);
        prefs = new CPreferences;
        ASSERT_TRUE(prefs->Load(file.c_str()));
        system->Preferences(prefs.Ptr());
    }

    void TearDown() override {
        // Takes the document away from the system while prefs still holds it, as the members are
        // destroyed only after TearDown.
        system->Preferences(nullptr);
        Fonts::TearDown();
    }

    // Removes the font directly below windows, the one others fall back to; the fonts inside
    // textwindow and the rest stay. The parent is looked up first because the child is removed
    // through it. A failed ASSERT leaves only this helper, and the calling test goes on.
    void withoutDefault() {
        TPtr<CNode> windows =
            TPtr<CXPath>(new CXPath)
                ->SelectSingleNode(prefs->DocumentElementPtr(), "/preferences/windows");
        ASSERT_TRUE(windows);
        TPtr<CNode> fallback = TPtr<CXPath>(new CXPath)->SelectSingleNode(windows, "font");
        ASSERT_TRUE(fallback);
        windows->RemoveChild(fallback);
    }

    // One element for each state: textwindow has all four values, treewindow only a name,
    // formwindow a style without a name, emptywindow nothing. The tests use nowindow and
    // topicwindow as elements that do not exist, so neither may be added here.
    static constexpr const char* preferencesText =
        "<?xml version=\"1.0\"?>\n"
        "<preferences>\n"
        "  <windows>\n"
        "    <font><name>DejaVu Serif</name><style>2</style><width>0</width>"
        "<pitch>15</pitch></font>\n"
        "    <textwindow><font><name>Courier New</name><style>1</style><width>7</width>"
        "<pitch>16</pitch></font></textwindow>\n"
        "    <treewindow><font><name>Arial</name></font></treewindow>\n"
        "    <formwindow><font><style>1</style></font></formwindow>\n"
        "    <emptywindow><font/></emptywindow>\n"
        "  </windows>\n"
        "</preferences>\n";

    // The order of these members matters: file is built from dir, and members are initialized in
    // the order they are declared.
    tltest::ScratchDir dir;
    std::string file = dir / "fonts.kpf";
    TPtr<CPreferences> prefs;
};

struct PrefCase {
    const char* path;
    const char* info;  // the font opened
};

TEST_F(PrefFonts, FontElementsOpenWithTheirDefaults) {
    // The fallback replaces a whole font and never mixes two: formwindow's style 1 is dropped with
    // its missing name, and the values of the windows font are not borrowed either. That font is
    // used only when the element itself is not found.
    const PrefCase cases[] = {
        {"/preferences/windows/textwindow/font", "Courier New,1,7,16"},
        {"windows/textwindow/font", "Courier New,1,7,16"},
        // Only a name: style 0, width 0, pitch 8.
        {"/preferences/windows/treewindow/font", "Arial,0,0,8"},
        // No such element: the windows font.
        {"/preferences/windows/nowindow/font", "DejaVu Serif,2,0,15"},
        {"", "DejaVu Serif,2,0,15"},
        // An element without a name: the system font.
        {"/preferences/windows/formwindow/font", "System,0,0,0"},
        {"/preferences/windows/emptywindow/font", "System,0,0,0"},
    };
    for (const PrefCase& c : cases) {
        SCOPED_TRACE(c.path);
        TPtr<CFont> font = new CFont;
        ASSERT_TRUE(font->GetFontFromPref(nullptr, c.path));
        EXPECT_STREQ(font->GetFontInfo(), c.info);
    }
    TPtr<CFont> tree = new CFont;
    ASSERT_TRUE(tree->GetFontFromPref(nullptr, "/preferences/windows/treewindow/font"));
    // The default pitch reaches the platform too and is not merely shown in the text form.
    EXPECT_EQ(logFontOf(*tree).lfHeight, -8);
    EXPECT_EQ(tree->GetStyle(), 0u);
    EXPECT_EQ(tree->GetWidth(), 0);
    EXPECT_EQ(tree->GetPitch(), 8);
    // Neither the element nor the windows font: the system font.
    withoutDefault();
    // The default must go only after the table above, since two of its rows expect the windows
    // font.
    TPtr<CFont> none = new CFont;
    ASSERT_TRUE(none->GetFontFromPref(nullptr, "/preferences/windows/nowindow/font"));
    EXPECT_EQ(none->GetFont(), gui::GetStockObject(gui::SYSTEM_FONT));
}

TEST_F(Fonts, WithoutPreferencesTheSystemFontOpens) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->GetFontFromPref(nullptr, "/preferences/windows/font"));
    EXPECT_EQ(font->GetFont(), gui::GetStockObject(gui::SYSTEM_FONT));
    // Filled with values that no default produces, so a record cleared or overwritten by a failed
    // read would be noticed.
    TPtr<CRecord> info = new CRecord("Kept,1,2,3", ",");
    EXPECT_FALSE(CFont::GetFontInfoFromPref("/preferences/windows/font", info));
    EXPECT_FALSE(CFont::SetFontInfoInPref("/preferences/windows/font", info));
    EXPECT_STREQ(info->GetDelimStrPtr(), "Kept,1,2,3");
}

TEST_F(PrefFonts, FontInfoReadsOnlyElementsWithAName) {
    struct InfoCase {
        const char* path;
        bool found;
        const char* info;
    };
    // Stricter than opening a font: an empty path or a missing element finds nothing here, whereas
    // GetFontFromPref would turn to the windows font. On failure the record keeps what it held.
    const InfoCase cases[] = {
        {"/preferences/windows/textwindow/font", true, "Courier New,1,7,16"},
        {"/preferences/windows/treewindow/font", true, "Arial,0,0,8"},
        {"/preferences/windows/formwindow/font", false, "Kept,1,2,3"},
        {"/preferences/windows/nowindow/font", false, "Kept,1,2,3"},
        {"", false, "Kept,1,2,3"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.path);
        TPtr<CRecord> info = new CRecord("Kept,1,2,3", ",");
        EXPECT_EQ(CFont::GetFontInfoFromPref(c.path, info), c.found);
        EXPECT_STREQ(info->GetDelimStrPtr(), c.info);
    }
    // The element exists and has a name, so the refusal comes from the missing record alone.
    EXPECT_FALSE(CFont::GetFontInfoFromPref("/preferences/windows/font", TPtr<CRecord>()));
}

TEST_F(PrefFonts, FontInfoWrittenReadsBack) {
    struct RoundCase {
        const char* written;  // the path written to
        const char* read;     // the same element, as read back
        const char* info;
    };
    // Writing accepts a path from the root, one relative to the document element and one that
    // begins at /windows; all three reach the element below preferences. The topicwindow row also
    // needs the missing parent to be made.
    const RoundCase cases[] = {
        // A new element, and one that held only its name.
        {"/preferences/windows/topicwindow/font", "/preferences/windows/topicwindow/font",
         "DejaVu Sans,3,5,21"},
        {"/preferences/windows/treewindow/font", "/preferences/windows/treewindow/font",
         "Arial,4,0,11"},
        {"windows/textwindow/font", "/preferences/windows/textwindow/font", "Courier,0,0,9"},
        {"/windows/formwindow/font", "/preferences/windows/formwindow/font", "Arial,1,0,12"},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(CFont::SetFontInfoInPref(c.written, TPtr<CRecord>(new CRecord(c.info, ","))));
        // Starts as four empty fields, so the text compared below can only come from the
        // preferences.
        TPtr<CRecord> read = new CRecord(int16_t(4), ",");
        ASSERT_TRUE(CFont::GetFontInfoFromPref(c.read, read));
        EXPECT_STREQ(read->GetDelimStrPtr(), c.info);
        TPtr<CFont> font = new CFont;
        ASSERT_TRUE(font->GetFontFromPref(nullptr, c.read));
        EXPECT_STREQ(font->GetFontInfo(), c.info);
    }
    // Each value is one text child, not one more per write.
    EXPECT_EQ(prefs->GetStringPref("windows/treewindow/font", "style"), "4");
    // The name had a text child before the write, so it shows whether the old text is replaced or
    // a second one is added beside it.
    EXPECT_EQ(prefs->GetStringPref("windows/treewindow/font", "name"), "Arial");
}

TEST_F(PrefFonts, AskingStartsFromThePreferencesAndKeepsThemOnCancel) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "Arial", 5, 0, 16, false));
    // The dialog is cancelled: the font and the element stay as they were.
    EXPECT_TRUE(font->Open(nullptr, "/preferences/windows/nowindow/font"));
    EXPECT_TRUE(font->Open(nullptr, ""));
    EXPECT_STREQ(font->GetFontInfo(), "Arial,5,0,16");
    EXPECT_EQ(font->Error(), 0u);
    // The missing element must not have been created merely by asking; it belongs in the document
    // only once a font is chosen.
    EXPECT_FALSE(
        TPtr<CXPath>(new CXPath)
            ->SelectSingleNode(prefs->DocumentElementPtr(), "/preferences/windows/nowindow"));
    // No element and no windows font: nothing to start from.
    withoutDefault();
    // False this time, which sets a dialog that could not start apart from one that was cancelled.
    // The font keeps its earlier state in both cases.
    EXPECT_FALSE(font->Open(nullptr, "/preferences/windows/nowindow/font"));
    EXPECT_STREQ(font->GetFontInfo(), "Arial,5,0,16");
}

}  // namespace font_test

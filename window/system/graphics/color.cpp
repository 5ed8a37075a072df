/*
 * Turns component values, colour numbers and texts into the one word a CColor keeps, and resolves
 * that word to a drawable colour on request. Numbers go through wordOfNumber and texts through
 * wordOfText, which search constant tables and convert 0xRRGGBB values to COLORREF byte order. A
 * system colour is kept as an index under a marker bit until GetColor looks it up. Bad input
 * raises no error: it ends as some word, often 0, so a caller cannot tell an unknown name from
 * black. CColorPair adds no conversion and just holds two colour handles.
 */
#include "window/system/graphics/color.h"

#include <array>
#include <cmath>
#include <string_view>

#include "platform/gui/syscolor.h"

namespace {

using gui::COLORREF;

// GetColor tells the two kinds of word apart by this bit alone, so a plain colour must keep it
// clear. Words built by gui::RGB do, because their top byte is 0.
constexpr uint32_t kSysMarker = 0x80000000;

// The rgb value has red in the high byte, the reverse of a COLORREF, so it must pass through
// fromRgb before it is stored as a word.
struct NamedColor {
    const char* name;
    uint32_t rgb;  // 0xRRGGBB, as the names are published
};

// Reverses the byte order and drops the top byte: 0xD2691E becomes RGB(0xD2, 0x69, 0x1E), which is
// the word 0x001E69D2.
constexpr COLORREF fromRgb(uint32_t rgb) {
    return gui::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// Names compare ASCII letters without case; other bytes must match exactly.
bool sameColorName(std::string_view a, std::string_view b) {
    // Equal lengths let one index serve both views, and a name that is just the start of another,
    // as "Grass" is of "Grass2", does not match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folding by hand keeps the result independent of the locale; bytes outside A to Z pass
        // through unchanged.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Short names come before the keyword table, so "red" is the darker #AA0000 here.
constexpr std::array<NamedColor, 18> shortNames{{
    {"BLACK", 0x000000},
    {"GRAY", 0x808080},
    {"LTGRAY", 0xC0C0C0},
    {"GREY", 0x808080},
    {"LTGREY", 0xC0C0C0},
    {"RED", 0xAA0000},
    {"LTRED", 0xFF0000},
    {"GREEN", 0x00AA00},
    {"LTGREEN", 0x00FF00},
    {"YELLOW", 0xFFFF00},
    {"LTYELLOW", 0xFFFF00},
    {"BLUE", 0x0000AA},
    {"LTBLUE", 0x0000FF},
    {"MAGENTA", 0xAA00AA},
    {"LTMAGENTA", 0xFF00FF},
    {"CYAN", 0x00AAAA},
    {"LTCYAN", 0x00FFFF},
    {"WHITE", 0xFFFFFF},
}};

// The index is added to kSysMarker to form the word, so a match here gives a colour still to be
// looked up, not an RGB value.
struct SystemColorName {
    const char* name;
    int32_t index;
};

// "3DHILIGHT" is the 3-D light colour and "SCROLLBAR" the window colour: scripts rely on both.
constexpr std::array<SystemColorName, 29> systemNames{{
    {"3DDKSHADOW", 21},
    {"3DFACE", 15},
    {"3DHILIGHT", 22},
    {"3DLIGHT", 22},
    {"3DSHADOW", 16},
    {"ACTIVEBORDER", 10},
    {"ACTIVECAPTION", 2},
    {"APPWORKSPACE", 12},
    {"BACKGROUND", 1},
    {"BTNFACE", 15},
    {"BTNHILIGHT", 20},
    {"BTNSHADOW", 16},
    {"BTNTEXT", 18},
    {"CAPTIONTEXT", 9},
    {"DESKTOP", 1},
    {"GRAYTEXT", 17},
    {"HIGHLIGHT", 13},
    {"HIGHLIGHTTEXT", 14},
    {"INACTIVEBORDER", 11},
    {"INACTIVECAPTION", 3},
    {"INACTIVECAPTIONTEXT", 19},
    {"MENU", 4},
    {"MENUTEXT", 7},
    {"MSGBOX", 24},
    {"MSGBOXTEXT", 23},
    {"SCROLLBAR", 5},
    {"WINDOW", 5},
    {"WINDOWFRAME", 6},
    {"WINDOWTEXT", 8},
}};

// The CSS colour keywords (both spellings of grey), then the system's own names.
constexpr std::array<NamedColor, 183> colorNames{{
    {"AliceBlue", 0xF0F8FF},
    {"AntiqueWhite", 0xFAEBD7},
    {"Aqua", 0x00FFFF},
    {"Aquamarine", 0x7FFFD4},
    {"Azure", 0xF0FFFF},
    {"Beige", 0xF5F5DC},
    {"Bisque", 0xFFE4C4},
    {"Black", 0x000000},
    {"BlanchedAlmond", 0xFFEBCD},
    {"Blue", 0x0000FF},
    {"BlueViolet", 0x8A2BE2},
    {"Brown", 0xA52A2A},
    {"BurlyWood", 0xDEB887},
    {"CadetBlue", 0x5F9EA0},
    {"Chartreuse", 0x7FFF00},
    {"Chocolate", 0xD2691E},
    {"Coral", 0xFF7F50},
    {"CornflowerBlue", 0x6495ED},
    {"Cornsilk", 0xFFF8DC},
    {"Crimson", 0xDC143C},
    {"Cyan", 0x00FFFF},
    {"DarkBlue", 0x00008B},
    {"DarkCyan", 0x008B8B},
    {"DarkGoldenrod", 0xB8860B},
    {"DarkGray", 0xA9A9A9},
    {"DarkGreen", 0x006400},
    {"DarkGrey", 0xA9A9A9},
    {"DarkKhaki", 0xBDB76B},
    {"DarkMagenta", 0x8B008B},
    {"DarkOliveGreen", 0x556B2F},
    {"DarkOrange", 0xFF8C00},
    {"DarkOrchid", 0x9932CC},
    {"DarkRed", 0x8B0000},
    {"DarkSalmon", 0xE9967A},
    {"DarkSeaGreen", 0x8FBC8F},
    {"DarkSlateBlue", 0x483D8B},
    {"DarkSlateGray", 0x2F4F4F},
    {"DarkSlateGrey", 0x2F4F4F},
    {"DarkTurquoise", 0x00CED1},
    {"DarkViolet", 0x9400D3},
    {"DeepPink", 0xFF1493},
    {"DeepSkyBlue", 0x00BFFF},
    {"DimGray", 0x696969},
    {"DimGrey", 0x696969},
    {"DodgerBlue", 0x1E90FF},
    {"FireBrick", 0xB22222},
    {"FloralWhite", 0xFFFAF0},
    {"ForestGreen", 0x228B22},
    {"Fuchsia", 0xFF00FF},
    {"Gainsboro", 0xDCDCDC},
    {"GhostWhite", 0xF8F8FF},
    {"Gold", 0xFFD700},
    {"Goldenrod", 0xDAA520},
    {"Gray", 0x808080},
    {"Green", 0x008000},
    {"GreenYellow", 0xADFF2F},
    {"Grey", 0x808080},
    {"Honeydew", 0xF0FFF0},
    {"HotPink", 0xFF69B4},
    {"IndianRed", 0xCD5C5C},
    {"Indigo", 0x4B0082},
    {"Ivory", 0xFFFFF0},
    {"Khaki", 0xF0E68C},
    {"Lavender", 0xE6E6FA},
    {"LavenderBlush", 0xFFF0F5},
    {"LawnGreen", 0x7CFC00},
    {"LemonChiffon", 0xFFFACD},
    {"LightBlue", 0xADD8E6},
    {"LightCoral", 0xF08080},
    {"LightCyan", 0xE0FFFF},
    {"LightGoldenrodYellow", 0xFAFAD2},
    {"LightGray", 0xD3D3D3},
    {"LightGreen", 0x90EE90},
    {"LightGrey", 0xD3D3D3},
    {"LightPink", 0xFFB6C1},
    {"LightSalmon", 0xFFA07A},
    {"LightSeaGreen", 0x20B2AA},
    {"LightSkyBlue", 0x87CEFA},
    {"LightSlateGray", 0x778899},
    {"LightSlateGrey", 0x778899},
    {"LightSteelBlue", 0xB0C4DE},
    {"LightYellow", 0xFFFFE0},
    {"Lime", 0x00FF00},
    {"LimeGreen", 0x32CD32},
    {"Linen", 0xFAF0E6},
    {"Magenta", 0xFF00FF},
    {"Maroon", 0x800000},
    {"MediumAquamarine", 0x66CDAA},
    {"MediumBlue", 0x0000CD},
    {"MediumOrchid", 0xBA55D3},
    {"MediumPurple", 0x9370DB},
    {"MediumSeaGreen", 0x3CB371},
    {"MediumSlateBlue", 0x7B68EE},
    {"MediumSpringGreen", 0x00FA9A},
    {"MediumTurquoise", 0x48D1CC},
    {"MediumVioletRed", 0xC71585},
    {"MidnightBlue", 0x191970},
    {"MintCream", 0xF5FFFA},
    {"MistyRose", 0xFFE4E1},
    {"Moccasin", 0xFFE4B5},
    {"NavajoWhite", 0xFFDEAD},
    {"Navy", 0x000080},
    {"OldLace", 0xFDF5E6},
    {"Olive", 0x808000},
    {"OliveDrab", 0x6B8E23},
    {"Orange", 0xFFA500},
    {"OrangeRed", 0xFF4500},
    {"Orchid", 0xDA70D6},
    {"PaleGoldenrod", 0xEEE8AA},
    {"PaleGreen", 0x98FB98},
    {"PaleTurquoise", 0xAFEEEE},
    {"PaleVioletRed", 0xDB7093},
    {"PapayaWhip", 0xFFEFD5},
    {"PeachPuff", 0xFFDAB9},
    {"Peru", 0xCD853F},
    {"Pink", 0xFFC0CB},
    {"Plum", 0xDDA0DD},
    {"PowderBlue", 0xB0E0E6},
    {"Purple", 0x800080},
    {"Red", 0xFF0000},
    {"RosyBrown", 0xBC8F8F},
    {"RoyalBlue", 0x4169E1},
    {"SaddleBrown", 0x8B4513},
    {"Salmon", 0xFA8072},
    {"SandyBrown", 0xF4A460},
    {"SeaGreen", 0x2E8B57},
    {"Seashell", 0xFFF5EE},
    {"Sienna", 0xA0522D},
    {"Silver", 0xC0C0C0},
    {"SkyBlue", 0x87CEEB},
    {"SlateBlue", 0x6A5ACD},
    {"SlateGray", 0x708090},
    {"SlateGrey", 0x708090},
    {"Snow", 0xFFFAFA},
    {"SpringGreen", 0x00FF7F},
    {"SteelBlue", 0x4682B4},
    {"Tan", 0xD2B48C},
    {"Teal", 0x008080},
    {"Thistle", 0xD8BFD8},
    {"Tomato", 0xFF6347},
    {"Turquoise", 0x40E0D0},
    {"Violet", 0xEE82EE},
    {"Wheat", 0xF5DEB3},
    {"White", 0xFFFFFF},
    {"WhiteSmoke", 0xF5F5F5},
    {"Yellow", 0xFFFF00},
    {"YellowGreen", 0x9ACD32},
    {"AutumnFoliage", 0x263676},
    {"BlueBlack", 0x1E1C02},
    {"CadetBlue2", 0x454400},
    {"CloudShadow", 0x3D3D69},
    {"Crevice", 0x1A2146},
    {"DeepAqua", 0x463B00},
    {"Desert", 0x3655BA},
    {"Earth", 0x27447D},
    {"FadedNavy", 0x5C4C44},
    {"ForestGreen2", 0x00462E},
    {"Grass", 0x006B48},
    {"Grass2", 0x1C683F},
    {"Greenery", 0x8FB96F},
    {"Lime2", 0x23C5A2},
    {"Meadow", 0x348259},
    {"Mist", 0xC5AF90},
    {"Moss", 0x38BDAE},
    {"Ocean", 0x5B5707},
    {"OceanBreeze", 0xA3A578},
    {"Petal", 0x6688F9},
    {"Poppy", 0x0E42FF},
    {"Punch", 0x575ACE},
    {"Rain", 0x73782C},
    {"RedClay", 0x2038A4},
    {"SeaFoam", 0xE6DFC4},
    {"Shadow", 0x32312A},
    {"Sky", 0x975E37},
    {"SpringGreen2", 0x59DA89},
    {"Stem", 0x9EBD80},
    {"Stone", 0x876B33},
    {"Sunflower", 0x00BBFF},
    {"Sunset", 0x4265FB},
    {"ThunderCloud", 0x605150},
    {"Warm", 0x6AB1E1},
    {"Waterfall", 0x9E8268},
    {"Wave", 0x060000},
}};

// Scans in table order and stops at the first match. The 0 for an absent name is also the word of
// "Black".
COLORREF keywordColor(std::string_view name) {
    for (const NamedColor& n : colorNames)
        if (sameColorName(name, n.name)) return fromRgb(n.rgb);
    return 0;
}

// NamedColor colours among the colour numbers, from 0x80000032 on.
constexpr std::array<uint32_t, 10> numberedColors{
    0x000000, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00,
    0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Returns -1 for a character that is no digit, which cannot be confused with the values 0 to 15.
int colorHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pair at `at`; 0 when the text ends first or a character is not hexadecimal.
uint8_t colorHexPair(std::string_view text, size_t at) {
    // Also covers a start beyond the end of the text. In "#12345" the third pair starts at 5, and
    // 7 > 6 gives 0.
    if (at + 2 > text.size()) return 0;
    int high = colorHexDigit(text[at]);
    int low = colorHexDigit(text[at + 1]);
    // One bad digit voids the whole pair: "G1" gives 0, not 1.
    return high < 0 || low < 0 ? 0 : uint8_t(high * 16 + low);
}

// Scripts pass any float: out of range the low byte of the truncated value, NaN gives 0.
uint8_t fractionByte(float fraction) {
    // Multiplying in double keeps the product finite for any finite float, so the test below
    // catches just infinities and NaN.
    double value = std::trunc(double(fraction) * 255);
    if (!std::isfinite(value)) return 0;
    // The value is reduced before the cast because converting an out-of-range floating value to
    // uint8_t is undefined. fmod keeps the sign, hence the 256 added below: 2.0 gives 510, then
    // 254; -0.5 gives -127, then 129.
    double low = std::fmod(value, 256.0);
    return uint8_t(low < 0 ? low + 256 : low);
}

uint32_t wordOfNumber(uint32_t number) {
    // Must come before the range test, which would return marker + 20 unchanged. The name
    // "BTNHILIGHT" does not pass here and keeps index 20.
    if (number == kSysMarker + 20)
        return kSysMarker + 22;  // the button highlight reads as 3-D light
    // Index 0 is outside this range, so 0x80000000 falls through to the last line and becomes
    // black.
    if (number >= kSysMarker + 1 && number <= kSysMarker + 24) return number;
    // The bounds span ten numbers, one for each entry of numberedColors, and must change with it.
    // 0x80000035 picks entry 3, 0xFF0000, stored as the word 0x000000FF.
    if (number >= kSysMarker + 0x32 && number <= kSysMarker + 0x3B)
        return fromRgb(numberedColors[number - kSysMarker - 0x32]);
    // Marker numbers matched by no test above also land here and lose their marker: 0x80000019
    // becomes the plain colour 0x000019, a dark blue.
    return fromRgb(number & 0xFFFFFF);
}

// The order of the searches decides names found in more than one table: "cyan" gives 0x00AAAA from
// the short names, not the keyword's 0x00FFFF.
uint32_t wordOfText(std::string_view text) {
    // The empty test guards text[0]. A text with either prefix is not tried as a name, and
    // characters after the third pair are ignored. Three-digit CSS forms are not expanded: "#F80"
    // reads F8 as red and leaves green and blue 0.
    if (!text.empty() && (text[0] == '#' || text[0] == '!'))
        return gui::RGB(colorHexPair(text, 1), colorHexPair(text, 3), colorHexPair(text, 5));
    for (const NamedColor& n : shortNames)
        if (sameColorName(text, n.name)) return fromRgb(n.rgb);
    // The word keeps the marker, so "MENUTEXT" is stored as 0x80000007 and follows the colour
    // scheme.
    for (const SystemColorName& n : systemNames)
        if (sameColorName(text, n.name)) return kSysMarker + uint32_t(n.index);
    return keywordColor(text);
}

}  // namespace

// The other CColor constructors delegate here, so the type code is set and the word is 0 before
// they look at their input.
CColor::CColor() { SetTypeCode(kType); }

// The casts wrap rather than clamp: 256 gives 0 and 300 gives 44.
CColor::CColor(uint16_t red, uint16_t green, uint16_t blue) : CColor() {
    word_ = gui::RGB(uint8_t(red), uint8_t(green), uint8_t(blue));
}

CColor::CColor(float red, float green, float blue) : CColor() {
    word_ = gui::RGB(fractionByte(red), fractionByte(green), fractionByte(blue));
}

// The word is copied unresolved, so a copy of a system colour still follows the scheme. Later
// changes to either object do not reach the other.
CColor::CColor(TPtr<CColor> other) : CColor() {
    if (other) word_ = other->word_;
}

CColor::CColor(uint32_t number) : CColor() { word_ = wordOfNumber(number); }

CColor::CColor(const char* text) : CColor() {
    if (text) word_ = wordOfText(text);
}

// Skips the short and system names, so it can differ from the text constructor: "red" gives
// 0x000000FF here, but a CColor made from "red" holds 0x000000AA.
COLORREF CColor::searchColorName(const char* name) { return name ? keywordColor(name) : 0; }

// For a marker word the bit is removed and the rest is the system index: 0x80000015 asks for index
// 21. The answer can change between calls, so a caller that stores it stops following the scheme.
COLORREF CColor::GetColor() const {
    return word_ & kSysMarker ? gui::GetSysColor(int32_t(word_ & ~kSysMarker)) : word_;
}

void CColor::ColorHLS(uint16_t, uint16_t, uint16_t) {}

void CColor::ColorHLS(float, float, float) {}

// Either handle may be empty and is kept so; the getters then return an empty handle.
CColorPair::CColorPair(TPtr<CColor> foreground, TPtr<CColor> background)
    : foreground_(foreground), background_(background) {
    SetTypeCode(kType);
}

// The type code is set before the early return so that a pair made from an empty handle has it
// too. Both pairs then refer to the same colour objects: SetColor on one shows in both, while
// SetForeground replaces the handle in one pair alone.
CColorPair::CColorPair(TPtr<CColorPair> other) {
    SetTypeCode(kType);
    if (!other) return;
    foreground_ = other->foreground_;
    background_ = other->background_;
}

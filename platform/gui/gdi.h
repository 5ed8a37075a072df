// Numbers and records of drawing: colours, pens, brushes, raster modes, regions, text, edges,
// mapping and device capabilities. Each word has the name and the number the original platform
// gives it, because the windowing library and the scripts see them; only the words the
// windowing library uses are here.
//
// Drawing objects (pens, brushes, fonts, regions) are counted: a handle from a Create call is
// the caller's until DeleteObject, and a context that has the object selected keeps it alive
// until it selects another, so deleting a selected object never leaves the context dangling.
// Stock objects are never deleted.
#pragma once
#include <cstdint>

namespace gui {

// A colour word: 0x00BBGGRR, red in the low byte.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }
// What a failed colour query answers.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct GdiObject;
struct DC;
using HGDIOBJ = GdiObject*;
using HPEN = GdiObject*;
using HBRUSH = GdiObject*;
using HFONT = GdiObject*;
using HRGN = GdiObject*;

struct SIZE {
    int32_t cx;
    int32_t cy;
};

// Pen styles.
constexpr int32_t PS_SOLID = 0;
constexpr int32_t PS_DASH = 1;
constexpr int32_t PS_DOT = 2;
constexpr int32_t PS_DASHDOT = 3;
constexpr int32_t PS_DASHDOTDOT = 4;
constexpr int32_t PS_NULL = 5;
constexpr int32_t PS_INSIDEFRAME = 6;

// Hatch styles.
constexpr int32_t HS_HORIZONTAL = 0;  // -----
constexpr int32_t HS_VERTICAL = 1;    // |||||
constexpr int32_t HS_FDIAGONAL = 2;   // \\\\\ (down from left to right)
constexpr int32_t HS_BDIAGONAL = 3;   // ///// (up from left to right)
constexpr int32_t HS_CROSS = 4;       // +++++
constexpr int32_t HS_DIAGCROSS = 5;   // xxxxx

// Stock objects.
constexpr int32_t WHITE_BRUSH = 0;
constexpr int32_t LTGRAY_BRUSH = 1;
constexpr int32_t GRAY_BRUSH = 2;
constexpr int32_t DKGRAY_BRUSH = 3;
constexpr int32_t BLACK_BRUSH = 4;
constexpr int32_t NULL_BRUSH = 5;
constexpr int32_t HOLLOW_BRUSH = NULL_BRUSH;
constexpr int32_t WHITE_PEN = 6;
constexpr int32_t BLACK_PEN = 7;
constexpr int32_t NULL_PEN = 8;
constexpr int32_t SYSTEM_FONT = 13;
constexpr int32_t DEFAULT_GUI_FONT = 17;

// Raster mixes of SetROP2: the code less one is the truth table of pen (P) and screen (D) bits,
// bit P*2+D giving the result.
constexpr int32_t R2_BLACK = 1;
constexpr int32_t R2_NOTMERGEPEN = 2;
constexpr int32_t R2_MASKNOTPEN = 3;
constexpr int32_t R2_NOTCOPYPEN = 4;
constexpr int32_t R2_MASKPENNOT = 5;
constexpr int32_t R2_NOT = 6;
constexpr int32_t R2_XORPEN = 7;
constexpr int32_t R2_NOTMASKPEN = 8;
constexpr int32_t R2_MASKPEN = 9;
constexpr int32_t R2_NOTXORPEN = 10;
constexpr int32_t R2_NOP = 11;
constexpr int32_t R2_MERGENOTPEN = 12;
constexpr int32_t R2_COPYPEN = 13;
constexpr int32_t R2_MERGEPENNOT = 14;
constexpr int32_t R2_MERGEPEN = 15;
constexpr int32_t R2_WHITE = 16;

// Background modes.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// Polygon fill modes.
constexpr int32_t ALTERNATE = 1;
constexpr int32_t WINDING = 2;

// Region combinations, and the kinds of region that region calls answer.
constexpr int32_t RGN_AND = 1;
constexpr int32_t RGN_OR = 2;
constexpr int32_t RGN_XOR = 3;
constexpr int32_t RGN_DIFF = 4;
constexpr int32_t RGN_COPY = 5;
constexpr int32_t ERROR = 0;
constexpr int32_t NULLREGION = 1;
constexpr int32_t SIMPLEREGION = 2;
constexpr int32_t COMPLEXREGION = 3;

// Text alignment (SetTextAlign).
constexpr uint32_t TA_NOUPDATECP = 0;
constexpr uint32_t TA_UPDATECP = 1;
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;

// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 0x0002;
constexpr uint32_t ETO_CLIPPED = 0x0004;

// Mapping modes.
constexpr int32_t MM_TEXT = 1;
constexpr int32_t MM_ISOTROPIC = 7;
constexpr int32_t MM_ANISOTROPIC = 8;

// Edge kinds and border flags of DrawEdge.
constexpr uint32_t BDR_RAISEDOUTER = 0x0001;
constexpr uint32_t BDR_SUNKENOUTER = 0x0002;
constexpr uint32_t BDR_RAISEDINNER = 0x0004;
constexpr uint32_t BDR_SUNKENINNER = 0x0008;
constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr uint32_t BF_LEFT = 0x0001;
constexpr uint32_t BF_TOP = 0x0002;
constexpr uint32_t BF_RIGHT = 0x0004;
constexpr uint32_t BF_BOTTOM = 0x0008;
constexpr uint32_t BF_RECT = 0x000F;
constexpr uint32_t BF_MIDDLE = 0x0800;
constexpr uint32_t BF_ADJUST = 0x2000;
constexpr uint32_t BF_FLAT = 0x4000;
constexpr uint32_t BF_MONO = 0x8000;

// Raster operations of PatBlt and BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

// Device capabilities (GetDeviceCaps).
constexpr int32_t HORZSIZE = 4;    // page width in millimetres
constexpr int32_t VERTSIZE = 6;    // page height in millimetres
constexpr int32_t HORZRES = 8;     // page width in device pixels
constexpr int32_t VERTRES = 10;    // page height in device pixels
constexpr int32_t BITSPIXEL = 12;  // bits per pixel
constexpr int32_t LOGPIXELSX = 88;
constexpr int32_t LOGPIXELSY = 90;

// Fonts: weights, character sets and the face name's room (terminating zero included).
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
constexpr int32_t LF_FACESIZE = 32;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;

struct LOGFONT {
    // Negative: the character height in pixels; positive: the cell height (character height
    // and internal leading); 0: the default size.
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

// A logical palette: 32-bit surfaces need none, so the layer makes no palette objects; the
// records carry colour tables between the library's classes.
struct PALETTEENTRY {
    uint8_t peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    uint16_t palVersion;
    uint16_t palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

struct TEXTMETRIC {
    int32_t tmHeight;
    int32_t tmAscent;
    int32_t tmDescent;
    int32_t tmInternalLeading;
    int32_t tmExternalLeading;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
    int32_t tmWeight;
    uint8_t tmItalic;
    uint8_t tmUnderlined;
};

}  // namespace gui

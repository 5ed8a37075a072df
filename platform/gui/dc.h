// Drawing contexts on cairo: a paint context over a window (BeginPaint, message.h), a memory
// context over an off-screen picture of its own, and a printer context over a PDF page
// (print.h). Every context starts with the black pen, the white brush, the system font, black
// text on a white opaque background, the copy mix, left-top text alignment, MM_TEXT and no clip
// region. All calls are made on the GUI thread; those given a null context answer false (or
// 0).
//
// Coordinates are drawn as the original platform draws them: a filled shape covers its left
// and top edges but not its right and bottom ones, the outline of a one-pixel pen runs along
// the pixels just inside them, a line leaves out its last pixel, and without a pen a filled
// shape is one pixel smaller each way. Coordinates are logical: they pass the window origin
// and extent and the viewport origin and extent of the mapping mode, then land on the device.
//
// The mixes of SetROP2 apply to lines and rectangles (outlines and fills) on pixel surfaces in
// MM_TEXT, by changing the pixels themselves; other shapes, and every shape on a page, are
// drawn in the copy mix. Pens of width 0 or 1 are one pixel wide; dashed and dotted pens fill
// their gaps with the background colour in the opaque background mode.
//
// Results for bad input: sizes below 1 draw nothing, a polygon or polyline of fewer than two
// points draws nothing and answers false, and coordinates far beyond any surface are drawn as
// far as they are seen (a line is cut to the surface first, so its cost is what shows).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui {

// Objects. A pen of width 0 is one pixel wide; styles other than PS_SOLID and PS_NULL draw
// one pixel wide whatever the width, as on the original platform.
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int32_t hatch, COLORREF color);
HGDIOBJ GetStockObject(int32_t which);
// Drops the creator's handle; the object lives on while a context has it selected. False for a
// stock object or a handle deleted before.
bool DeleteObject(HGDIOBJ object);
// Selects a pen, brush or font and answers the one it replaces (regions: SelectClipRgn).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// A memory context over a white picture of the size given (sizes below 0 read as 0); null when
// no picture that large can be had. Freed with DeleteDC.
HDC CreateMemoryDC(int32_t width, int32_t height);
// Frees a memory or printer context (a paint context goes with EndPaint).
bool DeleteDC(HDC dc);

// Saved states: SaveDC answers the number of states saved; RestoreDC(dc, -1) goes back to the
// last one, RestoreDC(dc, n) to the n-th (dropping those after it).
int32_t SaveDC(HDC dc);
bool RestoreDC(HDC dc, int32_t saved);

// State; each setter answers the value before (CLR_INVALID or 0 on failure).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int32_t SetBkMode(HDC dc, int32_t mode);
int32_t SetROP2(HDC dc, int32_t mix);
int32_t SetPolyFillMode(HDC dc, int32_t mode);
uint32_t SetTextAlign(HDC dc, uint32_t align);
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool GetCurrentPositionEx(HDC dc, POINT* position);

// Mapping: MM_TEXT (one logical unit one device pixel), MM_ISOTROPIC (the extents' ratio, the
// same both ways, the smaller of the two) and MM_ANISOTROPIC.
int32_t SetMapMode(HDC dc, int32_t mode);
bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool SetWindowExtEx(HDC dc, int32_t cx, int32_t cy, SIZE* previous);
bool SetViewportExtEx(HDC dc, int32_t cx, int32_t cy, SIZE* previous);

// Clipping, in device coordinates: the context keeps a copy of the region (null: none). A
// paint context never draws beyond its window and the part to be painted; on a page a region
// clips by its bounding rectangle. Answers the kind of the clip that results.
int32_t SelectClipRgn(HDC dc, HRGN region);
// The logical rectangle that bounds what can be drawn; answers its kind.
int32_t GetClipBox(HDC dc, RECT* box);

// Shapes.
bool LineTo(HDC dc, int32_t x, int32_t y);
bool Polyline(HDC dc, const POINT* points, int32_t count);
bool Polygon(HDC dc, const POINT* points, int32_t count);
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t ellipseWidth, int32_t ellipseHeight);
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The part of the ellipse in the box from the radial through the start point to the radial
// through the end point, counter-clockwise.
bool Arc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
         int32_t yStart, int32_t xEnd, int32_t yEnd);
bool FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// WHITENESS, BLACKNESS or PATCOPY (the selected brush) over the rectangle.
bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// SRCCOPY from another context's picture (device pixels); what lies beyond the source's
// picture is not copied.
bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
            int32_t xSource, int32_t ySource, uint32_t rop);
// Three-dimensional edges in the system colours: the outer and inner edge kinds (BDR_xxx) on
// the sides the flags name; BF_MIDDLE fills the inside, BF_ADJUST shrinks the rectangle to it.
bool DrawEdge(HDC dc, RECT* rect, uint32_t edge, uint32_t flags);

// Text: count bytes of the text (below 0: refused). The selected font draws it in the text
// colour; the opaque background mode first fills its cell with the background colour.
bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);
// With ETO_CLIPPED nothing is drawn outside the rectangle; ETO_OPAQUE fills it first.
bool ExtTextOut(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                const char* text, int32_t count);
// The text in the grey of disabled text, without background.
bool GrayString(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);
bool GetTextExtentPoint32(HDC dc, const char* text, int32_t count, SIZE* size);
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Measuring's short cut, for callers that measure many short texts without a call each: the
// advances of the ASCII characters that the context's font has measured so far, by byte, and
// a large negative number for every other byte (from 0x80 on, and those not measured yet). A
// text of at most kKnownAdvancesSummed bytes is as wide as GetTextExtentPoint32 answers when
// the sum of its bytes' entries is not negative. The table fills as the font measures and
// lives while the font stays selected; null when the context has no font.
constexpr size_t kKnownAdvancesSummed = size_t(1) << 12;
const int64_t* KnownAdvances(HDC dc);
// The sum of the table's entries for the text's bytes, eight bytes read at a time (then four,
// then one: short words are most of what is measured).
inline int64_t SumKnownAdvances(const int64_t* known, std::string_view text) {
    const char* bytes = text.data();
    const size_t size = text.size();
    int64_t even = 0;
    int64_t odd = 0;
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t eight;
        std::memcpy(&eight, bytes + at, 8);
        even += known[eight & 0xFF] + known[(eight >> 16) & 0xFF] + known[(eight >> 32) & 0xFF] +
                known[(eight >> 48) & 0xFF];
        odd += known[(eight >> 8) & 0xFF] + known[(eight >> 24) & 0xFF] +
               known[(eight >> 40) & 0xFF] + known[eight >> 56];
    }
    if (at + 4 <= size) {
        uint32_t four;
        std::memcpy(&four, bytes + at, 4);
        even += known[four & 0xFF] + known[(four >> 16) & 0xFF];
        odd += known[(four >> 8) & 0xFF] + known[four >> 24];
        at += 4;
    }
    for (; at < size; ++at) even += known[uint8_t(bytes[at])];
    return even + odd;
}

// HORZSIZE, VERTSIZE (millimetres), HORZRES, VERTRES (pixels), BITSPIXEL, LOGPIXELSX and
// LOGPIXELSY of the context's device; 0 for other indexes.
int32_t GetDeviceCaps(HDC dc, int32_t index);

// Frees the font faces and stock objects of the layer and the static caches of cairo and
// fontconfig, which leak checkers would report; called at exit, when no font is left.
void ShutdownDrawing();

}  // namespace gui

// CCanvas: the drawing surface of the windowing library. A concrete canvas (a window's, a
// memory picture's, a printer's) opens a drawing context in BeginDraw and closes it in
// EndDraw; in between the canvas is drawing (InDraw).
//
// The drawing state (colours, line style and width, draw mode, font, margins, viewport) is
// kept as plain values, and the pen, the draw mode and the font are made and selected into the
// context only when a drawing call needs them and the value changed since: a long run of
// lines or text in one style costs one pen. Fills are made for each filled shape. A colour
// never set draws black (foreground) and white (background).
//
// Calls that need the context answer false (or 0, or an empty rectangle) while the canvas is
// not drawing, and write one line to the debugger output; so do a 65th PushStyles and a
// PopStyles of an empty stack. Shapes take their boxes as left, top, width and height and give
// the context the corners (left, top) and (left + width - 1, top + height - 1).
#pragma once
#include <array>
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "platform/gui/gdi.h"
#include "platform/gui/message.h"
#include "platform/gui/types.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"

class CFont;
class CImage;
class CPalette;
class CRegion;

// A pen style of the drawing layer (PS_SOLID ... PS_INSIDEFRAME).
using LineStyle = int32_t;
// A raster mix of SetROP2 (R2_BLACK ... R2_WHITE).
using DrawMode = int32_t;
// 0 to 5: a hatch (HS_xxx) in the foreground colour over the background colour; 10: hollow;
// 11: solid in the background colour.
using FillStyle = int32_t;
constexpr FillStyle fillHollow = 10;
constexpr FillStyle fillSolid = 11;
// Bits of text placing in a rectangle: 1 centre horizontally, 2 right-align, 4 centre
// vertically. Without 4, a text centred horizontally (1) sits at the bottom.
using PosStyle = int32_t;
// Edge kinds (EDGE_xxx, BDR_xxx) and border flags (BF_xxx) of DrawEdge.
using EdgeStyle = uint32_t;
using EdgeFlags = uint32_t;
// 0, 2 and 4: a raised button; 1: pressed.
using ButtonState = int32_t;

class CCanvas : public CAtom {
    TL_TYPE(Canvas, CAtom)
public:
    static constexpr int32_t styleDepth = 64;

    explicit CCanvas(gui::HWND window);
    CCanvas(gui::HWND window, TPtr<CPalette> palette);
    // Frees the canvas's pen and brush; a context still open is the concrete canvas's.
    ~CCanvas() override;

    // The paint rectangle of the window's paint cycle (inclusive corners).
    virtual TPtr<CRect> GetClipRect();
    // Nothing here.
    virtual void SetClipRect(TPtr<CRect> rect);
    // Measures in the canvas's font: the text's width, and the height of "Mj".
    virtual int32_t GetTextWide(const char* text);
    virtual int32_t GetTextHigh();
    // Metrics of the font selected in the context; 0 while not drawing.
    virtual int16_t GetAscenderHigh();
    virtual int16_t GetDescenderHigh();
    virtual int16_t GetInternalLeading();
    virtual int16_t GetExternalLeading();
    // A plain canvas cannot draw: false.
    virtual bool BeginDraw(TPtr<CPalette> palette);
    // Selects back what the context had before the canvas's pen, brush and font and frees the
    // canvas's own; the canvas keeps its colours, styles and font for the next drawing.
    virtual bool EndDraw();
    virtual gui::HDC GetHDC() { return dc_; }
    virtual void SetErase() { erase_ = true; }
    virtual bool Erase() { return erase_; }
    // A drawer that filled the background itself clears the erase flag as Clear does.
    void Erased() { erase_ = false; }
    // Delivers what was drawn where a canvas has something to deliver; a plain canvas: false.
    virtual bool Post();
    // To the left margin, one text height down; answers the new y.
    virtual int32_t NextLine();
    virtual void SetMessage(const char* text);
    // Fills (0, 0) to (Wide(), High()) with the background colour; clears the erase flag.
    virtual bool Clear();
    virtual int32_t GetLeftMargin() { return leftMargin_; }
    virtual int32_t GetTopMargin() { return topMargin_; }
    virtual int32_t Wide() { return 0; }
    virtual int32_t High() { return 0; }
    // The context's current position.
    virtual int32_t GetX();
    virtual int32_t GetY();
    // Text at the current position, which moves past it; length below 0: the whole text.
    virtual bool Text(const char* text, int32_t length, bool transparent);
    virtual bool GrayText(int32_t x, int32_t y, const char* text, int32_t length);

    // Ignored while drawing.
    void SetPalette(TPtr<CPalette> palette);
    TPtr<CPalette> GetPalette() const;
    // Each answers a new colour copied from the one it replaces (black when none was set).
    TPtr<CColor> SetForeColor(TPtr<CColor> color);
    TPtr<CColor> SetForeColor(uint16_t red, uint16_t green, uint16_t blue);
    TPtr<CColor> SetForeColor(uint32_t number);
    TPtr<CColor> SetForeColor(const char* text);
    TPtr<CColor> SetBackColor(TPtr<CColor> color);
    TPtr<CColor> SetBackColor(uint16_t red, uint16_t green, uint16_t blue);
    TPtr<CColor> SetBackColor(uint32_t number);
    TPtr<CColor> SetBackColor(const char* text);
    TPtr<CColor> GetForeColor() const { return foreground_; }
    TPtr<CColor> GetBackColor() const { return background_; }
    void SetLineStyle(LineStyle style, int32_t width);
    void GetLineStyle(LineStyle& style, int32_t& width) const;
    // Answers the mode before.
    DrawMode SetDrawMode(DrawMode mode);
    // Answers the font before.
    TPtr<CFont> SetFont(TPtr<CFont> font);
    TPtr<CFont> GetFont() const;
    // While drawing, also moves to x = left.
    void SetMargin(int32_t left, int32_t top);
    void SetPageNr(int32_t page) { pageNr_ = page; }
    int32_t GetPageNr() const { return pageNr_; }
    bool InDraw() const { return dc_ != nullptr; }
    // Set by a printer whose job could not start or was cancelled.
    bool Cancelled() const { return cancelled_; }

    // Saves colours, line style and width, draw mode, font and margins (64 deep); PopStyles
    // brings the last saved back.
    bool PushStyles();
    bool PopStyles();
    // Empties the style stack; the styles in use stay.
    void ResetStyles() { stackDepth_ = 0; }

    // Makes the rectangle the viewport: drawing at (0, 0) lands on its top-left corner. With
    // no region it clips to the rectangle and answers the clip region it made; given that
    // region back with the rectangle before, it frees it and keeps the clip as it is (null
    // answered). The caller frees a region it does not give back.
    gui::HRGN SetViewport(TPtr<CRect> rect, gui::HRGN region);
    // A copy of the viewport (all zero when none was set).
    TPtr<CRect> GetViewport();
    // No world origin here: these do nothing.
    void SetWorld(int32_t x, int32_t y);
    void GetWorld(int32_t& x, int32_t& y);

    bool MoveTo(int32_t x, int32_t y);
    bool MoveTo(TPtr<CPoint> point);
    bool MoveTo(CPoint* point);
    bool MoveToX(int32_t x);
    bool MoveToY(int32_t y);
    bool LineTo(int32_t x, int32_t y);
    bool LineTo(TPtr<CPoint> point);
    bool LineTo(CPoint* point);
    bool Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool Line(TPtr<CPoint> from, TPtr<CPoint> to);
    // The first count points of the block (pairs of 32-bit x, y); no more than it holds.
    bool Polyline(TPtr<CBlock> points, int32_t count);
    bool Polygon(TPtr<CBlock> points, int32_t count, FillStyle fill);
    // The arc of the ellipse in the box from the radial through the start point to the one
    // through the end point.
    bool Arc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xStart, int32_t yStart,
             int32_t xEnd, int32_t yEnd);
    // The shapes of a rectangle's place and size; false for an empty handle.
    bool Arc(TPtr<CRect> rect, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
    bool Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, FillStyle fill);
    bool Rectangle(TPtr<CRect> rect, FillStyle fill);
    bool RoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ellipseWidth,
                   int32_t ellipseHeight, FillStyle fill);
    bool RoundRect(TPtr<CRect> rect, int32_t ellipseWidth, int32_t ellipseHeight, FillStyle fill);
    bool Ellipse(int32_t x, int32_t y, int32_t w, int32_t h, FillStyle fill);
    bool Ellipse(TPtr<CRect> rect, FillStyle fill);
    bool Circle(int32_t x, int32_t y, int32_t radius, FillStyle fill);
    bool Circle(TPtr<CPoint> centre, int32_t radius, FillStyle fill);
    // An edge around the rectangle's inclusive corners.
    bool DrawEdge(TPtr<CRect> rect, EdgeStyle edge, EdgeFlags flags);
    // A raised (states 0, 2, 4) or sunken (1) edge, and without text the whole image at
    // (2, 2), or (3, 3) when sunken; the text is the caller's to draw. Other states draw
    // nothing and answer false.
    bool DrawButton(TPtr<CRect> rect, ButtonState state, TPtr<CImage> image, const char* text);
    // The part of the image from (xSource, ySource), w by h (below 1: to the image's edge), at
    // (x, y), cut to the canvas and to the clip rectangle when one is given: what is cut away
    // is not drawn, and the rest stays where it was. False when nothing is drawn.
    bool Image(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t xSource, uint32_t ySource,
               TPtr<CImage> image, TPtr<CRect> clip, bool transparent);
    bool Image(TPtr<CRect> rect, uint32_t xSource, uint32_t ySource, TPtr<CImage> image,
               TPtr<CRect> clip, bool transparent);
    // The image repeated over the canvas, column by column from (0, 0).
    bool Tile(TPtr<CImage> image, TPtr<CRect> clip);
    bool Text(int32_t x, int32_t y, const char* text, int32_t length, bool transparent);
    // The whole text placed in the rectangle by the PosStyle bits, never left of or above it.
    bool Text(const char* text, TPtr<CRect> rect, PosStyle pos, bool transparent);
    // Text at the current position, nothing drawn outside the rectangle.
    bool ClippedText(const char* text, int32_t length, TPtr<CRect> rect, bool transparent);
    // Neither draws anything here.
    bool Region(TPtr<CRegion> region, FillStyle fill);
    bool PieSlice(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xStart, int32_t yStart,
                  int32_t xEnd, int32_t yEnd);
    bool PieSlice(TPtr<CRect> rect, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);

protected:
    // Whether the canvas is drawing; if not, writes "CCanvas::<operation>: not drawing".
    bool drawing(const char* operation) const;
    // Marks pen, text and draw mode for selecting again, as a new context needs.
    void markDirty();

    gui::HWND window_;
    gui::HDC dc_ = nullptr;
    gui::PAINTSTRUCT paint_{};
    bool cancelled_ = false;

private:
    struct aStyle {
        TPtr<CColor> foreground;
        TPtr<CColor> background;
        LineStyle lineStyle = gui::PS_SOLID;
        int32_t lineWidth = 1;
        DrawMode drawMode = gui::R2_COPYPEN;
        TPtr<CFont> font;
        int32_t leftMargin = 0;
        int32_t topMargin = 0;
    };

    // Puts the colour in the slot; answers a copy of the one it held (black for none).
    TPtr<CColor> replaceColor(TPtr<CColor>& slot, TPtr<CColor> color);
    gui::COLORREF foreColor() const;
    gui::COLORREF backColor() const;
    void selectDrawMode();
    void selectPen();
    void selectFill(FillStyle fill);
    void selectText();
    // Draw mode and pen, and for a filled shape its fill.
    void selectShape(FillStyle fill);
    bool textAt(bool move, int32_t x, int32_t y, const char* text, size_t length, bool transparent);

    TPtr<CPalette> palette_;
    bool erase_ = false;
    TPtr<CColor> foreground_;
    TPtr<CColor> background_;
    LineStyle lineStyle_ = gui::PS_SOLID;
    int32_t lineWidth_ = 1;
    DrawMode drawMode_ = gui::R2_COPYPEN;
    TPtr<CFont> font_;
    int32_t pageNr_ = 0;
    int32_t leftMargin_ = 0;
    int32_t topMargin_ = 0;
    bool modeDirty_ = true;
    bool penDirty_ = true;
    bool textDirty_ = true;
    TPtr<CRect> viewport_;
    gui::HGDIOBJ savedPen_ = nullptr;
    gui::HPEN pen_ = nullptr;
    gui::HGDIOBJ savedBrush_ = nullptr;
    gui::HBRUSH brush_ = nullptr;
    gui::HGDIOBJ savedFont_ = nullptr;
    TPtr<CFont> selectedFont_;
    int32_t stackDepth_ = 0;
    std::array<aStyle, styleDepth> stack_;
};

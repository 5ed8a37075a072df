/*
 * Draws lines, shapes, images and text on a device context through the platform's drawing layer.
 * The setters for colours, line style and font only record the value and raise a dirty flag; a
 * drawing method typically asks drawing() whether there is a context, then calls the select
 * methods it needs, which bring mode, pen, brush or text state up to date. What the context held
 * before is saved at the first selection and put back by EndDraw, which must run while the context
 * still exists. A plain canvas refuses BeginDraw.
 */
#include "window/system/graphics/canvas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gui/dc.h"
#include "platform/gui/region.h"
#include "platform/os/debugout.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/region.h"

namespace {

// The pen styles that the drawing layer draws one pixel wide whatever the width.
bool thinStyle(LineStyle style) { return style == gui::PS_DASH || style == gui::PS_DOT; }

void logLine(const std::string& line) { os::DebugOutput((line + "\n").c_str()); }

// Selects the object; the first time keeps what the context had, later frees the object the
// canvas had selected before.
template <typename Handle>
void selectOwned(gui::HDC dc, Handle object, gui::HGDIOBJ& saved, Handle& current) {
    // The new object goes in before the old one is freed, since an object still selected in a
    // context must not be deleted. With pens A and then B, selecting A stores the context's own
    // pen in saved; selecting B frees A and leaves saved as it was.
    gui::HGDIOBJ old = gui::SelectObject(dc, object);
    if (!saved) {
        saved = old;
    } else if (current && current != object) {
        gui::DeleteObject(current);
    }
    current = object;
}

// Selects back what the context had and frees the canvas's own object.
template <typename Handle>
void restoreOwned(gui::HDC dc, gui::HGDIOBJ& saved, Handle& current) {
    // The context's own object goes back first, so that the canvas's object is no longer selected
    // when it is freed. Both handles end null, so a second call does nothing and the next
    // selection saves afresh.
    if (saved) gui::SelectObject(dc, saved);
    if (current) gui::DeleteObject(current);
    saved = nullptr;
    current = nullptr;
}

}  // namespace

CCanvas::CCanvas(gui::HWND window) : window_(window) { SetTypeCode(kType); }

CCanvas::CCanvas(gui::HWND window, TPtr<CPalette> palette) : CCanvas(window) { palette_ = palette; }

CCanvas::~CCanvas() {
    // EndDraw frees both and sets them to null, so this catches only a pen or brush left from a
    // drawing that was not ended.
    if (pen_) gui::DeleteObject(pen_);
    if (brush_) gui::DeleteObject(brush_);
}

bool CCanvas::drawing(const char* operation) const {
    // Without a context the refused operation is logged by its name, and the caller returns a
    // neutral result instead of passing a null context on.
    if (dc_) return true;
    logLine(std::string("CCanvas::") + operation + ": not drawing");
    return false;
}

void CCanvas::markDirty() {
    // Called when the context may no longer match the recorded styles: after EndDraw, which takes
    // the canvas's objects out, and after PopStyles, which changes the styles without comparing
    // them.
    modeDirty_ = true;
    penDirty_ = true;
    textDirty_ = true;
}

TPtr<CRect> CCanvas::GetClipRect() { return new CRect(paint_.rcPaint); }

void CCanvas::SetClipRect(TPtr<CRect>) {}

bool CCanvas::BeginDraw(TPtr<CPalette>) {
    logLine("CCanvas::BeginDraw: a plain canvas cannot draw");
    return false;
}

bool CCanvas::EndDraw() {
    // Pen and brush are the canvas's own and are freed here. The font handle belongs to its CFont,
    // so the context only gets its earlier font back and nothing is deleted.
    restoreOwned(dc_, savedPen_, pen_);
    restoreOwned(dc_, savedBrush_, brush_);
    if (savedFont_) gui::SelectObject(dc_, savedFont_);
    savedFont_ = nullptr;
    selectedFont_ = nullptr;
    markDirty();
    return true;
}

bool CCanvas::Post() {
    logLine("CCanvas::Post: a plain canvas has nothing to deliver");
    return false;
}

void CCanvas::SetMessage(const char*) {}

void CCanvas::SetPalette(TPtr<CPalette> palette) {
    // The palette cannot change in the middle of a drawing: a call made then is ignored without a
    // message.
    if (!InDraw()) palette_ = palette;
}

TPtr<CPalette> CCanvas::GetPalette() const { return palette_; }

// Colours --------------------------------------------------------------------------------------

gui::COLORREF CCanvas::foreColor() const {
    // With no colours set the canvas draws black on white: black comes from here, white from
    // backColor.
    return foreground_ ? foreground_->GetColor() : gui::RGB(0, 0, 0);
}

gui::COLORREF CCanvas::backColor() const {
    return background_ ? background_->GetColor() : gui::RGB(255, 255, 255);
}

TPtr<CColor> CCanvas::replaceColor(TPtr<CColor>& slot, TPtr<CColor> color) {
    // Built before the slot is overwritten, as a new object of its own, so the caller can hand it
    // back later to restore the colour. Both pen and text are marked, whichever of the two colours
    // changed.
    TPtr<CColor> before = new CColor(slot);
    slot = color;
    penDirty_ = true;
    textDirty_ = true;
    return before;
}

TPtr<CColor> CCanvas::SetForeColor(TPtr<CColor> color) { return replaceColor(foreground_, color); }

TPtr<CColor> CCanvas::SetForeColor(uint16_t red, uint16_t green, uint16_t blue) {
    return SetForeColor(TPtr<CColor>(new CColor(red, green, blue)));
}

TPtr<CColor> CCanvas::SetForeColor(uint32_t number) {
    return SetForeColor(TPtr<CColor>(new CColor(number)));
}

TPtr<CColor> CCanvas::SetForeColor(const char* text) {
    return SetForeColor(TPtr<CColor>(new CColor(text)));
}

TPtr<CColor> CCanvas::SetBackColor(TPtr<CColor> color) { return replaceColor(background_, color); }

TPtr<CColor> CCanvas::SetBackColor(uint16_t red, uint16_t green, uint16_t blue) {
    return SetBackColor(TPtr<CColor>(new CColor(red, green, blue)));
}

TPtr<CColor> CCanvas::SetBackColor(uint32_t number) {
    return SetBackColor(TPtr<CColor>(new CColor(number)));
}

TPtr<CColor> CCanvas::SetBackColor(const char* text) {
    return SetBackColor(TPtr<CColor>(new CColor(text)));
}

// Styles ---------------------------------------------------------------------------------------

void CCanvas::SetLineStyle(LineStyle style, int32_t width) {
    // An unchanged style returns early, so that the pen is not rebuilt for the next line without
    // need.
    if (style == lineStyle_ && width == lineWidth_) return;
    lineStyle_ = style;
    lineWidth_ = width;
    penDirty_ = true;
}

void CCanvas::GetLineStyle(LineStyle& style, int32_t& width) const {
    style = lineStyle_;
    width = lineWidth_;
}

DrawMode CCanvas::SetDrawMode(DrawMode mode) {
    const DrawMode before = drawMode_;
    if (mode != drawMode_) {
        drawMode_ = mode;
        modeDirty_ = true;
    }
    return before;
}

TPtr<CFont> CCanvas::SetFont(TPtr<CFont> font) {
    // The answer is the previous font object itself, not a copy as with the colours. A null font
    // is accepted: selectText then leaves the font in the context as it is and sets only the
    // colours.
    TPtr<CFont> before = font_;
    font_ = font;
    textDirty_ = true;
    return before;
}

TPtr<CFont> CCanvas::GetFont() const { return font_; }

void CCanvas::SetMargin(int32_t left, int32_t top) {
    leftMargin_ = left;
    topMargin_ = top;
    // During a drawing the current position jumps to the new left margin at once and keeps its
    // height; the top margin is only stored.
    if (InDraw()) MoveToX(left);
}

bool CCanvas::PushStyles() {
    // A full stack changes nothing and answers false. The caller must not pop after that, or it
    // would take the styles of an earlier level.
    if (stackDepth_ >= styleDepth) {
        logLine("CCanvas::PushStyles: the style stack is full (64)");
        return false;
    }
    // The entry is written at the old depth, and PopStyles lowers the depth before it reads, so
    // both use the same index. A push at depth 2 fills entry 2 and leaves depth 3; the pop goes
    // back to 2 and reads entry 2.
    stack_[size_t(stackDepth_++)] = {foreground_, background_, lineStyle_,  lineWidth_,
                                     drawMode_,   font_,       leftMargin_, topMargin_};
    return true;
}

bool CCanvas::PopStyles() {
    if (stackDepth_ <= 0) {
        logLine("CCanvas::PopStyles: the style stack is empty");
        return false;
    }
    aStyle& s = stack_[size_t(--stackDepth_)];
    foreground_ = s.foreground;
    background_ = s.background;
    lineStyle_ = s.lineStyle;
    lineWidth_ = s.lineWidth;
    drawMode_ = s.drawMode;
    font_ = s.font;
    leftMargin_ = s.leftMargin;
    topMargin_ = s.topMargin;
    // Resetting the entry keeps the unused slot from holding on to the colours and the font.
    s = aStyle{};
    markDirty();
    return true;
}

// Selection ------------------------------------------------------------------------------------

void CCanvas::selectDrawMode() {
    if (!modeDirty_) return;
    gui::SetROP2(dc_, drawMode_);
    modeDirty_ = false;
}

void CCanvas::selectPen() {
    if (!penDirty_) return;
    // The flag is cleared before the pen is made, so a style that yields no pen is not tried again
    // for every line, only once something marks the pen dirty again.
    penDirty_ = false;
    const int32_t width = thinStyle(lineStyle_) ? 0 : lineWidth_;
    // A style the layer does not know keeps the pen there is.
    if (gui::HPEN pen = gui::CreatePen(lineStyle_, width, foreColor())) {
        selectOwned(dc_, pen, savedPen_, pen_);
    }
}

void CCanvas::selectFill(FillStyle fill) {
    // There is no dirty flag for the brush: each call makes a fresh one, and selectOwned frees the
    // one before. A solid fill takes the background colour, not the foreground; a hatch draws its
    // lines in the foreground colour, and the background colour set at the end shows in its gaps.
    gui::HBRUSH brush = nullptr;
    if (fill == fillSolid) {
        brush = gui::CreateSolidBrush(backColor());
    } else if (fill != fillHollow) {
        brush = gui::CreateHatchBrush(fill, foreColor());
    }
    // Hollow, and any style the layer does not know.
    if (!brush) brush = gui::GetStockObject(gui::NULL_BRUSH);
    selectOwned(dc_, brush, savedBrush_, brush_);
    gui::SetBkColor(dc_, backColor());
}

void CCanvas::selectText() {
    // savedFont_ is taken only at the first font selected in a drawing, so EndDraw can put back
    // the context's own font after any number of changes. The flag guards the font alone; the two
    // colours are set on every call.
    if (textDirty_ && font_ && font_->GetFont()) {
        if (font_ != selectedFont_) {
            gui::HGDIOBJ old = gui::SelectObject(dc_, font_->GetFont());
            if (!savedFont_) savedFont_ = old;
            selectedFont_ = font_;
        }
        // The font object may hold a new handle since it was selected.
        gui::SelectObject(dc_, font_->GetFont());
    }
    gui::SetTextColor(dc_, foreColor());
    gui::SetBkColor(dc_, backColor());
    textDirty_ = false;
}

void CCanvas::selectShape(FillStyle fill) {
    // Filled shapes need mode, pen and brush. The line methods call the first two themselves,
    // since an open line has no inside to fill.
    selectDrawMode();
    selectPen();
    selectFill(fill);
}

// Measuring ------------------------------------------------------------------------------------

int32_t CCanvas::GetTextWide(const char* text) {
    if (!drawing("GetTextWide") || !text) return 0;
    // The extent is measured with the font the context holds, so a font set since the last call
    // has to be selected first.
    selectText();
    gui::SIZE size{};
    gui::GetTextExtentPoint32(dc_, text, int32_t(std::strlen(text)), &size);
    return size.cx;
}

int32_t CCanvas::GetTextHigh() {
    if (!drawing("GetTextHigh")) return 0;
    selectText();
    gui::SIZE size{};
    // The height comes from the font and not from the letters measured, so a short fixed sample is
    // enough.
    gui::GetTextExtentPoint32(dc_, "Mj", 2, &size);
    return size.cy;
}

namespace {

gui::TEXTMETRIC metricsOf(gui::HDC dc) {
    gui::TEXTMETRIC metrics{};
    gui::GetTextMetrics(dc, &metrics);
    return metrics;
}

}  // namespace

int16_t CCanvas::GetAscenderHigh() { return int16_t(metricsOf(dc_).tmAscent); }

int16_t CCanvas::GetDescenderHigh() { return int16_t(metricsOf(dc_).tmDescent); }

int16_t CCanvas::GetInternalLeading() { return int16_t(metricsOf(dc_).tmInternalLeading); }

int16_t CCanvas::GetExternalLeading() { return int16_t(metricsOf(dc_).tmExternalLeading); }

int32_t CCanvas::GetX() {
    gui::POINT at{};
    // Outside a drawing the point stays zero, so an answer of 0 can mean either the left edge or
    // no drawing.
    if (drawing("GetX")) gui::GetCurrentPositionEx(dc_, &at);
    return at.x;
}

int32_t CCanvas::GetY() {
    gui::POINT at{};
    if (drawing("GetY")) gui::GetCurrentPositionEx(dc_, &at);
    return at.y;
}

// Viewport -------------------------------------------------------------------------------------

gui::HRGN CCanvas::SetViewport(TPtr<CRect> rect, gui::HRGN region) {
    if (!drawing("SetViewport") || !rect) return nullptr;
    gui::HRGN made = nullptr;
    // A region handed in is freed and the clip stays as it is. Without one, a new region is made,
    // selected as the clip and returned; it then belongs to the caller, who can pass it to a later
    // call to have it freed.
    if (region) {
        gui::DeleteObject(region);
    } else {
        made = gui::CreateRectRgn(rect->Left(), rect->Top(), rect->Right() - 1, rect->Bottom() - 1);
        gui::SelectClipRgn(dc_, made);
    }
    viewport_ = new CRect(rect);
    // Later coordinates count from the rectangle's corner: with Left 30 and Top 20, a point at 5,
    // 5 lands at 35, 25 when one unit is one pixel. The rectangle kept in viewport_ is a new
    // object, apart from the caller's.
    gui::SetViewportOrgEx(dc_, rect->Left(), rect->Top(), nullptr);
    return made;
}

TPtr<CRect> CCanvas::GetViewport() {
    if (!drawing("GetViewport")) return new CRect();
    return new CRect(viewport_);
}

void CCanvas::SetWorld(int32_t, int32_t) {}

void CCanvas::GetWorld(int32_t&, int32_t&) {}

// Lines and shapes -----------------------------------------------------------------------------

bool CCanvas::MoveTo(int32_t x, int32_t y) {
    return drawing("MoveTo") && gui::MoveToEx(dc_, x, y, nullptr);
}

bool CCanvas::MoveTo(TPtr<CPoint> point) { return MoveTo(point.Ptr()); }

bool CCanvas::MoveTo(CPoint* point) { return point && MoveTo(point->X(), point->Y()); }

// Asking drawing() here as well makes the log name this method, and keeps GetY from running
// without a context.
bool CCanvas::MoveToX(int32_t x) { return drawing("MoveToX") && MoveTo(x, GetY()); }

bool CCanvas::MoveToY(int32_t y) { return drawing("MoveToY") && MoveTo(GetX(), y); }

bool CCanvas::LineTo(int32_t x, int32_t y) {
    if (!drawing("LineTo")) return false;
    selectDrawMode();
    selectPen();
    gui::LineTo(dc_, x, y);
    return true;
}

bool CCanvas::LineTo(TPtr<CPoint> point) { return LineTo(point.Ptr()); }

bool CCanvas::LineTo(CPoint* point) { return point && LineTo(point->X(), point->Y()); }

bool CCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!drawing("Line")) return false;
    selectDrawMode();
    selectPen();
    // The current position is moved to the start and ends at x2, y2, so a LineTo that follows
    // carries on from there.
    gui::MoveToEx(dc_, x1, y1, nullptr);
    return gui::LineTo(dc_, x2, y2);
}

bool CCanvas::Line(TPtr<CPoint> from, TPtr<CPoint> to) {
    return from && to && Line(from->X(), from->Y(), to->X(), to->Y());
}

namespace {

// The number of points the block holds, at most the count asked for.
int32_t pointsIn(CBlock& block, int32_t count) {
    // A partly filled last point does not count: with points of 8 bytes, a block of 20 bytes holds
    // 2, so a count of 5 becomes 2 and a count of -1 becomes 0. The clamp runs in 64 bits so that
    // a large held number cannot turn negative.
    const uint32_t held = block.GetSize() / uint32_t(sizeof(gui::POINT));
    return std::clamp<int64_t>(count, 0, held);
}

}  // namespace

bool CCanvas::Polyline(TPtr<CBlock> points, int32_t count) {
    if (!drawing("Polyline") || !points) return false;
    selectDrawMode();
    selectPen();
    const int32_t n = pointsIn(*points, count);
    // The pointer is used only between Lock and Unlock. The result waits in done, so that the
    // block is unlocked after a failed draw too.
    const auto* p = reinterpret_cast<const gui::POINT*>(points->Lock());
    const bool done = p && gui::Polyline(dc_, p, n);
    points->Unlock();
    return done;
}

// Works like Polyline but selects a brush as well. The drawing layer joins the last point to the
// first, so the block need not repeat the start.
bool CCanvas::Polygon(TPtr<CBlock> points, int32_t count, FillStyle fill) {
    if (!drawing("Polygon") || !points) return false;
    selectShape(fill);
    const int32_t n = pointsIn(*points, count);
    const auto* p = reinterpret_cast<const gui::POINT*>(points->Lock());
    const bool done = p && gui::Polygon(dc_, p, n);
    points->Unlock();
    return done;
}

bool CCanvas::Arc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xStart, int32_t yStart,
                  int32_t xEnd, int32_t yEnd) {
    if (!drawing("Arc")) return false;
    selectDrawMode();
    selectPen();
    // Width and height are turned into a far corner: x 10 with w 20 passes 29. The start and end
    // points need not lie on the curve; they give the directions from the centre at which the arc
    // begins and ends.
    return gui::Arc(dc_, x, y, x + w - 1, y + h - 1, xStart, yStart, xEnd, yEnd);
}

bool CCanvas::Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, FillStyle fill) {
    if (!drawing("Rectangle")) return false;
    selectShape(fill);
    return gui::Rectangle(dc_, x, y, x + w - 1, y + h - 1);
}

bool CCanvas::Arc(TPtr<CRect> rect, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd) {
    return rect && Arc(rect->Left(), rect->Top(), rect->Wide(), rect->High(), xStart, yStart, xEnd,
                       yEnd);
}

bool CCanvas::Rectangle(TPtr<CRect> rect, FillStyle fill) {
    return rect && Rectangle(rect->Left(), rect->Top(), rect->Wide(), rect->High(), fill);
}

bool CCanvas::RoundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ellipseWidth,
                        int32_t ellipseHeight, FillStyle fill) {
    if (!drawing("RoundRect")) return false;
    selectShape(fill);
    return gui::RoundRect(dc_, x, y, x + w - 1, y + h - 1, ellipseWidth, ellipseHeight);
}

bool CCanvas::Ellipse(int32_t x, int32_t y, int32_t w, int32_t h, FillStyle fill) {
    if (!drawing("Ellipse")) return false;
    selectShape(fill);
    return gui::Ellipse(dc_, x, y, x + w - 1, y + h - 1);
}

bool CCanvas::RoundRect(TPtr<CRect> rect, int32_t ellipseWidth, int32_t ellipseHeight,
                        FillStyle fill) {
    return rect && RoundRect(rect->Left(), rect->Top(), rect->Wide(), rect->High(), ellipseWidth,
                             ellipseHeight, fill);
}

bool CCanvas::Ellipse(TPtr<CRect> rect, FillStyle fill) {
    return rect && Ellipse(rect->Left(), rect->Top(), rect->Wide(), rect->High(), fill);
}

bool CCanvas::Circle(int32_t x, int32_t y, int32_t radius, FillStyle fill) {
    // The box is twice the radius on each side: centre 50, 50 with radius 10 becomes 40, 40, 20,
    // 20, and Ellipse passes 59, 59 as the far corner.
    return Ellipse(x - radius, y - radius, 2 * radius, 2 * radius, fill);
}

bool CCanvas::Circle(TPtr<CPoint> centre, int32_t radius, FillStyle fill) {
    return centre && Circle(centre->X(), centre->Y(), radius, fill);
}

bool CCanvas::Region(TPtr<CRegion>, FillStyle) { return true; }

bool CCanvas::PieSlice(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    if (!drawing("PieSlice")) return false;
    selectDrawMode();
    selectPen();
    return true;
}

bool CCanvas::PieSlice(TPtr<CRect> rect, int32_t xStart, int32_t yStart, int32_t xEnd,
                       int32_t yEnd) {
    return rect && PieSlice(rect->Left(), rect->Top(), rect->Wide(), rect->High(), xStart, yStart,
                            xEnd, yEnd);
}

bool CCanvas::Clear() {
    if (!drawing("Clear")) return false;
    // This brush bypasses brush_ and savedBrush_. Whatever was selected goes back before the brush
    // is freed, so the state that selectPen and selectFill keep still matches the context.
    gui::HBRUSH background = gui::CreateSolidBrush(backColor());
    gui::HGDIOBJ oldBrush = gui::SelectObject(dc_, background);
    gui::HGDIOBJ oldPen = gui::SelectObject(dc_, gui::GetStockObject(gui::NULL_PEN));
    // Without an outline a rectangle covers one pixel less at the right and bottom, so the size is
    // raised by one: a canvas 100 wide passes 101 to cover columns 0 to 99.
    gui::Rectangle(dc_, 0, 0, Wide() + 1, High() + 1);
    gui::SelectObject(dc_, oldPen);
    gui::SelectObject(dc_, oldBrush);
    gui::DeleteObject(background);
    erase_ = false;
    return true;
}

// Edges and images -----------------------------------------------------------------------------

bool CCanvas::DrawEdge(TPtr<CRect> rect, EdgeStyle edge, EdgeFlags flags) {
    if (!rect) return false;
    gui::RECT corners = rect->WinRect();
    return gui::DrawEdge(dc_, &corners, edge, flags);
}

bool CCanvas::DrawButton(TPtr<CRect> rect, ButtonState state, TPtr<CImage> image,
                         const char* text) {
    int32_t offset = 0;
    EdgeStyle edge = 0;
    // The sunken edge sets the image offset to 3 instead of 2, so the image seems to move in with
    // the button. A state not listed draws nothing and answers false.
    switch (state) {
        case 0:
        case 2:
        case 4:
            edge = gui::EDGE_RAISED;
            offset = 2;
            break;
        case 1:
            edge = gui::EDGE_SUNKEN;
            offset = 3;
            break;
        default: return false;
    }
    const bool drawn = DrawEdge(rect, edge, gui::BF_RECT);
    if (!text && image) {
        Image(offset, offset, image->Wide(), image->High(), 0, 0, image, TPtr<CRect>(), false);
    }
    return drawn;
}

bool CCanvas::Image(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t xSource, uint32_t ySource,
                    TPtr<CImage> image, TPtr<CRect> clip, bool transparent) {
    if (!drawing("Image") || !image) return false;
    TPtr<CRect> bounds = new CRect(0, 0, Wide(), High());
    if (clip) bounds->Intersect(clip);
    const int64_t iw = image->Wide();
    const int64_t ih = image->High();
    // Checked before the sizes are cut, so that at least one column and one row of the image
    // remain from the source point on.
    if (bounds->IsEmpty() || xSource >= iw || ySource >= ih) return false;
    // A size below 1, or one reaching past the image, becomes what is left of it: an image 100
    // wide with xSource 30 and w 80 gives 70. The sum is taken in 64 bits so that it cannot
    // overflow.
    if (w < 1 || xSource + int64_t(w) > iw) w = int32_t(iw - xSource);
    if (h < 1 || ySource + int64_t(h) > ih) h = int32_t(ih - ySource);
    TPtr<CRect> dest = new CRect(x, y, w, h);
    dest->Intersect(bounds);
    if (dest->IsEmpty()) return false;
    // A part cut away at the left or top moves the source with it, so that what shows is the
    // part of the image under the bounds.
    const int64_t xFrom = xSource + int64_t(dest->Left()) - x;
    // With y -5, ySource 10 and bounds that start at 0, the visible part begins at 0, so yFrom is
    // 10 + 0 + 5 = 15.
    const int64_t yFrom = ySource + int64_t(dest->Top()) - y;
    image->draw(dc_, dest, int32_t(xFrom), int32_t(yFrom), transparent);
    return true;
}

bool CCanvas::Image(TPtr<CRect> rect, uint32_t xSource, uint32_t ySource, TPtr<CImage> image,
                    TPtr<CRect> clip, bool transparent) {
    return rect && Image(rect->Left(), rect->Top(), rect->Wide(), rect->High(), xSource, ySource,
                         std::move(image), std::move(clip), transparent);
}

bool CCanvas::Tile(TPtr<CImage> image, TPtr<CRect> clip) {
    if (!drawing("Tile") || !image) return false;
    const int32_t iw = image->Wide();
    const int32_t ih = image->High();
    // An empty image counts as done. It must not reach the loops, because a step of 0 would never
    // end them.
    if (iw < 1 || ih < 1) return true;
    const int32_t wide = Wide();
    const int32_t high = High();
    for (int32_t x = 0; x < wide + 1; x += iw) {
        // Image cuts each copy to the canvas and the clip: an image 40 wide on a canvas 100 wide
        // is laid at 0, 40 and 80, and the last copy shows 20 columns.
        for (int32_t y = 0; y < high + 1; y += ih) Image(x, y, iw, ih, 0, 0, image, clip, false);
    }
    return true;
}

// Text -----------------------------------------------------------------------------------------

bool CCanvas::textAt(bool move, int32_t x, int32_t y, const char* text, size_t length,
                     bool transparent) {
    if (length == 0) return true;
    selectText();
    if (transparent) gui::SetBkMode(dc_, gui::TRANSPARENT);
    // With this alignment TextOut ignores its own 0, 0, starts at the current position and moves
    // it to the end of the text. That is why a new place is set with MoveToEx, and why a call with
    // move false continues the text before it.
    gui::SetTextAlign(dc_, gui::TA_UPDATECP);
    if (move) gui::MoveToEx(dc_, x, y, nullptr);
    const bool done = gui::TextOut(dc_, 0, 0, text, int32_t(length));
    // Opaque is put back after each call, so a transparent text does not affect the texts and
    // hatched fills that follow.
    gui::SetBkMode(dc_, gui::OPAQUE);
    return done;
}

namespace {

// The bytes to draw: below 0 the whole text, and never past its end.
size_t lengthOf(const char* text, int32_t length) {
    // The text must end in a null byte even when a length is given. For "hello", -1 gives 5, 3
    // gives 3 and 10 gives 5.
    const size_t whole = std::strlen(text);
    return length < 0 ? whole : std::min(whole, size_t(length));
}

}  // namespace

bool CCanvas::Text(int32_t x, int32_t y, const char* text, int32_t length, bool transparent) {
    if (!drawing("Text") || !text) return false;
    return textAt(true, x, y, text, lengthOf(text, length), transparent);
}

bool CCanvas::Text(const char* text, int32_t length, bool transparent) {
    if (!drawing("Text") || !text) return false;
    return textAt(false, 0, 0, text, lengthOf(text, length), transparent);
}

bool CCanvas::Text(const char* text, TPtr<CRect> rect, PosStyle pos, bool transparent) {
    if (!drawing("Text") || !text || !rect) return false;
    int32_t x = rect->Left();
    const int32_t wide = GetTextWide(text);
    // Bit 1 centres the text and wins over bit 2, which sets it to the right; with neither it
    // starts at the left. In a rectangle at 10 and 100 wide, a text 40 wide starts at 10 + 30 = 40
    // when centred and at 10 + 60 = 70 on the right.
    if (pos & 1) {
        x += (rect->Wide() - wide) / 2;
    } else if (pos & 2) {
        x += rect->Wide() - wide;
    }
    int32_t y = rect->Top();
    const int32_t high = GetTextHigh();
    if (pos & 4) {
        y += (rect->High() - high) / 2;
    } else if (pos & 1) {
        y += rect->High() - high;
    }
    // A text larger than the rectangle would get a negative offset; the limits keep its beginning
    // at the left and top edges, and it runs over the other side.
    return Text(std::max(x, rect->Left()), std::max(y, rect->Top()), text, -1, transparent);
}

bool CCanvas::GrayText(int32_t x, int32_t y, const char* text, int32_t length) {
    if (!drawing("GrayText") || !text) return false;
    const size_t n = lengthOf(text, length);
    if (n == 0) return true;
    selectText();
    gui::SetTextAlign(dc_, gui::TA_UPDATECP);
    gui::MoveToEx(dc_, x, y, nullptr);
    return gui::GrayString(dc_, 0, 0, text, int32_t(n));
}

bool CCanvas::ClippedText(const char* text, int32_t length, TPtr<CRect> rect, bool transparent) {
    if (!drawing("ClippedText") || !text || !rect) return false;
    const size_t n = lengthOf(text, length);
    if (n == 0) return true;
    selectText();
    if (transparent) gui::SetBkMode(dc_, gui::TRANSPARENT);
    gui::SetTextAlign(dc_, gui::TA_UPDATECP);
    // The rectangle only clips and does not place the text, which starts at the current position,
    // so the caller has to move there first.
    const gui::RECT corners = rect->WinRect();
    const bool done = gui::ExtTextOut(dc_, 0, 0, gui::ETO_CLIPPED, &corners, text, int32_t(n));
    gui::SetBkMode(dc_, gui::OPAQUE);
    return done;
}

int32_t CCanvas::NextLine() {
    if (!drawing("NextLine")) return 0;
    // Only the left margin counts here. From height 40 with a font 16 high the position goes to
    // 56, which is also the answer.
    MoveTo(leftMargin_, GetY() + GetTextHigh());
    return GetY();
}

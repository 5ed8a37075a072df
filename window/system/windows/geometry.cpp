// How a window turns its requested place and attribute bits into rectangles and keeps them in
// step with the native window; coordinates, scrolling, colours, font, background image and
// invalidation.
#include <cstdint>

#include "base/core/syslog.h"
#include "platform/gui/message.h"
#include "platform/gui/scroll.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace {

// A window pulled inside its area keeps this gap to the far edge.
constexpr int32_t edgeGap = 8;

void traceWindowRect(const char* step, const char* text, const CRect& r, uint32_t attributes) {
    SysLog::Log('W', "CWindow::%s: %s %d,%d,%d,%d (%x)", step, text, r.Left(), r.Top(), r.Wide(),
                r.High(), attributes);
}

// The far edge: a place that overruns the extent ends the gap inside it.
int32_t pullInside(int32_t start, int32_t size, int32_t extent) {
    // With start 900, size 200 and extent 1000 the result is 792, so the far edge lies at 992. A
    // rect that ends exactly at the extent is left alone. The result is negative when the size is
    // larger than the extent less the gap.
    return start + size > extent ? extent - size - edgeGap : start;
}

// A negative offset places the rect before the reference, any other after it.
int32_t besideReference(int32_t offset, int32_t size, int32_t refStart, int32_t refSize) {
    // With a reference at 100 that is 50 wide and a rect 20 wide, offset -5 gives 75, so the rect
    // ends 5 before the reference; offset 5 gives 155, which is 5 after its end.
    return offset < 0 ? offset + refStart - size : offset + refStart + refSize;
}

// Exclusive corners of a rectangle at (left, top) in the window system's terms.
gui::RECT windowCorners(const CRect& r) {
    return gui::RECT{r.Left(), r.Top(), r.Right(), r.Bottom()};
}

int32_t scrollBarOf(uint32_t bar) { return bar == WDW_VSCROLL ? gui::SB_VERT : gui::SB_HORZ; }

}  // namespace

// Derives both stored rectangles from the requested place_: windowRect_ is the outer window, and
// the rect set by SetRect is the client area within it. It must run again whenever the request,
// the attributes or the surroundings change.
void CWindow::calcRects() {
    const uint32_t style = getStyle(0, attributes_);
    traceWindowRect("calcRectsA", GetTextPtr(), *place_, attributes_);
    // Works on a copy, since place_ must keep the raw request (negative offsets, zero sizes) to be
    // resolved anew when the parent changes size.
    TPtr<CRect> client(new CRect(place_));
    resolvePlace(client, attributes_);
    gui::RECT r{0, 0, client->Wide() - 1, client->High() - 1};
    // Only a framed window shows its menu set as a bar.
    const bool bar = menus_ && (attributes_ & WDW_FRAME) && !(attributes_ & WDW_CHILD);
    // Grows the client rectangle by the frame, so left and top become negative by the frame's
    // thickness. With a client of 200 by 100 and a frame of 8 at the sides and bottom and 31 on
    // top, {0,0,199,99} becomes {-8,-31,207,107}: the offset is 8,31 and the window 216 by 139.
    gui::AdjustWindowRect(&r, style, bar);
    frameOffset_->Set(-r.left, -r.top);
    // Reads the client's resolved left and top as the window's place, so it has to come before the
    // next line overwrites them with the frame offset.
    windowRect_->SetRect(client->Left(), client->Top(), r.right - r.left + 1, r.bottom - r.top + 1);
    client->SetPlace(frameOffset_->X(), frameOffset_->Y());
    SetRect(client);
    traceWindowRect("calcRectsB", GetTextPtr(), *windowRect_, attributes_);
}

void CWindow::resolvePlace(TPtr<CRect> rect, uint32_t attributes) {
    if (!rect) return;
    if (attributes & WDW_CHILD)
        resolveChildPlace(*rect, attributes);
    else
        resolveTopPlace(*rect, attributes);
}

// The space a child is resolved against: the parent's client area moved to 0,0, less the tool and
// status windows. Without a parent window it is the application's rectangle, or an empty one when
// there is no application.
TPtr<CRect> CWindow::childArea() {
    CWindow* parent = asWindow(Parent());
    if (!parent) {
        CApplication* app = CApplication::App();
        return app ? app->GetRect() : TPtr<CRect>(new CRect);
    }
    TPtr<CRect> area = parent->GetRect();
    area->SetPlace(0, 0);
    CWindow* tool = GetToolWindow();
    // The tool window itself must not lose its own height. For the others, a client area 400 high
    // with a tool window of 30 and a status window of 20 leaves 350, starting below the tool
    // window.
    if (tool && tool != this) {
        const int32_t high = tool->GetRect()->High();
        area->SetTop(area->Top() + high);
        area->SetHigh(area->High() - high);
    }
    CWindow* status = GetStatusWindow();
    if (status && status != this) area->SetHigh(area->High() - status->GetRect()->High());
    return area;
}

void CWindow::resolveChildPlace(CRect& rect, uint32_t attributes) {
    TPtr<CRect> area = childArea();
    const int32_t aw = area->Wide();
    const int32_t ah = area->High();
    // An all-zero request fills the whole area, including its offset below the tool window.
    if (rect.Left() == 0 && rect.Top() == 0 && rect.Wide() == 0 && rect.High() == 0) {
        rect.SetRect(area);
    } else {
        // A size below 1 is measured from the area's: in an area 300 wide, -10 gives 290 and 0
        // gives the full 300.
        if (rect.Wide() < 1) rect.SetWide(rect.Wide() + aw);
        if (rect.High() < 1) rect.SetHigh(rect.High() + ah);
    }
    // The first of these attributes that is set wins. With none of them the requested left and top
    // stand as they are, negative values included.
    if (attributes & WDW_ALLCLIENT) {
        rect.SetRect(area);
        traceWindowRect("resolvePlace.CHILD|ALLCLIENT", GetTextPtr(), rect, attributes);
    } else if (attributes & WDW_ATCENTER) {
        // Left and top shift the centre, but by half their value: in an area 400 wide, a child 100
        // wide with left 20 lands at 160 instead of 150.
        rect.SetPlace((aw + rect.Left() - rect.Wide()) / 2, (ah + rect.Top() - rect.High()) / 2);
        traceWindowRect("resolvePlace.CHILD|ATCENTER", GetTextPtr(), rect, attributes);
    } else if (attributes & WDW_RELATIVE) {
        placeRelative(rect, attributes, aw, ah);
        traceWindowRect("resolvePlace.CHILD|RELATIVE", GetTextPtr(), rect, attributes);
    }
    if (attributes & WDW_INWINDOW) {
        // Pulled in from the far edge first, then held at 0, so a child too large for the area
        // starts at 0 and overruns the far side.
        int32_t left = pullInside(rect.Left(), rect.Wide(), aw);
        int32_t top = pullInside(rect.Top(), rect.High(), ah);
        rect.SetPlace(left < 0 ? 0 : left, top < 0 ? 0 : top);
        traceWindowRect("resolvePlace.CHILD|INWINDOW", GetTextPtr(), rect, attributes);
    }
}

void CWindow::placeRelative(CRect& rect, uint32_t attributes, int32_t areaWide, int32_t areaHigh) {
    if (!relativeTo_) {
        // Without a reference window a negative offset counts from the area's far edge: -10 for a
        // child 50 wide in an area of 300 gives 240, which leaves 10 free. Other offsets stay.
        if (rect.Left() < 0) rect.SetLeft(rect.Left() + areaWide - rect.Wide());
        if (rect.Top() < 0) rect.SetTop(rect.Top() + areaHigh - rect.High());
        return;
    }
    // The reference's place is resolved afresh from its request, not read from its stored
    // rectangles, so the result does not depend on which of the two windows is moved first. A
    // reference may itself be relative to another window; such a chain must not lead back to its
    // start, or the recursion never ends.
    TPtr<CRect> ref(new CRect(relativeTo_->place_));
    relativeTo_->resolvePlace(ref, relativeTo_->attributes_);
    // With WDW_SAMELEFT the requested left is ignored and the edges line up; WDW_SAMETOP does the
    // same for the top.
    rect.SetLeft((attributes & WDW_SAMELEFT)
                     ? ref->Left()
                     : besideReference(rect.Left(), rect.Wide(), ref->Left(), ref->Wide()));
    rect.SetTop((attributes & WDW_SAMETOP)
                    ? ref->Top()
                    : besideReference(rect.Top(), rect.High(), ref->Top(), ref->High()));
}

// Top windows are resolved against the screen. Sizes are taken as requested: the rule that a size
// below 1 counts from the surroundings holds for children only.
void CWindow::resolveTopPlace(CRect& rect, uint32_t attributes) {
    const int32_t sw = System::GetScreenWide();
    const int32_t sh = System::GetScreenHigh();
    if (attributes & WDW_ATMOUSE) {
        TPtr<CPoint> mouse = System::GetMousePos();
        // The requested place is an offset from the mouse pointer. Only the right and bottom edges
        // are kept on the screen here; a negative place is caught by WDW_INWINDOW alone.
        rect.SetPlace(pullInside(rect.Left() + mouse->X(), rect.Wide(), sw),
                      pullInside(rect.Top() + mouse->Y(), rect.High(), sh));
        traceWindowRect("resolvePlace.WIND|ATMOUSE", GetTextPtr(), rect, attributes);
    } else if (attributes & WDW_ATCENTER) {
        rect.SetPlace((rect.Left() + sw - rect.Wide()) / 2, (rect.Top() + sh - rect.High()) / 2);
        traceWindowRect("resolvePlace.WIND|ATCENTER", GetTextPtr(), rect, attributes);
    } else {
        // A negative place counts from the far edge: -10 for a window 300 wide on a screen of 1000
        // gives 690, so it ends 10 before the edge.
        if (rect.Left() < 0) rect.SetLeft(rect.Left() + sw - rect.Wide());
        if (rect.Top() < 0) rect.SetTop(rect.Top() + sh - rect.High());
        traceWindowRect("resolvePlace.WIND", GetTextPtr(), rect, attributes);
    }
    if (attributes & WDW_INWINDOW) {
        // Unlike for children, the hold at 0 comes before the pull.
        const int32_t left = rect.Left() < 0 ? 0 : rect.Left();
        const int32_t top = rect.Top() < 0 ? 0 : rect.Top();
        rect.SetPlace(pullInside(left, rect.Wide(), sw), pullInside(top, rect.High(), sh));
        traceWindowRect("resolvePlace.WIND|INWINDOW", GetTextPtr(), rect, attributes);
    }
}

bool CWindow::onSize(CEvent* event) {
    // Sizes reported before the native window is known are ignored.
    if (!hwnd_) return true;
    TPtr<CRect> size = event->GetRect();
    TPtr<CRect> client = GetRect();
    // The event brings the new client size. The frame does not change with it, so the outer
    // rectangle grows by the same difference. place_ is not touched: a later calcRects starts
    // again from the requested size.
    const int16_t dw = int16_t(size->Wide() - client->Wide());
    const int16_t dh = int16_t(size->High() - client->High());
    windowRect_->SetSize(windowRect_->Wide() + dw, windowRect_->High() + dh);
    client->SetSize(size->Wide(), size->High());
    // Must be stored before the children are moved, as their childArea reads this rectangle.
    SetRect(client);
    SysLog::Log('W', "CWindow::onSize: %s %d,%d", GetTextPtr(), size->Wide(), size->High());
    Invalidate(TPtr<CRect>(), true);
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        // Children that are no windows, and windows without WDW_CHILD, do not depend on the
        // parent's size and are passed over.
        CWindow* window = asWindow(child);
        if (window && (window->attributes_ & WDW_CHILD)) window->moveChild();
    }
    return true;
}

// The child follows its parent's new size: its place is resolved again, and the native window
// moves while hidden so that it is drawn once, at its new place. A window that was hidden
// stays hidden.
void CWindow::moveChild() {
    if (!hwnd_) return;
    SysLog::Log('W', "CWindow::moveChild: %s %d,%d", GetTextPtr(), place_->Wide(), place_->High());
    calcRects();
    // ShowWindow answers whether the window was visible before the call, which is what decides on
    // showing it again.
    const bool wasVisible = gui::ShowWindow(hwnd_, gui::SW_HIDE);
    gui::MoveWindow(hwnd_, windowRect_->Left(), windowRect_->Top(), windowRect_->Wide(),
                    windowRect_->High(), false);
    if (wasVisible) gui::ShowWindow(hwnd_, gui::SW_SHOW);
}

bool CWindow::onMove(CEvent* event) {
    // The event gives the client area's place, so the frame offset is taken off: a client at
    // 108,131 with an offset of 8,31 means a window at 100,100. A child is left out, as its
    // rectangle is relative to the parent and comes from calcRects.
    if (open_ && !(attributes_ & WDW_CHILD)) {
        TPtr<CPoint> place = event->GetPlace();
        windowRect_->SetPlace(place->X() - frameOffset_->X(), place->Y() - frameOffset_->Y());
    }
    return true;
}

void CWindow::MoveWindow(TPtr<CRect> place) {
    if (!place) return;
    SysLog::Log('W', "CWindow::MoveWindow: %s %d,%d", GetTextPtr(), place->Wide(), place->High());
    // Keeps a copy as the new request, so the caller's rectangle can change later without effect.
    // Request and rectangles are updated even without a native window.
    place_ = new CRect(place);
    calcRects();
    if (hwnd_) {
        gui::MoveWindow(hwnd_, windowRect_->Left(), windowRect_->Top(), windowRect_->Wide(),
                        windowRect_->High(), true);
    }
}

void CWindow::SetSize(TPtr<CRect> size) {
    if (!size) return;
    SysLog::Log('W', "CWindow::SetSize: %s %d,%d", GetTextPtr(), size->Wide(), size->High());
    // Changes the size in the request and leaves its place, so the place is resolved again for the
    // new size: a centred window stays centred. For a child, a size below 1 again counts from the
    // parent's area.
    place_->SetSize(size->Wide(), size->High());
    calcRects();
    if (!hwnd_) return;
    gui::MoveWindow(hwnd_, windowRect_->Left(), windowRect_->Top(), windowRect_->Wide(),
                    windowRect_->High(), false);
    // The move above does not repaint, so the whole window is marked here, background included.
    Invalidate(TPtr<CRect>(), true);
}

TPtr<CPoint> CWindow::GetPlace() { return windowRect_->GetPlace(); }

TPtr<CPoint> CWindow::GetSize() { return windowRect_->GetSize(); }

TPtr<CPoint> CWindow::GetMinSize() {
    TPtr<CMetrics> metrics(new CMetrics);
    return new CPoint(metrics->SzXMinWindow(), metrics->SzYMinWindow());
}

// Every call refills and returns the same member object. A caller that wants to change the
// rectangle or keep it across calls must copy it, as InBounds does.
TPtr<CRect> CWindow::GetClientRect() {
    clientAtOrigin_->SetRect(GetRect());
    clientAtOrigin_->SetPlace(0, 0);
    return clientAtOrigin_;
}

CReceiver* CWindow::InBounds(TPtr<CPoint> point) {
    if (!point) return nullptr;
    // The copy is needed because ClientToScreen changes the rectangle in place.
    TPtr<CRect> area(new CRect(GetClientRect()));
    ClientToScreen(area);
    if (!area->InBounds(point)) return nullptr;
    CReceiver* child = CReceiver::InBounds(point);
    // Children are asked first, so the innermost hit wins. A disabled window does not offer
    // itself, but a child found within it still counts.
    if (child || !IsEnabled()) return child;
    return this;
}

// Pure arithmetic on the stored rectangles: the frame offset and the window's place, then the
// same for the parent of a child window.
void CWindow::ClientToScreen(TPtr<CPoint> point) {
    if (!point) return os::DebugOutput("CWindow::ClientToScreen: no point\n");
    const int32_t dx = frameOffset_->X() + windowRect_->Left();
    const int32_t dy = frameOffset_->Y() + windowRect_->Top();
    point->Set(point->X() + dx, point->Y() + dy);
    CWindow* parent = asWindow(Parent());
    // A child's rectangle is relative to its parent's client area, so the parent adds its own
    // share; a top window is already in screen terms and ends the climb. Point 5,5 in a frameless
    // child at 10,20 becomes 15,25, and in a parent at 100,100 with a frame offset of 8,31 it
    // becomes 123,156.
    if ((attributes_ & WDW_CHILD) && parent) parent->ClientToScreen(point);
}

// Undoes ClientToScreen by taking off the same offsets at each level, and changes the caller's
// point in place too.
void CWindow::ScreenToClient(TPtr<CPoint> point) {
    if (!point) return os::DebugOutput("CWindow::ScreenToClient: no point\n");
    const int32_t dx = frameOffset_->X() + windowRect_->Left();
    const int32_t dy = frameOffset_->Y() + windowRect_->Top();
    point->Set(point->X() - dx, point->Y() - dy);
    CWindow* parent = asWindow(Parent());
    if ((attributes_ & WDW_CHILD) && parent) parent->ScreenToClient(point);
}

void CWindow::ClientToScreen(TPtr<CRect> rect) {
    if (!rect) return os::DebugOutput("CWindow::ClientToScreen: no rectangle\n");
    // Only the place is converted; the size is the same in both systems.
    TPtr<CPoint> place = rect->GetPlace();
    ClientToScreen(place);
    rect->SetPlace(place);
}

void CWindow::ScreenToClient(TPtr<CRect> rect) {
    if (!rect) return os::DebugOutput("CWindow::ScreenToClient: no rectangle\n");
    TPtr<CPoint> place = rect->GetPlace();
    ScreenToClient(place);
    rect->SetPlace(place);
}

void CWindow::ShowVScroll(bool show) {
    if (!hwnd_) return;
    gui::ShowScrollBar(hwnd_, gui::SB_VERT, show);
    // Recorded only when a native window took the change, so the flag does not run ahead of the
    // bar.
    vScrollShown_ = show;
}

void CWindow::ShowHScroll(bool show) {
    if (!hwnd_) return;
    gui::ShowScrollBar(hwnd_, gui::SB_HORZ, show);
    hScrollShown_ = show;
}

// Scripts name the bar: a bar the window does not have is refused with a debugger line.
bool CWindow::hasBar(uint32_t bar) const {
    if (bar != WDW_VSCROLL && bar != WDW_HSCROLL) {
        os::DebugOutput("CWindow: a scroll bar is WDW_VSCROLL or WDW_HSCROLL\n");
        return false;
    }
    if (!(attributes_ & bar)) {
        os::DebugOutput(bar == WDW_VSCROLL ? "CWindow: no vertical scroll bar\n"
                                           : "CWindow: no horizontal scroll bar\n");
        return false;
    }
    return true;
}

void CWindow::SetScrollRange(uint32_t bar, int32_t minimum, int32_t maximum, int16_t page,
                             bool redraw) {
    if (!hasBar(bar) || !hwnd_) return;
    // A negative minimum leaves the range alone, which lets a caller set just the page.
    if (minimum >= 0) gui::SetScrollRange(hwnd_, scrollBarOf(bar), minimum, maximum, redraw);
    if (bar == WDW_VSCROLL && page != 0) {
        // SIF_PAGE makes the call read the page size only, so the zeros for range and position
        // have no effect. Page 0 means no change, and the horizontal bar takes no page here.
        gui::SCROLLINFO info{sizeof(gui::SCROLLINFO), gui::SIF_PAGE, 0, 0, uint32_t(page), 0};
        gui::SetScrollInfo(hwnd_, gui::SB_VERT, &info, redraw);
    }
}

void CWindow::SetScrollPos(uint32_t bar, int32_t position, bool redraw) {
    if (!hasBar(bar) || !hwnd_) return;
    // A negative position is ignored.
    if (position >= 0) gui::SetScrollPos(hwnd_, scrollBarOf(bar), position, redraw);
}

// One flag serves for both steps: the uncovered strip is marked and also painted at once.
void CWindow::ScrollVertical(int16_t dy, bool update) { scrollBy(0, dy, update, update); }

// The horizontal scroll leaves the repaint to the next paint.
void CWindow::ScrollHorizontal(int16_t dx, bool update) { scrollBy(dx, 0, update, false); }

// A window drawn through a memory canvas repaints the whole picture instead.
void CWindow::scrollBy(int32_t dx, int32_t dy, bool invalidate, bool updateNow) {
    if (!hwnd_) return;
    if (canvas_ && canvas_->Isa(iMemoryCanvas)) return Invalidate(TPtr<CRect>(), false);
    const gui::RECT clip = windowCorners(*GetClientRect());
    // The clip keeps the scrolled pixels inside the client area. Without SW_INVALIDATE the
    // uncovered strip is not marked for painting, and the caller has to repaint it.
    gui::ScrollWindowEx(hwnd_, dx, dy, nullptr, &clip, nullptr,
                        invalidate ? gui::SW_INVALIDATE : 0);
    if (updateNow) gui::UpdateWindow(hwnd_);
}

void CWindow::SetFont(TPtr<CFont> font, bool repaint) {
    // Null keeps the present font; the colour and image setters below treat null the same way, so
    // none of them can clear a value.
    if (!font) return;
    font_ = font;
    repaintAfterChange(repaint);
}

void CWindow::SetForeground(TPtr<CColor> color, bool repaint) {
    if (!color) return;
    foreground_ = color;
    repaintAfterChange(repaint);
}

void CWindow::SetBackground(TPtr<CColor> color, bool repaint) {
    if (!color) return;
    background_ = color;
    repaintAfterChange(repaint);
}

void CWindow::SetColors(TPtr<CColor> foreground, TPtr<CColor> background, bool repaint) {
    // Both colours or neither: a missing one leaves the pair as it was.
    if (!foreground || !background) return;
    foreground_ = foreground;
    background_ = background;
    repaintAfterChange(repaint);
}

void CWindow::SetColors(TPtr<CColorPair> colors, bool repaint) {
    if (!colors) return;
    SetColors(colors->GetForeground(), colors->GetBackground(), repaint);
}

void CWindow::SetBackImage(TPtr<CImage> image, bool repaint) {
    if (!image) return;
    backImage_ = image;
    repaintAfterChange(repaint);
}

// A window with its own canvas paints from it: nothing to invalidate.
void CWindow::repaintAfterChange(bool repaint) {
    if (repaint && open_ && !canvas_) Invalidate(TPtr<CRect>(), true);
}

// Hands out a copy, so a caller that changes the colour does not recolour the window.
TPtr<CColor> CWindow::GetForeground() const { return new CColor(foreground_); }

TPtr<CColor> CWindow::GetBackground() const { return new CColor(background_); }

void CWindow::Invalidate(TPtr<CRect> rect, bool erase) {
    if (!hwnd_) return;
    // The canvas is told even when only a part is invalidated, and whatever the erase argument
    // says.
    if (canvas_) canvas_->SetErase();
    if (!rect) {
        // A null rectangle marks the whole client area.
        gui::InvalidateRect(hwnd_, nullptr, erase);
        return;
    }
    const gui::RECT corners = windowCorners(*rect);
    gui::InvalidateRect(hwnd_, &corners, erase);
}

void CWindow::UpdateWindow() {
    // Paints what is marked right away instead of waiting for the next paint message; with nothing
    // marked it does nothing.
    if (hwnd_) gui::UpdateWindow(hwnd_);
}

TPtr<CCanvas> CWindow::GetCanvas() const { return canvas_; }

// A canvas set here changes other calls: setters no longer invalidate after a change, and a memory
// canvas turns scrolling into a full repaint. Null brings back the direct way.
void CWindow::SetCanvas(TPtr<CCanvas> canvas) { canvas_ = canvas; }

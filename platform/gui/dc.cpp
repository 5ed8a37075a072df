/*
 * Implements the drawing context's life and state: making and sharing GDI objects, opening
 * contexts over windows and memory pictures, mapping and clipping. A context draws through cairo
 * on a surface; child windows have no surface here but draw on their top-level window's, shifted
 * by originX and originY. Setters only write to the context's state. TransformOf reads the mapping
 * from it when asked, while clip changes mark the context dirty until Effective rebuilds the
 * region and hands it to cairo. Pens, brushes, fonts and regions are reference counted, so a
 * state, saved or current, keeps what it has selected alive. ShutdownDrawing belongs at the very
 * end, after the last context and font.
 */
#include "platform/gui/dc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/gui/dcobject.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/font.h"
#include "platform/gui/wintable.h"

namespace gui {

namespace detail {

// Relaxed order is enough here: the caller already holds a reference, so the object cannot vanish
// meanwhile.
void Retain(GdiObject* object) { object->refs.fetch_add(1, std::memory_order_relaxed); }

// The thread that drops the last reference deletes the object. The acquire-release order makes the
// other holders' earlier writes visible to it before the destructor runs.
void Release(GdiObject* object) {
    if (object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

// Counts what the Create functions hand out. Stock objects are built directly with new and so do
// not enter these counts.
CreatedObjects& Created() {
    static CreatedObjects counts;
    return counts;
}

// Tells whether a pixel belongs to the hatch line or to the gap. The pattern repeats every 8
// pixels, and the mask also works left of or above 0, since -1 & 7 is 7. For example, with
// HS_BDIAGONAL the point (10, 5) gives cx 2 and cy 5, and 7 - 5 is 2, so the bit is set.
bool HatchBit(int32_t hatch, int64_t x, int64_t y) {
    const int64_t cx = x & 7;
    const int64_t cy = y & 7;
    switch (hatch) {
        case HS_HORIZONTAL: return cy == 0;
        case HS_VERTICAL: return cx == 0;
        case HS_FDIAGONAL: return cx == cy;
        case HS_BDIAGONAL: return cx == 7 - cy;
        case HS_CROSS: return cx == 0 || cy == 0;
        case HS_DIAGCROSS: return cx == cy || cx == 7 - cy;
        default: return false;
    }
}

namespace {

// The table is indexed by the stock number itself, so DEFAULT_GUI_FONT has to stay the highest
// number; GetStockObject refuses anything above it.
constexpr int32_t stockCount = DEFAULT_GUI_FONT + 1;

// One slot for each stock number, null until first asked for. The lock guards both the look and
// the filling, so two callers cannot make the same object twice.
struct Stock {
    std::mutex lock;
    std::array<GdiObject*, stockCount> objects{};
};

Stock& stock() {
    static Stock s;
    return s;
}

// Runs under the stock lock, from GetStockObject alone. A number without an object answers null,
// which leaves its slot empty.
GdiObject* makeStock(int32_t which) {
    using S = Brush::Style;
    switch (which) {
        case WHITE_BRUSH: return new Brush(S::Solid, 0, RGB(255, 255, 255));
        case LTGRAY_BRUSH: return new Brush(S::Solid, 0, RGB(192, 192, 192));
        case GRAY_BRUSH: return new Brush(S::Solid, 0, RGB(128, 128, 128));
        case DKGRAY_BRUSH: return new Brush(S::Solid, 0, RGB(64, 64, 64));
        case BLACK_BRUSH: return new Brush(S::Solid, 0, RGB(0, 0, 0));
        case NULL_BRUSH: return new Brush(S::Null, 0, 0);
        case WHITE_PEN: return new Pen(PS_SOLID, 1, RGB(255, 255, 255));
        case BLACK_PEN: return new Pen(PS_SOLID, 1, RGB(0, 0, 0));
        case NULL_PEN: return new Pen(PS_NULL, 1, 0);
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: {
            LOGFONT system{};
            system.lfHeight = -13;
            system.lfWeight = FW_NORMAL;
            // Seven characters: the six letters and the closing zero.
            std::copy_n("System", 7, system.lfFaceName);
            return Font::Create(system);
        }
        default: return nullptr;
    }
}

// Replaces the region with the box, its edges rounded down to whole units; 10.4 to 20.9 becomes 10
// to 20. The region must be initialised already, because its old content is freed first. A box
// with no width or height after rounding leaves it empty.
void pixmanFromCairoBox(pixman_region32_t* region, double x1, double y1, double x2, double y2) {
    const auto edge = [](double v) {
        // Clamped before the cast, since converting a double outside the int32_t range is
        // undefined in C++.
        return int32_t(std::clamp(std::floor(v), double(INT32_MIN), double(INT32_MAX)));
    };
    pixman_region32_fini(region);
    pixman_region32_init_rect(region, 0, 0, 0, 0);
    const int32_t l = edge(x1);
    const int32_t t = edge(y1);
    const int32_t r = edge(x2);
    const int32_t b = edge(y2);
    if (l < r && t < b) {
        pixman_box32_t box{l, t, r, b};
        pixman_region32_fini(region);
        pixman_region32_init_rects(region, &box, 1);
    }
}

}  // namespace

// Gives the factors and offsets that take logical coordinates straight to the surface. With a
// window extent of 100, a viewport extent of 200, window origin 10, viewport origin 5, scale 1 and
// origin 0, sx is 2 and tx is 5 - 20 = -15, so logical 30 lands on 45. The divisions rely on
// setExtent never storing a window extent of 0.
Transform TransformOf(const DC& dc) {
    const DcState& s = dc.state;
    double sx = 1;
    double sy = 1;
    if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        sx = double(s.viewportExtent.cx) / s.windowExtent.cx;
        sy = double(s.viewportExtent.cy) / s.windowExtent.cy;
        // Both axes take the smaller size but keep their own sign, so an axis that runs upwards
        // still does: 2 and -3 become 2 and -2.
        if (s.mapMode == MM_ISOTROPIC) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // device = (logical - window origin) * s + viewport origin; surface = device * scale + origin.
    const double tx = (s.viewportOrigin.x - s.windowOrigin.x * sx) * dc.scale + dc.originX;
    const double ty = (s.viewportOrigin.y - s.windowOrigin.y * sy) * dc.scale + dc.originY;
    return {sx * dc.scale, sy * dc.scale, tx, ty};
}

// True when one logical unit is exactly one pixel of an image in memory and falls on whole pixels,
// so that pixels can be addressed without rounding. A negative or scaled axis, a fractional offset
// or a page surface answers false.
bool PixelExact(const DC& dc) {
    if (!dc.surface || cairo_surface_get_type(dc.surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const Transform t = TransformOf(dc);
    return t.sx == 1 && t.sy == 1 && t.tx == std::floor(t.tx) && t.ty == std::floor(t.ty);
}

// Answers the area that may be drawn on, in surface coordinates: the context's bounds cut by the
// selected clip region. The result is kept until clipDirty is set, so code that changes the bounds
// or the clip must set that flag, or both this region and cairo's clip go stale.
const pixman_region32_t& Effective(DC& dc) {
    if (!dc.clipDirty) return dc.effective;
    pixman_region32_copy(&dc.effective, &dc.bounds);
    if (dc.state.clip) {
        pixman_region32_t clip;
        pixman_region32_init(&clip);
        const pixman_region32_t* area = &dc.state.clip->area;
        // The clip is in device coordinates, so it needs the context's origin but not the mapping
        // mode. Without scaling and with a whole origin the region can simply be shifted and keeps
        // its exact shape.
        if (dc.scale == 1 && dc.originX == std::floor(dc.originX) &&
            dc.originY == std::floor(dc.originY)) {
            pixman_region32_copy(&clip, area);
            pixman_region32_translate(&clip, int32_t(dc.originX), int32_t(dc.originY));
        } else {
            // A page: the clip's bounding box, in points.
            const pixman_box32_t* e = pixman_region32_extents(area);
            pixmanFromCairoBox(&clip, e->x1 * dc.scale + dc.originX, e->y1 * dc.scale + dc.originY,
                               e->x2 * dc.scale + dc.originX, e->y2 * dc.scale + dc.originY);
        }
        pixman_region32_intersect(&dc.effective, &dc.effective, &clip);
        pixman_region32_fini(&clip);
    }
    dc.clipDirty = false;
    if (dc.cr) {
        // cairo_clip can only narrow the clip it finds, so the old one has to go first or a wider
        // region would never take effect.
        cairo_reset_clip(dc.cr);
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&dc.effective, &n);
        cairo_new_path(dc.cr);
        for (int i = 0; i < n; ++i) {
            // Widened to double before subtracting, because the difference of two far apart
            // int32_t edges may not fit an int32_t.
            cairo_rectangle(dc.cr, boxes[i].x1, boxes[i].y1, double(boxes[i].x2) - boxes[i].x1,
                            double(boxes[i].y2) - boxes[i].y1);
        }
        // With no rectangles the path is empty, and clipping to an empty path shuts out all
        // drawing, as an empty region should. The call also clears the path for the next shape.
        cairo_clip(dc.cr);
    }
    return dc.effective;
}

// For callers that need cairo's clip brought up to date but not the region itself.
void ApplyClip(DC& dc) { Effective(dc); }

// A new context has no font in its state. The system font stands in here and is only made when
// something first asks for it.
Font* FontOf(DC& dc) {
    if (dc.state.font) return dc.state.font.get();
    return As<Font>(GetStockObject(SYSTEM_FONT));
}

// Finds or makes the picture of a top-level window, sized to its outer rectangle. A change of size
// makes a new white picture and the old content is not carried over, so the window has to be
// painted again. The window owns the result; callers that keep it take a reference, as Attach
// does.
cairo_surface_t* WindowSurface(HWND top) {
    Wnd* w = FindQuiet(top);
    if (!w) return nullptr;
    const int32_t width = std::max(0, w->rect.right - w->rect.left);
    const int32_t height = std::max(0, w->rect.bottom - w->rect.top);
    cairo_surface_t* s = w->surface.get();
    if (s && cairo_image_surface_get_width(s) == width &&
        cairo_image_surface_get_height(s) == height) {
        return s;
    }
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo answers an error surface, not null, and that still has to be destroyed. The
    // window's former picture is dropped as well, as its size no longer fits.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        w->surface.reset();
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    w->surface.reset(s, cairo_surface_destroy);
    return s;
}

namespace {

// Takes the shown window's outer rectangle out of the area (surface coordinates).
void cutWindow(pixman_region32_t& area, HWND window, POINT topLeft) {
    const Wnd* c = FindQuiet(window);
    // A hidden window covers nothing.
    if (!c || !(c->style & WS_VISIBLE)) return;
    const RECT r = ScreenRect(*c);
    pixman_region32_t covered;
    // The sizes are held at 0 or more because a negative one would turn into a huge unsigned
    // width.
    pixman_region32_init_rect(&covered, r.left - topLeft.x, r.top - topLeft.y,
                              unsigned(std::max(0, r.right - r.left)),
                              unsigned(std::max(0, r.bottom - r.top)));
    pixman_region32_subtract(&area, &area, &covered);
    pixman_region32_fini(&covered);
}

// What the window may not paint over: with WS_CLIPCHILDREN its shown children, and with
// WS_CLIPSIBLINGS (of it or of a parent on the way up) the shown siblings above it.
void cutCovered(pixman_region32_t& area, const Wnd& w, POINT topLeft) {
    if (w.style & WS_CLIPCHILDREN) {
        for (HWND child : w.children) cutWindow(area, child, topLeft);
    }
    // Climbs from the window to its top-level parent, since a sibling of any parent may cover the
    // window too. A level without WS_CLIPSIBLINGS is skipped, but the climb goes on.
    for (const Wnd* p = &w; p && p->parent; p = FindQuiet(p->parent)) {
        const Wnd* parent = FindQuiet(p->parent);
        if (!parent || !(p->style & WS_CLIPSIBLINGS)) continue;
        for (HWND sibling : parent->children) {
            // The children are listed topmost first, so the window itself and those after it take
            // nothing away.
            if (sibling == p->self) break;
            cutWindow(area, sibling, topLeft);
        }
    }
}

}  // namespace

// Opens a context whose logical origin is the window's client corner on the top-level picture.
// With the top window at (100, 100) and the client area at (110, 130) on the screen, the origin is
// (10, 30), and a paint rectangle of 0, 0, 50, 20 covers 10 to 60 by 30 to 50 on the surface.
// ClosePaintDC frees the context.
HDC OpenPaintDC(HWND window, const RECT& paint) {
    const Wnd* w = FindQuiet(window);
    if (!w) return nullptr;
    const HWND top = GetAncestorTop(window);
    const Wnd* t = FindQuiet(top);
    cairo_surface_t* surface = WindowSurface(top);
    auto* dc = new DC(DC::Kind::Window);
    dc->window = window;
    dc->width = ClientWidth(*w);
    dc->height = ClientHeight(*w);
    dc->Attach(surface);
    // Without a picture the caller still gets a context to close; its bounds are empty and it has
    // no cairo context.
    if (!surface) return dc;
    const POINT topLeft{t->rect.left, t->rect.top};
    const POINT origin = ClientOrigin(*w);
    dc->originX = origin.x - topLeft.x;
    dc->originY = origin.y - topLeft.y;
    // The part to paint, cut by the window's client area and every parent's.
    pixman_region32_t area;
    pixman_region32_init_rect(&area, origin.x - topLeft.x + paint.left,
                              origin.y - topLeft.y + paint.top,
                              unsigned(std::max(0, paint.right - paint.left)),
                              unsigned(std::max(0, paint.bottom - paint.top)));
    // Starts with the window itself, so a paint rectangle larger than its client area is cut as
    // well.
    for (const Wnd* p = w; p; p = FindQuiet(p->parent)) {
        const POINT o = ClientOrigin(*p);
        pixman_region32_t client;
        pixman_region32_init_rect(&client, o.x - topLeft.x, o.y - topLeft.y,
                                  unsigned(ClientWidth(*p)), unsigned(ClientHeight(*p)));
        pixman_region32_intersect(&area, &area, &client);
        pixman_region32_fini(&client);
    }
    cutCovered(area, *w, topLeft);
    // Attach set the bounds to the whole surface and left the clip dirty, so this must follow it.
    // Narrowing the bounds and not the state's clip means that neither SelectClipRgn nor RestoreDC
    // can widen the area again.
    pixman_region32_intersect(&dc->bounds, &dc->bounds, &area);
    pixman_region32_fini(&area);
    return dc;
}

// As OpenPaintDC, but for the border and caption: the origin is the window's outer corner, the
// size is the outer size, and the client area is taken out so that drawing the frame leaves the
// content alone.
HDC OpenFrameDC(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return nullptr;
    const Wnd* t = FindQuiet(GetAncestorTop(window));
    cairo_surface_t* surface = WindowSurface(t->self);
    auto* dc = new DC(DC::Kind::Window);
    dc->window = window;
    const RECT outer = ScreenRect(*w);
    dc->width = outer.right - outer.left;
    dc->height = outer.bottom - outer.top;
    dc->Attach(surface);
    if (!surface) return dc;
    const POINT topLeft{t->rect.left, t->rect.top};
    dc->originX = outer.left - topLeft.x;
    dc->originY = outer.top - topLeft.y;
    // The frame is the outer rectangle less the client area, cut by every parent's client area.
    pixman_region32_t area;
    pixman_region32_init_rect(&area, outer.left - topLeft.x, outer.top - topLeft.y,
                              unsigned(std::max(0, dc->width)), unsigned(std::max(0, dc->height)));
    const POINT origin = ClientOrigin(*w);
    pixman_region32_t client;
    pixman_region32_init_rect(&client, origin.x - topLeft.x, origin.y - topLeft.y,
                              unsigned(ClientWidth(*w)), unsigned(ClientHeight(*w)));
    pixman_region32_subtract(&area, &area, &client);
    pixman_region32_fini(&client);
    // Starts at the parent, because the window's own client area has just been removed and cutting
    // by it would leave nothing.
    for (const Wnd* p = FindQuiet(w->parent); p; p = FindQuiet(p->parent)) {
        const POINT o = ClientOrigin(*p);
        pixman_region32_t inside;
        pixman_region32_init_rect(&inside, o.x - topLeft.x, o.y - topLeft.y,
                                  unsigned(ClientWidth(*p)), unsigned(ClientHeight(*p)));
        pixman_region32_intersect(&area, &area, &inside);
        pixman_region32_fini(&inside);
    }
    cutCovered(area, *w, topLeft);
    pixman_region32_intersect(&dc->bounds, &dc->bounds, &area);
    pixman_region32_fini(&area);
    return dc;
}

// Frees window contexts only; DeleteDC refuses exactly these, so each kind has one way out.
void ClosePaintDC(HDC dc) {
    if (dc && dc->kind == DC::Kind::Window) delete dc;
}

}  // namespace detail

using namespace detail;

// Both regions are initialised before anything else, since Attach and the destructor free their
// content.
DC::DC(Kind k) : kind(k) {
    pixman_region32_init(&bounds);
    pixman_region32_init(&effective);
    state.pen = Ref<Pen>(As<Pen>(GetStockObject(BLACK_PEN)));
    state.brush = Ref<Brush>(As<Brush>(GetStockObject(WHITE_BRUSH)));
}

DC::~DC() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    pixman_region32_fini(&bounds);
    pixman_region32_fini(&effective);
}

// Points the context at a surface, or at none when given null. The context takes a reference of
// its own, so the caller keeps its own and must still drop it. Bounds start as the whole surface,
// and the dirty flag makes the next Effective give the new cairo context its clip.
void DC::Attach(cairo_surface_t* to) {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    surface = to ? cairo_surface_reference(to) : nullptr;
    cr = to ? cairo_create(to) : nullptr;
    // Shapes get hard edges, so each pixel is either drawn or left alone.
    if (cr) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    if (cr) cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // An image states its size exactly; for other surfaces, such as a page, the extents of cairo's
    // initial clip serve.
    if (to && cairo_surface_get_type(to) == CAIRO_SURFACE_TYPE_IMAGE) {
        x2 = cairo_image_surface_get_width(to);
        y2 = cairo_image_surface_get_height(to);
    }
    pixmanFromCairoBox(&bounds, x1, y1, x2, y2);
    clipDirty = true;
}

HPEN CreatePen(int32_t style, int32_t width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    Created().pens.fetch_add(1, std::memory_order_relaxed);
    // Only the low 24 bits are colour, so the top byte is dropped: 0x02112233 is kept as 0x112233.
    return new Pen(style, std::max(0, width), color & 0xFFFFFF);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Created().brushes.fetch_add(1, std::memory_order_relaxed);
    return new Brush(Brush::Style::Solid, 0, color & 0xFFFFFF);
}

HBRUSH CreateHatchBrush(int32_t hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    Created().brushes.fetch_add(1, std::memory_order_relaxed);
    return new Brush(Brush::Style::Hatched, hatch, color & 0xFFFFFF);
}

// The object belongs to the table and the caller need not free it. Later calls with the same
// number answer the same pointer until ShutdownDrawing.
HGDIOBJ GetStockObject(int32_t which) {
    if (which < 0 || which >= stockCount) return nullptr;
    Stock& s = stock();
    std::lock_guard<std::mutex> hold(s.lock);
    GdiObject*& object = s.objects[size_t(which)];
    if (!object) {
        object = makeStock(which);
        // This mark is what makes DeleteObject refuse the object.
        if (object) object->stock = true;
    }
    return object;
}

bool DeleteObject(HGDIOBJ object) {
    if (!object || object->stock || object->deleted) return false;
    // Set before the reference is dropped, as Release may free the object. While a context still
    // holds it, the mark stops a second delete from taking the context's reference and stops
    // SelectObject from selecting it again.
    object->deleted = true;
    Release(object);
    return true;
}

// The kind of the object decides which slot of the state it goes to. A region matches none of
// them, so it changes nothing and null is answered.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object || object->deleted) return nullptr;
    DcState& s = dc->state;
    HGDIOBJ old = nullptr;
    if (Pen* pen = As<Pen>(object)) {
        old = s.pen.get();
        s.pen = Ref<Pen>(pen);
    } else if (Brush* brush = As<Brush>(object)) {
        old = s.brush.get();
        s.brush = Ref<Brush>(brush);
    } else if (Font* font = As<Font>(object)) {
        // Goes through FontOf so that the first font selected answers the system font and not
        // null, and the caller can select it back afterwards.
        old = FontOf(*dc);
        s.font = Ref<Font>(font);
    }
    return old;
}

HDC CreateMemoryDC(int32_t width, int32_t height) {
    width = std::max(0, width);
    height = std::max(0, height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* dc = new DC(DC::Kind::Memory);
    dc->width = width;
    dc->height = height;
    dc->Attach(surface);
    // Attach holds its own reference, so dropping this one leaves the context as the only owner
    // and the picture goes with it.
    cairo_surface_destroy(surface);
    cairo_set_source_rgb(dc->cr, 1, 1, 1);
    cairo_paint(dc->cr);
    return dc;
}

bool DeleteDC(HDC dc) {
    if (!dc || dc->kind == DC::Kind::Window) return false;
    delete dc;
    return true;
}

int32_t SaveDC(HDC dc) {
    if (!dc) return 0;
    // The copy holds references to the selected objects, so they outlive DeleteObject for as long
    // as the state is saved.
    dc->saved.push_back(dc->state);
    return int32_t(dc->saved.size());
}

bool RestoreDC(HDC dc, int32_t saved) {
    if (!dc || dc->saved.empty()) return false;
    const int32_t depth = int32_t(dc->saved.size());
    // Negative numbers count back from the newest state. With three saved, -1 gives 3 and -3 gives
    // 1, while -4 gives 0 and is refused.
    const int32_t to = saved < 0 ? depth + saved + 1 : saved;
    if (to < 1 || to > depth) return false;
    dc->state = dc->saved[size_t(to - 1)];
    // The restored state leaves the stack too: going back to the 2nd of three leaves one saved.
    dc->saved.resize(size_t(to - 1));
    dc->clipDirty = true;
    return true;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    // Masking also keeps a stored colour from ever equalling CLR_INVALID, so that answer always
    // means failure.
    return std::exchange(dc->state.text, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->state.background, color & 0xFFFFFF);
}

int32_t SetBkMode(HDC dc, int32_t mode) {
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->state.backgroundMode, mode);
}

int32_t SetROP2(HDC dc, int32_t mix) {
    if (!dc || mix < R2_BLACK || mix > R2_WHITE) return 0;
    return std::exchange(dc->state.mix, mix);
}

int32_t SetPolyFillMode(HDC dc, int32_t mode) {
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(dc->state.fillMode, mode);
}

uint32_t SetTextAlign(HDC dc, uint32_t align) {
    if (!dc) return 0;
    return std::exchange(dc->state.align, align);
}

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = dc->state.position;
    // Kept in logical units, so a later change of mapping moves the place on the device but not
    // these numbers.
    dc->state.position = {x, y};
    return true;
}

bool GetCurrentPositionEx(HDC dc, POINT* position) {
    if (!dc || !position) return false;
    *position = dc->state.position;
    return true;
}

int32_t SetMapMode(HDC dc, int32_t mode) {
    if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
    const int32_t old = std::exchange(dc->state.mapMode, mode);
    // Returning to MM_TEXT resets the extents, so a later scaling mode starts at one to one. The
    // origins stay as they are.
    if (mode == MM_TEXT) {
        dc->state.windowExtent = {1, 1};
        dc->state.viewportExtent = {1, 1};
    }
    return old;
}

bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = dc->state.windowOrigin;
    // The clip need not be marked dirty here or in the other mapping calls, as it is held in
    // device coordinates.
    dc->state.windowOrigin = {x, y};
    return true;
}

bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = dc->state.viewportOrigin;
    dc->state.viewportOrigin = {x, y};
    return true;
}

namespace {

// Extents apply only in the two scaling modes, and neither may be 0.
bool setExtent(HDC dc, SIZE& extent, int32_t cx, int32_t cy, SIZE* previous) {
    if (!dc) return false;
    if (previous) *previous = extent;
    // In MM_TEXT the call succeeds without storing anything, even for an extent of 0.
    if (dc->state.mapMode == MM_TEXT) return true;
    // A 0 is refused because TransformOf divides by the window extent and GetClipBox by the
    // resulting scale.
    if (cx == 0 || cy == 0) return false;
    extent = {cx, cy};
    return true;
}

}  // namespace

bool SetWindowExtEx(HDC dc, int32_t cx, int32_t cy, SIZE* previous) {
    return dc && setExtent(dc, dc->state.windowExtent, cx, cy, previous);
}

bool SetViewportExtEx(HDC dc, int32_t cx, int32_t cy, SIZE* previous) {
    return dc && setExtent(dc, dc->state.viewportExtent, cx, cy, previous);
}

int32_t SelectClipRgn(HDC dc, HRGN region) {
    if (!dc) return ERROR;
    Region* r = As<Region>(region);
    if (region && !r) return ERROR;
    if (r) {
        // The state gets a private copy, so the caller may change or delete its region afterwards.
        // Saved states share this copy, which is safe to share because a new selection replaces it
        // and does not alter it.
        auto* copy = new Region;
        pixman_region32_copy(&copy->area, &r->area);
        dc->state.clip = Ref<Region>(copy);
        // Drops the reference from new; the state's reference now keeps the copy alive.
        Release(copy);
    } else {
        dc->state.clip = Ref<Region>();
    }
    dc->clipDirty = true;
    // The clip is rebuilt at once, so the answer describes the region after the cut by the bounds,
    // not the region passed in.
    return KindOf(Effective(*dc));
}

int32_t GetClipBox(HDC dc, RECT* box) {
    if (!dc || !box) return ERROR;
    const pixman_region32_t& e = Effective(*dc);
    const int32_t kind = KindOf(e);
    if (kind == NULLREGION) {
        *box = {};
        return kind;
    }
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&e));
    const Transform t = TransformOf(*dc);
    // The inverse of TransformOf: with tx 10 and sx 2, surface edges 10 and 50 become logical 0
    // and 20. A negative scale swaps the edges, which is why the box below takes the smaller and
    // larger of each pair.
    const auto lx = [&](double v) { return int32_t(std::lround((v - t.tx) / t.sx)); };
    const auto ly = [&](double v) { return int32_t(std::lround((v - t.ty) / t.sy)); };
    *box = {std::min(lx(b->x1), lx(b->x2)), std::min(ly(b->y1), ly(b->y2)),
            std::max(lx(b->x1), lx(b->x2)), std::max(ly(b->y1), ly(b->y2))};
    return kind;
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    if (!dc) return 0;
    // An inch is 25.4 mm, so 960 pixels at 96 dpi answer 254.
    const auto mm = [&](int32_t pixels) { return int32_t(std::lround(pixels * 25.4 / dc->dpi)); };
    switch (index) {
        case HORZSIZE: return mm(dc->width);
        case VERTSIZE: return mm(dc->height);
        case HORZRES: return dc->width;
        case VERTRES: return dc->height;
        case BITSPIXEL: return 32;
        case LOGPIXELSX:
        case LOGPIXELSY: return dc->dpi;
        default: return 0;
    }
}

// The order matters: stock fonts let go first, then the cached font faces, then cairo's static
// data, which requires that no cairo object is still in use, and fontconfig last, since the fonts
// rest on it.
void ShutdownDrawing() {
    // Nothing was drawn or measured: there is nothing of cairo's to let go, and loading it now
    // would cost a mode that never draws more than its whole run.
    if (!DrawingLoaded()) return;
    Stock& s = stock();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        // A context still holding one keeps it until it lets go.
        for (GdiObject*& object : s.objects) {
            if (object) {
                object->stock = false;
                Release(object);
            }
            object = nullptr;
        }
    }
    DropFontFaces();
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace gui

// Lines, shapes, fills, edges and copies of dc.h.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gui/dc.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/syscolor.h"

namespace gui {

using namespace detail;

namespace {

// Cairo keeps path coordinates in fixed point with a limited range, so far-off values are pulled
// in to Farthest before they reach it.
double safe(double v) { return std::clamp(v, -Farthest, Farthest); }

void setColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The on and off runs, in pixels, of the styled pens.
struct Dashes {
    // Runs alternate on and off, beginning with on; period is their sum, as in 9 + 6 + 3 + 6 = 24.
    const int32_t* runs;
    int32_t count;
    int32_t period;
};
constexpr int32_t dashRuns[] = {18, 6};
constexpr int32_t dotRuns[] = {3, 3};
constexpr int32_t dashDotRuns[] = {9, 6, 3, 6};
constexpr int32_t dashDotDotRuns[] = {9, 3, 3, 3, 3, 3};

Dashes dashesOf(int32_t style) {
    switch (style) {
        case PS_DASH: return {dashRuns, 2, 24};
        case PS_DOT: return {dotRuns, 2, 6};
        case PS_DASHDOT: return {dashDotRuns, 4, 24};
        case PS_DASHDOTDOT: return {dashDotDotRuns, 6, 24};
        default: return {nullptr, 0, 0};
    }
}

bool dashOn(const Dashes& d, int64_t step) {
    if (!d.runs) return true;
    // Expects a step of zero or more. For PS_DASH, step 20 passes the run of 18 with 2 left, which
    // falls in run 1, an odd one and so a gap.
    int64_t at = step % d.period;
    for (int32_t i = 0; i < d.count; ++i) {
        if (at < d.runs[i]) return (i & 1) == 0;
        at -= d.runs[i];
    }
    return true;
}

// Relies on the styled pens having consecutive values from PS_DASH to PS_DASHDOTDOT.
bool styled(const Pen& pen) { return pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT; }
bool visible(const Pen* pen) { return pen && pen->style != PS_NULL; }
// A styled pen counts as one pixel wide whatever width it was given.
bool thin(const Pen& pen) { return pen.width <= 1 || styled(pen); }

// The pixels of an image surface, changed one by one with a mix, within the effective clip.
class PixelPath {
public:
    // The clip is held by reference, so it must stay valid and unchanged while the object lives.
    // The flush completes cairo's pending drawing before the pixels are touched directly.
    explicit PixelPath(DC& dc) : dc_(dc), clip_(Effective(dc)) {
        cairo_surface_flush(dc.surface);
        data_ = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(dc.surface));
        // Cairo gives the stride in bytes; here it counts 32-bit pixels.
        stride_ = cairo_image_surface_get_stride(dc.surface) / 4;
        extents_ = *pixman_region32_extents(const_cast<pixman_region32_t*>(&clip_));
        // With at most one rectangle the extents are the clip itself, so Put can skip the slower
        // region lookup.
        simple_ = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&clip_)) <= 1;
    }
    // Tells cairo the pixels changed behind its back; otherwise it could go on using cached
    // contents.
    ~PixelPath() { cairo_surface_mark_dirty(dc_.surface); }
    PixelPath(const PixelPath&) = delete;
    PixelPath& operator=(const PixelPath&) = delete;

    const pixman_box32_t& Extents() const { return extents_; }

    // The clip is the only bound on the index below, so it has to lie inside the surface.
    void Put(int64_t x, int64_t y, uint32_t pen) {
        if (x < extents_.x1 || x >= extents_.x2 || y < extents_.y1 || y >= extents_.y2) return;
        if (!simple_ && !pixman_region32_contains_point(const_cast<pixman_region32_t*>(&clip_),
                                                        int(x), int(y), nullptr)) {
            return;
        }
        uint32_t& pixel = data_[y * stride_ + x];
        pixel = mix(dc_.state.mix, pen, pixel);
    }

    // The mix's truth table is the code less one, bit P*2+D for pen bit P and screen bit D.
    static uint32_t mix(int32_t code, uint32_t pen, uint32_t screen) {
        // Code 13 gives 12, the two terms with the pen bit set, so the result is the pen. Code 7
        // gives 6, which is pen xor screen.
        const uint32_t t = uint32_t(code - 1);
        uint32_t r = 0;
        if (t & 1) r |= ~pen & ~screen;
        if (t & 2) r |= ~pen & screen;
        if (t & 4) r |= pen & ~screen;
        if (t & 8) r |= pen & screen;
        // The complements above also flip the top byte, so alpha is set to opaque whatever the
        // mix.
        return 0xFF000000u | (r & 0xFFFFFF);
    }

    // Fills the surface rectangle [x1, x2) x [y1, y2) with the brush.
    void Fill(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Brush& brush) {
        if (brush.style == Brush::Style::Null) return;
        pixman_region32_t part;
        pixman_region32_init(&part);
        const auto c = [](int64_t v) {
            return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        // An empty or reversed rectangle leaves the region empty; its negative width would turn
        // into a huge unsigned one.
        if (x1 < x2 && y1 < y2) {
            pixman_region32_intersect_rect(&part, const_cast<pixman_region32_t*>(&clip_), c(x1),
                                           c(y1), unsigned(c(x2) - c(x1)), unsigned(c(y2) - c(y1)));
        }
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&part, &n);
        const uint32_t ink = PixelOf(brush.color);
        const uint32_t back = PixelOf(dc_.state.background);
        const bool opaque = dc_.state.backgroundMode == OPAQUE;
        // Only a solid brush with the copy mix qualifies, since its result does not depend on the
        // pixel already there.
        if (brush.style == Brush::Style::Solid && dc_.state.mix == R2_COPYPEN) {
            // Backgrounds are cleared this way on every paint: whole rows at a time.
            const uint32_t value = mix(R2_COPYPEN, ink, 0);
            for (int i = 0; i < n; ++i) {
                for (int64_t y = boxes[i].y1; y < boxes[i].y2; ++y) {
                    std::fill_n(&data_[y * stride_ + boxes[i].x1], boxes[i].x2 - boxes[i].x1,
                                value);
                }
            }
            pixman_region32_fini(&part);
            return;
        }
        for (int i = 0; i < n; ++i) {
            for (int64_t y = boxes[i].y1; y < boxes[i].y2; ++y) {
                for (int64_t x = boxes[i].x1; x < boxes[i].x2; ++x) {
                    uint32_t& pixel = data_[y * stride_ + x];
                    // Hatch bits are looked up relative to the device's origin, so neighbouring
                    // fills join without a seam. The gaps take the background colour in OPAQUE
                    // mode and otherwise keep the screen.
                    if (brush.style == Brush::Style::Solid ||
                        HatchBit(brush.hatch, x - int64_t(dc_.originX), y - int64_t(dc_.originY))) {
                        pixel = mix(dc_.state.mix, ink, pixel);
                    } else if (opaque) {
                        pixel = mix(dc_.state.mix, back, pixel);
                    }
                }
            }
        }
        pixman_region32_fini(&part);
    }

private:
    DC& dc_;
    const pixman_region32_t& clip_;
    uint32_t* data_ = nullptr;
    int64_t stride_ = 0;
    pixman_box32_t extents_{};
    bool simple_ = true;
};

// floor(a / b) for b > 0.
int64_t floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    // C++ division rounds toward zero: -1 / 4 gives 0 with remainder -1, and the correction makes
    // it -1.
    if ((a % b != 0) && (a < 0)) --q;
    return int64_t(q);
}

// A one-pixel line from (x1, y1) to (x2, y2), surface pixels, the last one left out; step
// carries the dash pattern on from the segment before.
void pixelLine(PixelPath& path, const DC& dc, const Pen& pen, int64_t x1, int64_t y1, int64_t x2,
               int64_t y2, int64_t& step) {
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    // The line advances one pixel at a time along its longer axis, x on a tie, so it has no holes.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    // A segment of no length paints nothing and leaves the dash pattern where it was.
    if (n == 0) return;
    const int64_t dMajor = xMajor ? dx : dy;
    const int64_t dMinor = xMajor ? dy : dx;
    const int64_t major1 = xMajor ? x1 : y1;
    const int64_t minor1 = xMajor ? y1 : x1;
    const int64_t sign = dMajor > 0 ? 1 : -1;
    // Only the steps whose major coordinate lies within the clip are walked.
    const pixman_box32_t& e = path.Extents();
    const int64_t low = xMajor ? e.x1 : e.y1;
    const int64_t high = xMajor ? e.x2 : e.y2;
    // Turns the clip's bounds into step numbers. Going down from 10 with a clip of 0 to 5, first
    // is 10 - 5 + 1 = 6, which is pixel 4, and last is 11, one past the step that reaches pixel 0.
    int64_t first = sign > 0 ? low - major1 : major1 - high + 1;
    int64_t last = sign > 0 ? high - major1 : major1 - low + 1;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    const Dashes dashes = dashesOf(pen.style);
    const uint32_t ink = PixelOf(pen.color);
    const uint32_t back = PixelOf(dc.state.background);
    const bool opaque = dc.state.backgroundMode == OPAQUE;
    for (int64_t i = first; i < last; ++i) {
        const int64_t major = major1 + sign * i;
        // Rounds i * dMinor / n to the nearest pixel, halves upward: for dx 4 and dy 2 the offsets
        // are 0, 1, 1, 2. Each step is worked out from i alone, so a line entered at the clip's
        // edge has the same pixels as the whole one. The products are taken in 128 bits so long
        // lines do not overflow.
        const int64_t minor = minor1 + floorDiv(__int128(2) * i * dMinor + n, __int128(2) * n);
        const bool on = dashOn(dashes, step + i);
        // Gaps are painted in the background colour only in OPAQUE mode.
        if (!on && !opaque) continue;
        if (xMajor) {
            path.Put(major, minor, on ? ink : back);
        } else {
            path.Put(minor, major, on ? ink : back);
        }
    }
    // Counts the full length, including steps outside the clip, so a partial repaint keeps the
    // dashes in place.
    step += n;
}

struct SurfacePoint {
    double x;
    double y;
};

SurfacePoint toSurface(const Transform& t, int32_t x, int32_t y) { return {t.X(x), t.Y(y)}; }

int64_t pixel(double v) { return std::llround(v); }

// One-pixel outline through the points on a pixel surface (closed: back to the first).
void pixelOutline(DC& dc, const Pen& pen, const POINT* points, int32_t count, bool closed) {
    const Transform t = TransformOf(dc);
    PixelPath path(dc);
    int64_t step = 0;
    // Each segment leaves out its last pixel, which the next one draws as its first, so no joint
    // is painted twice; a mix such as xor would undo it. An open line therefore ends one pixel
    // before its last point.
    const int32_t segments = closed ? count : count - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const POINT a = points[i];
        const POINT b = points[(i + 1) % count];
        pixelLine(path, dc, pen, pixel(t.X(a.x)), pixel(t.Y(a.y)), pixel(t.X(b.x)), pixel(t.Y(b.y)),
                  step);
    }
}

// The width of the pen on the surface.
double penWidth(const DC& dc, const Pen& pen) {
    const Transform t = TransformOf(dc);
    // Thin pens ignore the mapping and stay one pixel, which is dc.scale on the surface; wider
    // ones grow with the horizontal scale.
    if (thin(pen)) return dc.scale;
    return pen.width * std::fabs(t.sx);
}

void strokePath(DC& dc, const Pen& pen) {
    cairo_t* cr = dc.cr;
    setColor(cr, pen.color);
    cairo_set_line_width(cr, penWidth(dc, pen));
    const Dashes d = dashesOf(pen.style);
    if (d.runs) {
        // Six entries are enough for the longest pattern, PS_DASHDOTDOT.
        double runs[6];
        for (int32_t i = 0; i < d.count; ++i) runs[i] = d.runs[i] * dc.scale;
        cairo_set_dash(cr, runs, d.count, 0);
    }
    cairo_set_line_cap(cr, thin(pen) ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, thin(pen) ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The dash setting stays in the context after the stroke, so it is cleared before a solid pen
    // comes along. The path itself was used up by cairo_stroke.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Sets the brush as the source; false for the null brush.
bool setBrush(DC& dc, const Brush& brush) {
    cairo_t* cr = dc.cr;
    if (brush.style == Brush::Style::Null) return false;
    if (brush.style == Brush::Style::Solid) {
        setColor(cr, brush.color);
        return true;
    }
    // A hatch becomes an 8 by 8 tile that cairo repeats over the shape.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
    const int32_t stride = cairo_image_surface_get_stride(tile) / 4;
    // In TRANSPARENT mode the gaps are zero, fully transparent pixels, so what lies beneath shows
    // through.
    const uint32_t back = dc.state.backgroundMode == OPAQUE ? PixelOf(dc.state.background) : 0;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            data[y * stride + x] = HatchBit(brush.hatch, x, y) ? PixelOf(brush.color) : back;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Hatches line up from the device's origin, whichever window paints.
    cairo_matrix_t m;
    // A pattern matrix maps drawing coordinates to tile coordinates, hence the minus signs: the
    // tile's corner lands on the origin itself.
    cairo_matrix_init_translate(&m, -dc.originX, -dc.originY);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, and the pattern one to the tile, so both
    // can be released here.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
    return true;
}

void fillPath(DC& dc, const Brush& brush) {
    if (setBrush(dc, brush)) {
        // The path is kept so that the same shape can be stroked next; a caller that does not
        // stroke must clear it.
        cairo_fill_preserve(dc.cr);
    }
}

// A box's corners on the surface, in order.
struct Box {
    double l;
    double t;
    double r;
    double b;
};

Box surfaceBox(const DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const Transform t = TransformOf(dc);
    double l = t.X(left);
    double r = t.X(right);
    double u = t.Y(top);
    double d = t.Y(bottom);
    // A mirrored mapping or reversed arguments may swap the sides. Afterwards l <= r and t <= b,
    // which the shape code relies on.
    if (l > r) std::swap(l, r);
    if (u > d) std::swap(u, d);
    return {safe(l), safe(u), safe(r), safe(d)};
}

bool ready(HDC dc) {
    if (!dc || !dc->cr) return false;
    // The clip is put in place and any leftover path dropped, so earlier drawing cannot join the
    // new shape. The drawing calls below run this before they touch the context.
    ApplyClip(*dc);
    cairo_new_path(dc->cr);
    return true;
}

// Whether lines and rectangles go through the pixel path: one-pixel pens (and rectangle
// fills) on pixel surfaces, so that every mix and the exact pixels of the original hold.
bool pixelPen(const DC& dc, const Pen& pen) { return thin(pen) && PixelExact(dc); }

// A closed shape: its path (made by the caller on the surface), the fill, then the outline.
template <typename MakePath>
bool closedShape(DC& dc, Box box, MakePath makePath) {
    const Pen* pen = dc.state.pen.get();
    const double px = dc.scale;
    if (!visible(pen)) {
        // Without a pen the shape is one pixel smaller each way.
        makePath({box.l, box.t, box.r - px, box.b - px}, 0.0);
        // The null brush leaves the path unfilled, which is why it is cleared right after.
        if (setBrush(dc, *dc.state.brush)) cairo_fill(dc.cr);
        cairo_new_path(dc.cr);
        return true;
    }
    // The stroke is centred on the path. A pen of 4 with PS_INSIDEFRAME is inset by 2 and stays
    // within the box; other pens are inset by half a pixel, so the same width reaches 1.5 pixels
    // outside it.
    const double inset = pen->style == PS_INSIDEFRAME ? penWidth(dc, *pen) / 2 : px / 2;
    makePath(box, inset);
    fillPath(dc, *dc.state.brush);
    strokePath(dc, *pen);
    return true;
}

void roundedPath(cairo_t* cr, const Box& b, double inset, double rx, double ry) {
    const double l = b.l + inset;
    const double t = b.t + inset;
    const double r = b.r - inset;
    const double d = b.b - inset;
    // Radii are held to half the box, so opposite corners meet at most in the middle.
    rx = std::min(rx, (r - l) / 2);
    ry = std::min(ry, (d - t) / 2);
    // No radius, or a box with no room left after the inset, falls back to a plain rectangle;
    // scaling by zero would break the context.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, d - t);
        return;
    }
    const auto corner = [&](double cx, double cy, double from) {
        // The scaling makes a quarter ellipse from a unit circle. Restoring it here keeps the path
        // but leaves the later stroke with an even pen width.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    // Clockwise from the top right; cairo_arc joins each corner to the one before with a straight
    // side.
    corner(r - rx, t + ry, -M_PI / 2);
    corner(r - rx, d - ry, 0);
    corner(l + rx, d - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, const Box& b, double inset) {
    const double rx = (b.r - b.l) / 2 - inset;
    const double ry = (b.b - b.t) / 2 - inset;
    // A box too small for the inset leaves no path, so the fill and stroke that follow paint
    // nothing.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, (b.l + b.r) / 2, (b.t + b.b) / 2);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Pixel path rectangle: the fill inside the outline, then the outline, each pixel once.
bool pixelRectangle(DC& dc, const Box& b) {
    const Pen* pen = dc.state.pen.get();
    const int64_t l = pixel(b.l);
    const int64_t t = pixel(b.t);
    const int64_t r = pixel(b.r);
    const int64_t d = pixel(b.b);
    {
        // The block ends this PixelPath, and so marks the surface dirty, before the outline opens
        // one of its own.
        PixelPath path(dc);
        if (visible(pen)) {
            // The ring of outline pixels is left out of the fill, because under a mix other than
            // copy a pixel painted twice comes out wrong.
            path.Fill(l + 1, t + 1, r - 1, d - 1, *dc.state.brush);
        } else {
            // Without a pen the right and bottom pixels stay clear: a box from 0 to 10 fills 0 to
            // 8.
            path.Fill(l, t, r - 1, d - 1, *dc.state.brush);
        }
    }
    if (!visible(pen) || r - l < 1 || d - t < 1) return true;
    // Here the outline would run out and back over the same pixels, so a filled bar replaces it.
    if (r - l == 1 || d - t == 1) {
        // A ring one pixel thin is a bar of pen, each pixel drawn once.
        const Brush bar(Brush::Style::Solid, 0, pen->color);
        PixelPath path(dc);
        path.Fill(l, t, r, d, bar);
        return true;
    }
    const Transform tr = TransformOf(dc);
    // The outline's corners back in logical units, so that pixelOutline maps them again.
    const auto lx = [&](int64_t v) { return int32_t(double(v) - tr.tx); };
    const auto ly = [&](int64_t v) { return int32_t(double(v) - tr.ty); };
    // The right and bottom edges are exclusive, so the last pixels are at r - 1 and d - 1. With
    // each side leaving out its end, the four sides paint every corner once.
    const POINT ring[] = {
        {lx(l), ly(t)}, {lx(r - 1), ly(t)}, {lx(r - 1), ly(d - 1)}, {lx(l), ly(d - 1)}};
    pixelOutline(dc, *pen, ring, 4, true);
    return true;
}

// A straight copy of whole pixels between two pixel-exact pictures of one format, the part
// [l, r) x [t, b) of the destination surface from the source surface at (sx, sy) on, within the
// destination's clip: the same pixels cairo gives, without its compositing. False when the
// source part is not wholly inside the source picture, or both are one picture.
bool copyPixels(DC& to, DC& from, int64_t l, int64_t t, int64_t r, int64_t b, int64_t sx,
                int64_t sy) {
    if (to.surface == from.surface || !PixelExact(to) || !PixelExact(from) ||
        cairo_image_surface_get_format(to.surface) !=
            cairo_image_surface_get_format(from.surface) ||
        cairo_image_surface_get_format(to.surface) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    const int64_t fromWide = cairo_image_surface_get_width(from.surface);
    const int64_t fromHigh = cairo_image_surface_get_height(from.surface);
    // A source part reaching outside its picture is left to cairo; reading it directly would run
    // past the pixel memory.
    if (sx < 0 || sy < 0 || sx + (r - l) > fromWide || sy + (b - t) > fromHigh) return false;
    if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || b > INT32_MAX) return false;
    pixman_region32_t part;
    // Expects l < r and t < b, since the sizes become unsigned; BitBlt returns on an empty part
    // before coming here.
    pixman_region32_init_rect(&part, int32_t(l), int32_t(t), unsigned(r - l), unsigned(b - t));
    pixman_region32_intersect(&part, &part, const_cast<pixman_region32_t*>(&Effective(to)));
    // Both surfaces are flushed so that cairo's pending drawing is in memory before it is read or
    // written.
    cairo_surface_flush(from.surface);
    cairo_surface_flush(to.surface);
    auto* out = cairo_image_surface_get_data(to.surface);
    const auto* in = cairo_image_surface_get_data(from.surface);
    // These strides stay in bytes, unlike PixelPath's, which is why x is multiplied by 4 below.
    const int64_t outStride = cairo_image_surface_get_stride(to.surface);
    const int64_t inStride = cairo_image_surface_get_stride(from.surface);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&part, &n);
    for (int i = 0; i < n; ++i) {
        const size_t bytes = size_t(boxes[i].x2 - boxes[i].x1) * 4;
        for (int64_t y = boxes[i].y1; y < boxes[i].y2; ++y) {
            // The clip may cut off the left or top, and the source moves by the same amount: with
            // l 10, sx 3 and a box from 15, reading starts at 8.
            const int64_t fromX = sx + (boxes[i].x1 - l);
            const int64_t fromY = sy + (y - t);
            std::memmove(out + y * outStride + int64_t(boxes[i].x1) * 4,
                         in + fromY * inStride + fromX * 4, bytes);
        }
    }
    pixman_region32_fini(&part);
    cairo_surface_mark_dirty(to.surface);
    return true;
}

void fillSurfaceBox(DC& dc, const Box& b, COLORREF color) {
    setColor(dc.cr, color);
    cairo_rectangle(dc.cr, b.l, b.t, b.r - b.l, b.b - b.t);
    cairo_fill(dc.cr);
}

}  // namespace

bool LineTo(HDC dc, int32_t x, int32_t y) {
    if (!ready(dc)) return false;
    const POINT points[] = {dc->state.position, {x, y}};
    // The position moves even when the pen is invisible; points has already taken the old one as
    // the start.
    dc->state.position = {x, y};
    return Polyline(dc, points, 2);
}

bool Polyline(HDC dc, const POINT* points, int32_t count) {
    if (!ready(dc) || !points || count < 2) return false;
    const Pen* pen = dc->state.pen.get();
    if (!visible(pen)) return true;
    if (pixelPen(*dc, *pen)) {
        // This route honours the mix and leaves out the final pixel; the cairo route below does
        // neither.
        pixelOutline(*dc, *pen, points, count, false);
        return true;
    }
    const Transform t = TransformOf(*dc);
    // Pens run through the pixels' centres.
    const double half = dc->scale / 2;
    for (int32_t i = 0; i < count; ++i) {
        const SurfacePoint p = toSurface(t, points[i].x, points[i].y);
        // With no path yet, the first cairo_line_to acts as a move, so the loop needs no special
        // first point.
        cairo_line_to(dc->cr, safe(p.x) + half, safe(p.y) + half);
    }
    strokePath(*dc, *pen);
    return true;
}

bool Polygon(HDC dc, const POINT* points, int32_t count) {
    if (!ready(dc) || !points || count < 2) return false;
    const Transform t = TransformOf(*dc);
    const Pen* pen = dc->state.pen.get();
    const double half = dc->scale / 2;
    for (int32_t i = 0; i < count; ++i) {
        const SurfacePoint p = toSurface(t, points[i].x, points[i].y);
        cairo_line_to(dc->cr, safe(p.x) + half, safe(p.y) + half);
    }
    cairo_close_path(dc->cr);
    // The rule decides whether the overlaps of a self-crossing polygon are filled: WINDING goes by
    // direction, the other mode leaves evenly covered parts open.
    cairo_set_fill_rule(
        dc->cr, dc->state.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    fillPath(*dc, *dc->state.brush);
    if (visible(pen) && pixelPen(*dc, *pen)) {
        // The pixel outline works from the points, not from cairo's path, so the kept path is
        // dropped first.
        cairo_new_path(dc->cr);
        pixelOutline(*dc, *pen, points, count, true);
    } else if (visible(pen)) {
        strokePath(*dc, *pen);
    }
    // With an invisible pen, the path kept by fillPath is still there and is removed here.
    cairo_new_path(dc->cr);
    return true;
}

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!ready(dc)) return false;
    const Box b = surfaceBox(*dc, left, top, right, bottom);
    const Pen* pen = dc->state.pen.get();
    // The exact pixel route needs a pixel surface and a pen that is thin or absent; other
    // rectangles are drawn as cairo shapes.
    if (PixelExact(*dc) && (!visible(pen) || thin(*pen))) return pixelRectangle(*dc, b);
    return closedShape(*dc, b, [&](const Box& box, double inset) {
        cairo_rectangle(dc->cr, box.l + inset, box.t + inset, box.r - box.l - 2 * inset,
                        box.b - box.t - 2 * inset);
    });
}

bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t ellipseWidth, int32_t ellipseHeight) {
    if (!ready(dc)) return false;
    const Transform t = TransformOf(*dc);
    // The arguments are the full width and height of the corner ellipse; half of each, scaled to
    // the surface, is the radius.
    const double rx = std::fabs(ellipseWidth * t.sx) / 2;
    const double ry = std::fabs(ellipseHeight * t.sy) / 2;
    return closedShape(
        *dc, surfaceBox(*dc, left, top, right, bottom),
        [&](const Box& box, double inset) { roundedPath(dc->cr, box, inset, rx, ry); });
}

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!ready(dc)) return false;
    return closedShape(*dc, surfaceBox(*dc, left, top, right, bottom),
                       [&](const Box& box, double inset) { ellipsePath(dc->cr, box, inset); });
}

bool Arc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
         int32_t yStart, int32_t xEnd, int32_t yEnd) {
    if (!ready(dc)) return false;
    const Pen* pen = dc->state.pen.get();
    if (!visible(pen)) return true;
    const Box b = surfaceBox(*dc, left, top, right, bottom);
    const double inset = dc->scale / 2;
    const double rx = (b.r - b.l) / 2 - inset;
    const double ry = (b.b - b.t) / 2 - inset;
    // An ellipse with no room inside the inset draws nothing, yet counts as success.
    if (rx <= 0 || ry <= 0) return true;
    const Transform t = TransformOf(*dc);
    const double cx = (b.l + b.r) / 2;
    const double cy = (b.t + b.b) / 2;
    const auto angle = [&](int32_t x, int32_t y) {
        // Dividing by the radii turns the ellipse into a unit circle, so the start and end points
        // only give directions and need not lie on the curve.
        return std::atan2((safe(t.Y(y)) - cy) / ry, (safe(t.X(x)) - cx) / rx);
    };
    cairo_save(dc->cr);
    cairo_translate(dc->cr, cx, cy);
    cairo_scale(dc->cr, rx, ry);
    // Counter-clockwise on the screen, whose y runs down: decreasing angles.
    cairo_arc_negative(dc->cr, 0, 0, 1, angle(xStart, yStart), angle(xEnd, yEnd));
    // Undone before the stroke: the arc keeps its shape, but the pen would otherwise be stretched
    // by rx and ry.
    cairo_restore(dc->cr);
    strokePath(*dc, *pen);
    return true;
}

bool FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Brush* b = As<Brush>(brush);
    if (!ready(dc) || !rect || !b) return false;
    const Box box = surfaceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // The null brush paints nothing and still succeeds. The fill goes through cairo, so the
    // state's mix plays no part, and it covers the box up to its exclusive right and bottom edges.
    if (setBrush(*dc, *b)) {
        cairo_rectangle(dc->cr, box.l, box.t, box.r - box.l, box.b - box.t);
        cairo_fill(dc->cr);
    }
    return true;
}

bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
    if (!ready(dc)) return false;
    // The sums are taken in 64 bits and clamped, as x + width may pass the 32-bit limits. A
    // negative size gives reversed corners, which surfaceBox puts in order.
    const RECT r{x, y, int32_t(std::clamp<int64_t>(int64_t(x) + width, INT32_MIN, INT32_MAX)),
                 int32_t(std::clamp<int64_t>(int64_t(y) + height, INT32_MIN, INT32_MAX))};
    switch (rop) {
        case WHITENESS: return FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
        case BLACKNESS: return FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
        case PATCOPY: return FillRect(dc, &r, dc->state.brush.get());
        default: return false;
    }
}

bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
            int32_t xSource, int32_t ySource, uint32_t rop) {
    if (!ready(dc) || !source || !source->surface || rop != SRCCOPY) return false;
    // Only what the source has is copied: the rest of the destination stays as it was.
    const int64_t left = std::max<int64_t>(xSource, 0);
    const int64_t top = std::max<int64_t>(ySource, 0);
    // With xSource -5, width 20 and a source 10 wide, columns 0 to 10 are copied.
    const int64_t right = std::min<int64_t>(int64_t(xSource) + width, source->width);
    const int64_t bottom = std::min<int64_t>(int64_t(ySource) + height, source->height);
    if (left >= right || top >= bottom) return true;
    const auto to32 = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The shift from source to destination keeps a trimmed part in its place: with xSource -5,
    // source column 0 lands at x + 5.
    const int64_t dx = int64_t(x) - xSource;
    const int64_t dy = int64_t(y) - ySource;
    const Box to =
        surfaceBox(*dc, to32(left + dx), to32(top + dy), to32(right + dx), to32(bottom + dy));
    const Transform from = TransformOf(*source);
    // The direct copy is tried first; when it declines, nothing has been written and cairo does
    // the whole job.
    if (copyPixels(*dc, *source, int64_t(to.l), int64_t(to.t), int64_t(to.r), int64_t(to.b),
                   int64_t(from.X(double(left))), int64_t(from.Y(double(top))))) {
        return true;
    }
    cairo_save(dc->cr);
    cairo_translate(dc->cr, to.l, to.t);
    cairo_scale(dc->cr, dc->scale, dc->scale);
    // The offset brings the first wanted source pixel to the corner that the translation above has
    // just set.
    cairo_set_source_surface(dc->cr, source->surface, -from.X(double(left)), -from.Y(double(top)));
    cairo_pattern_set_filter(cairo_get_source(dc->cr), CAIRO_FILTER_NEAREST);
    // Replaces the destination pixels, alpha included, instead of blending over them.
    cairo_set_operator(dc->cr, CAIRO_OPERATOR_SOURCE);
    // The context is scaled by dc->scale here, so the surface sizes are divided by it to come out
    // unchanged.
    cairo_rectangle(dc->cr, 0, 0, (to.r - to.l) / dc->scale, (to.b - to.t) / dc->scale);
    cairo_fill(dc->cr);
    cairo_restore(dc->cr);
    return true;
}

bool DrawEdge(HDC dc, RECT* rect, uint32_t edge, uint32_t flags) {
    if (!ready(dc) || !rect) return false;
    // Top-left and bottom-right colours of the outer and the inner edge kinds.
    struct Sides {
        int32_t topLeft;
        int32_t bottomRight;
    };
    const uint32_t outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const uint32_t inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    // Whatever is not exactly the raised bit takes the sunken colours, including both bits
    // together; with neither bit the pair goes unused.
    const Sides outerSides = outer == BDR_RAISEDOUTER ? Sides{COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                                                      : Sides{COLOR_3DSHADOW, COLOR_3DHILIGHT};
    const Sides innerSides = inner == BDR_RAISEDINNER ? Sides{COLOR_3DHILIGHT, COLOR_3DSHADOW}
                                                      : Sides{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    RECT r = *rect;
    const auto ring = [&](const Sides& s) {
        // BF_FLAT uses one shadow colour on all sides, so raised and sunken look alike.
        const COLORREF light = GetSysColor(flags & BF_FLAT ? COLOR_3DSHADOW : s.topLeft);
        const COLORREF dark = GetSysColor(flags & BF_FLAT ? COLOR_3DSHADOW : s.bottomRight);
        if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
        // The top and left strips stop one pixel short, giving the top right and bottom left
        // corners to the dark sides. In a 10 by 10 box the top covers columns 0 to 8, the right
        // side rows 0 to 8 and the bottom all ten columns.
        if (flags & BF_TOP)
            fillSurfaceBox(*dc, surfaceBox(*dc, r.left, r.top, r.right - 1, r.top + 1), light);
        if (flags & BF_LEFT)
            fillSurfaceBox(*dc, surfaceBox(*dc, r.left, r.top, r.left + 1, r.bottom - 1), light);
        if (flags & BF_BOTTOM)
            fillSurfaceBox(*dc, surfaceBox(*dc, r.left, r.bottom - 1, r.right, r.bottom), dark);
        if (flags & BF_RIGHT)
            fillSurfaceBox(*dc, surfaceBox(*dc, r.right - 1, r.top, r.right, r.bottom - 1), dark);
        // Only the requested sides move inward, whether drawn for the outer or the inner ring, so
        // the next ring and the middle fill exactly what is left.
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    if (outer) ring(outerSides);
    if (inner) ring(innerSides);
    if ((flags & BF_MIDDLE) && r.left < r.right && r.top < r.bottom) {
        fillSurfaceBox(*dc, surfaceBox(*dc, r.left, r.top, r.right, r.bottom),
                       GetSysColor(COLOR_3DFACE));
    }
    // Gives the caller the area inside the edges; without the flag the rectangle stays untouched.
    if (flags & BF_ADJUST) *rect = r;
    return true;
}

}  // namespace gui

/*
 * Builds pixel regions on pixman's 32-bit regions and answers questions about them. A rectangle
 * adds a single box, while curved shapes and polygons are scanned row by row, each run of covered
 * pixels adding a box one row high. One helper then turns the boxes into a new region object that
 * belongs to the caller. Calls that take handles first resolve them to region objects and answer
 * an error value when that fails. Combining and moving change a region in place, then work out its
 * kind from the number of rectangles pixman holds.
 */
#include "platform/gui/region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/gdiobject.h"

namespace gui {

namespace detail {

// The cast only drops const for pixman's signature; counting changes nothing. pixman joins equal
// neighbouring rows, so a polygon that traces an upright rectangle still counts as one.
int32_t KindOf(const pixman_region32_t& area) {
    const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&area));
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace detail

using detail::As;
using detail::Region;

namespace {

// Rows beyond these are never worked out for a curved or polygonal shape.
constexpr int64_t firstRow = -65536;
// Excluded, so the last row worked out is 65535.
constexpr int64_t endRow = 65536;

using Boxes = std::vector<pixman_box32_t>;

// Converting a double outside the int32_t range is undefined, so the value is clamped before the
// cast.
int32_t clampToInt(double v) {
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// The pixels of a row whose centres lie in [from, to).
void addSpan(Boxes& boxes, int64_t y, double from, double to) {
    // A pixel x belongs when from <= x + 0.5 < to. For 1.2 to 3.5 this gives ceil(0.7) = 1 and
    // ceil(3.0) = 3, so pixels 1 and 2. Two shapes sharing an edge therefore never both take a
    // pixel on it.
    const int32_t x1 = clampToInt(std::ceil(from - 0.5));
    const int32_t x2 = clampToInt(std::ceil(to - 0.5));
    // Spans that cover no centre add no box. y + 1 fits because callers keep y below endRow.
    if (x1 < x2) boxes.push_back({x1, int32_t(y), x2, int32_t(y + 1)});
}

// The area is released first because pixman's init overwrites the structure without freeing what
// it held. No boxes gives a valid empty region, not null.
HRGN made(const Boxes& boxes) {
    auto* r = new Region;
    pixman_region32_fini(&r->area);
    pixman_region32_init_rects(&r->area, boxes.data(), int(boxes.size()));
    return r;
}

void order(int32_t& a, int32_t& b) {
    if (a > b) std::swap(a, b);
}

// A rectangle with elliptic corners of the radii given (the whole ellipse when they are half
// the sides), row by row.
HRGN rounded(int32_t left, int32_t top, int32_t right, int32_t bottom, double rx, double ry) {
    order(left, right);
    order(top, bottom);
    Boxes boxes;
    // 64-bit rows clipped to the limits keep the loop short even for corners at the ends of the
    // int32_t range.
    const int64_t from = std::max<int64_t>(top, firstRow);
    const int64_t to = std::min<int64_t>(bottom, endRow);
    for (int64_t y = from; y < to; ++y) {
        const double centre = double(y) + 0.5;
        double dy = 0;
        // dy is the row's distance from the corner's centre line as a share of ry, 0 between the
        // corners. A 10 by 10 circle at 0,0 has dy = 0.9 in row 0, so the inset is about 2.82 and
        // pixels 3 to 6 are covered.
        if (centre < top + ry) dy = (top + ry - centre) / ry;
        if (centre > bottom - ry) dy = (centre - (bottom - ry)) / ry;
        // Keeps the square root's argument above 0.
        if (dy >= 1) continue;
        const double inset = rx - rx * std::sqrt(1 - dy * dy);
        addSpan(boxes, y, left + inset, right - inset);
    }
    return made(boxes);
}

// Where an edge meets the centre line of a row; direction is 1 for an edge running down and -1 for
// one running up.
struct Crossing {
    double x;
    int32_t direction;
};

// The row's spans of a polygon: pairs of crossings (ALTERNATE) or where the winding number is
// not 0 (WINDING).
void polygonRow(Boxes& boxes, int64_t y, const POINT* points, int32_t count, int32_t mode,
                std::vector<Crossing>& crossings) {
    const double centre = double(y) + 0.5;
    crossings.clear();
    for (int32_t i = 0; i < count; ++i) {
        const POINT a = points[i];
        // The remainder joins the last point back to the first, so callers need not repeat it.
        const POINT b = points[(i + 1) % count];
        // A horizontal edge never crosses the line and would divide by 0 below.
        if (a.y == b.y) continue;
        const double low = std::min(a.y, b.y);
        const double high = std::max(a.y, b.y);
        // The low end counts and the high end does not, so a vertex between two edges running the
        // same way is counted once.
        if (centre < low || centre >= high) continue;
        const double x = a.x + (centre - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        crossings.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int32_t winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        // With crossings at 1, 3, 5 and 9, ALTERNATE fills 1 to 3 and 5 to 9. WINDING with
        // directions 1, 1, -1, -1 stays above 0 and fills 1 to 9. A mode other than WINDING is
        // handled as ALTERNATE.
        winding += mode == WINDING ? crossings[i].direction : 1;
        const bool inside = mode == WINDING ? winding != 0 : (winding & 1) != 0;
        if (inside) addSpan(boxes, y, crossings[i].x, crossings[i + 1].x);
    }
}

}  // namespace

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    order(left, right);
    order(top, bottom);
    Boxes boxes;
    if (left < right && top < bottom) boxes.push_back({left, top, right, bottom});
    return made(boxes);
}

HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Corners may still be in the wrong order here, hence the absolute value; doubles keep the
    // subtraction from overflowing.
    const double rx = std::fabs((double(right) - left) / 2);
    const double ry = std::fabs((double(bottom) - top) / 2);
    return rounded(left, top, right, bottom, rx, ry);
}

HRGN CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t ellipseWidth, int32_t ellipseHeight) {
    const double w = std::fabs(double(right) - left);
    const double h = std::fabs(double(bottom) - top);
    // The radii stop at half the sides so that opposite corners cannot overlap: an ellipse width
    // of 30 on a side of 20 gives rx = 10.
    const double rx = std::min(std::fabs(double(ellipseWidth)), w) / 2;
    const double ry = std::min(std::fabs(double(ellipseHeight)), h) / 2;
    // A radius of 0 means square corners, and ry = 0 must not reach the division in rounded.
    if (rx <= 0 || ry <= 0) return CreateRectRgn(left, top, right, bottom);
    return rounded(left, top, right, bottom, rx, ry);
}

HRGN CreatePolygonRgn(const POINT* points, int32_t count, int32_t fillMode) {
    if (!points || count < 1) return nullptr;
    int64_t low = points[0].y;
    int64_t high = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        low = std::min<int64_t>(low, points[i].y);
        high = std::max<int64_t>(high, points[i].y);
    }
    Boxes boxes;
    std::vector<Crossing> crossings;
    for (int64_t y = std::max(low, firstRow); y < std::min(high, endRow); ++y) {
        polygonRow(boxes, y, points, count, fillMode, crossings);
    }
    return made(boxes);
}

int32_t CombineRgn(HRGN destination, HRGN first, HRGN second, int32_t mode) {
    Region* d = As<Region>(destination);
    Region* a = As<Region>(first);
    Region* b = As<Region>(second);
    // RGN_COPY never looks at the second handle, so it may be null. On ERROR the destination is
    // left as it was.
    if (!d || !a || (mode != RGN_COPY && !b)) return ERROR;
    switch (mode) {
        case RGN_AND: pixman_region32_intersect(&d->area, &a->area, &b->area); break;
        case RGN_OR: pixman_region32_union(&d->area, &a->area, &b->area); break;
        case RGN_DIFF: pixman_region32_subtract(&d->area, &a->area, &b->area); break;
        case RGN_COPY: pixman_region32_copy(&d->area, &a->area); break;
        // Both intermediate results are finished before the destination is written, because it may
        // be one of the operands.
        case RGN_XOR: {
            pixman_region32_t both;
            pixman_region32_t either;
            pixman_region32_init(&both);
            pixman_region32_init(&either);
            pixman_region32_intersect(&both, &a->area, &b->area);
            pixman_region32_union(&either, &a->area, &b->area);
            pixman_region32_subtract(&d->area, &either, &both);
            pixman_region32_fini(&both);
            pixman_region32_fini(&either);
            break;
        }
        default: return ERROR;
    }
    return detail::KindOf(d->area);
}

bool EqualRgn(HRGN first, HRGN second) {
    Region* a = As<Region>(first);
    Region* b = As<Region>(second);
    if (!a || !b) return false;
    // pixman tells empty regions apart by where they were left; they cover the same pixels.
    if (!pixman_region32_not_empty(&a->area) && !pixman_region32_not_empty(&b->area)) return true;
    return pixman_region32_equal(&a->area, &b->area);
}

int32_t OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
    Region* r = As<Region>(region);
    if (!r) return ERROR;
    // pixman drops the parts moved beyond the 32-bit range.
    pixman_region32_translate(&r->area, dx, dy);
    return detail::KindOf(r->area);
}

bool PtInRegion(HRGN region, int32_t x, int32_t y) {
    Region* r = As<Region>(region);
    return r && pixman_region32_contains_point(&r->area, x, y, nullptr);
}

int32_t GetRgnBox(HRGN region, RECT* box) {
    Region* r = As<Region>(region);
    if (!r || !box) return ERROR;
    const int32_t kind = detail::KindOf(r->area);
    // The kind, not these extents, decides an empty region's answer, since its extents may keep a
    // left-over position.
    const pixman_box32_t* e = pixman_region32_extents(&r->area);
    *box = kind == NULLREGION ? RECT{} : RECT{e->x1, e->y1, e->x2, e->y2};
    return kind;
}

}  // namespace gui

// CRegion: a drawing region (rectangle, ellipse, rounded rectangle or polygon) that scripts
// combine, move and hit-test, and that canvases clip with.
//
// Shapes given by a place and a size cover the corners (x, y) and (x + w - 1, y + h - 1) with
// the region calls' right and bottom excluded, so BoundingBox() gives the rectangle back through
// CRect's inclusive corners. Result() is the region kind of the last operation: 0 error (or no
// region), 1 empty, 2 one rectangle, 3 complex. The object owns its region.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "platform/gui/gdi.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"

class CRegion : public CAtom {
    TL_TYPE(Region, CAtom)
public:
    // Region styles.
    static constexpr int32_t kRectangle = 0;
    static constexpr int32_t kEllipse = 1;

    // No region; result 0.
    CRegion();
    // Takes ownership of the region.
    explicit CRegion(gui::HRGN region);
    // A rectangle or an ellipse; any other style makes no region.
    CRegion(TPtr<CRect> rect, int32_t style);
    CRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style);
    // A rectangle with corners rounded by an ellipse of ew by eh.
    CRegion(TPtr<CRect> rect, int32_t ew, int32_t eh);
    CRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ew, int32_t eh);
    // A polygon of the block's points (see CreateRegion); no region without points.
    CRegion(TPtr<CBlock> points, int32_t fillMode);
    ~CRegion() override;
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;

    // Makes this a polygon region of the points, which the block holds as pairs of 32-bit x and
    // y (its content size / 8 of them), with ALTERNATE or WINDING. The region held before goes.
    // False when the block holds no points or no region could be made.
    bool CreateRegion(TPtr<CBlock> points, int32_t fillMode);

    int32_t Result() const { return result_; }
    // The bounding box as a rectangle; refreshes the result.
    TPtr<CRect> BoundingBox();
    // This = this (style) other, with RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY; answers and
    // keeps the result.
    int32_t Combine(TPtr<CRegion> other, int32_t style);
    // Whether both cover the same pixels; when not (or either has no region) the result is 0.
    bool Equal(TPtr<CRegion> other);
    int32_t Offset(TPtr<CPoint> by);
    int32_t Offset(int32_t dx, int32_t dy);
    bool InBounds(TPtr<CPoint> point) const;
    bool InBounds(int32_t x, int32_t y) const;

    // The region, for a canvas to clip with; null when there is none. Still owned here.
    gui::HRGN Handle() const { return region_; }

private:
    // Takes the new region in place of the one held, and its kind as the result.
    void adopt(gui::HRGN region);

    int32_t result_ = 0;
    gui::HRGN region_ = nullptr;
};

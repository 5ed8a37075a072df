/*
 * Wraps a system region handle for building, combining, moving and hit-testing. The constructors
 * make a shape from a place and size, or a polygon from a block's points, and adopt takes over the
 * handle and records its kind. Operations that change the region store their outcome in result_,
 * so it can be read afterwards. The handle is null when no shape could be made, and the methods
 * must cope with that.
 */
#include "window/system/graphics/region.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/region.h"
#include "platform/os/debugout.h"

namespace {

// The place and size of a rectangle, or all zero for an empty handle.
struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

Box boxOf(TPtr<CRect> rect) {
    return rect ? Box{rect->Left(), rect->Top(), rect->Wide(), rect->High()} : Box{};
}

// The last pixel of an extent, x + w - 1, kept inside the coordinate range.
int32_t lastOf(int32_t from, int32_t extent) {
    // Added in 64 bits, as the sum may pass the 32-bit range before the clamp: 10 with extent 5
    // gives 14.
    const int64_t last = int64_t(from) + extent - 1;
    return int32_t(std::clamp<int64_t>(last, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

gui::HRGN shapeRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style) {
    switch (style) {
        case CRegion::kRectangle: return gui::CreateRectRgn(x, y, lastOf(x, w), lastOf(y, h));
        case CRegion::kEllipse: return gui::CreateEllipticRgn(x, y, lastOf(x, w), lastOf(y, h));
    }
    os::DebugOutput(("CRegion: region style " + std::to_string(style) +
                     " is neither 0 (rectangle) nor 1 (ellipse)\n")
                        .c_str());
    // Through adopt, a null region also sets the result to the error kind.
    return nullptr;
}

// The block's points; none when it has no memory. Its content size may lie beyond its memory
// (after a NewBlock or a Trim): only points the memory holds are read.
std::vector<gui::POINT> pointsOf(TPtr<CBlock> block) {
    std::vector<gui::POINT> points;
    if (!block || block->Empty()) return points;
    // A point takes 8 bytes, two 32-bit numbers, and an incomplete one at the end is ignored: 23
    // bytes hold 2 points.
    const uint32_t count = std::min(block->GetContentSize(), block->GetSize()) / 8;
    if (count == 0) return points;
    points.reserve(count);
    // The points are copied out under the lock, so the caller can use them after it is released.
    block->Lock();
    for (uint32_t i = 0; i < count; ++i) points.push_back({block->GetX(i), block->GetY(i)});
    block->Unlock();
    return points;
}

}  // namespace

CRegion::CRegion() { SetTypeCode(kType); }

CRegion::CRegion(gui::HRGN region) : CRegion() { adopt(region); }

CRegion::CRegion(TPtr<CRect> rect, int32_t style) : CRegion() {
    const Box b = boxOf(rect);
    adopt(shapeRegion(b.x, b.y, b.w, b.h, style));
}

CRegion::CRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style) : CRegion() {
    adopt(shapeRegion(x, y, w, h, style));
}

CRegion::CRegion(TPtr<CRect> rect, int32_t ew, int32_t eh) : CRegion() {
    const Box b = boxOf(rect);
    adopt(gui::CreateRoundRectRgn(b.x, b.y, lastOf(b.x, b.w), lastOf(b.y, b.h), ew, eh));
}

CRegion::CRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ew, int32_t eh) : CRegion() {
    adopt(gui::CreateRoundRectRgn(x, y, lastOf(x, w), lastOf(y, h), ew, eh));
}

CRegion::CRegion(TPtr<CBlock> points, int32_t fillMode) : CRegion() {
    // The answer is dropped here; without points the object stays as the default constructor made
    // it, with no region and result 0.
    CreateRegion(points, fillMode);
}

CRegion::~CRegion() {
    if (region_) gui::DeleteObject(region_);
}

// Deletes the held region before storing the new one, so the handle given must not be the one
// already held. From then on this object deletes it.
void CRegion::adopt(gui::HRGN region) {
    if (region_) gui::DeleteObject(region_);
    region_ = region;
    gui::RECT box{};
    // Only the kind that GetRgnBox returns is wanted; the box itself is not used.
    result_ = region_ ? gui::GetRgnBox(region_, &box) : gui::ERROR;
}

bool CRegion::CreateRegion(TPtr<CBlock> points, int32_t fillMode) {
    const std::vector<gui::POINT> corners = pointsOf(points);
    // Returns before adopt, so a block without points leaves the old region and result untouched.
    // If the polygon itself cannot be made, the old region is already gone.
    if (corners.empty()) return false;
    adopt(gui::CreatePolygonRgn(corners.data(), int32_t(corners.size()), fillMode));
    return region_ && result_ != gui::ERROR;
}

TPtr<CRect> CRegion::BoundingBox() {
    gui::RECT box{};
    result_ = region_ ? gui::GetRgnBox(region_, &box) : gui::ERROR;
    // Read as inclusive corners, an empty box would be one pixel.
    if (result_ == gui::ERROR || result_ == gui::NULLREGION) return new CRect();
    // A rectangle at x 10 with width 5 was made with right edge 14; read as an inclusive corner,
    // that gives width 5 again.
    return new CRect(box);
}

// The outcome is written into the region held, which must therefore exist even for a copy. It may
// be target and source at once, so the handle stays the same.
int32_t CRegion::Combine(TPtr<CRegion> other, int32_t style) {
    gui::HRGN second = other ? other->region_ : nullptr;
    // A copy takes the other region; the other codes combine this one with it.
    result_ = !region_                 ? gui::ERROR
              : style == gui::RGN_COPY ? gui::CombineRgn(region_, second, nullptr, style)
                                       : gui::CombineRgn(region_, region_, second, style);
    return result_;
}

bool CRegion::Equal(TPtr<CRegion> other) {
    // Equal regions leave the last result as it was; only the other outcome overwrites it.
    if (other && gui::EqualRgn(region_, other->region_)) return true;
    result_ = gui::ERROR;
    return false;
}

// Without a point nothing moves, and the answer is the result of the last operation.
int32_t CRegion::Offset(TPtr<CPoint> by) { return by ? Offset(by->X(), by->Y()) : result_; }

int32_t CRegion::Offset(int32_t dx, int32_t dy) {
    result_ = region_ ? gui::OffsetRgn(region_, dx, dy) : gui::ERROR;
    return result_;
}

bool CRegion::InBounds(TPtr<CPoint> point) const {
    return point && InBounds(point->X(), point->Y());
}

bool CRegion::InBounds(int32_t x, int32_t y) const {
    // A hit test leaves result_ alone, and without a region no point is inside.
    return region_ && gui::PtInRegion(region_, x, y);
}

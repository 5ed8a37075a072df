// CRect: the rectangle value of the windowing library: left, top, width and height.
//
// The rectangle covers x from left to left + width - 1 and y from top to top + height - 1:
// Right() and Bottom() are the exclusive edges, and hit tests and intersections use them. It is
// empty when its width or height is 0 or less. Its text form is "l,t,w,h"; each value read
// from a text keeps only its low 16 bits (so -32768..32767), and malformed text reads as 0.
//
// The fields take any 32-bit numbers (scripts set them): every edge, inset and combination is
// worked out wider and held within 32 bits, a result beyond them stopping at the limit.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/record.h"
#include "platform/gui/types.h"
#include "window/system/typecodes.h"

class CRect : public CAtom {
    TL_TYPE(Rect, CAtom)
public:
    CRect() : CRect(0, 0, 0, 0) {}
    CRect(int32_t left, int32_t top, int32_t width, int32_t height);
    // From inclusive corners: width = right - left + 1, height = bottom - top + 1.
    explicit CRect(const gui::RECT& corners);
    // A copy; all zero for an empty handle.
    explicit CRect(TPtr<CRect> other);
    // Place from the first point, size from the second.
    CRect(TPtr<CPoint> place, TPtr<CPoint> size);
    explicit CRect(const char* text);
    // Fields 1 to 4 of a delimited record: left, top, width, height.
    explicit CRect(TPtr<CRecord> record);

    void SetRect(const char* text);
    void SetRect(TPtr<CRecord> record);
    void SetRect(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetRect(TPtr<CPoint> place, TPtr<CPoint> size);
    // Nothing for an empty handle.
    void SetRect(TPtr<CRect> other);

    void SetPlace(TPtr<CPoint> place);
    void SetPlace(int32_t left, int32_t top);
    void SetPlace(TPtr<CRect> other);
    TPtr<CPoint> GetPlace() const;
    void GetPlace(TPtr<CPoint> place) const;
    void SetSize(int32_t width, int32_t height);
    void SetSize(TPtr<CPoint> size);
    void SetSize(TPtr<CRect> other);
    TPtr<CPoint> GetSize() const;
    void GetSize(TPtr<CPoint> size) const;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Wide() const { return width_; }
    int32_t High() const { return height_; }
    void SetLeft(int32_t left) { left_ = left; }
    void SetTop(int32_t top) { top_ = top; }
    void SetWide(int32_t width) { width_ = width; }
    void SetHigh(int32_t height) { height_ = height; }
    int32_t Right() const { return Held(int64_t(left_) + width_); }
    int32_t Bottom() const { return Held(int64_t(top_) + height_); }

    void Clear() { SetRect(0, 0, 0, 0); }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    // Inclusive corners (left, top, right - 1, bottom - 1): the inverse of the RECT constructor.
    gui::RECT WinRect() const;

    bool InBounds(TPtr<CPoint> point) const;
    bool Overlaps(TPtr<CRect> other) const;
    void Inset(int32_t dx, int32_t dy) { outset(-int64_t(dx), -int64_t(dy)); }
    void Outset(int32_t dx, int32_t dy) { outset(dx, dy); }
    // Shrinks to the common part. Rectangles that only touch leave a zero-wide (or zero-high)
    // rectangle on the common edge; apart, all four fields become 0.
    void Intersect(TPtr<CRect> other);
    // Grows to the bounding box of both. False when both are empty: then width and height
    // become 0 and the place stays.
    bool Union(TPtr<CRect> other);
    // Not supported: logs, answers false and leaves the rectangle as it is.
    bool Difference(TPtr<CRect> other);

    // The record text ",l,t,w,h" (with its leading delimiter) into a buffer that must hold it.
    void GetRect(char* buffer, uint16_t size) const;
    std::string GetRect() const;

private:
    // The number held within 32 bits.
    static int32_t Held(int64_t value) {
        return int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
    }
    void outset(int64_t dx, int64_t dy);

    int32_t left_;
    int32_t top_;
    int32_t width_;
    int32_t height_;
};

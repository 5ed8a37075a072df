/*
 * Keeps a rectangle as place and size and derives its far edges on demand. The constructors taking
 * handles or text start from zero and hand over to the matching SetRect. Combining and resizing
 * calculate in 64 bits and pass through Held, so that extreme values stop at the limit instead of
 * wrapping. Since Right() and Bottom() depend on the stored place, methods that move the place
 * must work out the size with the old edges.
 */
#include "window/system/graphics/rect.h"

#include <cstdio>

#include "platform/os/debugout.h"

CRect::CRect(int32_t left, int32_t top, int32_t width, int32_t height)
    : left_(left), top_(top), width_(width), height_(height) {
    SetTypeCode(kType);
}

// Corners 10 and 19 give a width of 10; a right corner one below the left gives 0, an empty
// rectangle.
CRect::CRect(const gui::RECT& corners)
    : CRect(corners.left, corners.top, Held(int64_t(corners.right) - corners.left + 1),
            Held(int64_t(corners.bottom) - corners.top + 1)) {}

// The zeroing first matters: SetRect leaves the fields alone for an empty handle, and they have no
// initial values of their own.
CRect::CRect(TPtr<CRect> other) : CRect() { SetRect(other); }

CRect::CRect(TPtr<CPoint> place, TPtr<CPoint> size) : CRect() { SetRect(place, size); }

CRect::CRect(const char* text) : CRect() { SetRect(text); }

CRect::CRect(TPtr<CRecord> record) : CRect() { SetRect(record); }

void CRect::SetRect(const char* text) {
    // A text too long for a record is refused by it and reads as all zero.
    SetRect(TPtr<CRecord>(new CRecord(text ? text : "", ",")));
}

void CRect::SetRect(TPtr<CRecord> record) {
    // Unlike the overloads taking a rectangle or points, a missing record zeroes the fields
    // instead of keeping them.
    if (!record) return Clear();
    SetRect(record->GetIntField(1), record->GetIntField(2), record->GetIntField(3),
            record->GetIntField(4));
}

void CRect::SetRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

// Each handle counts by itself: an empty one leaves its half, place or size, unchanged.
void CRect::SetRect(TPtr<CPoint> place, TPtr<CPoint> size) {
    SetPlace(place);
    SetSize(size);
}

void CRect::SetRect(TPtr<CRect> other) {
    if (other) SetRect(other->left_, other->top_, other->width_, other->height_);
}

void CRect::SetPlace(TPtr<CPoint> place) {
    if (place) SetPlace(place->X(), place->Y());
}

void CRect::SetPlace(int32_t left, int32_t top) {
    left_ = left;
    top_ = top;
}

void CRect::SetPlace(TPtr<CRect> other) {
    if (other) SetPlace(other->left_, other->top_);
}

TPtr<CPoint> CRect::GetPlace() const { return new CPoint(left_, top_); }

void CRect::GetPlace(TPtr<CPoint> place) const {
    if (place) place->Set(left_, top_);
}

void CRect::SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

void CRect::SetSize(TPtr<CPoint> size) {
    if (size) SetSize(size->X(), size->Y());
}

void CRect::SetSize(TPtr<CRect> other) {
    if (other) SetSize(other->width_, other->height_);
}

TPtr<CPoint> CRect::GetSize() const { return new CPoint(width_, height_); }

void CRect::GetSize(TPtr<CPoint> size) const {
    if (size) size->Set(width_, height_);
}

gui::RECT CRect::WinRect() const {
    // A zero width at left 5 gives the corners 5 and 4, which the RECT constructor turns back into
    // width 0.
    return {left_, top_, Held(int64_t(Right()) - 1), Held(int64_t(Bottom()) - 1)};
}

bool CRect::InBounds(TPtr<CPoint> point) const {
    if (!point) return false;
    // The far edges are excluded: left 10 and width 5 take x from 10 to 14, and a width of 0 or
    // less takes nothing.
    return left_ <= point->X() && point->X() < Right() && top_ <= point->Y() &&
           point->Y() < Bottom();
}

bool CRect::Overlaps(TPtr<CRect> other) const {
    if (!other) return false;
    // Strict comparisons, so rectangles that merely share an edge do not overlap.
    return left_ < other->Right() && top_ < other->Bottom() && other->left_ < Right() &&
           other->top_ < Bottom();
}

// The size changes by twice the step so that the far edges move too: left 10, width 20 and dx 3
// give left 7 and width 26. Inset passes negative steps; one above half the width leaves a
// negative width, which counts as empty.
void CRect::outset(int64_t dx, int64_t dy) {
    left_ = Held(left_ - dx);
    width_ = Held(width_ + 2 * dx);
    top_ = Held(top_ - dy);
    height_ = Held(height_ + 2 * dy);
}

void CRect::Intersect(TPtr<CRect> other) {
    if (!other) return;
    if (Right() < other->left_ || Bottom() < other->top_ || other->Right() < left_ ||
        other->Bottom() < top_) {
        return Clear();
    }
    if (left_ < other->left_) {
        // The width comes before left_ moves, because Right() is derived from left_. Spans 0 to 10
        // and 4 to 20 give width 6, then left 4.
        width_ = Held(int64_t(Right()) - other->left_);
        left_ = other->left_;
    }
    if (top_ < other->top_) {
        height_ = Held(int64_t(Bottom()) - other->top_);
        top_ = other->top_;
    }
    if (other->Right() < Right()) width_ = Held(int64_t(other->Right()) - left_);
    if (other->Bottom() < Bottom()) height_ = Held(int64_t(other->Bottom()) - top_);
}

bool CRect::Union(TPtr<CRect> other) {
    const bool otherEmpty = !other || other->IsEmpty();
    if (IsEmpty()) {
        if (otherEmpty) {
            SetSize(0, 0);
            return false;
        }
        // An empty rectangle's place must not stretch the box, so the other is taken whole.
        SetRect(other);
        return true;
    }
    if (otherEmpty) return true;
    // The old far edges are saved, since changing left_ or top_ below would shift them.
    const int32_t right = Right();
    const int32_t bottom = Bottom();
    if (other->left_ < left_) {
        left_ = other->left_;
        width_ = Held(int64_t(right) - left_);
    }
    if (other->top_ < top_) {
        top_ = other->top_;
        height_ = Held(int64_t(bottom) - top_);
    }
    // Measured from the left edge already updated: spans 0 to 10 and 20 to 25 give width 25.
    if (other->Right() > right) width_ = Held(int64_t(other->Right()) - left_);
    if (other->Bottom() > bottom) height_ = Held(int64_t(other->Bottom()) - top_);
    return true;
}

bool CRect::Difference(TPtr<CRect>) {
    os::DebugOutput("CRect::Difference: not supported\n");
    return false;
}

void CRect::GetRect(char* buffer, uint16_t size) const {
    const std::string text = GetRect();
    // The terminator needs room too: ",0,0,640,480" has 12 characters and takes a buffer of 13.
    TL_ASSERT(buffer && text.size() < size);
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
}

std::string CRect::GetRect() const {
    // Four numbers of at most 11 characters, four commas and the terminator need 49 bytes, so
    // nothing is cut.
    char text[64];
    std::snprintf(text, sizeof text, ",%d,%d,%d,%d", left_, top_, width_, height_);
    return text;
}

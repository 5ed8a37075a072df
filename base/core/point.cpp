/*
 * Holds a point as two coordinate pairs. The setters write both pairs alike, while the distance
 * and the text forms read only the first.
 */
#include "base/core/point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/core/record.h"
#include "platform/os/debugout.h"

CPoint::CPoint(int32_t x, int32_t y) : x_(x), y_(y), x2_(x), y2_(y) { SetTypeCode(kType); }

// The default constructor runs first and sets the type code; the comma-separated fields then
// replace its zeros.
CPoint::CPoint(const char* text) : CPoint() {
    CRecord record(text, ",");
    Set(record.GetIntField(1), record.GetIntField(2));
}

CPoint::CPoint(TPtr<CPoint> other) : CPoint() {
    // The delegated constructor has already made the point 0,0.
    if (!other) return;
    x_ = other->x_;
    y_ = other->y_;
    x2_ = other->x2_;
    y2_ = other->y2_;
}

void CPoint::SetPoint(TPtr<CPoint> other) {
    if (other) Set(other->x_, other->y_);
}

int32_t CPoint::SetX(int32_t x) {
    const int32_t old = x_;
    x_ = x2_ = x;
    return old;
}

int32_t CPoint::SetY(int32_t y) {
    const int32_t old = y_;
    y_ = y2_ = y;
    return old;
}

void CPoint::Set(int32_t x, int32_t y) {
    x_ = x2_ = x;
    y_ = y2_ = y;
}

int32_t CPoint::Distance(TPtr<CPoint> other) const {
    // A script can pass nil: no distance to measure.
    if (!other) return 0;
    // 64-bit differences: two far-apart 32-bit coordinates overflow a 32-bit difference.
    const double dx = double(std::llabs(int64_t(x_) - other->x_));
    const double dy = double(std::llabs(int64_t(y_) - other->y_));
    // Capped before the conversion, since opposite corners of the 32-bit range lie about 6.07
    // billion apart, more than an int32_t holds.
    const auto distance = int32_t(std::min(std::sqrt(dx * dx + dy * dy), double(INT32_MAX)));
    char line[32];
    std::snprintf(line, sizeof line, "distance = %d", distance);
    os::DebugOutput(line);
    return distance;
}

void CPoint::GetPoint(char* buffer, int32_t size) const {
    TL_ASSERT(buffer);
    // Two coordinates of 11 characters, the comma and the terminator take 24 bytes at most.
    TL_ASSERT_AS(size >= 32, "_size >= 32");
    std::snprintf(buffer, size_t(size), "%d,%d", x_, y_);
}

void CPoint::GetX(char* buffer, int32_t size) const {
    TL_ASSERT(buffer);
    TL_ASSERT_AS(size > 10, "_size > 10");
    std::snprintf(buffer, size_t(size), "%d", x_);
}

void CPoint::GetY(char* buffer, int32_t size) const {
    TL_ASSERT(buffer);
    TL_ASSERT_AS(size > 10, "_size > 10");
    std::snprintf(buffer, size_t(size), "%d", y_);
}

// CPoint: a small integer point, with a text form of its two coordinates.
#pragma once
#include "base/core/atom.h"

class CPoint : public CAtom {
    TL_TYPE(Point, CAtom)
public:
    // Both coordinate pairs take the same values.
    CPoint(int32_t x = 0, int32_t y = 0);
    // Reads "x,y"; a coordinate that is not a number is 0, and each keeps only its low 16 bits.
    explicit CPoint(const char* text);
    // Copies all four coordinates; a null point gives 0,0.
    explicit CPoint(TPtr<CPoint> other);

    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    int32_t X2() const { return x2_; }
    int32_t Y2() const { return y2_; }
    // Sets x and y and the second pair with them.
    void Set(int32_t x, int32_t y);
    void SetPoint(int32_t x, int32_t y) { Set(x, y); }
    // Takes the other's x and y into both pairs; a null point changes nothing.
    void SetPoint(TPtr<CPoint> other);
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    // Each sets the coordinate in both pairs and returns its value from before.
    int32_t SetX(int32_t x);
    int32_t SetY(int32_t y);

    // The straight-line distance, truncated to a whole number; 0 to no point.
    int32_t Distance(TPtr<CPoint> other) const;

    // "x,y" into a buffer of at least 32 bytes; one coordinate into one of more than 10.
    void GetPoint(char* buffer, int32_t size) const;
    void GetX(char* buffer, int32_t size) const;
    void GetY(char* buffer, int32_t size) const;

private:
    int32_t x_;
    int32_t y_;
    int32_t x2_;
    int32_t y2_;
};

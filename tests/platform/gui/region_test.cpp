// Regions: every combination of every pair of shapes agrees, pixel for pixel, with the
// operands rasterised and combined as bit sets; the shapes themselves cover the pixels whose
// centres lie inside them.
#include <bitset>
#include <cmath>
#include <functional>

#include "tests/platform/gui/drawtest.h"

namespace {

using namespace drawtest;

// With the extra row and column the grid spans pixels -1 to 46, and the shapes below reach no
// further than 45, so none is cut off.
constexpr int32_t kGrid = 48;
using Bits = std::bitset<kGrid * kGrid>;

// The pixels of the grid (and one row and column around it: -1..kGrid-2) inside the region.
Bits rasterised(HRGN region) {
    // Bit y * 48 + x stands for pixel (x - 1, y - 1): pixel (0, 0) is bit 49.
    Bits bits;
    for (int32_t y = 0; y < kGrid; ++y) {
        for (int32_t x = 0; x < kGrid; ++x) bits[size_t(y * kGrid + x)] = PtInRegion(region, x - 1, y - 1);
    }
    return bits;
}

struct Shape {
    const char* name;
    // Makes a new region at each call, since the test overwrites its first operand.
    std::function<HRGN()> make;
};

// The points follow the strokes of a five-pointed star, so its edges cross and go twice round the
// middle. Two is even, which ALTERNATE counts as outside, and not zero, which WINDING counts as
// inside.
const POINT star[] = {{20, 2}, {32, 40}, {2, 14}, {38, 14}, {8, 40}};

// Among them are a rectangle with its corners given the wrong way round and one without width,
// from 3 to 3, which holds no pixel.
const Shape shapes[] = {
    {"rectangle", [] { return CreateRectRgn(5, 5, 25, 30); }},
    {"reversed rectangle", [] { return CreateRectRgn(30, 28, 12, 3); }},
    {"ellipse", [] { return CreateEllipticRgn(10, 8, 42, 36); }},
    {"rounded rectangle", [] { return CreateRoundRectRgn(0, 15, 40, 45, 16, 12); }},
    {"star, alternate", [] { return CreatePolygonRgn(star, 5, ALTERNATE); }},
    {"star, winding", [] { return CreatePolygonRgn(star, 5, WINDING); }},
    {"empty", [] { return CreateRectRgn(3, 3, 3, 9); }},
};

Bits combined(const Bits& a, const Bits& b, int32_t mode) {
    switch (mode) {
        case RGN_AND: return a & b;
        case RGN_OR: return a | b;
        case RGN_XOR: return a ^ b;
        case RGN_DIFF: return a & ~b;
        // RGN_COPY ends here: it takes the first operand and ignores the second.
        default: return a;
    }
}

// Works out which kind CombineRgn should report, from the pixels alone. They form one rectangle
// exactly when they fill their bounding box: the first shape has 20 * 25 = 500 pixels in a box of
// the same area, while a hole or notch makes the count smaller.
int32_t kindOf(const Bits& bits) {
    if (bits.none()) return NULLREGION;
    // The bounds start inside out, so the first pixel found sets all four.
    int32_t left = kGrid, top = kGrid, right = -1, bottom = -1;
    for (int32_t y = 0; y < kGrid; ++y) {
        for (int32_t x = 0; x < kGrid; ++x) {
            if (!bits[size_t(y * kGrid + x)]) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return int64_t(bits.count()) == int64_t(right - left + 1) * (bottom - top + 1) ? SIMPLEREGION
                                                                                  : COMPLEXREGION;
}

TEST(Regions, EveryCombinationAgreesWithTheRasterisedOperands) {
    for (const Shape& first : shapes) {
        for (const Shape& second : shapes) {
            // Relies on the five modes having consecutive values from RGN_AND to RGN_COPY.
            for (int32_t mode = RGN_AND; mode <= RGN_COPY; ++mode) {
                SCOPED_TRACE(std::string(first.name) + " " + std::to_string(mode) + " " + second.name);
                Object a(first.make());
                Object b(second.make());
                // CombineRgn writes into a region that already exists, so an empty one is made for
                // it first.
                Object result(CreateRectRgn(0, 0, 0, 0));
                // Taken before any combining, because the call into the operand below replaces
                // what a holds.
                const Bits expected = combined(rasterised(a.get()), rasterised(b.get()), mode);
                const int32_t kind = CombineRgn(result.get(), a.get(), b.get(), mode);
                EXPECT_EQ(rasterised(result.get()), expected);
                EXPECT_EQ(kind, kindOf(expected));
                // Into one of the operands, as callers often do.
                EXPECT_EQ(CombineRgn(a.get(), a.get(), b.get(), mode), kind);
                EXPECT_EQ(rasterised(a.get()), expected);
                // Both hold the same pixels but were reached in different ways; equality must not
                // depend on that.
                EXPECT_TRUE(EqualRgn(a.get(), result.get()));
            }
        }
    }
}

// The shapes cover the pixels whose centres lie inside them.
TEST(Regions, ShapesCoverThePixelsWhoseCentresLieInside) {
    const auto inEllipse = [](double x, double y) {
        // The box from 10 to 42 and 8 to 36 has its centre at (26, 22) and half-axes of 16 and 14.
        const double dx = (x - 26) / 16;
        const double dy = (y - 22) / 14;
        return dx * dx + dy * dy < 1;
    };
    Object ellipse(CreateEllipticRgn(10, 8, 42, 36));
    Object alternate(CreatePolygonRgn(star, 5, ALTERNATE));
    Object winding(CreatePolygonRgn(star, 5, WINDING));
    for (int32_t y = 0; y < kGrid - 1; ++y) {
        for (int32_t x = 0; x < kGrid - 1; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // Adding 0.5 moves from the pixel's corner to its centre.
            EXPECT_EQ(PtInRegion(ellipse.get(), x, y), inEllipse(x + 0.5, y + 0.5));
            // Whatever alternate filling covers, winding must cover too; the reverse does not
            // hold.
            if (PtInRegion(alternate.get(), x, y)) {
                EXPECT_TRUE(PtInRegion(winding.get(), x, y));
            }
        }
    }
    // The star's pentagon in the middle is a hole with alternate filling only.
    EXPECT_FALSE(PtInRegion(alternate.get(), 20, 20));
    EXPECT_TRUE(PtInRegion(winding.get(), 20, 20));
}

TEST(Regions, BoxOffsetHitAndEquality) {
    Object r(CreateRectRgn(0, 0, 10, 10));
    RECT box{};
    EXPECT_EQ(GetRgnBox(r.get(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_TRUE(PtInRegion(r.get(), 9, 9));
    // The right edge is not part of the region: columns 0 to 9 belong to it, 10 does not.
    EXPECT_FALSE(PtInRegion(r.get(), 10, 9));
    // Moves the square from 0..10 both ways to 5..15 across and -3..7 down, which is what same is
    // built as.
    EXPECT_EQ(OffsetRgn(r.get(), 5, -3), SIMPLEREGION);
    EXPECT_EQ(GetRgnBox(r.get(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, -3);
    Object same(CreateRectRgn(5, -3, 15, 7));
    Object other(CreateRectRgn(5, -3, 15, 8));
    EXPECT_TRUE(EqualRgn(r.get(), same.get()));
    EXPECT_FALSE(EqualRgn(r.get(), other.get()));
    EXPECT_FALSE(EqualRgn(r.get(), nullptr));
    Object empty(CreateRectRgn(4, 4, 4, 4));
    EXPECT_EQ(GetRgnBox(empty.get(), &box), NULLREGION);
    // The box still held 15 from the region before; an empty region sets it to zero and does not
    // report its own corner at 4.
    EXPECT_EQ(box.right, 0);
    // A region handle that is not a region.
    Object pen(CreatePen(PS_SOLID, 1, 0));
    // ERROR is the value returned for a combination that was not carried out, here because a pen
    // stands where a region is needed.
    EXPECT_EQ(CombineRgn(r.get(), pen.get(), same.get(), RGN_OR), ERROR);
    // Six is one past RGN_COPY, the last mode.
    EXPECT_EQ(CombineRgn(r.get(), same.get(), same.get(), 6), ERROR);
}

}  // namespace

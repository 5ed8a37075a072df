// Regions as scripts make them: shapes from a place and a size, polygons from a block of points,
// and the operations on them, with the result code each leaves.
#include "window/system/graphics/region.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/gui/region.h"

namespace regiontest {

// A new region has kError exactly when it holds no handle, and kEmpty when it holds one without
// pixels. Later a failed call can leave kError on a region that still has its pixels, so the code
// alone does not tell whether a region is held.
constexpr int32_t kError = gui::ERROR;
constexpr int32_t kEmpty = gui::NULLREGION;
constexpr int32_t kSimple = gui::SIMPLEREGION;
constexpr int32_t kComplex = gui::COMPLEXREGION;

// A block holding the points as a script builds it: appended x, y pairs of 32 bits.
TPtr<CBlock> regionPoints(const std::vector<std::pair<int32_t, int32_t>>& points) {
    TPtr<CBlock> block = new CBlock;
    // Each number goes in low byte first, so a point takes 8 bytes, x before y: 20 becomes 14 00
    // 00 00 in hex. The cast to unsigned makes the shifts give the two's complement bytes of a
    // negative number.
    for (const auto& [x, y] : points) {
        for (int32_t v : {x, y}) {
            for (int shift = 0; shift < 32; shift += 8)
                block->AddByte(uint8_t(uint32_t(v) >> shift));
        }
    }
    return block;
}

void expectRegionBox(CRegion& region, int32_t l, int32_t t, int32_t w, int32_t h) {
    TPtr<CRect> box = region.BoundingBox();
    EXPECT_EQ(box->Left(), l);
    EXPECT_EQ(box->Top(), t);
    EXPECT_EQ(box->Wide(), w);
    EXPECT_EQ(box->High(), h);
}

// The region is made by a function, not stored, so that it is built inside the loop under its
// row's trace. Rows with kError leave inside empty, since a region without a handle contains no
// point.
struct ShapeCase {
    const char* name;
    std::function<TPtr<CRegion>()> make;
    int32_t result;
    std::vector<std::pair<int32_t, int32_t>> inside;
    std::vector<std::pair<int32_t, int32_t>> outside;
};

TEST(Region, ShapesCoverTheirPixelsAndKeepTheirKind) {
    // A handle taken over keeps its own edges, so CreateRectRgn(0, 0, 5, 5) reaches pixel 4, where
    // a size of 5 would reach only 3. In the last row x + w - 1 passes the 32-bit range: the far
    // edge has to stop there, not wrap, for INT32_MAX - 2 to be inside.
    const std::vector<ShapeCase> cases = {
        // The far corner (x + w - 1, y + h - 1) is the excluded edge.
        {"rectangle",
         [] { return new CRegion(10, 20, 30, 40, CRegion::kRectangle); },
         kSimple,
         {{10, 20}, {38, 58}},
         {{9, 20}, {39, 58}, {38, 59}}},
        {"rectangle from a CRect",
         [] { return new CRegion(TPtr<CRect>(new CRect(0, 0, 10, 10)), CRegion::kRectangle); },
         kSimple,
         {{0, 0}, {8, 8}},
         {{9, 9}, {-1, 0}}},
        {"ellipse",
         [] { return new CRegion(0, 0, 21, 21, CRegion::kEllipse); },
         kComplex,
         {{10, 10}, {10, 1}, {1, 10}},
         {{0, 0}, {19, 19}, {0, 19}}},
        {"rounded rectangle",
         [] { return new CRegion(0, 0, 21, 21, 10, 10); },
         kComplex,
         {{10, 10}, {10, 0}, {0, 10}, {3, 3}},
         {{0, 0}, {19, 0}, {0, 19}}},
        {"rounded rectangle from a CRect",
         [] { return new CRegion(TPtr<CRect>(new CRect(0, 0, 21, 21)), 10, 10); },
         kComplex,
         {{10, 10}},
         {{0, 0}}},
        {"polygon from a block",
         [] {
             return new CRegion(regionPoints({{0, 0}, {20, 0}, {0, 20}}), gui::ALTERNATE);
         },
         kComplex,
         {{2, 2}, {15, 2}, {2, 15}},
         {{15, 15}, {19, 19}}},
        {"style beyond ellipse", [] { return new CRegion(0, 0, 10, 10, 2); }, kError, {}, {{5, 5}}},
        {"negative style",
         [] { return new CRegion(TPtr<CRect>(new CRect(0, 0, 10, 10)), -1); },
         kError,
         {},
         {{5, 5}}},
        {"no region", [] { return new CRegion(); }, kError, {}, {{0, 0}}},
        {"empty block",
         [] { return new CRegion(TPtr<CBlock>(new CBlock), gui::WINDING); },
         kError,
         {},
         {{0, 0}}},
        {"block shorter than a point",
         [] {
             TPtr<CBlock> block = new CBlock;
             // Four bytes are half a point, so there is no whole point to read. The length is
             // given because the text contains zero bytes, and (1, 0) is tested in case the lone x
             // were taken as a point.
             block->AddBuffer("\x01\x00\x00\x00", 4);
             return new CRegion(block, gui::WINDING);
         },
         kError,
         {},
         {{0, 0}, {1, 0}}},
        {"allocated block with no content",
         [] {
             TPtr<CBlock> block = new CBlock;
             // Alloc gives room but no content. The points are counted from the content; counting
             // the 64 allocated bytes would yield 64 / 8 = 8 points.
             block->Alloc(64);
             return new CRegion(block, gui::WINDING);
         },
         kError,
         {},
         {{0, 0}}},
        {"taken handle",
         [] { return new CRegion(gui::CreateRectRgn(0, 0, 5, 5)); },
         kSimple,
         {{0, 0}, {4, 4}},
         {{5, 5}}},
        {"shape at the end of the coordinates",
         [] { return new CRegion(INT32_MAX - 5, 0, 100, 10, CRegion::kRectangle); },
         kSimple,
         {{INT32_MAX - 2, 5}},
         {{INT32_MAX - 6, 5}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRegion> region = c.make();
        EXPECT_EQ(region->Result(), c.result);
        EXPECT_EQ(region->Handle() != nullptr, c.result != kError);
        for (const auto& [x, y] : c.inside) {
            EXPECT_TRUE(region->InBounds(x, y)) << x << "," << y;
            EXPECT_TRUE(region->InBounds(new CPoint(x, y))) << x << "," << y;
        }
        for (const auto& [x, y] : c.outside) EXPECT_FALSE(region->InBounds(x, y)) << x << "," << y;
    }
}

TEST(Region, BoundingBoxGivesTheRectangleBack) {
    // The constructor takes one off the size and the box adds it back: the excluded edge is at 0 +
    // 10 - 1 = 9, and 9 - 0 + 1 = 10.
    CRegion rect(TPtr<CRect>(new CRect(0, 0, 10, 10)), CRegion::kRectangle);
    expectRegionBox(rect, 0, 0, 10, 10);
    EXPECT_EQ(rect.Result(), kSimple);

    CRegion placed(-7, 3, 25, 4, CRegion::kRectangle);
    expectRegionBox(placed, -7, 3, 25, 4);

    // No region, and an empty one, have no box (not a box of one pixel).
    CRegion none;
    expectRegionBox(none, 0, 0, 0, 0);
    EXPECT_EQ(none.Result(), kError);
    // The far corner of a 1 by 1 region is (0, 0) itself, which is excluded, so a region is made
    // but has no pixels.
    CRegion empty(0, 0, 1, 1, CRegion::kRectangle);
    EXPECT_EQ(empty.Result(), kEmpty);
    expectRegionBox(empty, 0, 0, 0, 0);
}

TEST(Region, EqualComparesPixelsAndClearsTheResultWhenNot) {
    TPtr<CRegion> a = new CRegion(0, 0, 10, 10, CRegion::kRectangle);
    EXPECT_TRUE(a->Equal(new CRegion(0, 0, 10, 10, CRegion::kRectangle)));
    EXPECT_EQ(a->Result(), kSimple);
    // The same pixels made another way.
    EXPECT_TRUE(a->Equal(new CRegion(gui::CreateRectRgn(0, 0, 9, 9))));

    struct Case {
        const char* name;
        TPtr<CRegion> other;
    } cases[] = {
        {"different region", new CRegion(1, 0, 10, 10, CRegion::kRectangle)},
        {"other without a region", new CRegion()},
        {"no other", TPtr<CRegion>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new region, because a failed comparison leaves kError behind; the
        // ASSERT shows that the kError read afterwards comes from Equal.
        TPtr<CRegion> r = new CRegion(0, 0, 10, 10, CRegion::kRectangle);
        ASSERT_EQ(r->Result(), kSimple);
        EXPECT_FALSE(r->Equal(c.other));
        EXPECT_EQ(r->Result(), kError);
    }
    CRegion none;
    EXPECT_FALSE(none.Equal(new CRegion()));
}

TEST(Region, OffsetMovesTheRegion) {
    CRegion r(0, 0, 10, 10, CRegion::kRectangle);
    EXPECT_EQ(r.Offset(5, 7), kSimple);
    expectRegionBox(r, 5, 7, 10, 10);
    EXPECT_TRUE(r.InBounds(5, 7));
    EXPECT_FALSE(r.InBounds(4, 7));
    EXPECT_EQ(r.Offset(new CPoint(-5, -7)), kSimple);
    expectRegionBox(r, 0, 0, 10, 10);

    CRegion none;
    EXPECT_EQ(none.Offset(1, 1), kError);
    EXPECT_FALSE(none.InBounds(TPtr<CPoint>()));
}

TEST(Region, CombineWithEachCode) {
    // "or" covers the pixels of the two squares, not their bounding box, so (12, 0) stays outside.
    // An unknown code gives kError but leaves this region's pixels, which is why (0, 0) is still
    // inside.
    struct Case {
        const char* name;
        int32_t style;
        int32_t result;
        std::vector<std::pair<int32_t, int32_t>> inside;
        std::vector<std::pair<int32_t, int32_t>> outside;
    } cases[] = {
        // This region covers 0..8 square, the other 5..13.
        {"and", gui::RGN_AND, kSimple, {{5, 5}, {8, 8}}, {{0, 0}, {12, 12}}},
        {"or", gui::RGN_OR, kComplex, {{0, 0}, {12, 12}, {6, 6}}, {{12, 0}, {0, 12}}},
        {"xor", gui::RGN_XOR, kComplex, {{0, 0}, {12, 12}}, {{6, 6}, {12, 0}}},
        {"difference", gui::RGN_DIFF, kComplex, {{0, 0}, {8, 4}}, {{6, 6}, {12, 12}}},
        {"copy takes the other", gui::RGN_COPY, kSimple, {{12, 12}, {6, 6}}, {{0, 0}}},
        {"unknown code", 9, kError, {{0, 0}}, {{12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegion r(0, 0, 10, 10, CRegion::kRectangle);
        EXPECT_EQ(r.Combine(new CRegion(5, 5, 10, 10, CRegion::kRectangle), c.style), c.result);
        EXPECT_EQ(r.Result(), c.result);
        for (const auto& [x, y] : c.inside) EXPECT_TRUE(r.InBounds(x, y)) << x << "," << y;
        for (const auto& [x, y] : c.outside) EXPECT_FALSE(r.InBounds(x, y)) << x << "," << y;
    }

    CRegion apart(0, 0, 10, 10, CRegion::kRectangle);
    EXPECT_EQ(apart.Combine(new CRegion(20, 0, 10, 10, CRegion::kRectangle), gui::RGN_AND), kEmpty);
    CRegion r(0, 0, 10, 10, CRegion::kRectangle);
    EXPECT_EQ(r.Combine(TPtr<CRegion>(), gui::RGN_OR), kError);
    EXPECT_EQ(r.Combine(new CRegion(), gui::RGN_OR), kError);
    // A region without a handle does not take over the other one, even for a union.
    CRegion none;
    EXPECT_EQ(none.Combine(new CRegion(0, 0, 5, 5, CRegion::kRectangle), gui::RGN_OR), kError);
}

// The region replaced goes with the replacement (the leak checker sees one left behind).
TEST(Region, CreateRegionReplacesTheRegionHeld) {
    // The old region is placed far from the new one, so that (105, 105) can tell whether its
    // pixels are gone.
    CRegion r(100, 100, 10, 10, CRegion::kRectangle);
    ASSERT_TRUE(r.CreateRegion(regionPoints({{0, 0}, {20, 0}, {20, 20}, {0, 20}}), gui::WINDING));
    EXPECT_EQ(r.Result(), kSimple);
    EXPECT_TRUE(r.InBounds(10, 10));
    EXPECT_FALSE(r.InBounds(105, 105));
    // Polygon vertices are used as they are, without the one taken off a size: the excluded edge
    // is at 20, and the box counts it, 20 - 0 + 1 = 21.
    expectRegionBox(r, 0, 0, 21, 21);

    // The change from simple to complex matters below: (2, 2) lies in both shapes, so it is the
    // unchanged kComplex that points to the triangle being kept by the refused calls.
    ASSERT_TRUE(r.CreateRegion(regionPoints({{0, 0}, {20, 0}, {0, 20}}), gui::ALTERNATE));
    EXPECT_EQ(r.Result(), kComplex);

    // A block without points makes nothing and keeps the region held.
    EXPECT_FALSE(r.CreateRegion(new CBlock, gui::ALTERNATE));
    EXPECT_FALSE(r.CreateRegion(TPtr<CBlock>(), gui::ALTERNATE));
    EXPECT_TRUE(r.InBounds(2, 2));
    EXPECT_EQ(r.Result(), kComplex);

    CRegion fresh;
    // CreateRegion also works where no region is held yet. The square does not cross itself, so
    // the fill mode does not affect which pixels it covers.
    EXPECT_TRUE(fresh.CreateRegion(regionPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 1));
    EXPECT_TRUE(fresh.InBounds(5, 5));
}

}  // namespace regiontest

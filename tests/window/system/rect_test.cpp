/*
 * Checks a rectangle's text, point and corner forms, its edge tests and the operations that change
 * it in place. A rectangle is a left, a top, a width and a height; its right and bottom edges are
 * computed from these and lie just outside it, while gui::RECT holds the last pixel inside.
 * Results mostly go through expectRect, and table rows run under SCOPED_TRACE, so a failure names
 * its row.
 */
#include "window/system/graphics/rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

void expectRect(const CRect& r, int32_t l, int32_t t, int32_t w, int32_t h) {
    EXPECT_EQ(r.Left(), l);
    EXPECT_EQ(r.Top(), t);
    EXPECT_EQ(r.Wide(), w);
    EXPECT_EQ(r.High(), h);
}

TEST(Rect, TextFormsReadFourSixteenBitValuesAndWriteThemBack) {
    // Missing values and text that is no number become 0, and each value keeps only its low 16
    // bits, read as signed: 40000 - 65536 = -25536.
    struct Case {
        const char* name;
        const char* text;
        int32_t l, t, w, h;
    } cases[] = {
        {"four values", "10,20,300,200", 10, 20, 300, 200},
        {"two values", "10,20", 10, 20, 0, 0},
        {"not numbers", "a,b,c,d", 0, 0, 0, 0},
        {"16-bit wrap", "40000,0,1,1", -25536, 0, 1, 1},
        {"negative and blanks", " -5 , 7,8,9", -5, 7, 8, 9},
        {"empty", "", 0, 0, 0, 0},
        {"null", nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(CRect(c.text), c.l, c.t, c.w, c.h);
    }

    CRect r(10, 20, 300, 200);
    char buffer[32];
    r.GetRect(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, ",10,20,300,200");
    // Callers store the text without its leading delimiter, and it reads back unchanged.
    expectRect(CRect(buffer + 1), 10, 20, 300, 200);
    expectRect(CRect(TPtr<CRecord>(new CRecord(",1,2,3,4"))), 1, 2, 3, 4);
}

TEST(Rect, EdgesAreExclusiveAndCornersRoundTrip) {
    TPtr<CRect> r(new CRect(10, 20, 30, 40));
    EXPECT_EQ(r->Right(), 40);
    EXPECT_EQ(r->Bottom(), 60);
    EXPECT_TRUE(r->InBounds(new CPoint(39, 59)));
    EXPECT_TRUE(r->InBounds(new CPoint(10, 20)));
    EXPECT_FALSE(r->InBounds(new CPoint(40, 20)));
    EXPECT_FALSE(r->InBounds(new CPoint(10, 60)));

    // WinRect gives inclusive corners, 40 - 1 = 39, and the constructor adds the one back: 39 - 10
    // + 1 = 30 wide.
    const gui::RECT corners = r->WinRect();
    EXPECT_EQ(corners.right, 39);
    EXPECT_EQ(corners.bottom, 59);
    expectRect(CRect(corners), 10, 20, 30, 40);

    EXPECT_TRUE(r->Overlaps(new CRect(39, 59, 5, 5)));
    EXPECT_FALSE(r->Overlaps(new CRect(40, 20, 5, 5)));
    EXPECT_TRUE(CRect(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(CRect(0, 0, 5, -1).IsEmpty());

    // An inset moves the near corner by the amount and takes it twice from the size, once for each
    // side: 30 - 2 * 2 = 26.
    r->Inset(2, 3);
    expectRect(*r, 12, 23, 26, 34);
    r->Outset(2, 3);
    expectRect(*r, 10, 20, 30, 40);

    CRect built(TPtr<CPoint>(new CPoint(1, 2)), TPtr<CPoint>(new CPoint(3, 4)));
    expectRect(built, 1, 2, 3, 4);
    TPtr<CPoint> size = built.GetSize();
    EXPECT_EQ(size->X(), 3);
    EXPECT_EQ(size->Y(), 4);
    expectRect(CRect(TPtr<CRect>()), 0, 0, 0, 0);
}

TEST(Rect, IntersectKeepsTheCommonPartOrClears) {
    // Edges that only meet leave a rectangle of width 0 that keeps its place and height; a gap
    // clears all four fields.
    struct Case {
        const char* name;
        int32_t ol, ot, ow, oh;
        int32_t l, t, w, h;
    } cases[] = {
        {"touching", 10, 0, 10, 10, 10, 0, 0, 10}, {"apart", 11, 0, 10, 10, 0, 0, 0, 0},
        {"overlapping", 5, 5, 10, 10, 5, 5, 5, 5}, {"inside", 2, 3, 4, 5, 2, 3, 4, 5},
        {"around", -5, -5, 30, 30, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRect> r(new CRect(0, 0, 10, 10));
        r->Intersect(new CRect(c.ol, c.ot, c.ow, c.oh));
        expectRect(*r, c.l, c.t, c.w, c.h);
    }
}

TEST(Rect, UnionGrowsToTheBoundingBox) {
    TPtr<CRect> empty(new CRect(5, 6, 0, 0));
    EXPECT_FALSE(empty->Union(new CRect(7, 8, 0, 3)));
    expectRect(*empty, 5, 6, 0, 0);

    // An empty rectangle takes the other one whole. Counting its corner (5, 6) as covered would
    // give 1, 2, 4, 4.
    EXPECT_TRUE(empty->Union(new CRect(1, 2, 3, 4)));
    expectRect(*empty, 1, 2, 3, 4);

    TPtr<CRect> r(new CRect(10, 10, 10, 10));
    EXPECT_TRUE(r->Union(new CRect(0, 0, 0, 0)));
    expectRect(*r, 10, 10, 10, 10);
    EXPECT_TRUE(r->Union(new CRect(0, 15, 5, 20)));
    expectRect(*r, 0, 10, 20, 25);
}

// A script may set any field to any 32-bit number: every sum stops at the 32-bit limits (UBSan
// stops the test at a sum that wraps instead).
TEST(Rect, SumsOfAnyNumbersStopAtTheLimits) {
    constexpr int32_t kMin = INT32_MIN;
    constexpr int32_t kMax = INT32_MAX;
    // A new size must be stopped only at the end: for the inset by 1073741824 the doubled amount
    // is 2147483648, and stopping that first would give a width of -2147483647 instead of
    // INT32_MIN. A stopped edge does not change the size: past the least left the width still
    // grows from 10 to 12.
    struct Case {
        const char* name;
        CRect rect;
        std::function<void(CRect&)> change;
        int32_t l, t, w, h;
    } cases[] = {
        {"outset by the least number", CRect(), [](CRect& r) { r.Outset(kMin, 0); }, kMax, 0, kMin,
         0},
        {"outset by the largest", CRect(), [](CRect& r) { r.Outset(0, kMax); }, 0, -kMax, 0, kMax},
        {"inset by half the range", CRect(), [](CRect& r) { r.Inset(1073741824, 0); }, 1073741824,
         0, kMin, 0},
        {"inset past the least left", CRect(kMin, 0, 10, 10), [](CRect& r) { r.Inset(-1, -1); },
         kMin, -1, 12, 12},
        {"inset as before", CRect(10, 20, 30, 40), [](CRect& r) { r.Inset(2, 3); }, 12, 23, 26, 34},
        {"union with a far rectangle", CRect(kMax - 10, 0, 5, 5),
         [](CRect& r) { r.Union(new CRect(kMin, 0, 5, 5)); }, kMin, 0, kMax, 5},
        {"intersection reaching past the largest", CRect(kMax - 5, 0, 10, 10),
         [](CRect& r) { r.Intersect(new CRect(kMax - 8, 0, 5, 10)); }, kMax - 5, 0, 2, 10},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(c.rect);
        expectRect(c.rect, c.l, c.t, c.w, c.h);
    }
    const CRect far(kMax, kMin, 10, -10);
    EXPECT_EQ(far.Right(), kMax);
    EXPECT_EQ(far.Bottom(), kMin);
    // The corners come from the edges already stopped, so right is INT32_MAX - 1 although the full
    // sum lies past the limit.
    const gui::RECT corners = far.WinRect();
    EXPECT_EQ(corners.right, kMax - 1);
    EXPECT_EQ(corners.bottom, kMin);
    expectRect(CRect(gui::RECT{kMin, kMin, kMax, kMax}), kMin, kMin, kMax, kMax);
    // The right edge stops at INT32_MAX, so the point still lies before it; a wrapped edge would
    // be negative and shut the point out.
    EXPECT_TRUE(CRect(kMax - 1, 0, kMax, 1).InBounds(new CPoint(kMax - 1, 0)));
}

// Scripts can call it: it must answer, not end the process.
TEST(Rect, DifferenceIsRefusedAndLeavesTheRectangle) {
    TPtr<CRect> r(new CRect(1, 2, 30, 40));
    EXPECT_FALSE(r->Difference(new CRect(5, 5, 5, 5)));
    EXPECT_FALSE(r->Difference(TPtr<CRect>()));
    expectRect(*r, 1, 2, 30, 40);
}

}  // namespace

/*
 * Drives CPoint through its whole cycle: text is parsed into two coordinates, written back as
 * text, changed by the setters, copied from another point and measured. Tables of cases feed the
 * parsing and distance tests. The X2 and Y2 checks recur because the second pair must hold the
 * same values as X and Y after each kind of write.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/core/point.h"

namespace {

TEST(Point, ParsesCommaSeparatedText) {
    // Parsed numbers are cut to a signed 16-bit value: 70000 - 65536 = 4464 and 40000 - 65536 =
    // -25536. Text that is no decimal number gives 0, and a third part is ignored.
    const struct {
        const char* text;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"12,-7", 12, -7},    {"12", 12, 0},          {" 3 , 4 ", 3, 4},
        {"70000,1", 4464, 1}, {"40000,0", -25536, 0}, {"abc,5", 0, 5},
        {"", 0, 0},           {"0x10,2", 0, 2},       {"1,2,3", 1, 2},
    };
    for (const auto& c : cases) {
        CPoint p(c.text);
        EXPECT_EQ(p.X(), c.x) << c.text;
        EXPECT_EQ(p.Y(), c.y) << c.text;
        EXPECT_TRUE(p.Isa(iPoint));
    }
}

TEST(Point, TextForms) {
    CPoint p("12,-7");
    char buffer[32];
    p.GetPoint(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12,-7");
    char small[11];
    p.GetX(small, sizeof small);
    EXPECT_STREQ(small, "12");
    p.GetY(small, sizeof small);
    EXPECT_STREQ(small, "-7");
    CPoint extreme(INT32_MIN, INT32_MIN);
    extreme.GetPoint(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "-2147483648,-2147483648");
    EXPECT_DEATH(p.GetPoint(buffer, 31), "_size >= 32");
    EXPECT_DEATH(p.GetX(small, 10), "_size > 10");
}

TEST(Point, SettersWriteBothPairs) {
    CPoint p(3, 4);
    EXPECT_EQ(p.SetX(7), 3);
    EXPECT_EQ(p.SetY(-9), 4);
    EXPECT_EQ(p.GetX(), 7);
    EXPECT_EQ(p.GetY(), -9);
    EXPECT_EQ(p.X2(), 7);
    EXPECT_EQ(p.Y2(), -9);

    p.SetPoint(1, 2);
    EXPECT_EQ(p.X2(), 1);
    EXPECT_EQ(p.Y2(), 2);
    p.SetPoint(TPtr<CPoint>(new CPoint(5, 6)));
    EXPECT_EQ(p.X(), 5);
    EXPECT_EQ(p.Y2(), 6);
    // A null pointer leaves the coordinates as they were.
    p.SetPoint(TPtr<CPoint>());
    EXPECT_EQ(p.X(), 5);
    EXPECT_EQ(p.Y(), 6);
}

TEST(Point, CopiesAnotherPoint) {
    TPtr<CPoint> source = new CPoint(3, 4);
    source->SetX(8);
    CPoint copy(source);
    EXPECT_EQ(copy.X(), 8);
    EXPECT_EQ(copy.Y(), 4);
    EXPECT_EQ(copy.X2(), 8);
    EXPECT_EQ(copy.Y2(), 4);
    // The braces matter: with parentheses this line would declare a function.
    CPoint none{TPtr<CPoint>()};
    EXPECT_EQ(none.X(), 0);
    EXPECT_EQ(none.Y2(), 0);
}

TEST(Point, Distance) {
    // The root loses its fraction (1,1 gives 1.41, read as 1), and a distance beyond int32_t stops
    // at INT32_MAX.
    const struct {
        int32_t x1, y1, x2, y2;
        int32_t expect;
    } cases[] = {
        {0, 0, 3, 4, 5},
        {0, 0, 1, 1, 1},
        {3, 4, 0, 0, 5},
        {-3, -4, 0, 0, 5},
        {7, 7, 7, 7, 0},
        {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX},
        {0, 0, 30000, 40000, 50000},
    };
    for (const auto& c : cases) {
        CPoint a(c.x1, c.y1);
        EXPECT_EQ(a.Distance(TPtr<CPoint>(new CPoint(c.x2, c.y2))), c.expect)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(Point, SecondPairFollowsTheFirst) {
    CPoint p(1, 2);
    EXPECT_EQ(p.X2(), 1);
    EXPECT_EQ(p.Y2(), 2);
    p.Set(5, 6);
    EXPECT_EQ(p.X2(), 5);
    EXPECT_EQ(p.Y2(), 6);
}

}  // namespace

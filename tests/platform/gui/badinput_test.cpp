// Bad input to the drawing layer: sizes of zero or below, too few points, coordinates near the
// ends of the 32-bit range, missing handles. No crash, and a result that is written down.
#include <climits>
#include <functional>

#include "platform/gui/bitmap.h"
#include "platform/gui/icons.h"
#include "tests/platform/gui/drawtest.h"

namespace {

using namespace drawtest;

// Calls the drawing layer with degenerate, extreme or null arguments and checks both the returned
// answer and the pixels left behind. A table pairs a short piece of drawing with its expected
// answer and a few sampled pixels, and a loop runs every entry on a fresh 20 x 20 memory context,
// so no entry inherits another's selected objects, origin or map mode. The remaining tests deal
// with contexts of no size, null handles, and the making, selecting and deleting of pens, fonts
// and regions.
constexpr int32_t kLow = INT32_MIN;
constexpr int32_t kHigh = INT32_MAX;

struct BadCase {
    const char* name;
    // The call under test comes last in the function, because its return value is what the loop
    // compares with answer.
    std::function<bool(HDC)> draw;
    bool answer;
    // Pixels of the 20 x 20 context afterwards.
    std::vector<Expect> expected;
};

// Deletes the brush while it is still selected: the context keeps it until another is selected, so
// the next fill is red and the caller has no handle to free.
void solidRed(HDC dc) {
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(dc, red);
    DeleteObject(red);
}

const POINT onePoint[] = {{5, 5}};
// Neighbouring points lie up to 4294967295 apart, which int32_t cannot hold, so edge arithmetic in
// 32 bits would overflow.
const POINT farPoints[] = {{kLow, kLow}, {kHigh, kHigh}, {kLow, kHigh}};

const std::vector<BadCase> badCases = {
    {"empty rectangle", [](HDC dc) { return Rectangle(dc, 10, 10, 10, 10); }, true, {{10, 10, kWhite}}},
    {"rectangle given right to left",
     [](HDC dc) {
         solidRed(dc);
         // The corners are put in order and the right and bottom edges are exclusive: 5 to 14 is
         // drawn, so (5, 5) is border and (15, 15) stays white.
         return Rectangle(dc, 15, 15, 5, 5);
     },
     true,
     {{5, 5, kBlack}, {10, 10, kRed}, {15, 15, kWhite}}},
    {"polygon of one point", [](HDC dc) { return Polygon(dc, onePoint, 1); }, false, {{5, 5, kWhite}}},
    {"polyline of one point", [](HDC dc) { return Polyline(dc, onePoint, 1); }, false, {{5, 5, kWhite}}},
    {"polygon of no points", [](HDC dc) { return Polygon(dc, nullptr, 0); }, false, {}},
    {"line across the whole 32-bit range",
     [](HDC dc) {
         // The line has slope 1 and runs through the origin's diagonal, hence (0, 0) and (19, 19)
         // are black while (1, 0) is not.
         MoveToEx(dc, kLow, kLow, nullptr);
         return LineTo(dc, kHigh, kHigh);
     },
     true,
     {{0, 0, kBlack}, {19, 19, kBlack}, {1, 0, kWhite}}},
    {"rectangle over the whole range",
     [](HDC dc) {
         solidRed(dc);
         SelectObject(dc, GetStockObject(NULL_PEN));
         return Rectangle(dc, kLow, kLow, kHigh, kHigh);
     },
     true,
     {{0, 0, kRed}, {19, 19, kRed}}},
    {"ellipse over the whole range", [](HDC dc) { return Ellipse(dc, kLow, kLow, kHigh, kHigh); },
     true, {}},
    {"polygon at the ends of the range", [](HDC dc) { return Polygon(dc, farPoints, 3); }, true, {}},
    {"rounded rectangle with huge corners",
     [](HDC dc) { return RoundRect(dc, 0, 0, 20, 20, kHigh, kLow); }, true, {}},
    {"arc with all points equal", [](HDC dc) { return Arc(dc, 5, 5, 5, 5, 5, 5, 5, 5); }, true, {}},
    {"text far away", [](HDC dc) { return TextOut(dc, kHigh, kLow, "far", 3); }, true, {{0, 0, kWhite}}},
    {"text of negative length", [](HDC dc) { return TextOut(dc, 0, 0, "abc", -1); }, false, {}},
    {"null text", [](HDC dc) { return TextOut(dc, 0, 0, nullptr, 3); }, false, {}},
    {"copy of no size", [](HDC dc) { return PatBlt(dc, 0, 0, -5, 0, BLACKNESS); }, true, {{0, 0, kWhite}}},
    {"copy beyond the range", [](HDC dc) { return PatBlt(dc, kHigh - 1, kHigh - 1, kHigh, kHigh, BLACKNESS); },
     true, {{19, 19, kWhite}}},
    {"viewport at the end of the range",
     [](HDC dc) {
         // The origin is added to logical coordinates: kLow becomes kLow + kHigh = -1 and 0
         // becomes kHigh, so the sums just fit in 32 bits.
         SetViewportOrgEx(dc, kHigh, kHigh, nullptr);
         return Rectangle(dc, kLow, kLow, 0, 0);
     },
     true, {}},
    {"extents of zero are refused",
     [](HDC dc) {
         // In this mode the caller may set the extents, so the refusal below is due to the zero
         // width.
         SetMapMode(dc, MM_ISOTROPIC);
         return SetWindowExtEx(dc, 0, 10, nullptr);
     },
     false, {}},
    {"unknown icon", [](HDC dc) { return DrawIcon(dc, 0, 0, 7); }, false, {}},
    {"edge of a reversed rectangle",
     [](HDC dc) {
         // Left 15 lies beyond right 5, so there is no interior: the call succeeds, yet BF_MIDDLE
         // leaves (10, 10) white.
         RECT r{15, 15, 5, 5};
         return DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
     },
     true, {{10, 10, kWhite}}},
};

TEST(BadInput, ShapesTextAndCopies) {
    for (const BadCase& c : badCases) {
        SCOPED_TRACE(c.name);
        Context dc = Memory(20, 20);
        EXPECT_EQ(c.draw(dc.get()), c.answer);
        ExpectPixels(test::ReadContext(dc.get()), c.expected);
    }
}

TEST(BadInput, ContextsOfNoSizeOrNone) {
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {-5, 3}, {3, kLow}}) {
        Context dc = Memory(w, h);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), std::max(0, w));
        EXPECT_TRUE(Rectangle(dc.get(), 0, 0, 10, 10));
        EXPECT_TRUE(TextOut(dc.get(), 0, 0, "x", 1));
        // Clamping comes before the product: for {3, kLow} it is 3 * 0 = 0, where 3 * kLow would
        // overflow.
        EXPECT_EQ(test::ReadContext(dc.get()).argb.size(), size_t(std::max(0, w) * std::max(0, h)));
    }
    // A negative size gives an empty context, but one too large to hold gives none.
    EXPECT_FALSE(Memory(kHigh, kHigh));
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "x", 1));
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_FALSE(RestoreDC(nullptr, -1));
    Context dc = Memory(4, 4);
    // -1 asks for the latest saved state, and nothing is saved yet. After SaveDC returns 1, level
    // 2 still does not exist and level 1 does.
    EXPECT_FALSE(RestoreDC(dc.get(), -1));
    EXPECT_EQ(SaveDC(dc.get()), 1);
    EXPECT_FALSE(RestoreDC(dc.get(), 2));
    EXPECT_TRUE(RestoreDC(dc.get(), 1));
}

TEST(BadInput, ObjectsAndRegions) {
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    HPEN pen = CreatePen(PS_SOLID, -4, kRed);
    ASSERT_TRUE(pen);
    // Deleted while selected: the context keeps it until it selects another.
    Context dc = Memory(10, 10);
    SelectObject(dc.get(), pen);
    EXPECT_TRUE(DeleteObject(pen));
    // The handle is already gone for callers, although the context goes on drawing with the pen.
    EXPECT_FALSE(DeleteObject(pen));
    MoveToEx(dc.get(), 0, 0, nullptr);
    LineTo(dc.get(), 9, 0);
    EXPECT_EQ(test::ReadContext(dc.get()).ColorAt(3, 0), kRed);
    SelectObject(dc.get(), GetStockObject(BLACK_PEN));

    // No points give no region at all, while one point gives a region that exists but is empty.
    EXPECT_EQ(CreatePolygonRgn(onePoint, 0, ALTERNATE), nullptr);
    Object point(CreatePolygonRgn(onePoint, 1, ALTERNATE));
    RECT box{};
    EXPECT_EQ(GetRgnBox(point.get(), &box), NULLREGION);
    Object far(CreatePolygonRgn(farPoints, 3, WINDING));
    EXPECT_NE(GetRgnBox(far.get(), &box), ERROR);
    Object whole(CreateEllipticRgn(kLow, kLow, kHigh, kHigh));
    EXPECT_TRUE(PtInRegion(whole.get(), 0, 0));
    Object huge(CreateRectRgn(kLow, kLow, kHigh, kHigh));
    // The right edge is exclusive, so kHigh - 1 is the last column inside.
    EXPECT_TRUE(PtInRegion(huge.get(), kHigh - 1, kLow));
    EXPECT_NE(OffsetRgn(huge.get(), kHigh, kHigh), ERROR);
    // The left edge has moved to kLow + kHigh = -1, which leaves kLow outside.
    EXPECT_FALSE(PtInRegion(huge.get(), kLow, kLow));
    EXPECT_EQ(OffsetRgn(nullptr, 1, 1), ERROR);
    EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
    const LOGFONT giant = Face("DejaVu Sans", kLow);
    Object font(CreateFontIndirect(&giant));
    ASSERT_TRUE(font);
    SelectObject(dc.get(), font.get());
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(dc.get(), "W", 1, &size));
    EXPECT_GT(size.cx, 0);
    // font was declared after dc and so is destroyed first; selecting a stock font beforehand ends
    // the context's use of it.
    SelectObject(dc.get(), GetStockObject(SYSTEM_FONT));
}

}  // namespace

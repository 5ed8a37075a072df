// Pixels that the shapes, pens, brushes, edges, mixes, clip regions and mappings leave on a
// 40 x 40 white memory context, looked at where their edges are.
#include <cairo.h>

#include <functional>

#include "platform/gui/icons.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/scratch.h"

namespace {

using namespace drawtest;

// White and red mixed by XOR: (255^255, 255^0, 255^0) gives (0, 255, 255), which is also red
// inverted.
constexpr COLORREF kCyan = RGB(0, 255, 255);

// One row of the table: the test hands draw a fresh context, then compares the listed pixels.
// Pens, clips and mappings that a row sets therefore need no undoing.
struct ShapeCase {
    const char* name;
    std::function<void(HDC)> draw;
    // Places in device pixels, whatever mapping the row sets. They must lie in 0..39 both ways, as
    // ExpectPixels asserts that before it reads a pixel.
    std::vector<Expect> expected;
};

// Selects a new object into the context and drops the creator's handle: the context keeps it.
void use(HDC dc, HGDIOBJ object) {
    // Selecting has to come first: after DeleteObject the creator's handle is no longer good to
    // pass on.
    SelectObject(dc, object);
    DeleteObject(object);
}

// Leaves a context that fills without an outline. A box drawn next loses its last column and row:
// right and bottom at 20 fill up to pixel 18, not 19.
void redFill(HDC dc) {
    use(dc, CreateSolidBrush(kRed));
    SelectObject(dc, GetStockObject(NULL_PEN));
}

// Builds a row that covers the context with one hatch. The lines repeat every 8 pixels, so a
// horizontal hatch colours rows 0 and 8 and leaves row 9 white.
ShapeCase hatchCase(const char* name, int32_t hatch, std::vector<Expect> expected) {
    return {name,
            [hatch](HDC dc) {
                // hatch is captured by value because the lambda runs long after hatchCase has
                // returned.
                use(dc, CreateHatchBrush(hatch, kRed));
                SelectObject(dc, GetStockObject(NULL_PEN));
                Rectangle(dc, 0, 0, 40, 40);
            },
            std::move(expected)};
}

// Sets the current position, then draws from it; the end point itself stays undrawn. Coordinates
// are logical, so a mapping set before the call applies.
void line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// These colours stand above the table because namespace variables of one file are initialised in
// order, and the table copies their values into its rows.
const COLORREF light = GetSysColor(COLOR_3DLIGHT);
const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT);
const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
const COLORREF face = GetSysColor(COLOR_3DFACE);

// Built before main, but the lambdas draw nothing until the test calls them. A right or bottom
// edge is exclusive: a box to 20 has its outline on pixel 19, and pixel 20 must stay white.
const std::vector<ShapeCase> shapeCases = {
    {"rectangle: outline on its left and top edges, not on its right and bottom",
     [](HDC dc) { Rectangle(dc, 10, 10, 20, 20); },
     {{10, 10, kBlack},
      {19, 10, kBlack},
      {10, 19, kBlack},
      {19, 19, kBlack},
      {20, 20, kWhite},
      {20, 10, kWhite},
      {10, 20, kWhite},
      {15, 15, kWhite},
      {9, 9, kWhite}}},
    {"rectangle: the brush fills inside the outline",
     [](HDC dc) {
         // The outline keeps pixels 10 and 19, so red must run from 11 to 18.
         use(dc, CreateSolidBrush(kRed));
         Rectangle(dc, 10, 10, 20, 20);
     },
     {{11, 11, kRed}, {18, 18, kRed}, {10, 10, kBlack}, {19, 19, kBlack}}},
    {"rectangle without a pen is one pixel smaller",
     [](HDC dc) {
         // Without a pen the same box fills 10 to 18, and column and row 19 stay white.
         redFill(dc);
         Rectangle(dc, 10, 10, 20, 20);
     },
     {{10, 10, kRed}, {18, 18, kRed}, {19, 19, kWhite}, {19, 10, kWhite}, {10, 19, kWhite}}},
    {"line leaves out its last pixel",
     [](HDC dc) { line(dc, 5, 5, 15, 5); },
     {{5, 5, kBlack}, {14, 5, kBlack}, {15, 5, kWhite}, {4, 5, kWhite}}},
    {"vertical line",
     [](HDC dc) { line(dc, 5, 5, 5, 15); },
     {{5, 5, kBlack}, {5, 14, kBlack}, {5, 15, kWhite}}},
    {"backward line starts at its first point",
     [](HDC dc) { line(dc, 15, 5, 5, 5); },
     {{15, 5, kBlack}, {6, 5, kBlack}, {5, 5, kWhite}}},
    {"diagonal line",
     [](HDC dc) { line(dc, 0, 0, 10, 10); },
     {{0, 0, kBlack}, {5, 5, kBlack}, {9, 9, kBlack}, {10, 10, kWhite}, {1, 0, kWhite}}},
    {"dashed pen fills its gaps with the background colour",
     [](HDC dc) {
         // The dash is 18 pixels and the gap 6: black on 0..17, green on 18..23, black again from
         // 24.
         use(dc, CreatePen(PS_DASH, 1, kBlack));
         // Green tells a painted gap from an untouched pixel; a white background would look the
         // same as the empty context.
         SetBkColor(dc, kGreen);
         line(dc, 0, 5, 39, 5);
     },
     {{0, 5, kBlack}, {17, 5, kBlack}, {18, 5, kGreen}, {23, 5, kGreen}, {24, 5, kBlack}}},
    {"dashed pen leaves its gaps in the transparent mode",
     [](HDC dc) {
         use(dc, CreatePen(PS_DASH, 1, kBlack));
         SetBkColor(dc, kGreen);
         // The background colour is still green, so white at pixel 18 shows that the gap was
         // skipped and not painted.
         SetBkMode(dc, TRANSPARENT);
         line(dc, 0, 5, 39, 5);
     },
     {{0, 5, kBlack}, {18, 5, kWhite}, {24, 5, kBlack}}},
    {"dotted pen of width 5 is one pixel wide",
     [](HDC dc) {
         // The width of 5 is not honoured for a dotted pen: row 6 stays white. Dots and gaps take
         // 3 pixels each, so 0..2 is black, 3..5 green and 6 black.
         use(dc, CreatePen(PS_DOT, 5, kBlack));
         SetBkColor(dc, kGreen);
         line(dc, 0, 5, 39, 5);
     },
     {{0, 5, kBlack}, {2, 5, kBlack}, {3, 5, kGreen}, {6, 5, kBlack}, {0, 6, kWhite}}},
    {"wide pen is centred on the line",
     [](HDC dc) {
         // Five rows around y = 20 are 18 to 22, so 17 and 23 are the first white ones.
         use(dc, CreatePen(PS_SOLID, 5, kRed));
         line(dc, 5, 20, 30, 20);
     },
     {{15, 18, kRed}, {15, 22, kRed}, {15, 17, kWhite}, {15, 23, kWhite}}},
    {"inside-frame pen stays inside the rectangle",
     [](HDC dc) {
         // The box covers 10..29, and the three-pixel frame grows inward: 10..12 and 27..29 are
         // black, which leaves 13..26 to the brush.
         use(dc, CreatePen(PS_INSIDEFRAME, 3, kBlack));
         use(dc, CreateSolidBrush(kRed));
         Rectangle(dc, 10, 10, 30, 30);
     },
     {{10, 10, kBlack},
      {12, 12, kBlack},
      {13, 13, kRed},
      {26, 26, kRed},
      {27, 27, kBlack},
      {29, 29, kBlack},
      {30, 30, kWhite},
      {9, 9, kWhite}}},
    {"ellipse: outline inside its box, brush within",
     [](HDC dc) {
         // The outline touches the box at the middle of each side, at 10 and 29, while the corner
         // of the box stays white.
         use(dc, CreateSolidBrush(kRed));
         Ellipse(dc, 10, 10, 30, 30);
     },
     {{20, 20, kRed},
      {10, 20, kBlack},
      {29, 20, kBlack},
      {20, 10, kBlack},
      {20, 29, kBlack},
      {9, 20, kWhite},
      {30, 20, kWhite},
      {10, 10, kWhite}}},
    {"rounded rectangle leaves its corners",
     [](HDC dc) { RoundRect(dc, 10, 10, 30, 30, 10, 10); },
     {{10, 10, kWhite}, {20, 10, kBlack}, {10, 20, kBlack}, {29, 20, kBlack}, {20, 20, kWhite}}},
    {"arc runs counter-clockwise from the start radial",
     [](HDC dc) { Arc(dc, 10, 10, 30, 30, 30, 20, 20, 10); },
     {{26, 13, kBlack}, {13, 13, kWhite}, {20, 29, kWhite}, {13, 26, kWhite}}},
    {"polygon: outline and brush",
     [](HDC dc) {
         use(dc, CreateSolidBrush(kRed));
         // Polygon joins the last point to the first. The slanted side is the line x + y = 40, so
         // (10, 10) is inside and (30, 30) outside.
         const POINT triangle[] = {{5, 5}, {35, 5}, {5, 35}};
         Polygon(dc, triangle, 3);
     },
     {{5, 5, kBlack}, {20, 5, kBlack}, {10, 10, kRed}, {30, 30, kWhite}}},
    hatchCase("hatch: horizontal", HS_HORIZONTAL, {{3, 0, kRed}, {3, 8, kRed}, {3, 9, kWhite}}),
    hatchCase("hatch: vertical", HS_VERTICAL, {{8, 3, kRed}, {9, 3, kWhite}}),
    hatchCase("hatch: forward diagonal", HS_FDIAGONAL,
              {{5, 5, kRed}, {13, 5, kRed}, {5, 6, kWhite}}),
    hatchCase("hatch: backward diagonal", HS_BDIAGONAL,
              {{0, 7, kRed}, {1, 6, kRed}, {1, 7, kWhite}}),
    hatchCase("hatch: cross", HS_CROSS, {{8, 3, kRed}, {3, 8, kRed}, {3, 3, kWhite}}),
    hatchCase("hatch: diagonal cross", HS_DIAGCROSS, {{2, 2, kRed}, {2, 5, kRed}, {2, 4, kWhite}}),
    {"hatch in the transparent mode leaves what was there",
     [](HDC dc) {
         // Black ground first: on white, a gap filled with the default white background could not
         // be told from one left alone.
         PatBlt(dc, 0, 0, 40, 40, BLACKNESS);
         SetBkMode(dc, TRANSPARENT);
         use(dc, CreateHatchBrush(HS_HORIZONTAL, kRed));
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 0, 0, 40, 40);
     },
     {{3, 8, kRed}, {3, 9, kBlack}}},
    {"raised edge",
     [](HDC dc) {
         // Right and bottom are exclusive, so the outer ring lies on 5 and 24 and the inner one on
         // 6 and 23. The corner (24, 5) belongs to the dark right side, so light ends at 23 along
         // the top.
         RECT r{5, 5, 25, 25};
         DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
     },
     {{5, 5, light},
      {23, 5, light},
      {24, 5, dark},
      {5, 24, dark},
      {24, 24, dark},
      {6, 6, hilight},
      {23, 23, shadow},
      {15, 15, kWhite},
      {25, 25, kWhite}}},
    {"sunken edge with its middle",
     [](HDC dc) {
         RECT r{5, 5, 25, 25};
         // BF_MIDDLE fills what the two rings enclose with the face colour; the raised case has no
         // such flag, and its middle stays white.
         DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
     },
     {{5, 5, shadow}, {6, 6, dark}, {24, 24, hilight}, {23, 23, light}, {15, 15, face}}},
    {"edge on the left side only",
     [](HDC dc) {
         RECT r{5, 5, 25, 25};
         // One outer edge on one side touches column 5 alone, so points on the top and right sides
         // must still be white.
         DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_LEFT);
     },
     {{5, 10, light}, {10, 5, kWhite}, {24, 10, kWhite}}},
    {"XOR pen inverts where it draws",
     [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         // The mix applies to brushes too: a white brush would turn the white inside black, and
         // (15, 15) has to stay white.
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 10, 10, 20, 20);
     },
     {{10, 10, kBlack}, {19, 19, kBlack}, {15, 15, kWhite}, {20, 20, kWhite}}},
    {"XOR brush mixes with the screen",
     [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, GetStockObject(NULL_PEN));
         // Red over white gives cyan, and without a pen the box ends at 18.
         use(dc, CreateSolidBrush(kRed));
         Rectangle(dc, 10, 10, 20, 20);
     },
     {{10, 10, kCyan}, {18, 18, kCyan}, {19, 19, kWhite}}},
    {"NOT mix inverts the screen whatever the pen",
     [](HDC dc) {
         SetROP2(dc, R2_NOT);
         // A red pen makes the result telling: a plain copy would leave red and an XOR cyan, while
         // inverting the white screen gives black.
         use(dc, CreatePen(PS_SOLID, 1, kRed));
         line(dc, 5, 5, 15, 5);
     },
     {{5, 5, kBlack}, {15, 5, kWhite}}},
    {"NOP mix leaves the screen",
     [](HDC dc) {
         // The default black pen would show at (5, 5) if the mix were not obeyed.
         SetROP2(dc, R2_NOP);
         line(dc, 5, 5, 15, 5);
     },
     {{5, 5, kWhite}}},
    {"BLACK mix ignores the pen's colour",
     [](HDC dc) {
         SetROP2(dc, R2_BLACK);
         use(dc, CreatePen(PS_SOLID, 1, kRed));
         line(dc, 5, 5, 15, 5);
     },
     {{5, 5, kBlack}}},
    {"NOTCOPYPEN draws the pen inverted",
     [](HDC dc) {
         // Inverts the pen's colour and not the screen's: red becomes cyan, whatever lay below.
         SetROP2(dc, R2_NOTCOPYPEN);
         use(dc, CreatePen(PS_SOLID, 1, kRed));
         line(dc, 5, 5, 15, 5);
     },
     {{5, 5, kCyan}}},
    {"copy from another context",
     [](HDC dc) {
         Context source = Memory(10, 10);
         PatBlt(source.get(), 0, 0, 10, 10, BLACKNESS);
         // A white square on source pixels 2..4 of a black ground marks where the copied pixels
         // land.
         PatBlt(source.get(), 2, 2, 3, 3, WHITENESS);
         // Source pixel 1 lands on 5, so places shift by 4 and the square shows at 6..8. The
         // source ends at pixel 9, which lands on 13; the tenth column and row have nothing to
         // copy, and 14 stays white.
         BitBlt(dc, 5, 5, 10, 10, source.get(), 1, 1, SRCCOPY);
     },
     {{5, 5, kBlack},
      {6, 6, kWhite},
      {8, 8, kWhite},
      {9, 9, kBlack},
      {13, 13, kBlack},
      {14, 14, kWhite},
      {4, 4, kWhite}}},
    {"a copy keeps to the clip region",
     [](HDC dc) {
         Context source = Memory(40, 40);
         PatBlt(source.get(), 0, 0, 40, 40, BLACKNESS);
         // The region is freed when the lambda ends, after the copy has been drawn.
         Object clip(CreateEllipticRgn(0, 0, 40, 40));
         SelectClipRgn(dc, clip.get());
         BitBlt(dc, 0, 0, 40, 40, source.get(), 0, 0, SRCCOPY);
     },
     {{20, 20, kBlack}, {20, 1, kBlack}, {1, 20, kBlack}, {1, 1, kWhite}, {38, 38, kWhite}}},
    {"clipped text keeps its cell inside the rectangle",
     [](HDC dc) {
         SetBkColor(dc, kRed);
         const RECT clip{0, 0, 10, 40};
         // ETO_OPAQUE is not given, so the red comes from the background of the text cell. The
         // clip rectangle ends before 10, hence red at 9 and white at 10.
         ExtTextOut(dc, 0, 0, ETO_CLIPPED, &clip, "MMMMMM", 6);
     },
     {{0, 0, kRed}, {9, 0, kRed}, {10, 0, kWhite}, {30, 0, kWhite}}},
    {"opaque rectangle of a text",
     [](HDC dc) {
         SetBkColor(dc, kGreen);
         const RECT area{5, 5, 15, 15};
         // With no characters to draw, the green can come from ETO_OPAQUE alone. It fills 5..14.
         ExtTextOut(dc, 0, 0, ETO_OPAQUE, &area, "", 0);
     },
     {{5, 5, kGreen}, {14, 14, kGreen}, {15, 15, kWhite}}},
    {"stock icon drawn as a vector",
     [](HDC dc) { DrawIcon(dc, 4, 4, LoadIcon(0, IDI_HAND)); },
     {{8, 20, RGB(204, 0, 0)}, {3, 3, kWhite}, {37, 37, kWhite}}},
    {"clip rectangle",
     [](HDC dc) {
         Object clip(CreateRectRgn(0, 0, 20, 20));
         SelectClipRgn(dc, clip.get());
         redFill(dc);
         Rectangle(dc, 0, 0, 40, 40);
     },
     {{0, 0, kRed}, {19, 19, kRed}, {20, 20, kWhite}, {20, 5, kWhite}, {5, 20, kWhite}}},
    {"clip ellipse",
     [](HDC dc) {
         Object clip(CreateEllipticRgn(0, 0, 40, 40));
         SelectClipRgn(dc, clip.get());
         redFill(dc);
         // The box goes to 41 because it loses a pixel without a pen. It would colour pixel 39
         // too, so white at (39, 39) is the work of the clip.
         Rectangle(dc, 0, 0, 41, 41);
     },
     {{20, 20, kRed}, {0, 20, kRed}, {0, 0, kWhite}, {2, 2, kWhite}, {39, 39, kWhite}}},
    {"clip cut by a line",
     [](HDC dc) {
         Object clip(CreateRectRgn(0, 0, 10, 40));
         SelectClipRgn(dc, clip.get());
         // Unclipped, the line would run to pixel 38; the region stops it after 9.
         line(dc, 0, 5, 39, 5);
     },
     {{9, 5, kBlack}, {10, 5, kWhite}}},
    {"clip region dropped by null, and by a restored state",
     [](HDC dc) {
         Object clip(CreateRectRgn(0, 0, 10, 10));
         // Saved before a clip is selected, so that restoring brings back the unclipped state.
         SaveDC(dc);
         SelectClipRgn(dc, clip.get());
         RestoreDC(dc, -1);
         // Comes after RestoreDC, which would put back the earlier pen and brush as well.
         redFill(dc);
         Rectangle(dc, 0, 0, 20, 20);
         SelectClipRgn(dc, clip.get());
         // A null region removes the clip, so the second box can colour (35, 35), far outside the
         // 10 x 10 region.
         SelectClipRgn(dc, nullptr);
         Rectangle(dc, 20, 20, 40, 40);
     },
     {{15, 15, kRed}, {35, 35, kRed}}},
    {"viewport origin moves logical 0,0",
     [](HDC dc) {
         // Logical 0 goes to device 10, so the box 0..4 lands on 10..14.
         SetViewportOrgEx(dc, 10, 10, nullptr);
         Rectangle(dc, 0, 0, 5, 5);
     },
     {{10, 10, kBlack}, {14, 14, kBlack}, {15, 15, kWhite}, {0, 0, kWhite}}},
    {"window origin",
     [](HDC dc) {
         // The window origin is subtracted: logical 5 becomes device 0 and logical 9 becomes 4.
         SetWindowOrgEx(dc, 5, 5, nullptr);
         Rectangle(dc, 5, 5, 10, 10);
     },
     {{0, 0, kBlack}, {4, 4, kBlack}, {5, 5, kWhite}}},
    {"clip region stays in device units under a viewport",
     [](HDC dc) {
         SetViewportOrgEx(dc, 10, 10, nullptr);
         // The region is not moved by the viewport and covers device 0..19. Moved by 10 it would
         // cover 10..29, leaving (0, 0) white and (25, 25) red.
         Object clip(CreateRectRgn(0, 0, 20, 20));
         SelectClipRgn(dc, clip.get());
         redFill(dc);
         // Starts at -10 because the viewport adds 10: the box reaches device 0 and runs past the
         // far edges, so what stays white is due to the clip.
         Rectangle(dc, -10, -10, 40, 40);
     },
     {{0, 0, kRed}, {19, 19, kRed}, {25, 25, kWhite}}},
    {"isotropic mapping keeps the smaller scale both ways",
     [](HDC dc) {
         // The mode goes first, as the extents have no effect in the default mapping.
         SetMapMode(dc, MM_ISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         // The scales would be 20/10 = 2 across and 40/10 = 4 down. Both ways take 2, so the box
         // is 20 x 20 pixels and (10, 30) stays white.
         SetViewportExtEx(dc, 20, 40, nullptr);
         redFill(dc);
         Rectangle(dc, 0, 0, 10, 10);
     },
     {{0, 0, kRed}, {5, 15, kRed}, {10, 30, kWhite}, {25, 5, kWhite}}},
    {"anisotropic mapping scales each way",
     [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         // Here the scales stay apart, 2 across and 4 down. The box spans 20 x 40 pixels, so (10,
         // 30), white in the isotropic case, is red.
         SetViewportExtEx(dc, 20, 40, nullptr);
         redFill(dc);
         Rectangle(dc, 0, 0, 10, 10);
     },
     {{10, 30, kRed}, {25, 5, kWhite}}},
};

// Runs the table row by row. A wrong pixel does not stop the later rows, but a context that cannot
// be made ends the test.
TEST(Drawing, ShapesPensBrushesEdgesMixesClipsAndMappings) {
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(c.name);
        Context dc = Memory(40, 40);
        ASSERT_TRUE(dc);
        c.draw(dc.get());
        ExpectPixels(test::ReadContext(dc.get()), c.expected);
    }
}

// Draws a picture, then lays the same shapes over it twice with XOR. A value mixed in twice
// cancels out, so the pixels must match the copy taken in between.
TEST(Drawing, XorTwiceRestoresThePicture) {
    Context dc = Memory(40, 40);
    Object brush(CreateHatchBrush(HS_DIAGCROSS, kRed));
    SelectObject(dc.get(), brush.get());
    Ellipse(dc.get(), 3, 3, 37, 30);
    TextOut(dc.get(), 2, 20, "Xor", 3);
    const test::Pixels before = test::ReadContext(dc.get());
    SetROP2(dc.get(), R2_XORPEN);
    // Declared after the context, so it is deleted first, while still selected; the context keeps
    // a selected object.
    Object pen(CreatePen(PS_DASHDOT, 1, RGB(12, 200, 99)));
    SelectObject(dc.get(), pen.get());
    Object solid(CreateSolidBrush(RGB(90, 10, 240)));
    SelectObject(dc.get(), solid.get());
    // Two equal rounds cancel even where shapes overlap. White under the pen goes to (243, 55,
    // 156) in the first round and back to (255, 255, 255) in the second; an odd number of rounds
    // would leave the inverted marks.
    for (int32_t round = 0; round < 2; ++round) {
        line(dc.get(), 0, 0, 39, 27);
        line(dc.get(), 39, 0, 2, 39);
        Rectangle(dc.get(), 5, 8, 33, 31);
    }
    // Guards against an empty proof: had the first shapes drawn nothing, a white picture equal to
    // itself would pass.
    EXPECT_NE(before.argb, std::vector<uint32_t>(before.argb.size(), 0xFFFFFFFF));
    EXPECT_EQ(test::ReadContext(dc.get()).argb, before.argb);
}

class WindowPaint : public guitest::GuiTest {};

// A child paints red over all it can reach: only its part to be painted changes, and the
// picture read back (and saved as PNG) shows it at the child's place in its parent.
TEST_F(WindowPaint, PaintContextIsClippedToTheChildAndItsInvalidPart) {
    const HWND top = make(WS_VISIBLE, {100, 100, 300, 250});
    const HWND child = make(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, top);
    // Lets the first paint finish before the hook is set, so that the hook answers the paint asked
    // for below.
    ASSERT_TRUE(pump());
    // The hook is a global that outlives this statement, so it captures the window handle by
    // value. False leaves other windows and messages unhandled here.
    guitest::hook = [child](HWND w, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        if (w != child || message != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        redFill(dc);
        // Far larger than the window, so that nothing but the context's clip limits the red.
        Rectangle(dc, -1000, -1000, 1000, 1000);
        EndPaint(w, &ps);
        result = 0;
        return true;
    };
    const RECT part{5, 5, 20, 20};
    // False asks for no erasing, and the part covers pixels 5..19 of the child.
    InvalidateRect(child, &part, false);
    ASSERT_TRUE(pump());
    const test::Pixels inChild = test::ReadWindow(child);
    ASSERT_EQ(inChild.width, 50);
    ExpectPixels(inChild, {{5, 5, kRed}, {19, 19, kRed}, {20, 20, kWhite}, {4, 4, kWhite}});
    const test::Pixels inTop = test::ReadWindow(top);
    // The child sits at (10, 10) in its parent, so its pixels 5 and 19 appear at 15 and 29.
    ExpectPixels(inTop, {{15, 15, kRed}, {29, 29, kRed}, {30, 30, kWhite}, {70, 70, kWhite}});

    tltest::ScratchDir dir;
    const std::string png = dir / "top.png";
    ASSERT_TRUE(test::SavePng(inTop, png.c_str()));
    // Cairo reports a failed read through the surface's status and not by a null pointer, hence
    // the check that follows.
    cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), inTop.width);
    // The stride counts bytes and may exceed the width times four, so row 15 is found in bytes
    // before the cast to whole pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(read) +
                                                        15 * cairo_image_surface_get_stride(read));
    EXPECT_EQ(row[15], inTop.At(15, 15));
    cairo_surface_destroy(read);
}

// Overlapping windows: a parent with WS_CLIPCHILDREN paints around its children, and a child
// with WS_CLIPSIBLINGS paints around the sibling above it (the one made later).
TEST_F(WindowPaint, PaintLeavesOutChildrenAndSiblingsAbove) {
    // The children span 10..109 and 60..159 both ways, so they overlap on 60..109, where the later
    // one lies on top.
    const HWND top = make(WS_VISIBLE | WS_CLIPCHILDREN, {100, 100, 300, 250});
    const uint32_t childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    const HWND lower = make(childStyle, {10, 10, 110, 110}, top);
    const HWND upper = make(childStyle, {60, 60, 160, 160}, top);
    ASSERT_TRUE(pump());
    guitest::hook = [=](HWND w, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        // The upper child is left out of the hook and stays white, so paint from another window on
        // its area would show.
        if (message != WM_PAINT || w == upper) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        const RECT all{-1000, -1000, 1000, 1000};
        Object brush(CreateSolidBrush(w == top ? kGreen : kRed));
        FillRect(dc, &all, brush.get());
        EndPaint(w, &ps);
        result = 0;
        return true;
    };
    InvalidateRect(top, nullptr, false);
    ASSERT_TRUE(pump());
    // The lower child is painted by itself after its parent. (20, 20) and (100, 20) are its own,
    // (70, 70) is in the overlap, (130, 80) belongs to the upper child, and (150, 20) is bare
    // parent.
    InvalidateRect(lower, nullptr, false);
    ASSERT_TRUE(pump());
    ExpectPixels(test::ReadWindow(top), {{5, 5, kGreen},
                                         {20, 20, kRed},
                                         {100, 20, kRed},
                                         {70, 70, kWhite},
                                         {130, 80, kWhite},
                                         {150, 20, kGreen}});
}

}  // namespace

// The canvas: lazily made pens, the style stack, text placed in rectangles, the viewport,
// buttons, and calls made while not drawing.
#include <array>
#include <cstring>

#include "platform/gui/font.h"
#include "platform/gui/syscolor.h"
#include "tests/support/scratch.h"
#include "tests/window/system/canvastest.h"

namespace canvas_test {

using canvastest::Logged;
using canvastest::PictureCanvas;
using drawtest::Expect;
using drawtest::ExpectPixels;
using drawtest::kBlack;
using drawtest::kGreen;
using drawtest::kRed;
using drawtest::kWhite;

// Shares one 400 x 200 picture canvas that is already drawing. GoogleTest builds a new fixture for
// each test, so colours, pens and pushed styles never pass from one test to the next. The tests
// draw through the canvas, then check chosen pixels, the pen and brush counters, or the whole
// picture against one drawn another way.
class Canvas : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can take it as given
    // that the canvas is drawing.
    void SetUp() override { ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>())); }

    // Paints the whole picture one colour, leaving the canvas's state as it was.
    void paint(const char* color) {
        // The push and pop keep the caller's background colour, set or unset. They need a free
        // slot on the style stack: with the stack full the push would be refused, and the pop
        // would then take off one of the caller's own entries.
        canvas->PushStyles();
        canvas->SetBackColor(color);
        canvas->Clear();
        canvas->PopStyles();
    }

    TPtr<PictureCanvas> canvas = new PictureCanvas(400, 200);
};

TEST_F(Canvas, AFreshCanvasMakesOneSolidPenForARunOfLines) {
    canvas->SetForeColor("#FF0000");
    // Read after the colour is set and before anything is drawn, so the one pen counted below is
    // made by the drawing calls themselves.
    const uint64_t before = gui::test::PensCreated();
    ASSERT_TRUE(canvas->MoveTo(0, 5));
    EXPECT_TRUE(canvas->LineTo(20, 5));
    EXPECT_EQ(gui::test::PensCreated(), before + 1);
    // There is no MoveTo in between: the line starts where the last one ended, at (20, 5), which
    // is why (20, 10) must be red.
    EXPECT_TRUE(canvas->LineTo(20, 15));
    EXPECT_EQ(gui::test::PensCreated(), before + 1);
    const gui::test::PenLook pen = gui::test::SelectedPen(canvas->GetHDC());
    EXPECT_EQ(pen.style, gui::PS_SOLID);
    EXPECT_EQ(pen.width, 1);
    EXPECT_EQ(pen.color, kRed);
    // (10, 6) lies just under the first line and stays white only if the pen is one pixel wide.
    ExpectPixels(canvas->Pixels(), {{10, 5, kRed}, {10, 6, kWhite}, {20, 10, kRed}});
}

TEST_F(Canvas, DashedAndDottedPensAreMadeZeroWide) {
    struct Case {
        LineStyle style;
        int32_t width;
        int32_t penWidth;
    };
    // The columns are the style, the width asked for and the width of the pen made. Only dash and
    // dot drop to 0; dash-dot and inside-frame keep what was asked.
    const Case cases[] = {{gui::PS_SOLID, 5, 5},
                          {gui::PS_DASH, 5, 0},
                          {gui::PS_DOT, 5, 0},
                          {gui::PS_DASHDOT, 5, 5},
                          {gui::PS_INSIDEFRAME, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        canvas->SetLineStyle(c.style, c.width);
        // Pens are made when something is drawn, so a line has to come before the selected pen is
        // looked at.
        canvas->Line(0, 0, 10, 10);
        EXPECT_EQ(gui::test::SelectedPen(canvas->GetHDC()).width, c.penWidth);
        // Neither value occurs in the cases, so an output that GetLineStyle leaves untouched fails
        // the test.
        LineStyle style = -1;
        int32_t width = -1;
        // The canvas reports the width it was given, not the pen's: a dashed line set to 5 reads
        // back as 5 although its pen is 0 wide.
        canvas->GetLineStyle(style, width);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(width, c.width);
    }
}

TEST_F(Canvas, UnsetColoursDrawBlackOnWhite) {
    const uint64_t brushes = gui::test::BrushesCreated();
    ASSERT_TRUE(canvas->Rectangle(10, 10, 20, 20, fillSolid));
    EXPECT_EQ(gui::test::BrushesCreated(), brushes + 1);
    // On the fresh white canvas a white filling could not be told from no filling. The green
    // ground makes it visible, and the second rectangle also shows that paint left the background
    // colour unset.
    paint("#00FF00");
    ASSERT_TRUE(canvas->Rectangle(10, 10, 20, 20, fillSolid));
    ExpectPixels(canvas->Pixels(), {{10, 10, kBlack}, {15, 15, kWhite}, {40, 40, kGreen}});
}

// The corners given are (x, y) and (x + w - 1, y + h - 1), right and bottom left out.
TEST_F(Canvas, AHollowRectangleDrawsItsOutlineOnly) {
    paint("#00FF00");
    // With x = 10 and w = 5 the far corner is 10 + 5 - 1 = 14, which is left out. The outline
    // therefore runs from 10 to 13, the inside is 11 and 12, and (14, 14) keeps the ground colour.
    ASSERT_TRUE(canvas->Rectangle(10, 10, 5, 5, fillHollow));
    ExpectPixels(canvas->Pixels(), {{10, 10, kBlack},
                                    {13, 10, kBlack},
                                    {10, 13, kBlack},
                                    {13, 13, kBlack},
                                    {11, 11, kGreen},
                                    {12, 12, kGreen},
                                    {14, 14, kGreen},
                                    {9, 9, kGreen}});
}

TEST_F(Canvas, FillStylesPaintTheirColours) {
    canvas->SetForeColor("#FF0000");
    canvas->SetBackColor("#00FF00");
    ASSERT_TRUE(canvas->Rectangle(0, 0, 33, 33, 4));    // cross hatch
    ASSERT_TRUE(canvas->Rectangle(40, 0, 33, 33, 11));  // solid background
    ASSERT_TRUE(canvas->Rectangle(80, 0, 33, 33, 99));  // unknown: hollow
    // In the hatched square column 8 carries a hatch line in the foreground colour, and column 9
    // shows the background between the lines. The unknown style still draws its outline, red at
    // (80, 0), but leaves the inside white.
    ExpectPixels(canvas->Pixels(),
                 {{8, 3, kRed}, {9, 3, kGreen}, {50, 10, kGreen}, {80, 0, kRed}, {90, 10, kWhite}});
}

TEST_F(Canvas, PopStylesBringsBackThePushedColour) {
    canvas->SetForeColor("#FF0000");
    ASSERT_TRUE(canvas->PushStyles());
    // SetForeColor answers the colour it replaces, here the pushed red.
    const TPtr<CColor> before = canvas->SetForeColor("#00FF00");
    EXPECT_EQ(before->GetColor(), kRed);
    canvas->Line(0, 5, 50, 5);
    ASSERT_TRUE(canvas->PopStyles());
    EXPECT_EQ(canvas->GetForeColor()->GetColor(), kRed);
    // Drawn after the pop without setting a colour, so the red pixel at (20, 10) shows that the
    // restored colour reaches the pen and not just GetForeColor.
    canvas->Line(0, 10, 50, 10);
    ExpectPixels(canvas->Pixels(), {{20, 5, kGreen}, {20, 10, kRed}});
}

TEST_F(Canvas, TheStyleStackHoldsSixtyFourAndLogsMisuse) {
    EXPECT_NE(Logged([&] { EXPECT_FALSE(canvas->PopStyles()); }).find("style stack is empty"),
              std::string::npos);
    // ASSERT stops at the first refused push and prints its index, as the checks after the loop
    // mean nothing unless the stack is exactly full.
    for (int32_t i = 0; i < CCanvas::styleDepth; ++i) ASSERT_TRUE(canvas->PushStyles()) << i;
    EXPECT_NE(Logged([&] { EXPECT_FALSE(canvas->PushStyles()); }).find("style stack is full"),
              std::string::npos);
    // The refused push must not have taken a slot: exactly styleDepth pops succeed, and the one
    // after them fails.
    for (int32_t i = 0; i < CCanvas::styleDepth; ++i) ASSERT_TRUE(canvas->PopStyles()) << i;
    EXPECT_FALSE(canvas->PopStyles());
}

TEST_F(Canvas, ColoursAndStylesOutliveEndDraw) {
    canvas->SetForeColor("#FF0000");
    canvas->SetLineStyle(gui::PS_SOLID, 3);
    canvas->Line(0, 5, 50, 5);
    ASSERT_TRUE(canvas->EndDraw());
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    canvas->Line(0, 20, 50, 20);
    ExpectPixels(canvas->Pixels(), {{25, 20, kRed}, {25, 21, kRed}});
}

// Text placed in a rectangle lands where the same text drawn at the worked-out place lands.
TEST_F(Canvas, TextInARectangleIsPlacedByItsStyle) {
    const TPtr<CRect> box = new CRect(50, 40, 200, 60);
    const char* shortText = "Mj canvas";
    const char* longText = "a text far wider than the two hundred pixels of the rectangle";
    // The sizes are measured rather than written down, so the expected places hold whatever font
    // the canvas starts with.
    const int32_t shortWide = canvas->GetTextWide(shortText);
    const int32_t high = canvas->GetTextHigh();
    ASSERT_GT(shortWide, 0);
    // The last case needs a text wider than the box; one that fitted would be centred and would
    // not test the left edge.
    ASSERT_GT(canvas->GetTextWide(longText), 200);
    ASSERT_GT(high, 0);
    struct Case {
        const char* name;
        const char* text;
        PosStyle pos;
        int32_t x;
        int32_t y;
    };
    // The spare width is halved and added to the left edge: a text 60 wide would start at 50 +
    // (200 - 60) / 2 = 120.
    const int32_t centreX = 50 + (200 - shortWide) / 2;
    const int32_t centreY = 40 + (60 - high) / 2;
    // As the cases show, 1 centres across, 2 sets the text right and 4 centres down, so 5 is 1 and
    // 4 together. With 1 alone the text goes to the bottom, not the top. Centring the long text
    // would put its start left of the box, so it is held at x = 50.
    const Case cases[] = {
        {"centred both ways", shortText, 5, centreX, centreY},
        {"top left", shortText, 0, 50, 40},
        {"right", shortText, 2, 50 + 200 - shortWide, 40},
        {"centred horizontally sits at the bottom", shortText, 1, centreX, 40 + 60 - high},
        {"centred vertically", shortText, 4, 50, centreY},
        {"too wide starts at the left edge", longText, 5, 50, centreY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureCanvas expected(400, 200);
        ASSERT_TRUE(expected.BeginDraw(TPtr<CPalette>()));
        ASSERT_TRUE(expected.Text(c.x, c.y, c.text, -1, true));
        // Wipes the previous case's text, since the whole picture is compared below.
        paint("#FFFFFF");
        ASSERT_TRUE(canvas->Text(c.text, box, c.pos, true));
        EXPECT_EQ(canvas->Pixels().argb, expected.Pixels().argb);
    }
}

TEST_F(Canvas, TextMovesTheCurrentPositionAndNextLineGoesToTheMargin) {
    canvas->SetMargin(7, 0);
    ASSERT_TRUE(canvas->Text(7, 3, "Mj", -1, false));
    const int32_t wide = canvas->GetTextWide("Mj");
    EXPECT_EQ(canvas->GetX(), 7 + wide);
    // Without a place given, the text starts at the current position, which the call above left at
    // 7 + wide.
    EXPECT_TRUE(canvas->Text("Mj", 99, false));  // cut to the text
    EXPECT_EQ(canvas->GetX(), 7 + 2 * wide);
    // NextLine answers the new y, one text height below 3, and takes x back to the margin of 7.
    EXPECT_EQ(canvas->NextLine(), 3 + canvas->GetTextHigh());
    EXPECT_EQ(canvas->GetX(), 7);
    // A length of 0 succeeds but draws nothing and moves nothing: x stays 7 rather than going to
    // the 0 given here.
    EXPECT_TRUE(canvas->Text(0, 0, "Mj", 0, false));
    EXPECT_EQ(canvas->GetX(), 7);
}

TEST_F(Canvas, AViewportMovesTheOriginAndClipsToTheRectangle) {
    canvas->SetBackColor("#FF0000");
    const TPtr<CRect> before = canvas->GetViewport();
    // The region answered has to be kept, because the call that puts the old viewport back takes
    // it together with the old rectangle.
    const gui::HRGN region = canvas->SetViewport(new CRect(100, 50, 200, 80), nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(canvas->GetViewport()->GetRect(), ",100,50,200,80");
    canvas->SetLineStyle(gui::PS_NULL, 1);
    // Coordinates count from the viewport's origin, so this starts at (-400, -450) on the picture
    // and reaches past its far edges. Only the clip region can limit what is painted.
    ASSERT_TRUE(canvas->Rectangle(-500, -500, 2000, 2000, fillSolid));
    // The clip region has the corners (100, 50) and (299, 129).
    ExpectPixels(canvas->Pixels(), {{100, 50, kRed},
                                    {298, 128, kRed},
                                    {99, 60, kWhite},
                                    {150, 49, kWhite},
                                    {299, 60, kWhite},
                                    {150, 129, kWhite}});

    EXPECT_EQ(canvas->SetViewport(before, region), nullptr);
    // All zeros is how GetViewport reports that no viewport is set.
    EXPECT_EQ(canvas->GetViewport()->GetRect(), ",0,0,0,0");
    canvas->SetForeColor("#00FF00");
    canvas->SetLineStyle(gui::PS_SOLID, 1);
    // Shows that the origin is back. Were it still at (100, 50), the pixel expected at (130, 60)
    // would land on (230, 110), which must still be red.
    canvas->Line(120, 60, 140, 60);
    ExpectPixels(canvas->Pixels(), {{130, 60, kGreen}, {230, 110, kRed}});
}

// Buttons draw the edges DrawEdge draws: raised, or sunken when pressed.
TEST_F(Canvas, ButtonsDrawRaisedOrSunkenEdges) {
    const TPtr<CRect> box = new CRect(10, 10, 60, 30);
    struct Case {
        ButtonState state;
        bool drawn;
        uint32_t edge;
    };
    // Only state 1 is sunken. States 3, 5 and -1 are refused, and for them the expected picture
    // stays blank, so a refused button must leave no mark.
    const Case cases[] = {{0, true, gui::EDGE_RAISED},
                          {1, true, gui::EDGE_SUNKEN},
                          {2, true, gui::EDGE_RAISED},
                          {4, true, gui::EDGE_RAISED},
                          {3, false, 0},
                          {5, false, 0},
                          {-1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        PictureCanvas expected(400, 200);
        ASSERT_TRUE(expected.BeginDraw(TPtr<CPalette>()));
        if (c.drawn) {
            gui::RECT corners = box->WinRect();
            ASSERT_TRUE(gui::DrawEdge(expected.GetHDC(), &corners, c.edge, gui::BF_RECT));
        }
        paint("#FFFFFF");
        // A label is passed, yet the picture must equal the bare edges: DrawButton does not draw
        // the text itself.
        EXPECT_EQ(canvas->DrawButton(box, c.state, TPtr<CImage>(), "text"), c.drawn);
        EXPECT_EQ(canvas->Pixels().argb, expected.Pixels().argb);
    }
}

TEST_F(Canvas, ClearPaintsTheBackgroundAndEndsErasing) {
    canvas->SetBackColor("#00FF00");
    canvas->SetErase();
    EXPECT_TRUE(canvas->Erase());
    ASSERT_TRUE(canvas->Clear());
    EXPECT_FALSE(canvas->Erase());
    ExpectPixels(canvas->Pixels(), {{0, 0, kGreen}, {399, 199, kGreen}});
}

TEST_F(Canvas, PolylineDrawsNoMorePointsThanTheBlockHolds) {
    const std::array<gui::POINT, 3> points{{{0, 20}, {100, 20}, {100, 100}}};
    // The block holds three points, so the count of 1000 below has to be cut to 3 instead of
    // reading past its end.
    TPtr<CBlock> block = new CBlock(reinterpret_cast<const char*>(points.data()), sizeof points);
    canvas->SetForeColor("#FF0000");
    ASSERT_TRUE(canvas->Polyline(block, 1000));
    ExpectPixels(canvas->Pixels(), {{50, 20, kRed}, {100, 50, kRed}});
    EXPECT_FALSE(canvas->Polyline(TPtr<CBlock>(), 3));
}

// A 40 x 20 image: red left of column 20, green from there; the top-left pixel blue.
class CanvasImage : public Canvas {
protected:
    void SetUp() override {
        // The base comes first, so that the canvas is drawing before a derived test uses it.
        Canvas::SetUp();
        image = canvastest::WrittenImage(dir / "halves.bmp", 40, 20, [](int32_t x, int32_t y) {
            if (x == 0 && y == 0) return kBlue;
            return x < 20 ? kRed : kGreen;
        });
        ASSERT_EQ(image->Wide(), 40);
        ASSERT_EQ(image->High(), 20);
    }

    static constexpr gui::COLORREF kBlue = gui::RGB(0, 0, 255);
    // Declared before the image, so it is destroyed after the image that was read from a file in
    // it.
    tltest::ScratchDir dir;
    TPtr<CImage> image;
};

TEST_F(CanvasImage, ASourceBeyondTheImageDrawsNothing) {
    // The fifth and sixth numbers are the offset into the image. Its last column is 39 and its
    // last row 19, so offsets of 40 and 20 leave nothing to draw. The next two calls miss the
    // canvas and the clip rectangle instead.
    EXPECT_FALSE(canvas->Image(0, 0, 0, 0, 40, 0, image, nullptr, false));
    EXPECT_FALSE(canvas->Image(0, 0, 0, 0, 0, 20, image, nullptr, false));
    EXPECT_FALSE(canvas->Image(400, 0, 0, 0, 0, 0, image, nullptr, false));
    EXPECT_FALSE(canvas->Image(0, 0, 0, 0, 0, 0, image, new CRect(500, 0, 10, 10), false));
    // Compares every pixel with opaque white, so a stray mark anywhere fails.
    EXPECT_EQ(canvas->Pixels().argb, std::vector<uint32_t>(400 * 200, 0xFFFFFFFF));
}

// Width 0 takes the image from the source offset to its right edge, cut at the canvas's.
TEST_F(CanvasImage, ZeroWidthDrawsFromTheOffsetToTheImageEdge) {
    // From offset 10 there are 40 - 10 = 30 columns left, which fill 370 to 399 exactly. The image
    // turns green at its column 20, so at 370 + 20 - 10 = 380.
    ASSERT_TRUE(canvas->Image(370, 100, 0, 0, 10, 0, image, nullptr, false));
    ExpectPixels(canvas->Pixels(), {{369, 105, kWhite},
                                    {370, 100, kRed},
                                    {379, 119, kRed},
                                    {380, 100, kGreen},
                                    {399, 119, kGreen},
                                    {385, 120, kWhite}});
    // Columns 18 to 22 land on 0 to 4: red at 0 and 1, green from 2, and nothing from 5 on.
    ASSERT_TRUE(canvas->Image(0, 0, 5, 5, 18, 0, image, nullptr, false));
    ExpectPixels(canvas->Pixels(), {{1, 1, kRed}, {2, 2, kGreen}, {5, 2, kWhite}, {2, 5, kWhite}});
}

// What is cut away is not drawn; the rest of the image stays in its place.
TEST_F(CanvasImage, AClipRectangleOrTheCanvasEdgeCutsTheImageInPlace) {
    // The clip covers columns 15 to 24 and rows 5 to 14. The change to green stays at column 20;
    // an image moved to the clip's corner would change at 35.
    ASSERT_TRUE(canvas->Image(0, 0, 0, 0, 0, 0, image, new CRect(15, 5, 10, 10), false));
    ExpectPixels(canvas->Pixels(), {{15, 5, kRed},
                                    {19, 14, kRed},
                                    {20, 5, kGreen},
                                    {24, 14, kGreen},
                                    {14, 5, kWhite},
                                    {25, 10, kWhite},
                                    {0, 0, kWhite}});
    // At x = -19 the image's column 19, the last red one, falls on column 0, and its last column,
    // 39, falls on 20.
    ASSERT_TRUE(canvas->Image(-19, 100, 0, 0, 0, 0, image, nullptr, false));
    ExpectPixels(canvas->Pixels(), {{0, 100, kRed}, {1, 100, kGreen}, {20, 100, kGreen}});
}

TEST_F(CanvasImage, TilesCoverTheCanvasColumnByColumn) {
    ASSERT_TRUE(canvas->Tile(image, nullptr));
    // Read once and kept, as a hundred tiles are checked against it.
    const gui::test::Pixels got = canvas->Pixels();
    for (int32_t y = 0; y < 200; y += 20) {
        for (int32_t x = 0; x < 400; x += 40) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            ExpectPixels(got, {{x, y, kBlue}, {x + 19, y + 19, kRed}, {x + 20, y, kGreen}});
        }
    }
    // An image object with nothing loaded is no error: Tile still answers true.
    EXPECT_TRUE(canvas->Tile(new CImage, nullptr));
}

TEST_F(CanvasImage, ButtonsShowTheirImageOnlyWithoutText) {
    const TPtr<CRect> box = new CRect(0, 0, 60, 30);
    // The unpressed image starts at (2, 2), so its green half starts at 2 + 20 = 22.
    ASSERT_TRUE(canvas->DrawButton(box, 0, image, nullptr));
    ExpectPixels(canvas->Pixels(), {{2, 2, kBlue}, {3, 3, kRed}, {22, 2, kGreen}});
    // Pressed, the image moves one pixel right and down. (3, 3) was red a moment ago and now has
    // to be the blue corner.
    ASSERT_TRUE(canvas->DrawButton(box, 1, image, nullptr));
    ExpectPixels(canvas->Pixels(), {{3, 3, kBlue}, {23, 3, kGreen}});
    // Without this the image drawn before would still lie at (10, 10) and hide whether the
    // labelled button had drawn its own.
    paint("#FFFFFF");
    ASSERT_TRUE(canvas->DrawButton(box, 0, image, "label"));
    ExpectPixels(canvas->Pixels(), {{10, 10, kWhite}});
}

// Text in a font the canvas was given is the text the drawing layer draws in that face.
TEST_F(Canvas, TextInAFontDrawsInItsFace) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 40, false));
    EXPECT_FALSE(canvas->SetFont(font));
    EXPECT_EQ(canvas->GetFont(), font);

    drawtest::Context expected = drawtest::Memory(400, 200);
    // A negative height asks for the character height without internal leading, and it matches the
    // 40 given to Open.
    const gui::LOGFONT face = drawtest::Face("DejaVu Sans", -40);
    drawtest::Object same(gui::CreateFontIndirect(&face));
    gui::SelectObject(expected.get(), same.get());
    gui::SetBkMode(expected.get(), gui::TRANSPARENT);
    gui::TextOut(expected.get(), 10, 20, "Mj canvas", 9);
    // Taken while the font is selected in the context; these sizes are what the canvas's own
    // measurements are held against.
    gui::SIZE size{};
    gui::GetTextExtentPoint32(expected.get(), "Mj", 2, &size);
    gui::TEXTMETRIC metrics{};
    gui::GetTextMetrics(expected.get(), &metrics);

    // The length of -1 takes the whole string, the same nine characters that TextOut was given.
    ASSERT_TRUE(canvas->Text(10, 20, "Mj canvas", -1, true));
    EXPECT_EQ(canvas->Pixels().argb, gui::test::ReadContext(expected.get()).argb);
    EXPECT_EQ(canvas->GetTextHigh(), size.cy);
    EXPECT_EQ(canvas->GetTextWide("Mj"), size.cx);
    EXPECT_EQ(canvas->GetAscenderHigh(), metrics.tmAscent);
    EXPECT_EQ(canvas->GetDescenderHigh(), metrics.tmDescent);
    EXPECT_EQ(canvas->GetInternalLeading(), metrics.tmInternalLeading);
    EXPECT_EQ(canvas->GetExternalLeading(), metrics.tmExternalLeading);
}

TEST(CanvasNotDrawing, CallsAnswerFalseOrNothingAndLog) {
    // The cases below look for logged lines, so without debug output each would fail for the wrong
    // reason.
    ASSERT_TRUE(canvastest::debugOutputOn);
    PictureCanvas canvas(100, 100);
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    // Each name is both the trace label and the method name expected in the log, so it must match
    // the method called. Calls that answer a number or an object are turned into a bool, where
    // false stands for 0 or nothing.
    const Case cases[] = {
        {"LineTo", [&] { return canvas.LineTo(5, 5); }},
        {"Line", [&] { return canvas.Line(0, 0, 5, 5); }},
        {"MoveTo", [&] { return canvas.MoveTo(5, 5); }},
        {"Rectangle", [&] { return canvas.Rectangle(0, 0, 5, 5, fillSolid); }},
        {"Ellipse", [&] { return canvas.Ellipse(0, 0, 5, 5, fillSolid); }},
        {"Arc", [&] { return canvas.Arc(0, 0, 5, 5, 0, 0, 5, 5); }},
        {"Text", [&] { return canvas.Text(0, 0, "x", -1, false); }},
        {"Text", [&] { return canvas.Text("x", new CRect(0, 0, 9, 9), 5, false); }},
        {"ClippedText", [&] { return canvas.ClippedText("x", -1, new CRect(0, 0, 9, 9), false); }},
        {"GrayText", [&] { return canvas.GrayText(0, 0, "x", -1); }},
        {"Clear", [&] { return canvas.Clear(); }},
        {"SetViewport",
         [&] { return canvas.SetViewport(new CRect(0, 0, 9, 9), nullptr) != nullptr; }},
        {"GetViewport", [&] { return !canvas.GetViewport()->IsEmpty(); }},
        {"GetTextWide", [&] { return canvas.GetTextWide("x") != 0; }},
        {"GetTextHigh", [&] { return canvas.GetTextHigh() != 0; }},
        {"GetX", [&] { return canvas.GetX() != 0; }},
        {"GetY", [&] { return canvas.GetY() != 0; }},
        {"Tile", [&] { return canvas.Tile(TPtr<CImage>(), TPtr<CRect>()); }},
        {"Image", [&] { return canvas.Image(0, 0, 0, 0, 0, 0, TPtr<CImage>(), nullptr, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the check passes only if the call ran and answered false.
        bool answer = true;
        const std::string logged = Logged([&] { answer = c.call(); });
        EXPECT_FALSE(answer);
        EXPECT_NE(logged.find(std::string("CCanvas::") + c.name + ": not drawing"),
                  std::string::npos)
            << logged;
    }
    // Checked outside the table because only the answers are tested here, not a log line.
    EXPECT_FALSE(canvas.DrawButton(new CRect(0, 0, 9, 9), 0, TPtr<CImage>(), nullptr));
    EXPECT_EQ(canvas.GetAscenderHigh(), 0);
}

TEST(CanvasNotDrawing, APlainCanvasCannotDraw) {
    // The base class has no picture to draw on: BeginDraw refuses and the width is 0, yet the
    // object still identifies itself as a canvas.
    TPtr<CCanvas> canvas = new CCanvas(0);
    EXPECT_FALSE(canvas->BeginDraw(TPtr<CPalette>()));
    EXPECT_FALSE(canvas->InDraw());
    EXPECT_FALSE(canvas->Post());
    EXPECT_EQ(canvas->Wide(), 0);
    EXPECT_TRUE(canvas->Isa(iCanvas));
}

}  // namespace canvas_test

// The memory canvas: a white picture of the client area's size, posted to its window in one
// copy.
#include "tests/platform/gui/guitest.h"
#include "tests/window/system/canvastest.h"

namespace memcanvas_test {

using drawtest::ExpectPixels;
using drawtest::kGreen;
using drawtest::kRed;
using drawtest::kWhite;

// Gives each test a visible window without a frame. Its corners (20, 30) and (320, 230) make a
// client area of 300 by 200, the size the pictures are checked against.
class MemoryCanvas : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        window = make(gui::WS_POPUP | gui::WS_VISIBLE, {20, 30, 320, 230});
        ASSERT_TRUE(window);
        ASSERT_TRUE(pump());
    }

    // Paints the window's client area one colour through its own paint cycle.
    void paintWindow(gui::COLORREF color) {
        // Painting reaches only the invalid area, so all of it is marked first. Ending the paint
        // clears the mark, and the tests set it again before each Post that is to succeed.
        gui::InvalidateRect(window, nullptr, false);
        gui::PAINTSTRUCT ps{};
        gui::HDC dc = gui::BeginPaint(window, &ps);
        gui::HBRUSH brush = gui::CreateSolidBrush(color);
        // The size is fixed: in a window grown to 400 by 250 only the upper left 300 by 200 turns
        // green.
        const gui::RECT all{0, 0, 300, 200};
        gui::FillRect(dc, &all, brush);
        gui::DeleteObject(brush);
        gui::EndPaint(window, &ps);
    }

    gui::HWND window = 0;
};

TEST_F(MemoryCanvas, DrawsIntoAWhitePictureOfTheClientAreaAndPostsIt) {
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    EXPECT_TRUE(canvas->Isa(iMemoryCanvas));
    EXPECT_TRUE(canvas->Isa(iCanvas));
    EXPECT_EQ(canvas->Wide(), 300);
    EXPECT_EQ(canvas->High(), 200);
    EXPECT_EQ(canvas->GetClipRect()->GetRect(), ",0,0,300,200");
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    // This reads the picture behind the canvas, not the window. Each pixel is opaque white,
    // 0xFFFFFFFF.
    const gui::test::Pixels fresh = gui::test::ReadContext(canvas->GetHDC());
    ASSERT_EQ(fresh.width, 300);
    ASSERT_EQ(fresh.height, 200);
    EXPECT_EQ(fresh.argb, std::vector<uint32_t>(300 * 200, 0xFFFFFFFF));

    canvas->SetBackColor("#FF0000");
    // The arguments are left, top, width and height. The rectangle would reach (350, 250), so the
    // picture's edge cuts it: (299, 199) is red and (249, 149), just outside its corner, stays
    // white.
    ASSERT_TRUE(canvas->Rectangle(250, 150, 100, 100, fillSolid));
    const gui::test::Pixels drawn = gui::test::ReadContext(canvas->GetHDC());
    // With the window green beforehand, a Post that copied nothing or only a part would differ
    // from the picture.
    paintWindow(kGreen);
    gui::InvalidateRect(window, nullptr, false);
    ASSERT_TRUE(canvas->Post());
    EXPECT_EQ(canvas->Error(), 0u);
    EXPECT_FALSE(canvas->InDraw());
    const gui::test::Pixels shown = gui::test::ReadWindow(window);
    ASSERT_EQ(shown.width, 300);
    ASSERT_EQ(shown.height, 200);
    EXPECT_EQ(shown.argb, drawn.argb);
    ExpectPixels(shown, {{0, 0, kWhite}, {299, 199, kRed}, {249, 149, kWhite}});
    // EndDraw still succeeds after Post, although Post has already left the drawing state.
    EXPECT_TRUE(canvas->EndDraw());
}

TEST_F(MemoryCanvas, PostWhileNotDrawingFailsWith2007) {
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    EXPECT_FALSE(canvas->Post());
    EXPECT_EQ(canvas->Error(), errNotDrawing);
    EXPECT_EQ(errNotDrawing, 2007u);
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    // A successful BeginDraw clears the error that the refused Post left, and the EndDraw below
    // does the same.
    EXPECT_EQ(canvas->Error(), 0u);
    gui::InvalidateRect(window, nullptr, false);
    ASSERT_TRUE(canvas->Post());
    // Posting ends the drawing into the picture.
    EXPECT_FALSE(canvas->Post());
    EXPECT_EQ(canvas->Error(), errNotDrawing);
    EXPECT_TRUE(canvas->EndDraw());
    EXPECT_EQ(canvas->Error(), 0u);
    EXPECT_FALSE(canvas->Post());
}

TEST_F(MemoryCanvas, EachDrawingStartsWhiteAndKeepsTheCanvasStyles) {
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    canvas->SetForeColor("#FF0000");
    // The colour is set once, before the loop. The second round must find the first round's line
    // gone at (10, 10), yet still draw in red.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
        ExpectPixels(gui::test::ReadContext(canvas->GetHDC()), {{10, 10, kWhite}});
        canvas->Line(0, 10, 50, 10);
        ExpectPixels(gui::test::ReadContext(canvas->GetHDC()), {{10, 10, kRed}});
        ASSERT_TRUE(canvas->EndDraw());
    }
}

// The picture is kept between drawings of one size: a resized window gets a new one, white
// and of the new size, posted whole.
TEST_F(MemoryCanvas, AResizedWindowDrawsAndPostsAtItsNewSize) {
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    canvas->SetBackColor("#FF0000");
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    // Red over the whole first picture would show through if the next drawing reused any of it.
    ASSERT_TRUE(canvas->Rectangle(0, 0, 300, 200, fillSolid));
    ASSERT_TRUE(canvas->EndDraw());
    // The last two numbers are width and height here, not a corner as in SetUp.
    ASSERT_TRUE(gui::MoveWindow(window, 20, 30, 400, 250, false));
    ASSERT_TRUE(pump());
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    const gui::test::Pixels fresh = gui::test::ReadContext(canvas->GetHDC());
    ASSERT_EQ(fresh.width, 400);
    ASSERT_EQ(fresh.height, 250);
    EXPECT_EQ(fresh.argb, std::vector<uint32_t>(400 * 250, 0xFFFFFFFF));
    ASSERT_TRUE(canvas->Rectangle(350, 200, 100, 100, fillSolid));
    paintWindow(kGreen);
    gui::InvalidateRect(window, nullptr, false);
    ASSERT_TRUE(canvas->Post());
    ExpectPixels(gui::test::ReadWindow(window),
                 {{0, 0, kWhite}, {349, 199, kWhite}, {399, 249, kRed}});
    EXPECT_TRUE(canvas->EndDraw());
}

TEST_F(MemoryCanvas, ComposingDoesNothingAndAddingAnswersACopy) {
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    TPtr<CMemoryCanvas> other = new CMemoryCanvas(window, TPtr<CPalette>(), 32);
    canvas->Copy(other, new CRect(0, 0, 10, 10));
    // Unlike the usual +=, this answers a new canvas and not the left one; it has the same depth
    // and width and is not in a drawing.
    const TPtr<CMemoryCanvas> copy = *canvas += *other;
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Ptr(), canvas.Ptr());
    EXPECT_EQ(copy->Depth(), 32);
    EXPECT_EQ(copy->Wide(), 300);
    EXPECT_FALSE(copy->InDraw());
}

}  // namespace memcanvas_test

// Window canvases and a window's default painting: one paint request per canvas, the erase
// flag the window system asked for, the background, back image and border, and the script
// paint event with the window and canvas published while it runs.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/gdi.h"
#include "platform/gui/message.h"
#include "tests/window/system/simpletest.h"
#include "window/system/windows/wincanvas.h"

namespace wincanvas_test {

using simpletest::white;

// Drives a canvas by hand in the order a paint handler needs: invalidate, construct, BeginDraw,
// draw, EndDraw. Messages are not pumped in between, so the window's own painting does not take
// the request first.
class WindowCanvas : public simpletest::PaintingTest {
protected:
    // An open window with nothing left to paint.
    TPtr<CWindow> painted() {
        TPtr<CWindow> window = top(80, 50);
        EXPECT_TRUE(window->Open());
        // Opening leaves a paint request of its own; pumping settles it, so a later one comes from
        // the test.
        pump();
        return window;
    }

    static bool invalid(CWindow* window) {
        gui::RECT rect{};
        // The rectangle itself is not used: the answer says whether a part of the window still
        // waits for painting, and false asks without erasing it.
        return gui::GetUpdateRect(window->GetWindowPtr(), &rect, false);
    }
};

TEST_F(WindowCanvas, EraseIsWhatThePaintRequestAsked) {
    TPtr<CWindow> window = painted();
    // The second round shows that the erase flag comes from the current request and is not left
    // over from the first.
    for (bool erase : {true, false}) {
        SCOPED_TRACE(erase ? "invalidated with erase" : "invalidated without erase");
        window->Invalidate(TPtr<CRect>(), erase);
        TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
        ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
        EXPECT_EQ(canvas->Erase(), erase);
        EXPECT_EQ(canvas->Wide(), 80);
        EXPECT_EQ(canvas->High(), 50);
        EXPECT_TRUE(canvas->Post());
        EXPECT_TRUE(canvas->EndDraw());
        EXPECT_FALSE(invalid(window));
    }
}

TEST_F(WindowCanvas, ACanvasGoneWhileDrawingEndsThePaintRequest) {
    TPtr<CWindow> window = painted();
    window->Invalidate(TPtr<CRect>(), true);
    {
        // The block drops the last reference without EndDraw, so destroying the canvas has to end
        // the request; otherwise the window would stay invalid.
        TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
        ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
        EXPECT_TRUE(canvas->Rectangle(0, 0, 10, 10, fillSolid));
    }
    EXPECT_FALSE(invalid(window));
    // The next request starts clean.
    window->Invalidate(TPtr<CRect>(), true);
    TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    EXPECT_TRUE(canvas->EndDraw());
}

TEST_F(WindowCanvas, CallsOutOfTurnAnswerFalse) {
    TPtr<CWindow> window = painted();
    TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
    // EndDraw needs an open BeginDraw. A second BeginDraw is refused but leaves the first in
    // force, so one EndDraw still succeeds and the next does not.
    EXPECT_FALSE(canvas->EndDraw());
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    EXPECT_FALSE(canvas->BeginDraw(TPtr<CPalette>()));
    EXPECT_TRUE(canvas->EndDraw());
    EXPECT_FALSE(canvas->EndDraw());
}

TEST_F(WindowCanvas, TakesTheWindowsBackgroundAndFont) {
    TPtr<CWindow> window = painted();
    window->SetBackground(simpletest::colorOf(gui::RGB(10, 20, 30)), false);
    TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
    // The colour is there before BeginDraw, so it is taken when the canvas is constructed.
    EXPECT_EQ(canvas->GetBackColor()->GetColor(), gui::RGB(10, 20, 30));
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    EXPECT_EQ(canvas->GetFont().Ptr(), font.Ptr());
    EXPECT_TRUE(canvas->EndDraw());
}

class DefaultPaint : public simpletest::PaintingTest {};

TEST_F(DefaultPaint, FillsTheBackgroundOrTilesTheImageAndDrawsTheBorder) {
    tltest::ScratchDir dir;
    const std::string tile = dir / "tile.bmp";
    // The tile is 8 pixels square and the window 60 by 40, so a single copy in the corner would
    // not reach the centre at (30, 20) and turn it blue.
    canvastest::WriteImage(tile, 8, 8, [](int32_t, int32_t) { return gui::RGB(0, 0, 255); });
    struct Case {
        const char* name;
        gui::COLORREF background;
        bool image;
        uint32_t border;
        gui::COLORREF centre;
    };
    const Case cases[] = {
        {"background", gui::RGB(255, 0, 0), false, 0, gui::RGB(255, 0, 0)},
        {"back image over the background", gui::RGB(255, 0, 0), true, 0, gui::RGB(0, 0, 255)},
        {"border", gui::RGB(0, 255, 0), false, gui::EDGE_SUNKEN, gui::RGB(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> window = top(60, 40);
        window->SetBackground(simpletest::colorOf(c.background), false);
        if (c.image) window->SetBackImage(new CImage(tile.c_str(), false), false);
        window->SetBorderStyle(c.border);
        ASSERT_TRUE(window->Open());
        const gui::test::Pixels pixels = shown(window);
        keep(pixels, "default-paint");
        ASSERT_EQ(pixels.width, 60);
        EXPECT_EQ(pixels.ColorAt(30, 20), c.centre);
        // The edge runs along the inclusive corners of the client area.
        EXPECT_EQ(pixels.ColorAt(0, 0) == c.centre, c.border == 0);
        // The inclusive far corner is (59, 39); the edge stops one pixel before it, so its last
        // pixel is (58, 38).
        EXPECT_EQ(pixels.ColorAt(58, 38) == c.centre, c.border == 0);
        window->Close();
        app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

// A runtime that holds the system object as its global "System" and notes what the system
// object showed while a procedure ran.
class PaintingZintra : public wdtest::FakeZintra {
public:
    uintptr_t GetGlobal(const char* name) override {
        // The object's address goes out as an integer; a name other than System gives 0.
        return std::string(name) == "System" ? uintptr_t(CSystem::GetInstance()) : 0;
    }
    bool Run(const char* module, const char* procedure, const char* parameter, bool a, bool b,
             void* c) override {
        CSystem* system = CSystem::GetInstance();
        // Both are noted now because they are withdrawn when painting ends; the base then records
        // the run and supplies the answer.
        seenWindow = system->Window();
        seenCanvas = system->Canvas();
        return FakeZintra::Run(module, procedure, parameter, a, b, c);
    }
    CReceiver* seenWindow = nullptr;
    CAtom* seenCanvas = nullptr;
};

TEST_F(DefaultPaint, AScriptPaintsWithTheWindowAndCanvasPublished) {
    TPtr<PaintingZintra> painter = new PaintingZintra;
    system->Zintra(painter.Ptr());
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "the script painted" : "the script declined");
        TPtr<CWindow> window = top(60, 40);
        ASSERT_TRUE(window->SetEventProc(window, WDS_PAINT, "Painter", "Paint"));
        ASSERT_TRUE(window->Open());
        pump();
        painter->answer = answer;
        // Opening and pumping have already run the procedure, so the list is cleared to count just
        // the direct paint call below.
        painter->runs.clear();
        window->Invalidate(TPtr<CRect>(), true);
        TPtr<CWindowCanvas> canvas = new CWindowCanvas(window, TPtr<CPalette>());
        ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
        // The script's answer becomes the result of paint: true when it painted, false when it
        // declined.
        EXPECT_EQ(window->paint(TPtr<CCanvas>(canvas.Ptr())), answer);
        EXPECT_TRUE(canvas->EndDraw());
        ASSERT_EQ(painter->runs, std::vector<std::string>{"Painter.Paint"});
        EXPECT_EQ(painter->seenWindow, window.Ptr());
        EXPECT_EQ(painter->seenCanvas, canvas.Ptr());
        EXPECT_EQ(system->Window(), nullptr);
        EXPECT_EQ(system->Canvas(), nullptr);
        window->Close();
        app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
    // The fixture's runtime goes back in before the painter's pointer goes out of scope.
    system->Zintra(runtime.Ptr());
}

TEST_F(DefaultPaint, AHiddenWindowPaintsNothing) {
    TPtr<CWindow> window = top(60, 40);
    window->SetBackground(simpletest::colorOf(gui::RGB(255, 0, 0)), false);
    ASSERT_TRUE(window->Open());
    pump();
    // The window was painted red before it was hidden. With green set and a new request made, a
    // pixel that is still red shows that nothing was painted.
    window->SetAttributes(window->GetAttributes() | WDW_HIDDEN);
    window->SetBackground(simpletest::colorOf(gui::RGB(0, 255, 0)), false);
    window->Invalidate(TPtr<CRect>(), true);
    const gui::test::Pixels pixels = shown(window);
    EXPECT_EQ(pixels.ColorAt(30, 20), gui::RGB(255, 0, 0));
}

}  // namespace wincanvas_test

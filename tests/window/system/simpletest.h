// Shared pieces of the tests of windows that paint: an application with a 13-pixel font, open
// top-level windows the test makes, and readers of what a window painted.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"
#include "tests/window/system/canvastest.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"
#include "window/wendra.h"

namespace simpletest {

constexpr gui::COLORREF white = gui::RGB(255, 255, 255);
constexpr gui::COLORREF black = gui::RGB(0, 0, 0);

inline TPtr<CColor> colorOf(gui::COLORREF c) {
    return new CColor(uint16_t(gui::GetRValue(c)), uint16_t(gui::GetGValue(c)),
                      uint16_t(gui::GetBValue(c)));
}

// Whether a pixel is part of black text: its anti-aliased rim, lighter, is left out.
inline bool inked(gui::COLORREF c) {
    return gui::GetRValue(c) < 128 && gui::GetGValue(c) < 128 && gui::GetBValue(c) < 128;
}

// A run of rows that hold inked pixels, and the leftmost and rightmost inked column in it.
struct Band {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// The bands of inked pixels inside the pixels less a margin on every side.
inline std::vector<Band> inkBands(const gui::test::Pixels& p, int32_t margin) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int32_t y = margin; y < p.height - margin; ++y) {
        int32_t left = -1;
        int32_t right = -1;
        for (int32_t x = margin; x < p.width - margin; ++x) {
            if (!inked(p.ColorAt(x, y))) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back({y, y, left, right});
        Band& band = bands.back();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
        inBand = true;
    }
    return bands;
}

// The application's windows are shown as they open and write in a 13-pixel font.
class PaintingTest : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The first top-level window becomes the main window, shown as the program starts.
        app->SetCmdShow(gui::SW_SHOW);
        font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
        app->SetDefaultFont(font);
        system->WindowFont(TPtr<CAtom>(font));
    }

    // A top-level pop-up without frame, its client area width x height at (left, top), black
    // on white; not open.
    TPtr<CWindow> top(int32_t width, int32_t height, int32_t left = 100, int32_t topEdge = 100) {
        TPtr<CWindow> window =
            new CWindow(app, new CRect(left, topEdge, width, height), WDW_POPUP, "top");
        window->SetColors(colorOf(black), colorOf(white), false);
        return window;
    }

    // What the window shows once everything waiting has been painted.
    gui::test::Pixels shown(CWindow* window) {
        pump();
        return gui::test::ReadWindow(window->GetWindowPtr());
    }

    // Keeps a picture to look at when the environment names a folder.
    static void keep(const gui::test::Pixels& pixels, const char* name) {
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
        }
    }

    TPtr<CFont> font;
};

}  // namespace simpletest

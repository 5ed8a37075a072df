// Shared pieces of the tests of windows that paint: an application with its window class and a
// 13-pixel font, open top-level windows the test makes, a pump for the window messages, and
// readers of what a window painted.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/wdtest.h"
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

// A 24-bit BMP of one colour.
inline void writeBmp(const std::string& path, int32_t width, int32_t height, gui::COLORREF c) {
    const int32_t row = (width * 3 + 3) / 4 * 4;
    const int32_t size = 54 + row * height;
    std::string bytes(size_t(size), '\0');
    auto put = [&bytes](size_t at, uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, uint32_t(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y * row + x * 3);
            bytes[at] = char(gui::GetBValue(c));
            bytes[at + 1] = char(gui::GetGValue(c));
            bytes[at + 2] = char(gui::GetRValue(c));
        }
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether a pixel is part of black text (its anti-aliased rim left out).
inline bool dark(gui::COLORREF c) {
    return gui::GetRValue(c) < 100 && gui::GetGValue(c) < 100 && gui::GetBValue(c) < 100;
}

// A run of rows that hold dark pixels, and the leftmost and rightmost dark column in it.
struct Band {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// The bands of dark pixels inside the pixels less a margin on every side.
inline std::vector<Band> darkBands(const gui::test::Pixels& p, int32_t margin) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int32_t y = margin; y < p.height - margin; ++y) {
        int32_t left = -1;
        int32_t right = -1;
        for (int32_t x = margin; x < p.width - margin; ++x) {
            if (!dark(p.ColorAt(x, y))) continue;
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

class PaintingTest : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gui::SetScreenSize(1024, 768);
        app = new CApplication;
        app->SetAppName("PaintingTest");
        ASSERT_TRUE(app->registerWindow());
        font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
        app->SetDefaultFont(font);
        system->WindowFont(TPtr<CAtom>(font));
    }

    void TearDown() override {
        while (TPtr<CItem> child = app->GetHeadItem()) {
            TPtr<CReceiver> receiver(static_cast<CReceiver*>(child.Ptr()));
            receiver->Close();
            app->RemoveChild(receiver);
        }
        pump();
        app->unregisterWindow();
        app = TPtr<CApplication>();
        system->WindowFont(TPtr<CAtom>());
        font = TPtr<CFont>();
        WindowTest::TearDown();
    }

    // A top-level pop-up without frame, its client area width x height at (left, top), black
    // on white; not open.
    TPtr<CWindow> top(int32_t width, int32_t height, int32_t left = 100, int32_t topEdge = 100) {
        TPtr<CWindow> window =
            new CWindow(app, new CRect(left, topEdge, width, height), WDW_POPUP, "top");
        window->SetColors(colorOf(black), colorOf(white), false);
        return window;
    }

    // Takes and dispatches the window messages until none waits.
    static void pump() {
        gui::MSG msg;
        for (int32_t i = 0; i < 100000 && gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE); ++i) {
            if (msg.message == gui::WM_QUIT) continue;
            gui::TranslateMessage(&msg);
            gui::DispatchMessage(&msg);
        }
    }

    // What the window shows once everything waiting has been painted.
    static gui::test::Pixels shown(CWindow* window) {
        pump();
        return gui::test::ReadWindow(window->GetWindowPtr());
    }

    // Keeps a picture to look at when the environment names a folder.
    static void keep(const gui::test::Pixels& pixels, const char* name) {
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
        }
    }

    TPtr<CApplication> app;
    TPtr<CFont> font;
};

}  // namespace simpletest

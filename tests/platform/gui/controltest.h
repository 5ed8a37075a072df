// Shared pieces of the control and dialog tests: a shown parent window that records what its
// controls tell it, clicks in a control's own coordinates, and pictures kept for review.
#pragma once
#include <cstdlib>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"

namespace controltest {

using namespace gui;

class ControlTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(RegisterControlClasses());
        test::RunDialogsForReal(true);
        ClearMessageBoxAnswers();
        parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
        ASSERT_TRUE(parent);
    }

    void TearDown() override {
        test::RunDialogsForReal(false);
        GuiTest::TearDown();
    }

    HWND control(const char* cls, const char* text, uint32_t style, RECT r, int32_t id = 7) {
        const HWND c = CreateWindowEx(0, cls, text, style | WS_CHILD | WS_VISIBLE, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, parent,
                                      uintptr_t(id), 0, nullptr);
        EXPECT_TRUE(c) << cls;
        return c;
    }

    // The screen point of a point in the window's client area.
    static POINT screen(HWND window, int32_t x, int32_t y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    static void clickAt(HWND window, int32_t x, int32_t y) {
        const POINT p = screen(window, x, y);
        test::Click(p.x, p.y);
    }

    // The notification codes of WM_COMMAND that reached the parent from the control.
    std::vector<uint32_t> notes(HWND from) const {
        std::vector<uint32_t> out;
        for (const guitest::Seen& s : of(parent, {WM_COMMAND})) {
            if (HWND(s.lParam) == from) out.push_back(HIWORD(s.wParam));
        }
        return out;
    }

    static std::string textOf(HWND window) {
        std::string text(size_t(GetWindowTextLength(window)) + 1, '\0');
        text.resize(size_t(GetWindowText(window, text.data(), int32_t(text.size()))));
        return text;
    }

    // Paints what is invalid and reads the window back.
    test::Pixels painted(HWND window) {
        pump();
        return test::ReadWindow(window);
    }

    // Keeps a picture to look at when the environment names a folder.
    static void keep(const test::Pixels& pixels, const char* name) {
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            const char* driver = CurrentDriver().Name();
            test::SavePng(pixels, (std::string(folder) + "/" + name + "-" + driver + ".png").c_str());
        }
    }

    HWND parent = 0;
};

}  // namespace controltest

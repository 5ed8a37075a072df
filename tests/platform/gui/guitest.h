// Shared pieces of the window-layer tests: a window class whose procedure records every
// message, a fixture that starts each test with a clean layer, and a pump.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/clipboard.h"
#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/scroll.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/support/syscallfault.h"

namespace guitest {

using namespace gui;

struct Seen {
    HWND window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    // What WM_CREATE carried as creation parameter.
    void* param = nullptr;
};

// Every message the recording class's procedure received, and an optional hook that answers
// instead of the default procedure (it answers true when it took the message).
inline std::vector<Seen> seen;
inline std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)> hook;

inline LRESULT Recording(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Seen s{window, message, wParam, lParam};
    if (message == WM_CREATE) s.param = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
    seen.push_back(s);
    LRESULT result = 0;
    if (hook && hook(window, message, wParam, lParam, result)) return result;
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr const char* kClass = "Recording";
constexpr const char* kPlainClass = "RecordingNoDouble";

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkGuiThread();
        static const bool registered = [] {
            RegisterClass({CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, &Recording, 0, 8, 0, kClass});
            RegisterClass({0, &Recording, 0, 8, 0, kPlainClass});
            return true;
        }();
        (void)registered;
        SetScreenSize(1024, 768);
        ClearInput();
        ResetKeys();
        SetCursorPos(0, 0);
        SetFocus(0);
        SetActiveWindow(0);
        ReleaseCapture();
        // Dialogs answer at once, even under a display, unless a test runs them for real.
        test::RunDialogsForReal(false);
        seen.clear();
        hook = nullptr;
    }

    void TearDown() override {
        hook = nullptr;
        for (HWND w : made) {
            if (IsWindow(w)) DestroyWindow(w);
        }
        pump();
        seen.clear();
    }

    // Takes and dispatches messages until none waits; false if it never ends.
    static bool pump() {
        MSG msg;
        for (int32_t i = 0; i < 10000; ++i) {
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return true;
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return false;
    }

    HWND make(uint32_t style, RECT r, HWND parent = 0, const char* cls = kClass,
              void* param = nullptr, const char* title = "w") {
        const HWND w = CreateWindowEx(0, cls, title, style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent, 0, 0, param);
        if (w) made.push_back(w);
        return w;
    }

    // The messages of these numbers that reached the window, in order (0: any window).
    static std::vector<Seen> of(HWND window, std::vector<uint32_t> messages) {
        std::vector<Seen> out;
        for (const Seen& s : seen) {
            if (window && s.window != window) continue;
            for (uint32_t m : messages) {
                if (s.message == m) out.push_back(s);
            }
        }
        return out;
    }

    // The message numbers that reached the window (0: any), in order, but only these.
    static std::vector<uint32_t> codes(HWND window, std::vector<uint32_t> messages) {
        std::vector<uint32_t> out;
        for (const Seen& s : of(window, messages)) out.push_back(s.message);
        return out;
    }

    tltest::TestClock clock{0};
    std::vector<HWND> made;
};

}  // namespace guitest

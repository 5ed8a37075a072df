// A 1920 x 1080 window painted (one fill) and shown by the X11 driver, frame after frame, each
// frame waited for until the server has it; beside it, a plain XPutImage of the same surface to
// the same window. Wall time: the server does part of the work. The benchmark starts its own
// Xvfb with a 1920 x 1080 screen, and says so and stops when there is none.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio.h"
#include "platform/gui/dc.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "tests/support/xvfb.h"

// Xlib's headers last: their macros would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace {

constexpr int32_t wide = 1920;
constexpr int32_t high = 1080;
constexpr const char* frameClass = "X11Frame";

uint8_t shade = 0;

gui::LRESULT paintFrame(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                        gui::LPARAM lParam) {
    if (message != gui::WM_PAINT) return gui::DefWindowProc(window, message, wParam, lParam);
    gui::PAINTSTRUCT ps;
    gui::HDC dc = gui::BeginPaint(window, &ps);
    gui::HBRUSH brush = gui::CreateSolidBrush(gui::RGB(shade, uint8_t(255 - shade), 128));
    gui::FillRect(dc, &ps.rcPaint, brush);
    gui::DeleteObject(brush);
    gui::EndPaint(window, &ps);
    return 0;
}

// The full-screen window, painted once; null when the X11 driver is not in use.
gui::HWND frameWindow() {
    static gui::HWND window = [] {
        gui::MarkGuiThread();
        gui::RegisterClass({0, &paintFrame, 0, 0, 0, frameClass});
        const gui::HWND w =
            gui::CreateWindowEx(0, frameClass, "frame", gui::WS_POPUP | gui::WS_VISIBLE, 0, 0, wide,
                                high, 0, 0, 0, nullptr);
        gui::UpdateWindow(w);
        return w;
    }();
    return gui::CurrentX11Driver() ? window : 0;
}

void PaintAndPresent(benchmark::State& state) {
    const gui::HWND window = frameWindow();
    if (!window) return state.SkipWithError("the X11 driver is not in use");
    ::Display* display = gui::CurrentX11Driver()->XDisplay();
    for (auto _ : state) {
        ++shade;
        gui::InvalidateRect(window, nullptr, false);
        gui::UpdateWindow(window);
        XSync(display, False);
    }
}

void PlainPutImage(benchmark::State& state) {
    const gui::HWND window = frameWindow();
    if (!window) return state.SkipWithError("the X11 driver is not in use");
    gui::X11Driver& driver = *gui::CurrentX11Driver();
    ::Display* display = driver.XDisplay();
    const ::Window target = driver.XWindowOf(window);
    cairo_surface_t* surface = gui::detail::WindowSurface(window);
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 unsigned(DefaultDepth(display, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                                 wide, high, 32, cairo_image_surface_get_stride(surface));
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    GC gc = XCreateGC(display, target, 0, nullptr);
    for (auto _ : state) {
        XPutImage(display, target, gc, image, 0, 0, 0, 0, wide, high);
        XSync(display, False);
    }
    XFreeGC(display, gc);
    image->data = nullptr;
    XDestroyImage(image);
}

BENCHMARK(PaintAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainPutImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    tltest::Xvfb server("1920x1080x24");
    if (server.Display().empty()) {
        std::printf("x11_bench: skipped, Xvfb is not installed or did not start\n");
        return 0;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("TOLVANE_HEADLESS");
    const int result = bench::RunWithRatios(
        argc, argv, {{"PaintAndPresent/real_time", "PlainPutImage/real_time"}}, bench::Clock::Wall);
    if (gui::HWND window = frameWindow()) gui::DestroyWindow(window);
    gui::UseDriver(nullptr);
    gui::ShutdownDrawing();
    return result;
}

// What an X server shows of a window's client area, read back from the server, for the tests
// that run a script's windows under the X11 driver. Xlib's macros come with it: include it last.
#pragma once
#include <cstdint>

#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "platform/gui/x11driver.h"

namespace zintratest {

inline gui::test::Pixels OnScreen(gui::X11Driver& driver, gui::HWND window) {
    ::Display* d = driver.XDisplay();
    XSync(d, False);
    gui::RECT client{};
    gui::POINT origin{0, 0};
    gui::GetClientRect(window, &client);
    gui::ClientToScreen(window, &origin);
    int x = 0;
    int y = 0;
    ::Window under = 0;
    const ::Window shown = driver.XWindowOf(gui::GetAncestorTop(window));
    XTranslateCoordinates(d, DefaultRootWindow(d), shown, origin.x, origin.y, &x, &y, &under);
    gui::test::Pixels pixels;
    XImage* image = XGetImage(d, shown, x, y, unsigned(client.right), unsigned(client.bottom),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.width = client.right;
    pixels.height = client.bottom;
    for (int32_t row = 0; row < pixels.height; ++row) {
        for (int32_t col = 0; col < pixels.width; ++col) {
            pixels.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, col, row) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace zintratest

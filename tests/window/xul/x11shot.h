// What the X server shows of a window, for the form tests that run under a display. Xlib's
// macros come with it: include it after every other header.
#pragma once
#include <cstdint>

#include "platform/gui/testdriver.h"
#include "platform/gui/x11driver.h"
#include "window/system/windows/window.h"

namespace x11shot {

// The window as the server shows it, in its client coordinates.
inline gui::test::Pixels OnScreen(gui::X11Driver* driver, CWindow* window) {
    ::Display* d = driver->XDisplay();
    TPtr<CRect> client = window->GetClientRect();
    TPtr<CPoint> origin = new CPoint(0, 0);
    window->ClientToScreen(origin);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    const ::Window shown = driver->XWindowOf(window->GetWindowPtr());
    XTranslateCoordinates(d, DefaultRootWindow(d), shown, origin->X(), origin->Y(), &x, &y, &child);
    gui::test::Pixels out;
    XImage* image = XGetImage(d, shown, x, y, unsigned(client->Wide()), unsigned(client->High()),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = client->Wide();
    out.height = client->High();
    for (int32_t row = 0; row < out.height; ++row) {
        for (int32_t column = 0; column < out.width; ++column) {
            out.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return out;
}

}  // namespace x11shot

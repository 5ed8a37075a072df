// Inside the window layer: the frame it draws around a window's client area (borders by style,
// the caption with its title and boxes, the window's scroll bars) and the pressing of the
// caption boxes. Headless the whole frame shows; under a window manager only the part inside
// the borders and caption does (BorderOf, wintable.h), the manager drawing the rest.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/types.h"
#include "platform/gui/wintable.h"

namespace gui::detail {

// The screen rectangle of a caption box (HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE); empty
// when the window has no such box.
RECT FrameBoxRect(const Wnd& w, int32_t hit);
// The screen rectangle of the caption; empty without one.
RECT CaptionRect(const Wnd& w);
// What the default procedure does with WM_NCPAINT: draws the whole frame.
void PaintFrame(HWND window);
// A left press on a caption box: the box looks pressed while the mouse is held over it, and a
// release over it sends WM_SYSCOMMAND (SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE). False
// when it is no box or the button is not held.
bool PressFrameBox(HWND window, int32_t hit);
// The text cut to fit the width in the context's font, "..." standing for the rest; the whole
// text when it fits, "" when not even the dots do.
std::string FitWithEllipsis(HDC dc, std::string_view text, int32_t width);

}  // namespace gui::detail

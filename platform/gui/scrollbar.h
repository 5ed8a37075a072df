// Inside the window layer: scroll bars laid out, drawn and tracked, for a window's own bars
// (in its frame) and for the "SCROLLBAR" control (in its client area). The state they show is
// the window's Bar (wintable.h); the public calls are in scroll.h.
#pragma once
#include <cstdint>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"
#include "platform/gui/wintable.h"

namespace gui::detail {

// The parts of a bar from its start (top or left) to its end.
enum class BarPart : uint8_t { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// A bar laid out in a box: the arrows at both ends, the thumb between (thumbLength 0: none).
struct BarLayout {
    RECT box;
    bool vertical;
    bool enabled;
    int32_t arrow;
    int32_t thumbStart;
    int32_t thumbLength;
};
// With a thumb position of its own while the thumb is dragged.
BarLayout LayOutBar(const Bar& bar, const RECT& box, bool vertical, bool enabled, int32_t pos);
// The part under the point (the layout's coordinates).
BarPart BarPartAt(const BarLayout& layout, POINT p);

// The screen rectangle of a window's bar (SB_HORZ, SB_VERT) or of a control (SB_CTL); empty
// when the window shows no such bar.
RECT BarRect(const Wnd& w, int32_t bar);
// Draws the window's bar into the rectangle of the context; track: the brush of the track, or
// null for the standard one.
void PaintBar(HDC dc, HWND window, int32_t bar, const RECT& where, HBRUSH track);
// A left press on the bar at the screen point starts tracking it; false when it is on no part
// that scrolls or the button is not held.
bool PressBar(HWND window, int32_t bar, POINT screen);
// Registers the "SCROLLBAR" class.
void RegisterScrollBarClass();

}  // namespace gui::detail

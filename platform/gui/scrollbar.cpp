/*
 * Lays out, paints and tracks scroll bars, with one geometry shared by drawing and hit testing.
 * LayOutBar turns a Bar and a box into arrow and thumb lengths, BarPartAt finds the part under a
 * point, and PaintBar draws the same layout. PressBar starts a grab and fills barTrack, the single
 * record of the bar being held; from then on barMove, barRepeat, barRelease and barCancel carry
 * the tracking on. The tracking never writes the Bar's position: it sends scroll messages, and the
 * receiver decides whether to move the bar.
 */
#include "platform/gui/scrollbar.h"

#include <algorithm>

#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/scroll.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/window.h"

namespace gui::detail {

namespace {

// A held arrow or track scrolls again after the first delay, then at every interval.
constexpr uint32_t barFirstDelay = 250;
constexpr uint32_t barRepeatInterval = 50;
// The shortest thumb, so that a page much smaller than the range still gives one to drag.
constexpr int32_t barMinThumb = 8;
// The layer timer of the tracking (one bar is tracked at a time).
constexpr uintptr_t barTimerKey = 0x5342;

// The bar being tracked: the part pressed and, while the thumb is dragged, where it is.
struct BarTrack {
    // Zero while no bar is tracked; assigning an empty BarTrack is how tracking ends.
    HWND window = 0;
    int32_t bar = SB_HORZ;
    BarPart part = BarPart::None;
    // Whether the pointer is still on the pressed part. The pressed look shows only while this is
    // set.
    bool over = false;
    // Distance from the thumb's start to the press point, kept through a drag so the thumb does
    // not jump to the pointer.
    int32_t grabOffset = 0;
    // The position shown during a drag, apart from the Bar's own, which may lag behind or never
    // follow.
    int32_t trackPos = 0;
};
BarTrack barTrack;

bool barVertical(const Wnd& w, int32_t bar) {
    return bar == SB_CTL ? (w.style & SBS_VERT) != 0 : bar == SB_VERT;
}

// The positions a thumb can take less one: the range less the page.
int64_t barPositions(const Bar& b) {
    // Taken in 64 bits, as the difference of two 32-bit limits may not fit in 32.
    const int64_t range = int64_t(b.max) - b.min;
    // Range 0..99 with page 10 gives 90. Zero or less means the page covers the range and nothing
    // can scroll.
    return b.page ? range + 1 - int64_t(b.page) : range;
}

int32_t barAlong(const BarLayout& l, POINT p) {
    return l.vertical ? p.y - l.box.top : p.x - l.box.left;
}

int32_t barLength(const BarLayout& l) {
    return l.vertical ? l.box.bottom - l.box.top : l.box.right - l.box.left;
}

bool barTracking(HWND window, int32_t bar) {
    return barTrack.window == window && barTrack.bar == bar;
}

BarLayout layoutOf(const Wnd& w, int32_t bar, const RECT& box) {
    // Only a dragged thumb is laid out at its tracked position; a held arrow or track shows the
    // Bar's position, which its messages may be changing.
    const bool dragging = barTracking(w.self, bar) && barTrack.part == BarPart::Thumb;
    const int32_t pos = dragging ? barTrack.trackPos : w.bars[bar].pos;
    return LayOutBar(w.bars[bar], box, barVertical(w, bar), !(w.style & WS_DISABLED), pos);
}

// Callers pass only arrow and track parts, so the default stands for LineDown alone.
uint32_t barCode(BarPart part) {
    switch (part) {
        case BarPart::LineUp: return SB_LINEUP;
        case BarPart::PageUp: return SB_PAGEUP;
        case BarPart::PageDown: return SB_PAGEDOWN;
        default: return SB_LINEDOWN;
    }
}

// WM_HSCROLL or WM_VSCROLL: a window's bar tells the window, a control its parent.
void barNotify(HWND window, int32_t bar, uint32_t code, int32_t pos) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    const uint32_t message = barVertical(*w, bar) ? WM_VSCROLL : WM_HSCROLL;
    const WPARAM wParam = MAKEWPARAM(int32_t(code), pos);
    if (bar != SB_CTL) {
        SendMessage(window, message, wParam, 0);
    } else if (const HWND parent = GetParent(window)) {
        SendMessage(parent, message, wParam, LPARAM(window));
    }
}

void barRedraw(HWND window, int32_t bar) {
    if (bar == SB_CTL) {
        InvalidateRect(window, nullptr, false);
    } else {
        InvalidateFrame(window);
    }
}

// The part under the cursor now, as the bar lies now.
BarPart barPartUnderCursor(HWND window, int32_t bar) {
    const Wnd* w = FindQuiet(window);
    if (!w) return BarPart::None;
    POINT cursor{};
    GetCursorPos(cursor.x, cursor.y);
    return BarPartAt(layoutOf(*w, bar, BarRect(*w, bar)), cursor);
}

void barRepeat() {
    // A copy is compared with barTrack afterwards, because the message handler may end this
    // tracking or start another.
    const BarTrack t = barTrack;
    if (!FindQuiet(t.window) || t.part == BarPart::None || t.part == BarPart::Thumb) return;
    // The track scrolls while the thumb has not come to the cursor.
    if (barPartUnderCursor(t.window, t.bar) == t.part)
        barNotify(t.window, t.bar, barCode(t.part), 0);
    // The timer is armed again even when the cursor is off the part, so scrolling resumes when it
    // comes back.
    if (barTracking(t.window, t.bar) && barTrack.part == t.part) {
        StartLayerTimer(barTimerKey, barRepeatInterval, barRepeat);
    }
}

void barMove(POINT p) {
    const Wnd* w = FindQuiet(barTrack.window);
    if (!w) return;
    const HWND window = barTrack.window;
    const int32_t bar = barTrack.bar;
    const BarLayout l = layoutOf(*w, bar, BarRect(*w, bar));
    if (barTrack.part != BarPart::Thumb) {
        const bool over = BarPartAt(l, p) == barTrack.part;
        if (over != barTrack.over) {
            barTrack.over = over;
            barRedraw(window, bar);
        }
        return;
    }
    const Bar& b = w->bars[bar];
    // The pixels the thumb can travel. A bar of 200 with arrows of 16 and a thumb of 16 leaves
    // 152; zero would divide by zero below.
    const int32_t room = barLength(l) - 2 * l.arrow - l.thumbLength;
    if (room <= 0) return;
    const int64_t start = std::clamp(barAlong(l, p) - barTrack.grabOffset - l.arrow, 0, room);
    // The inverse of the placement in LayOutBar, rounded to the nearest position: a start of 76 in
    // 152 pixels with 90 positions gives (76 * 90 + 76) / 152 = 45.
    const int32_t pos = int32_t(b.min + (start * barPositions(b) + room / 2) / room);
    // Several pixels can map to one position; the receiver hears of it once.
    if (pos == barTrack.trackPos) return;
    barTrack.trackPos = pos;
    barRedraw(window, bar);
    barNotify(window, bar, SB_THUMBTRACK, pos);
}

void barRelease(POINT) {
    StopLayerTimer(barTimerKey);
    const BarTrack t = barTrack;
    // Tracking is cleared before anything is sent, so handlers and repaints see a released bar
    // with the thumb at the Bar's own position. The copy supplies the values for the messages.
    barTrack = {};
    if (!FindQuiet(t.window)) return;
    barRedraw(t.window, t.bar);
    if (t.part == BarPart::Thumb) barNotify(t.window, t.bar, SB_THUMBPOSITION, t.trackPos);
    barNotify(t.window, t.bar, SB_ENDSCROLL, 0);
}

// Ends like a release but sends no message; a dragged thumb falls back to the Bar's position at
// the next paint.
void barCancel() {
    StopLayerTimer(barTimerKey);
    const BarTrack t = barTrack;
    barTrack = {};
    if (FindQuiet(t.window)) barRedraw(t.window, t.bar);
}

void barFill(HDC dc, const RECT& r, COLORREF color) {
    // FillRect puts reversed corners in order and would paint them, so an empty or reversed span
    // has to stop here.
    if (r.left >= r.right || r.top >= r.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// An arrow button: a triangle pointing along the bar, grey when the bar cannot scroll.
void barArrow(HDC dc, RECT r, bool vertical, bool first, bool enabled, bool pressed) {
    if (pressed) {
        RECT frame = r;
        // BF_ADJUST shrinks frame to the inside of the border, which the face colour then fills.
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
        barFill(dc, frame, GetSysColor(COLOR_3DFACE));
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    const int32_t shift = pressed ? 1 : 0;
    const int32_t cx = (r.left + r.right) / 2 + shift;
    const int32_t cy = (r.top + r.bottom) / 2 + shift;
    const int32_t size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Rows of the triangle, from its point to its base.
    for (int32_t i = 0; i < size; ++i) {
        // Row i is 2 * i + 1 pixels wide. With size 4 the first arrow runs from -2 to 1 and the
        // last one from 2 to -1, so their points face opposite ends.
        const int32_t at = first ? -size / 2 + i : size / 2 - i;
        if (vertical) {
            barFill(dc, {cx - i, cy + at, cx + i + 1, cy + at + 1}, ink);
        } else {
            barFill(dc, {cx + at, cy - i, cx + at + 1, cy + i + 1}, ink);
        }
    }
}

}  // namespace

BarLayout LayOutBar(const Bar& b, const RECT& box, bool vertical, bool enabled, int32_t pos) {
    BarLayout l{box, vertical, false, 0, 0, 0};
    const int32_t length = barLength(l);
    const int32_t standard = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    // A box too short for two full arrows splits between them: length 20 with a standard of 16
    // gives 10 each and no track.
    l.arrow = std::max(0, std::min(standard, length / 2));
    const int32_t track = length - 2 * l.arrow;
    const int64_t positions = barPositions(b);
    l.enabled = enabled && positions > 0;
    if (!l.enabled) return l;
    const int64_t range = int64_t(b.max) - b.min + 1;
    // A track of 168 with range 0..99 and page 10 gives a thumb of 16. Without a page there is no
    // proportion to show, so the system's thumb size is used.
    const int64_t thumb = b.page ? std::max<int64_t>(barMinThumb, track * int64_t(b.page) / range)
                                 : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // A thumb that does not fit is left out while the bar stays enabled, so its arrows still
    // scroll.
    if (thumb > track) return l;
    const int64_t at = std::clamp<int64_t>(int64_t(pos) - b.min, 0, positions);
    l.thumbLength = int32_t(thumb);
    // Positions is above zero here, as the bar is enabled. Position 45 of 90 with track 168, thumb
    // 16 and arrows of 16 starts at 16 + 152 * 45 / 90 = 92.
    l.thumbStart = l.arrow + int32_t((track - thumb) * at / positions);
    return l;
}

BarPart BarPartAt(const BarLayout& l, POINT p) {
    // A bar that cannot scroll has no parts, which is what makes PressBar refuse it. Right and
    // bottom edges lie outside the box.
    if (!l.enabled || p.x < l.box.left || p.x >= l.box.right || p.y < l.box.top ||
        p.y >= l.box.bottom) {
        return BarPart::None;
    }
    const int32_t along = barAlong(l, p);
    const int32_t length = barLength(l);
    if (along < l.arrow) return BarPart::LineUp;
    if (along >= length - l.arrow) return BarPart::LineDown;
    // Without a thumb the track divides in the middle into page up and page down.
    if (!l.thumbLength) return along < length / 2 ? BarPart::PageUp : BarPart::PageDown;
    if (along < l.thumbStart) return BarPart::PageUp;
    if (along < l.thumbStart + l.thumbLength) return BarPart::Thumb;
    return BarPart::PageDown;
}

RECT BarRect(const Wnd& w, int32_t bar) {
    const POINT origin = ClientOrigin(w);
    const int32_t width = ClientWidth(w);
    const int32_t height = ClientHeight(w);
    switch (bar) {
        case SB_CTL: return {origin.x, origin.y, origin.x + width, origin.y + height};
        // The window's bars lie just outside the client area, each as long as the client side it
        // borders; the corner between two bars belongs to neither.
        case SB_VERT:
            if (!(w.style & WS_VSCROLL)) return {};
            return {origin.x + width, origin.y, origin.x + width + GetSystemMetrics(SM_CXVSCROLL),
                    origin.y + height};
        case SB_HORZ:
            if (!(w.style & WS_HSCROLL)) return {};
            return {origin.x, origin.y + height, origin.x + width,
                    origin.y + height + GetSystemMetrics(SM_CYHSCROLL)};
        default: return {};
    }
}

void PaintBar(HDC dc, HWND window, int32_t bar, const RECT& where, HBRUSH track) {
    const Wnd* w = FindQuiet(window);
    if (!w || where.left >= where.right || where.top >= where.bottom) return;
    const BarLayout l = layoutOf(*w, bar, where);
    const int32_t length = barLength(l);
    // Turns a stretch along the bar into a rectangle across its full thickness, so the drawing
    // below serves both directions.
    const auto span = [&](int32_t from, int32_t to) {
        return l.vertical ? RECT{where.left, where.top + from, where.right, where.top + to}
                          : RECT{where.left + from, where.top, where.left + to, where.bottom};
    };
    const bool tracked = barTracking(window, bar) && barTrack.over;
    const auto held = [&](BarPart part) { return tracked && barTrack.part == part; };
    // The track, the pressed part of it darker.
    const RECT inner = span(l.arrow, length - l.arrow);
    if (track) {
        FillRect(dc, &inner, track);
    } else {
        barFill(dc, inner, GetSysColor(COLOR_3DLIGHT));
    }
    if (l.thumbLength) {
        const int32_t thumbEnd = l.thumbStart + l.thumbLength;
        if (held(BarPart::PageUp))
            barFill(dc, span(l.arrow, l.thumbStart), GetSysColor(COLOR_3DSHADOW));
        if (held(BarPart::PageDown)) {
            barFill(dc, span(thumbEnd, length - l.arrow), GetSysColor(COLOR_3DSHADOW));
        }
        RECT thumb = span(l.thumbStart, thumbEnd);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    barArrow(dc, span(0, l.arrow), l.vertical, true, l.enabled, held(BarPart::LineUp));
    barArrow(dc, span(length - l.arrow, length), l.vertical, false, l.enabled,
             held(BarPart::LineDown));
}

bool PressBar(HWND window, int32_t bar, POINT screen) {
    const Wnd* w = FindQuiet(window);
    // The button may already be up when the press is handled; a grab started then could miss its
    // release.
    if (!w || !(GetKeyState(VK_LBUTTON) & 0x8000)) return false;
    const BarLayout l = layoutOf(*w, bar, BarRect(*w, bar));
    const BarPart part = BarPartAt(l, screen);
    if (part == BarPart::None) return false;
    Grab grab;
    grab.move = barMove;
    grab.release = barRelease;
    grab.cancel = barCancel;
    BeginGrab(std::move(grab));
    // Filled only after BeginGrab: barRelease and barCancel clear this record, so it would be lost
    // if starting a grab ended an earlier one.
    barTrack = {window, bar, part, true, barAlong(l, screen) - l.thumbStart, w->bars[bar].pos};
    barRedraw(window, bar);
    if (part != BarPart::Thumb) {
        // Armed before the message goes out, so a handler that ends the tracking also stops this
        // timer.
        StartLayerTimer(barTimerKey, barFirstDelay, barRepeat);
        barNotify(window, bar, barCode(part), 0);
    }
    return true;
}

namespace {

LRESULT ScrollBarProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HBRUSH track = nullptr;
            if (const HWND parent = GetParent(window)) {
                // The parent may answer with a brush for the track; null leaves PaintBar its
                // standard colour. The brush is not deleted here.
                track = reinterpret_cast<HBRUSH>(
                    SendMessage(parent, WM_CTLCOLORSCROLLBAR, WPARAM(dc), LPARAM(window)));
            }
            RECT all{};
            GetClientRect(window, &all);
            PaintBar(dc, window, SB_CTL, all, track);
            EndPaint(window, &paint);
            return 0;
        }
        // Reports the background as done: PaintBar covers the whole client area, and erasing first
        // would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Tracking works in screen coordinates, while the message carries client ones.
            ClientToScreen(window, &p);
            PressBar(window, SB_CTL, p);
            return 0;
        }
        case WM_ENABLE: InvalidateRect(window, nullptr, false); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterScrollBarClass() { RegisterClass({0, &ScrollBarProc, 0, 0, 0, "SCROLLBAR"}); }

}  // namespace gui::detail

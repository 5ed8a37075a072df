/*
 * Stores and answers the range, page and position held in a window's Bar entries, switches the
 * standard bars on and off, and works out what a scroll of the client area exposes. The range,
 * position and info calls go through barOf to reach the entry; the setters then write it, pass the
 * position through clamp and ask for a redraw only if told to. They send no scroll messages, so a
 * caller that moves a bar must also move its own content. ShowScrollBar changes style bits instead
 * of a Bar, and ScrollWindowEx touches neither.
 */
#include "platform/gui/scroll.h"

#include <algorithm>

#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui {

using namespace detail;

namespace {

// The result points into the window's own entry, so writes through it take effect at once. SB_BOTH
// is rejected here, because it names two bars and has no slot of its own.
Bar* barOf(HWND window, int32_t bar) {
    Wnd* w = Find(window);
    if (!w) return nullptr;
    if (bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &w->bars[bar];
}

// The position kept inside the range, with room for a page.
int32_t clamp(const Bar& b, int32_t pos) {
    // With min 0, max 99 and page 10 the last position is 90, where the page shows 90 to 99. A
    // page longer than the range leaves only min.
    const int32_t last = b.page ? std::max(b.min, b.max - int32_t(b.page) + 1) : b.max;
    return std::clamp(pos, b.min, std::max(b.min, last));
}

// A changed bar is drawn again when the caller asks: a control's client area, or the frame
// that holds a window's bar.
void redrawBar(HWND window, int32_t bar, bool redraw) {
    if (!redraw) return;
    if (bar == SB_CTL) {
        InvalidateRect(window, nullptr, false);
    } else {
        InvalidateFrame(window);
    }
}

// Rectangles that do not meet give a result with left past right or top past bottom; the caller
// has to test for that before using it.
RECT intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The strip of the area that scrolling by dx, dy leaves without content.
RECT uncovered(const RECT& area, int32_t dx, int32_t dy) {
    // Content moving down (dy > 0) uncovers the top, moving up the bottom. For an area 0,0,100,50
    // and dy 10 the strip is 0,0,100,10; a distance beyond the area's size is cut to the whole
    // area.
    RECT strip{};
    if (dy > 0) strip = {area.left, area.top, area.right, std::min(area.bottom, area.top + dy)};
    if (dy < 0) strip = {area.left, std::max(area.top, area.bottom + dy), area.right, area.bottom};
    if (dx > 0) strip = {area.left, area.top, std::min(area.right, area.left + dx), area.bottom};
    if (dx < 0) strip = {std::max(area.left, area.right + dx), area.top, area.right, area.bottom};
    // Both at once: the whole area, a bounding rectangle being all that is kept.
    if (dx && dy) strip = area;
    return strip;
}

}  // namespace

bool ShowScrollBar(HWND window, int32_t bar, bool show) {
    Wnd* w = Find(window);
    if (!w) return false;
    uint32_t bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    // SB_CTL ends here too: a control has no style bit for showing a bar.
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const uint32_t style = show ? (w->style | bits) : (w->style & ~bits);
    if (style == w->style) return true;
    // The outer rectangle stays; the client area gives or takes the bar's room.
    const int32_t width = ClientWidth(*w);
    const int32_t height = ClientHeight(*w);
    // The style has to change between the two measurements, since the client size is worked out
    // from the entry.
    w->style = style;
    const WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (ClientWidth(*w) != width || ClientHeight(*w) != height) {
        // A handler runs inside this call; afterwards only the handle is used, not w.
        Call(window, WM_SIZE, kind, MAKELPARAM(ClientWidth(*w), ClientHeight(*w)));
    }
    InvalidateRect(window, nullptr, true);
    InvalidateFrame(window);
    return true;
}

bool SetScrollRange(HWND window, int32_t bar, int32_t min, int32_t max, bool redraw) {
    Bar* b = barOf(window, bar);
    if (!b) return false;
    if (min > max) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    b->min = min;
    b->max = max;
    // The old position may lie outside the new range: 80 becomes 50 when the range shrinks to
    // 0..50 without a page.
    b->pos = clamp(*b, b->pos);
    redrawBar(window, bar, redraw);
    return true;
}

bool GetScrollRange(HWND window, int32_t bar, int32_t* min, int32_t* max) {
    const Bar* b = barOf(window, bar);
    if (!b || !min || !max) return false;
    *min = b->min;
    *max = b->max;
    return true;
}

int32_t SetScrollPos(HWND window, int32_t bar, int32_t pos, bool redraw) {
    Bar* b = barOf(window, bar);
    if (!b) return 0;
    const int32_t before = b->pos;
    b->pos = clamp(*b, pos);
    redrawBar(window, bar, redraw);
    return before;
}

int32_t GetScrollPos(HWND window, int32_t bar) {
    const Bar* b = barOf(window, bar);
    return b ? b->pos : 0;
}

int32_t SetScrollInfo(HWND window, int32_t bar, const SCROLLINFO* info, bool redraw) {
    Bar* b = barOf(window, bar);
    if (!b || !info) return 0;
    // A reversed range is skipped without failing the call, and the page and position are still
    // taken.
    if ((info->fMask & SIF_RANGE) && info->nMin <= info->nMax) {
        b->min = info->nMin;
        b->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b->page = info->nPage;
    if (info->fMask & SIF_POS) b->pos = info->nPos;
    // Clamping waits until all the fields are in, so the position is judged by the new range and
    // page: range 0..99, page 10 and position 95 store 90.
    b->pos = clamp(*b, b->pos);
    const int32_t pos = b->pos;
    redrawBar(window, bar, redraw);
    return pos;
}

bool GetScrollInfo(HWND window, int32_t bar, SCROLLINFO* info) {
    const Bar* b = barOf(window, bar);
    if (!b || !info) return false;
    // Only the fields named in fMask are written; the others keep what the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b->page;
    if (info->fMask & SIF_POS) info->nPos = b->pos;
    return true;
}

bool ScrollWindowEx(HWND window, int32_t dx, int32_t dy, const RECT* scroll, const RECT* clip,
                    RECT* update, uint32_t flags) {
    RECT area{};
    if (!GetClientRect(window, &area)) return false;
    if (scroll) area = intersect(area, *scroll);
    if (clip) area = intersect(area, *clip);
    if (flags & SW_SCROLLCHILDREN) {
        const Wnd* w = FindQuiet(window);
        // The loop walks a copy of the child list and looks each child up again, as moving one
        // window may change the list or remove another.
        for (HWND child : std::vector<HWND>(w->children)) {
            const Wnd* c = FindQuiet(child);
            if (!c) continue;
            const RECT r = c->rect;
            MoveWindow(child, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, false);
        }
    }
    const RECT strip =
        area.left < area.right && area.top < area.bottom ? uncovered(area, dx, dy) : RECT{};
    if (update) *update = strip;
    // The strip is passed even when empty; a null pointer here would mean the whole client area.
    if (flags & SW_INVALIDATE) InvalidateRect(window, &strip, flags & SW_ERASE);
    return true;
}

}  // namespace gui

// Scroll bars of a window (its standard bars, or the window itself when it is a scroll bar
// control) and scrolling its client area. GUI thread, like the rest of the window tree.
//
// A bar keeps its range, page and position; the position stays within min..max - page + 1 (or
// min..max without a page). The layer draws the bars (arrows, a track, a thumb as long as the
// page is a part of the range) and tracks the mouse on them: a press on an arrow or the track
// sends WM_HSCROLL or WM_VSCROLL at once and again while it is held (a first delay, then a
// shorter interval, by the tick), a drag of the thumb sends SB_THUMBTRACK with each new
// position, and the release sends SB_THUMBPOSITION after a drag and SB_ENDSCROLL always. A
// window's bars send to the window itself; a scroll bar control (class "SCROLLBAR", SBS_HORZ or
// SBS_VERT) sends to its parent with its own handle in lParam, and asks the parent for the
// brush of its track with WM_CTLCOLORSCROLLBAR. Nothing is sent while a bar's range leaves
// nothing to scroll.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

// Which bar: the window's horizontal or vertical bar, or the window as a control.
constexpr int32_t SB_HORZ = 0;
constexpr int32_t SB_VERT = 1;
constexpr int32_t SB_CTL = 2;
constexpr int32_t SB_BOTH = 3;

// What WM_HSCROLL and WM_VSCROLL say in their low word.
constexpr uint32_t SB_LINEUP = 0;
constexpr uint32_t SB_LINELEFT = 0;
constexpr uint32_t SB_LINEDOWN = 1;
constexpr uint32_t SB_LINERIGHT = 1;
constexpr uint32_t SB_PAGEUP = 2;
constexpr uint32_t SB_PAGELEFT = 2;
constexpr uint32_t SB_PAGEDOWN = 3;
constexpr uint32_t SB_PAGERIGHT = 3;
constexpr uint32_t SB_THUMBPOSITION = 4;
constexpr uint32_t SB_THUMBTRACK = 5;
constexpr uint32_t SB_TOP = 6;
constexpr uint32_t SB_LEFT = 6;
constexpr uint32_t SB_BOTTOM = 7;
constexpr uint32_t SB_RIGHT = 7;
constexpr uint32_t SB_ENDSCROLL = 8;

// Styles of the scroll bar control.
constexpr uint32_t SBS_HORZ = 0x0000;
constexpr uint32_t SBS_VERT = 0x0001;

// What a SCROLLINFO carries.
constexpr uint32_t SIF_RANGE = 0x0001;
constexpr uint32_t SIF_PAGE = 0x0002;
constexpr uint32_t SIF_POS = 0x0004;
constexpr uint32_t SIF_ALL = 0x0007;

struct SCROLLINFO {
    uint32_t cbSize;
    uint32_t fMask;
    int32_t nMin;
    int32_t nMax;
    uint32_t nPage;
    int32_t nPos;
};

// ScrollWindowEx flags.
constexpr uint32_t SW_SCROLLCHILDREN = 0x0001;
constexpr uint32_t SW_INVALIDATE = 0x0002;
constexpr uint32_t SW_ERASE = 0x0004;

// Shows or hides the window's bars (SB_HORZ, SB_VERT, SB_BOTH): the client area changes and
// WM_SIZE says so.
bool ShowScrollBar(HWND window, int32_t bar, bool show);
bool SetScrollRange(HWND window, int32_t bar, int32_t min, int32_t max, bool redraw);
bool GetScrollRange(HWND window, int32_t bar, int32_t* min, int32_t* max);
// Answers the position before.
int32_t SetScrollPos(HWND window, int32_t bar, int32_t pos, bool redraw);
int32_t GetScrollPos(HWND window, int32_t bar);
// Sets what fMask names; answers the position after.
int32_t SetScrollInfo(HWND window, int32_t bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND window, int32_t bar, SCROLLINFO* info);

// Scrolls the part of the client area inside both rectangles (null: the whole client) by dx
// and dy. SW_SCROLLCHILDREN moves the children too; SW_INVALIDATE invalidates the uncovered
// strip (SW_ERASE with erasing); update, when given, receives that strip.
bool ScrollWindowEx(HWND window, int32_t dx, int32_t dy, const RECT* scroll, const RECT* clip,
                    RECT* update, uint32_t flags);

}  // namespace gui

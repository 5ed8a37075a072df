// The widget scroll bar: a "SCROLLBAR" control placed along a rectangle's edge, its requests
// turned into clamped positions and "scroll" events for its widget.
#include "window/xul/wscroll.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/gui/scroll.h"
#include "platform/os/debugout.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/metrics.h"

CWScrollBar::CWScrollBar(CReceiver* parent, TPtr<CRect> rect, uint32_t attributes, CWidget* widget)
    : CWindow(parent, rect, attributes | WDW_SCROLLBAR | WDW_CHILD, ""), widget(widget) {
    SetTypeCode(kType);
    // The base class received the whole rectangle; this narrows it to the strip along the edge,
    // going by the orientation in the attributes.
    Move(rect);
    SetClassName("SCROLLBAR");
}

bool CWScrollBar::Open() {
    if (!CWindow::Open()) return false;
    // SetInfo before this point could only store its numbers, so they are brought to the new
    // control here.
    showInfo(false);
    return true;
}

void CWScrollBar::showInfo(bool redraw) {
    if (!GetWindowPtr()) return;
    // The highest position is range less page: range 100 and page 20 give 0 .. 80, and a page
    // larger than the range gives 0. The 64-bit difference cannot overflow.
    const int64_t most = std::max<int64_t>(0, int64_t(range) - page);
    gui::SetScrollRange(GetWindowPtr(), gui::SB_CTL, 0, int32_t(std::min<int64_t>(most, INT32_MAX)),
                        redraw);
    // The position follows the range, because a native scroll bar limits a position to the range
    // it has at that moment.
    gui::SetScrollPos(GetWindowPtr(), gui::SB_CTL, position, redraw);
}

// Sends no "scroll" event. The position is stored as given, so callers pass one within 0 .. range
// - page; only scroll() clamps.
void CWScrollBar::SetInfo(int32_t newRange, int32_t newPage, int32_t newPosition) {
    range = newRange;
    page = newPage;
    position = newPosition;
    showInfo(false);
}

void CWScrollBar::Move(TPtr<CRect> rect) {
    if (!rect) return;
    TPtr<CMetrics> metrics = new CMetrics;
    TPtr<CRect> strip;
    if (GetAttributes() & WDW_HSCROLL) {
        const int32_t thick = metrics->SzYHScrollBar();
        // With left 10, top 20, width 200, height 100 and a thickness of 16, the horizontal strip
        // starts at 10, 104 and is 200 by 16; the vertical one starts at 194, 20 and is 16 by 100.
        strip = new CRect(rect->Left(), rect->Top() + rect->High() - thick, rect->Wide(), thick);
    } else {
        const int32_t thick = metrics->SzXVScrollBar();
        strip = new CRect(rect->Left() + rect->Wide() - thick, rect->Top(), thick, rect->High());
    }
    CWindow::MoveWindow(strip);
}

int64_t CWScrollBar::requestDelta(CEvent* event) const {
    // Thumb positions come only from processors that report them (any this system runs on).
    const bool thumb = System::IdentProcessor() > 4;
    switch (event->GetMods()) {
        case gui::SB_LINEUP: return -1;
        case gui::SB_LINEDOWN: return 1;
        // Widened before the sign changes, so that no page value overflows.
        case gui::SB_PAGEUP: return -int64_t(page);
        case gui::SB_PAGEDOWN: return page;
        case gui::SB_THUMBPOSITION:
        // A thumb request names a position, not a step: at position 40 a thumb at 55 gives 15,
        // which scroll() adds back to reach 55.
        case gui::SB_THUMBTRACK: return thumb ? int64_t(int32_t(event->GetArg())) - position : 0;
        default: return 0;
    }
}

bool CWScrollBar::onHScroll(CEvent* event) {
    scrollH(requestDelta(event));
    return true;
}

bool CWScrollBar::onVScroll(CEvent* event) {
    scrollV(requestDelta(event));
    return true;
}

void CWScrollBar::scrollH(int64_t delta) { scroll(delta, WDE_HSCROLL); }

void CWScrollBar::scrollV(int64_t delta) { scroll(delta, WDE_VSCROLL); }

void CWScrollBar::scroll(int64_t delta, uint32_t code) {
    if (delta == 0) return;
    const int64_t most = range > page ? int64_t(range) - page : 0;
    // Range 100, page 20, position 75 and a delta of 20 give 95, clamped to 80.
    position = int32_t(std::clamp<int64_t>(int64_t(position) + delta, 0, most));
    // A native scroll bar control does not keep its thumb at a new place by itself; it has to be
    // told.
    if (GetWindowPtr()) gui::SetScrollPos(GetWindowPtr(), gui::SB_CTL, position, true);
    char line[64];
    std::snprintf(line, sizeof line, "position = %d\n", position);
    os::DebugOutput(line);
    if (!widget) return;
    TPtr<CUIEvent> event = new CUIEvent;
    // The detail has room for 16 bits of the position: 70000 arrives as 4464. The event goes out
    // last, so a listener that calls GetPosition reads the new value in full.
    event->InitUIEvent("scroll", false, false,
                       int32_t((code << 16) | (uint32_t(position) & 0xFFFF)));
    widget->DispatchEvent(event.Ptr());
}

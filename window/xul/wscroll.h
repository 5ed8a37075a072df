// CWScrollBar: a native scroll-bar control that serves one widget. Widgets are no windows, so a
// widget that needs a bar makes one as a child window of its form window; the bar lies along
// the bottom (horizontal) or right (vertical) edge of the rectangle it is moved to, keeps range,
// page and position (0 .. range - page), turns the user's requests into a clamped position and
// tells its widget of every change with a DOM "scroll" event whose detail carries the window's
// scroll code in its upper half and the position's low 16 bits in its lower half; the widget
// reads the whole position from the bar (GetPosition).
//
// The bar does not count its widget: the widget closes and drops its bar before it goes. A bar
// a script makes holds its widget (HoldWidget), as the script may let the widget go first.
#pragma once
#include <cstdint>

#include "window/system/windows/window.h"
#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

class CWScrollBar : public CWindow {
    TL_TYPE(WScrollBar, CWindow)
public:
    // The attributes choose the orientation: WDW_VSCROLL vertical, WDW_HSCROLL horizontal; the
    // control is a child window of the parent. Not open.
    CWScrollBar(CReceiver* parent, TPtr<CRect> rect, uint32_t attributes, CWidget* widget);

    // Opens the control with the range and position kept so far.
    bool Open() override;
    bool onHScroll(CEvent* event) override;
    bool onVScroll(CEvent* event) override;

    // Stores the three and shows them once the control exists.
    void SetInfo(int32_t range, int32_t page, int32_t position);
    // Lays the bar along the rectangle's bottom or right edge.
    void Move(TPtr<CRect> rect);
    // Moves the position by delta, clamped, and tells the widget; nothing for 0.
    void scrollH(int64_t delta);
    void scrollV(int64_t delta);

    int32_t GetRange() const { return range; }
    int32_t GetPage() const { return page; }
    int32_t GetPosition() const { return position; }
    CWidget* GetWidget() const { return widget; }
    void HoldWidget() { heldWidget = widget; }

private:
    // The delta of a scroll request (the code in the event's modifiers, the thumb in its
    // argument).
    int64_t requestDelta(CEvent* event) const;
    void scroll(int64_t delta, uint32_t code);
    void showInfo(bool redraw);

    CWidget* widget;
    TPtr<CWidget> heldWidget;
    int32_t range = 0;
    int32_t page = 0;
    int32_t position = 0;
};

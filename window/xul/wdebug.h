// CWDebug: the small window that a right-button press opens over a widget in debug mode. It
// shows a snapshot of the widget: its id, tag, box kind and orientation, flags and edge, flex,
// place, size and minimum size, and its font; it repaints only when the window system asks.
// The widget holds the window and closes it at the release, or when the widget goes.
#pragma once
#include <string>
#include <vector>

#include "window/system/windows/window.h"
#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

class CWDebug : public CWindow {
    TL_TYPE(WDebug, CWindow)
public:
    // The widget is the one described; it outlives the window.
    CWDebug(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title,
            CWidget* widget);

    bool paint(TPtr<CCanvas> canvas) override;

    // The lines the window shows, with an empty text where a blank line stands.
    std::vector<std::string> Lines() const;

private:
    CWidget* widget;
};

// Widgets as scripts make and drive them (internal to the bindings). A widget lives in the
// window it is made for and reads it from its first step on: without one a script's widget is
// none. Painting needs a canvas: without one a widget paints nothing and answers false. Sizes
// are held within the range the layout adds positions and lengths in.
#pragma once
#include <utility>

#include "language/bindings/binding.h"
#include "window/system/windows/window.h"
#include "window/xul/widget.h"

namespace binding {

// Lays the widget out at a size held within the layout's range (CWidget::clampLength).
template <typename W>
void SizeWidget(W& widget, int32_t wide, int32_t high) {
    widget.SetSize(CWidget::clampLength(wide), CWidget::clampLength(high));
}

// A new widget of class W in the window, or nil without a window.
template <typename W, typename... P>
W* NewWidgetOf(CWindow* window, const char* tag, P... rest) {
    return window ? MakeNew<W>(window, tag, rest...) : nullptr;
}

template <typename W>
bool PaintWidget(W& widget, TPtr<CCanvas> canvas) {
    return canvas && widget.paint(std::move(canvas));
}

}  // namespace binding

// Widgets as scripts make and drive them (internal to the bindings). A widget lives in the
// window it is made for and reads it from its first step on: without one a script's widget is
// none. Painting needs a canvas: without one a widget paints nothing and answers false.
#pragma once
#include <utility>

#include "language/bindings/binding.h"
#include "window/system/windows/window.h"
#include "window/xul/widget.h"

namespace binding {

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

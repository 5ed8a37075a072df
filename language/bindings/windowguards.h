// Windows as scripts make and open them (internal to the bindings). A window reads the
// application when it is made and when it opens, a child window needs a parent when it is made,
// and the window system makes a child window only inside an open parent window: without them a
// script's window is none, or does not open.
#pragma once
#include <utility>

#include "language/bindings/binding.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace binding {

// A new window of class W, or nil while there is no application.
template <typename W, typename... P>
W* NewWindowOf(P... arguments) {
    return CApplication::App() ? MakeNew<W>(std::move(arguments)...) : nullptr;
}

// A new window of class W at a place, with the attributes and what else its class takes; nil
// while there is no application, or for a child window (by its attributes or by its class,
// which adds those given) without a parent.
template <typename W, uint32_t added, typename Parent, typename... P>
W* NewPlacedWindow(Parent parent, TPtr<CRect> place, uint32_t attributes, P... rest) {
    if (!CApplication::App() || (!parent && ((attributes | added) & WDW_CHILD))) return nullptr;
    return MakeNew<W>(parent, std::move(place), attributes, std::move(rest)...);
}

// Opens the window (its class's own Open) when it can be opened; false otherwise.
bool OpenWindow(CWindow& window);

}  // namespace binding

/*
 * Checks the application, and for a child window an open parent, before handing over to the
 * window's Open.
 */
#include "language/bindings/windowguards.h"

namespace binding {

bool OpenWindow(CWindow& window) {
    if (!CApplication::App()) return false;
    if (window.GetAttributes() & WDW_CHILD) {
        // The cast gives null both for no parent and for a parent that is not a window, so one
        // test covers both.
        const auto* parent = dynamic_cast<CWindow*>(window.Parent());
        if (!parent || !parent->GetWindowPtr()) return false;
    }
    return window.Open();
}

}  // namespace binding

// The window classes the layer itself offers, registered before the first window is made.
#include "platform/gui/scrollbar.h"
#include "platform/gui/wintable.h"

namespace gui::detail {

void RegisterSystemClasses() {
    static const bool registered = [] {
        RegisterScrollBarClass();
        return true;
    }();
    (void)registered;
}

}  // namespace gui::detail

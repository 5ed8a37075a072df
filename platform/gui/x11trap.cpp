#include "platform/gui/x11trap.h"
#include "platform/gui/x11lib.h"

#include <mutex>

namespace gui {
namespace {

// Xlib reports a failed request to one process-wide handler that takes no data of ours, so the
// trap keeps its state here, under a lock.
std::mutex trapLock;
::Display* trapped = nullptr;
unsigned long trapFrom = 0;
bool trapFailed = false;
XErrorHandler previousHandler = nullptr;

int TrapError(::Display* display, XErrorEvent* error) {
    if (display != trapped || error->serial < trapFrom) {
        return previousHandler ? previousHandler(display, error) : 0;
    }
    trapFailed = true;
    return 0;
}

}  // namespace

bool Trapped(::Display* display, const std::function<void()>& requests) {
    const std::lock_guard lock(trapLock);
    trapped = display;
    trapFrom = NextRequest(display);
    trapFailed = false;
    previousHandler = XSetErrorHandler(TrapError);
    requests();
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    trapped = nullptr;
    return !trapFailed;
}

}  // namespace gui

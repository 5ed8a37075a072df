// Checks shared by the shims of the window modules that take events (internal to the
// bindings).
#pragma once
#include "window/system/events/event.h"

namespace binding {

// Whether a handler may be given the event: there is one, and its receiver is a receiver, as
// the handlers that look script procedures up on it need.
bool Deliverable(const CEvent* event);

}  // namespace binding

#include "language/bindings/eventguards.h"

#include "window/system/events/receiver.h"

namespace binding {

bool Deliverable(const CEvent* event) {
    return event && dynamic_cast<CReceiver*>(event->Receiver()) != nullptr;
}

}  // namespace binding

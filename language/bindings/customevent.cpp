// Module "CCUSTOMEVENT": the event of an application's own type, CCustomEvent. The event
// holds its detail object counted, so a script that drops its own reference still reads it.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CustomEventBind = Bind<CCustomEvent>;

const aSlot kCustomEventSlots[] = {
    CustomEventBind::New<>(),
    CustomEventBind::Ima(),
    CustomEventBind::IAm(),
    CustomEventBind::Isa(),
    CustomEventBind::Proc<&CCustomEvent::InitCustomEventNS>("InitCustomEventNS"),
    CustomEventBind::Fn<&CCustomEvent::Detail>("Detail"),
};

}  // namespace

const aTable kCustomEventTable = CustomEventBind::Table(kCustomEventSlots);

// Module "CDOMEVENT": the plain DOM event, CDOMEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DOMEventBind = Bind<CDOMEvent>;

// New<>() takes no arguments, so the event's name and its bubbling and cancelable flags come in
// through InitEvent, which under DOM rules belongs before dispatch. The three members that act on
// the event, InitEvent, StopPropagation and PreventDefault, are bound with Proc, the seven readers
// with Fn.
const aSlot kDOMEventSlots[] = {
    DOMEventBind::New<>(),
    DOMEventBind::Ima(),
    DOMEventBind::IAm(),
    DOMEventBind::Isa(),
    DOMEventBind::Proc<&CDOMEvent::InitEvent>("InitEvent"),
    DOMEventBind::Fn<&CDOMEvent::Type>("Type"),
    DOMEventBind::Fn<&CDOMEvent::Target>("Target"),
    DOMEventBind::Fn<&CDOMEvent::CurrentTarget>("CurrentTarget"),
    DOMEventBind::Fn<&CDOMEvent::EventPhase>("EventPhase"),
    DOMEventBind::Fn<&CDOMEvent::Bubbles>("Bubbles"),
    DOMEventBind::Fn<&CDOMEvent::Cancelable>("Cancelable"),
    DOMEventBind::Fn<&CDOMEvent::TimeStamp>("TimeStamp"),
    DOMEventBind::Proc<&CDOMEvent::StopPropagation>("StopPropagation"),
    DOMEventBind::Proc<&CDOMEvent::PreventDefault>("PreventDefault"),
};

}  // namespace

const aTable kDOMEventTable = DOMEventBind::Table(kDOMEventSlots);

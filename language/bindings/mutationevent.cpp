// Module "CMUTATIONEVENT": the mutation event, CMutationEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using MutationEventBind = Bind<CMutationEvent>;

// The constructor row takes no arguments, so a script passes the event's details through
// InitMutationEvent afterwards. That row is a Proc and hands no result back, while the Fn rows
// answer what their members return.
const aSlot kMutationEventSlots[] = {
    MutationEventBind::New<>(),
    MutationEventBind::Ima(),
    MutationEventBind::IAm(),
    MutationEventBind::Isa(),
    MutationEventBind::Proc<&CMutationEvent::InitMutationEvent>("InitMutationEvent"),
    MutationEventBind::Fn<&CMutationEvent::RelatedNode>("RelatedNode"),
    MutationEventBind::Fn<&CMutationEvent::PrevValue>("PrevValue"),
    MutationEventBind::Fn<&CMutationEvent::NewValue>("NewValue"),
    MutationEventBind::Fn<&CMutationEvent::AttrName>("AttrName"),
    MutationEventBind::Fn<&CMutationEvent::AttrChange>("AttrChange"),
};

}  // namespace

// Stands outside the unnamed namespace so that other files can name it. A const has external
// linkage only when an extern declaration comes before it.
const aTable kMutationEventTable = MutationEventBind::Table(kMutationEventSlots);

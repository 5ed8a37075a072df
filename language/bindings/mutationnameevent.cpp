// Module "CMUTATIONNAMEEVENT": the event of a renamed node, CMutationNameEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using MutationNameEventBind = Bind<CMutationNameEvent>;

// The member and its quoted name are independent: renaming the C++ member stops this from
// compiling, while changing only the text still compiles and alters the name that scripts must
// call.
const aSlot kMutationNameEventSlots[] = {
    MutationNameEventBind::New<>(),
    MutationNameEventBind::Ima(),
    MutationNameEventBind::IAm(),
    MutationNameEventBind::Isa(),
    MutationNameEventBind::Proc<&CMutationNameEvent::InitMutationNameEvent>(
        "InitMutationNameEvent"),
    MutationNameEventBind::Fn<&CMutationNameEvent::RelatedNode>("RelatedNode"),
    MutationNameEventBind::Fn<&CMutationNameEvent::PrevNodeName>("PrevNodeName"),
};

}  // namespace

// Built from the array above, which has to be defined first.
const aTable kMutationNameEventTable = MutationNameEventBind::Table(kMutationNameEventSlots);

// Module "CEVENTGROUP": a receiver that hands every event to each of its subscribers,
// CEventGroup.
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using GroupBind = Bind<CEventGroup>;

bool groupOnEvent(CEventGroup& group, CEvent* event) {
    return Deliverable(event) && group.OnEvent(event);
}

const aSlot kEventGroupSlots[] = {
    GroupBind::New<CReceiver*>(),
    GroupBind::Ima(),
    GroupBind::IAm(),
    GroupBind::Isa(),
    GroupBind::Fn<&CEventGroup::Subscribe>("Subscribe"),
    GroupBind::Fn<&CEventGroup::UnSubscribe>("UnSubscribe"),
    GroupBind::Via<&groupOnEvent>("OnEvent"),
};

}  // namespace

const aTable kEventGroupTable = GroupBind::Table(kEventGroupSlots);

// Module "CHARTBEAT": the heartbeat that watches named objects, CHartbeat. It has no identity
// procedures.
#include "window/system/graphics/hartbeat.h"
#include "base/core/strings.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using HartbeatBind = Bind<CHartbeat>;

// An item needs a name and an object to call back.
bool hartbeatInsert(CHartbeat& hartbeat, const char* name, TPtr<CAtom> target, uint32_t arg,
                    beatType type, int16_t ticksPerBeat) {
    return !StrEmpty(name) && target &&
           hartbeat.Insert(name, std::move(target), arg, type, ticksPerBeat);
}

bool hartbeatOnEvent(CHartbeat& hartbeat, CEvent* event) {
    return Deliverable(event) && hartbeat.OnEvent(event);
}

const aSlot kHartbeatSlots[] = {
    HartbeatBind::New<CTimers*>(),
    HartbeatBind::Fn<&CHartbeat::Touch>("Touch"),
    HartbeatBind::Fn<&CHartbeat::Find>("Find"),
    HartbeatBind::Via<&hartbeatInsert>("Insert"),
    HartbeatBind::Fn<&CHartbeat::Remove>("Remove"),
    HartbeatBind::Via<&hartbeatOnEvent>("OnEvent"),
};

}  // namespace

const aTable kHartbeatTable = HartbeatBind::Table(kHartbeatSlots);

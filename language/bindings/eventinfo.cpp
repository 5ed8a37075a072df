// Module "CEVENTINFO": the copy of the event being handled that the system object publishes,
// CEventInfo. It has no constructor. Its receiver and sender read nil once they went; its window
// and argument words read as the event's do (eventguards.h): numbers cross, addresses read 0.
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/system.h"

using namespace binding;

namespace {

using EventInfoBind = Bind<CEventInfo>;

uintptr_t eventInfoMessage(CEventInfo& info) { return WindowWord(info.Message()); }

uintptr_t eventInfoArg(CEventInfo& info) { return ArgNumber(info); }

const aSlot kEventInfoSlots[] = {
    EventInfoBind::Ima(),
    EventInfoBind::IAm(),
    EventInfoBind::Isa(),
    EventInfoBind::Fn<&CEventInfo::Receiver>("Receiver"),
    EventInfoBind::Fn<&CEventInfo::Sender>("Sender"),
    EventInfoBind::Via<&eventInfoMessage>("Message"),
    EventInfoBind::Fn<&CEventInfo::What>("What"),
    EventInfoBind::Via<&eventInfoArg>("Arg"),
    EventInfoBind::Fn<&CEventInfo::When>("When"),
    EventInfoBind::Fn<&CEventInfo::Key>("Key"),
    EventInfoBind::Fn<&CEventInfo::Modifiers>("Modifiers"),
    EventInfoBind::Fn<&CEventInfo::ClickCount>("ClickCount"),
    EventInfoBind::Fn<&CEventInfo::Where>("Where"),
};

}  // namespace

const aTable kEventInfoTable = EventInfoBind::Table(kEventInfoSlots);

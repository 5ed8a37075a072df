// Module "CEVENTINFO": the copy of the event being handled that the system object publishes,
// CEventInfo. It has no constructor. Its receiver and sender read nil once they went; an
// argument word that holds an address (a text reply, the receiver or the sender, or any value
// wider than a script's number) reads 0.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"

using namespace binding;

namespace {

using EventInfoBind = Bind<CEventInfo>;

uintptr_t eventInfoArg(CEventInfo& info) {
    const uintptr_t arg = info.Arg();
    if ((info.Modifiers() & WDK_REPLYTEXT) || arg > UINT32_MAX) return 0;
    if (arg && (arg == uintptr_t(info.Receiver()) || arg == uintptr_t(info.Sender()))) return 0;
    return arg;
}

const aSlot kEventInfoSlots[] = {
    EventInfoBind::Ima(),
    EventInfoBind::IAm(),
    EventInfoBind::Isa(),
    EventInfoBind::Fn<&CEventInfo::Receiver>("Receiver"),
    EventInfoBind::Fn<&CEventInfo::Sender>("Sender"),
    EventInfoBind::Fn<&CEventInfo::Message>("Message"),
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

// Module "CCOMMAND": a command code and argument bound to a receiver, CCommand. The procedures
// from SetReceiver on are virtual: on a timer, a menu item or an accelerator they run that
// class's own. A receiver a script gives the command is held by it. An argument that holds an
// address (a menu entry's stored value or payload) reads as 0 (eventguards.h).
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using CommandBind = Bind<CCommand>;

CCommand* newCommand(CReceiver* receiver, uint32_t command, uintptr_t arg, EnableFlag enable) {
    CCommand* made = MakeNew<CCommand>(receiver, command, arg, enable);
    if (made) HoldReceiver(*made);
    return made;
}

CCommand* newCommandCopy(TPtr<CCommand> other) {
    CCommand* made = other ? MakeNew<CCommand>(std::move(other)) : nullptr;
    if (made) HoldReceiver(*made);
    return made;
}

void commandSetReceiver(CCommand& command, CReceiver* receiver) {
    command.SetReceiver(receiver);
    HoldReceiver(command);
}

uintptr_t commandGetArg(CCommand& command) { return ArgNumber(command); }

const aSlot kCommandSlots[] = {
    CommandBind::New<>(),
    CommandBind::Make<&newCommand>(),
    CommandBind::Make<&newCommandCopy>(),
    CommandBind::Ima(),
    CommandBind::IAm(),
    CommandBind::Isa(),
    CommandBind::Static<&CCommand::Translate>("Translate"),
    CommandBind::Via<&commandSetReceiver>("SetReceiver"),
    CommandBind::Fn<&CCommand::GetReceiver>("GetReceiver"),
    CommandBind::Proc<&CCommand::SetCommand>("SetCommand"),
    CommandBind::Fn<&CCommand::GetCommand>("GetCommand"),
    CommandBind::Proc<&CCommand::SetArg>("SetArg"),
    CommandBind::Via<&commandGetArg>("GetArg"),
    CommandBind::Proc<&CCommand::SetEnable>("SetEnable"),
    CommandBind::Fn<&CCommand::GetEnable>("GetEnable"),
    CommandBind::Fn<&CCommand::IsEnabled>("IsEnabled"),
};

}  // namespace

const aTable kCommandTable = CommandBind::Table(kCommandSlots);

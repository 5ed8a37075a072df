// Module "CWCOMMAND": a command for a DOM node, CWCommand: the node (held), a text, an argument
// word and an enable state. On a widget timer the timer's own members run.
#include <utility>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/xul/wtimers.h"

using namespace binding;

namespace {

using WCommandBind = Bind<CWCommand>;

// A copy needs a command to copy.
CWCommand* newWCommandCopy(CWCommand* other) { return other ? MakeNew<CWCommand>(other) : nullptr; }

const aSlot kWCommandSlots[] = {
    WCommandBind::New<>(),
    WCommandBind::New<CNode*, const char*, uint32_t, EnableFlag>(),
    WCommandBind::Make<&newWCommandCopy>(),
    WCommandBind::Ima(),
    WCommandBind::IAm(),
    WCommandBind::Isa(),
    WCommandBind::Fn<&CWCommand::SetReceiver>("SetReceiver"),
    WCommandBind::Fn<&CWCommand::GetReceiver>("GetReceiver"),
    WCommandBind::Fn<&CWCommand::SetCommand>("SetCommand"),
    WCommandBind::Fn<&CWCommand::GetCommand>("GetCommand"),
    WCommandBind::Fn<&CWCommand::SetArg>("SetArg"),
    WCommandBind::Fn<&CWCommand::GetArg>("GetArg"),
    WCommandBind::Fn<&CWCommand::SetEnable>("SetEnable"),
    WCommandBind::Fn<&CWCommand::GetEnable>("GetEnable"),
    WCommandBind::Fn<&CWCommand::IsEnabled>("IsEnabled"),
};

}  // namespace

const aTable kWCommandTable = WCommandBind::Table(kWCommandSlots);

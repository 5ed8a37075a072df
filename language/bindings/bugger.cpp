// Module "CBUGGER": the debugger's receiver, CBugger, whose break hook scripts ask; the hook is
// virtual, so a derived class's answer is the one a script gets.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/session/bugger.h"

using namespace binding;

namespace {

using BuggerBind = Bind<CBugger>;

const aSlot kBuggerSlots[] = {
    BuggerBind::New<>(),
    BuggerBind::Ima(),
    BuggerBind::IAm(),
    BuggerBind::Isa(),
    BuggerBind::Fn<&CBugger::Break>("Break"),
};

}  // namespace

const aTable kBuggerTable = BuggerBind::Table(kBuggerSlots);

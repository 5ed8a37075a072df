// Module "CWTIMERS": the process's one list of widget timers, CWTimers, which fires the timers
// that are due when a script polls it.
//
// The main program makes the list at start-up, and there is one at a time: a script that makes
// one gets the process's list, and a new one only while there is none.
#include "window/xul/wtimers.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using WTimersBind = Bind<CWTimers>;

CWTimers* newWTimers() {
    CWTimers* existing = CWTimers::TheWTimers();
    return existing ? existing : MakeNew<CWTimers>();
}

const aSlot kWTimersSlots[] = {
    WTimersBind::Make<&newWTimers>(),
    WTimersBind::Ima(),
    WTimersBind::IAm(),
    WTimersBind::Isa(),
    WTimersBind::Fn<&CWTimers::PostTicks>("PostTicks"),
    WTimersBind::Fn<&CWTimers::InsertTimer>("InsertTimer"),
    WTimersBind::Fn<&CWTimers::RemoveTimer>("RemoveTimer"),
};

}  // namespace

const aTable kWTimersTable = WTimersBind::Table(kWTimersSlots);

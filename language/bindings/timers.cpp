// Module "CTIMERS": a list of timers, CTimers, such as the one the system object holds and the
// main loop polls.
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/command.h"
#include "window/system/events/event.h"

using namespace binding;

namespace {

using TimersBind = Bind<CTimers>;

bool timersPostTicks(CTimers& timers) { return CEvent::eventQ && timers.PostTicks(); }

// A timer lies in one list at a time: one that a list has already (this one, the system's, or
// any other, even as its only item) would tie two lists into one.
TPtr<CTimer> timersInsertTimer(CTimers& timers, TPtr<CTimer> timer) {
    if (!MayJoin(timer.Ptr())) return TPtr<CTimer>();
    return timers.InsertTimer(std::move(timer));
}

const aSlot kTimersSlots[] = {
    TimersBind::New<>(),
    TimersBind::Ima(),
    TimersBind::IAm(),
    TimersBind::Isa(),
    TimersBind::Via<&timersPostTicks>("PostTicks"),
    TimersBind::Via<&timersInsertTimer>("InsertTimer"),
    TimersBind::Fn<&CTimers::RemoveTimer>("RemoveTimer"),
};

}  // namespace

const aTable kTimersTable = TimersBind::Table(kTimersSlots);

// Module "CTIMERS": a list of timers, CTimers, such as the one the system object holds and the
// main loop polls.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"

using namespace binding;

namespace {

using TimersBind = Bind<CTimers>;

bool timersPostTicks(CTimers& timers) { return CEvent::eventQ && timers.PostTicks(); }

// A timer lies in one list at a time: one the list or the system's list has already, or one
// linked into another, would tie two lists into one.
TPtr<CTimer> timersInsertTimer(CTimers& timers, TPtr<CTimer> timer) {
    if (!timer || timer->NextRaw() || timer->PrevRaw() || timers.FindFirst(timer.Ptr())) {
        return TPtr<CTimer>();
    }
    CSystem* system = CSystem::GetInstance();
    const TPtr<CTimers> polled = system ? system->Timers() : TPtr<CTimers>();
    if (polled && polled.Ptr() != &timers && polled->FindFirst(timer.Ptr())) return TPtr<CTimer>();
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

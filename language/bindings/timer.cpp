// Module "CTIMER": a command that the main loop fires periodically, CTimer. A receiver a script
// gives the timer is held by it; it posts only where the start-up made the queue.
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using TimerBind = Bind<CTimer>;

CTimer* newTimer(CReceiver* receiver, uint32_t command, uint32_t interval, uintptr_t arg) {
    CTimer* made = MakeNew<CTimer>(receiver, command, interval, arg);
    if (made) HoldReceiver(*made);
    return made;
}

CTimer* newCountedTimer(CReceiver* receiver, uint32_t command, uint32_t final, uint32_t interval,
                        uint32_t count, uintptr_t arg, EnableFlag enable) {
    CTimer* made = MakeNew<CTimer>(receiver, command, final, interval, count, arg, enable);
    if (made) HoldReceiver(*made);
    return made;
}

bool timerPostTick(CTimer& timer) { return CEvent::eventQ && timer.PostTick(); }

const aSlot kTimerSlots[] = {
    TimerBind::Static<&CTimer::TheTime>("TheTime"),
    TimerBind::Make<&newTimer>(),
    TimerBind::Make<&newCountedTimer>(),
    TimerBind::Ima(),
    TimerBind::IAm(),
    TimerBind::Isa(),
    TimerBind::Fn<&CTimer::SetInterval>("SetInterval"),
    TimerBind::Fn<&CTimer::GetInterval>("GetInterval"),
    TimerBind::Fn<&CTimer::SetRepeat>("SetRepeat"),
    TimerBind::Fn<&CTimer::GetRepeat>("GetRepeat"),
    TimerBind::Proc<&CTimer::SetEnable>("SetEnable"),
    TimerBind::Fn<&CTimer::Restart>("Restart"),
    TimerBind::Via<&timerPostTick>("PostTick"),
};

}  // namespace

const aTable kTimerTable = TimerBind::Table(kTimerSlots);

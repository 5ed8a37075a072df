// Module "CTIMEREVENT": the DOM mouse event a widget timer sends, CTimerEvent. Its type code is
// shared with other small classes; the class itself is tested, so an object of another of them
// is refused as the receiver.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/xul/wtimers.h"

using namespace binding;

namespace {

using TimerEventBind = Bind<CTimerEvent>;

const aSlot kTimerEventSlots[] = {
    TimerEventBind::New<>(),
    TimerEventBind::Ima(),
    TimerEventBind::IAm(),
    TimerEventBind::Isa(),
    TimerEventBind::Proc<&CTimerEvent::InitTimerEvent>("InitTimerEvent"),
};

}  // namespace

const aTable kTimerEventTable = TimerEventBind::Table(kTimerEventSlots);

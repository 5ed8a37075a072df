// Module "CWTIMER": a widget timer, CWTimer, which sends its receiver node a DOM event every
// interval, a number of times, when the process's list of widget timers is polled.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/xul/wtimers.h"

using namespace binding;

namespace {

using WTimerBind = Bind<CWTimer>;

const aSlot kWTimerSlots[] = {
    WTimerBind::Static<&CWTimer::TheTime>("TheTime"),
    WTimerBind::New<CNode*, const char*, const char*, uint32_t, uint32_t, uint32_t, EnableFlag>(),
    WTimerBind::Ima(),
    WTimerBind::IAm(),
    WTimerBind::Isa(),
    WTimerBind::Fn<&CWTimer::SetInterval>("SetInterval"),
    WTimerBind::Fn<&CWTimer::GetInterval>("GetInterval"),
    WTimerBind::Fn<&CWTimer::SetCount>("SetCount"),
    WTimerBind::Fn<&CWTimer::GetCount>("GetCount"),
    WTimerBind::Fn<&CWTimer::SetEnable>("SetEnable"),
    WTimerBind::Fn<&CWTimer::Restart>("Restart"),
    WTimerBind::Fn<&CWTimer::PostTick>("PostTick"),
};

}  // namespace

const aTable kWTimerTable = WTimerBind::Table(kWTimerSlots);

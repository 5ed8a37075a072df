// Module "CCRITICALSECTION": re-entrant locks.
#include "base/core/sync.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CriticalSectionBind = Bind<CCriticalSection>;

const aSlot kCriticalSectionSlots[] = {
    CriticalSectionBind::New<>(),
    CriticalSectionBind::Ima(),
    CriticalSectionBind::IAm(),
    CriticalSectionBind::Isa(),
    CriticalSectionBind::Fn<&CCriticalSection::Enter>("Enter"),
    // A script may leave a section it does not hold: that is logged and ignored, where the
    // plain Leave would stop the process.
    CriticalSectionBind::Proc<&CCriticalSection::LeaveIfHeld>("Leave"),
};

}  // namespace

const aTable kCriticalSectionTable = CriticalSectionBind::Table(kCriticalSectionSlots);

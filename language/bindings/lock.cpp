// Module "CLOCK": a critical section held while the lock object lives.
#include "base/core/sync.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using LockBind = Bind<CLock>;

// A lock needs a section to hold: nil without one.
CLock* newLock(TPtr<CCriticalSection> section) {
    return section ? new CLock(std::move(section)) : nullptr;
}

const aSlot kLockSlots[] = {
    LockBind::Make<&newLock>(),
    LockBind::Ima(),
    LockBind::IAm(),
    LockBind::Isa(),
};

}  // namespace

const aTable kLockTable = LockBind::Table(kLockSlots);

// Module "CSEMAPHORE": counting semaphores.
#include "base/core/sync.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SemaphoreBind = Bind<CSemaphore>;

// Counts no semaphore can have would stop the process in the class: nil instead.
CSemaphore* newSemaphore(int16_t initial, int16_t maximum) {
    const bool possible = maximum > 0 && initial >= 0 && initial <= maximum;
    return possible ? new CSemaphore(initial, maximum) : nullptr;
}

// Scripts get the release's outcome as a number: 0 when the count was at its maximum.
struct aReleaseCount {
    static constexpr const char* kText = "#";
    static void Push(aVar*& sp, bool released) { pushInt(sp, released ? 1 : 0); }
};

const aSlot kSemaphoreSlots[] = {
    SemaphoreBind::Make<&newSemaphore>(),
    SemaphoreBind::Ima(),
    SemaphoreBind::IAm(),
    SemaphoreBind::Isa(),
    SemaphoreBind::Fn<Pick<uint32_t()>(&CSemaphore::Wait)>("Wait"),
    SemaphoreBind::Fn<&CSemaphore::Release, aReleaseCount>("Release"),
};

}  // namespace

const aTable kSemaphoreTable = SemaphoreBind::Table(kSemaphoreSlots);

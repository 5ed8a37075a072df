// Modules "CACCELERATOR" and "CACCELS": a key bound to a command, CAccelerator, and the
// application's table of them, CAccels. An accelerator's receiver is a link the receiver clears
// when it goes; one without a key text is none.
#include "window/system/menus/accels.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using AcceleratorBind = Bind<CAccelerator>;
using AccelsBind = Bind<CAccels>;

CAccelerator* newAccelerator(uint32_t command, const char* text, uintptr_t arg, EnableFlag enable) {
    return *text ? MakeNew<CAccelerator>(command, text, arg, enable) : nullptr;
}

CAccelerator* newAcceleratorFor(CReceiver* receiver, uint32_t command, const char* text,
                                uintptr_t arg, EnableFlag enable) {
    return *text ? MakeNew<CAccelerator>(receiver, command, text, arg, enable) : nullptr;
}

CAccelerator* newAcceleratorCopy(TPtr<CAccelerator> other) {
    return other ? MakeNew<CAccelerator>(std::move(other)) : nullptr;
}

// The event takes the accelerator's command and receiver, which it then holds.
bool accelsCommand(CAccels& accels, TPtr<CEvent> event) {
    if (!event || !accels.GetCommand(event.Ptr())) return false;
    HoldFields(*event);
    return true;
}

const aSlot kAcceleratorSlots[] = {
    AcceleratorBind::Make<&newAccelerator>(),
    AcceleratorBind::Make<&newAcceleratorFor>(),
    AcceleratorBind::Make<&newAcceleratorCopy>(),
    AcceleratorBind::Ima(),
    AcceleratorBind::IAm(),
    AcceleratorBind::Isa(),
    AcceleratorBind::Fn<&CCommand::GetCommand>("GetCommand"),
};

const aSlot kAccelsSlots[] = {
    AccelsBind::New<>(),
    AccelsBind::Ima(),
    AccelsBind::IAm(),
    AccelsBind::Isa(),
    AccelsBind::Proc<&CAccels::AccelInsert>("AccelInsert"),
    AccelsBind::Fn<&CAccels::SetEnabled>("SetEnabled"),
    AccelsBind::Via<&accelsCommand>("GetCommand"),
};

}  // namespace

const aTable kAcceleratorTable = AcceleratorBind::Table(kAcceleratorSlots);
const aTable kAccelsTable = AccelsBind::Table(kAccelsSlots);

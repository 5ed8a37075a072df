// Module "CPORT": the queues through which threads hand each other items.
#include "base/core/thread.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using PortBind = Bind<CPort>;

// A port without places would stop the process in its semaphores: nil instead.
CPort* newPort(int16_t capacity) { return capacity > 0 ? new CPort(capacity) : nullptr; }

// Nil is no item, and an item that a list holds already would be linked twice: the port's
// list takes what any list takes.
void portPost(CPort& port, TPtr<CItem> item) {
    if (MayJoin(item.Ptr())) port.Post(std::move(item));
}

const aSlot kPortSlots[] = {
    PortBind::Make<&newPort>(),
    PortBind::Ima(),
    PortBind::IAm(),
    PortBind::Isa(),
    PortBind::Fn<&CPort::Empty>("Empty"),
    PortBind::Fn<&CPort::Count>("Count"),
    PortBind::Via<&portPost>("Post"),
    PortBind::Fn<&CPort::Receive>("Receive"),
};

}  // namespace

const aTable kPortTable = PortBind::Table(kPortSlots);

// Module "CZRECEIVER": the script event receiver, CZReceiver, which runs the procedures of one
// module that a script registers for a window's event codes.
//
// The receiver keeps its runtime and its window as plain pointers, while the script's cells
// let them go after the call: a receiver a script makes holds both. It needs a module name, a
// runtime and a window; without one of them it is nil.
#include "base/core/strings.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/xul/zhndler.h"

using namespace binding;

namespace {

using ZReceiverBind = Bind<CZReceiver>;

// What a receiver a script made runs on, counted.
class aZReceiverHold : public CAtom {
public:
    aZReceiverHold(CZintra* runtime, CWindow* window) : runtime_(runtime), window_(window) {}

private:
    TPtr<CZintra> runtime_;
    TPtr<CWindow> window_;
};

CZReceiver* newZReceiver(const char* module, CZintra* runtime, CWindow* window) {
    if (StrEmpty(module) || !runtime || !window) return nullptr;
    CZReceiver* receiver = MakeNew<CZReceiver>(module, runtime, window);
    if (receiver) receiver->Hold(new aZReceiverHold(runtime, window));
    return receiver;
}

bool zreceiverOnEvent(CZReceiver& receiver, CEvent* event) {
    return Deliverable(event) && receiver.OnEvent(event);
}

const aSlot kZReceiverSlots[] = {
    ZReceiverBind::Make<&newZReceiver>(),
    ZReceiverBind::Ima(),
    ZReceiverBind::IAm(),
    ZReceiverBind::Isa(),
    ZReceiverBind::Fn<&CZReceiver::Register>("Register"),
    ZReceiverBind::Fn<&CZReceiver::UnRegister>("UnRegister"),
    ZReceiverBind::Via<&zreceiverOnEvent>("OnEvent"),
};

}  // namespace

const aTable kZReceiverTable = ZReceiverBind::Table(kZReceiverSlots);

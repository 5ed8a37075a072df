// Module "CNOTIFY": the payload that windows attach to their notifications, CNotify. A script
// gives its data words as numbers, and the payload says so (CNotify::NumberWords): no reader
// takes them for the addresses of texts or nodes.
#include "window/system/events/notify.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using NotifyBind = Bind<CNotify>;

CNotify* newNotify(CReceiver* sender, TPtr<CPoint> point, uintptr_t data1, uintptr_t data2,
                   int32_t value) {
    CNotify* notify = MakeNew<CNotify>(sender, std::move(point), reinterpret_cast<void*>(data1),
                                       reinterpret_cast<void*>(data2), value);
    if (notify) notify->SetNumberWords();
    return notify;
}

const aSlot kNotifySlots[] = {
    NotifyBind::New<>(), NotifyBind::Make<&newNotify>(),
    NotifyBind::Ima(),   NotifyBind::IAm(),
    NotifyBind::Isa(),   NotifyBind::Fn<&CNotify::Assign>("Assign"),
};

}  // namespace

const aTable kNotifyTable = NotifyBind::Table(kNotifySlots);

// Module "CTREENOTIFY": the payload of a tree window's notification, CTreeNotify, with the
// node concerned and a second (target) node; its first data word is a script's number.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/notify.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using TreeNotifyBind = Bind<CTreeNotify>;

CTreeNotify* newTreeNotify(CReceiver* sender, TPtr<CPoint> point, CTree* node, CTree* node2,
                           uintptr_t value) {
    CTreeNotify* notify = MakeNew<CTreeNotify>(sender, std::move(point), node, node2, value);
    if (notify) notify->SetNumberWords();
    return notify;
}

const aSlot kTreeNotifySlots[] = {
    TreeNotifyBind::New<>(),
    TreeNotifyBind::Make<&newTreeNotify>(),
    TreeNotifyBind::Ima(),
    TreeNotifyBind::IAm(),
    TreeNotifyBind::Isa(),
    TreeNotifyBind::Fn<Pick<void(TPtr<CTreeNotify>)>(&CTreeNotify::Assign)>("Assign"),
};

}  // namespace

const aTable kTreeNotifyTable = TreeNotifyBind::Table(kTreeNotifySlots);

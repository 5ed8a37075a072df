// Module "CNODELIST": an ordered snapshot of nodes, CNodeList. The type procedures follow the
// list's own.
#include "base/dom/nodelist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NodeListBind = Bind<CNodeList>;

const aSlot kNodeListSlots[] = {
    NodeListBind::New<>(),
    // Items that hold no node are left out, so any list may be given.
    NodeListBind::New<CList*>(),
    NodeListBind::New<TPtr<CNodeList>>(),
    NodeListBind::Fn<&CNodeList::Length>("Length"),
    NodeListBind::Fn<&CNodeList::Item>("Item"),
    NodeListBind::Ima(),
    NodeListBind::IAm(),
    NodeListBind::Isa(),
    NodeListBind::Fn<&CNodeList::Append>("Append"),
};

}  // namespace

const aTable kNodeListTable = NodeListBind::Table(kNodeListSlots);

// Module "CNAMEDNODEMAPITEM": one node of a map, CNamedNodeMapItem.
#include "base/dom/namednodemap.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NodeMapItemBind = Bind<CNamedNodeMapItem>;

// The sole constructor row takes a node, so there is no form without arguments as other modules
// have. No row replaces the node later: a script can only read it through GetNode.
const aSlot kNodeMapItemSlots[] = {
    NodeMapItemBind::New<TPtr<CNode>>(),
    NodeMapItemBind::Ima(),
    NodeMapItemBind::IAm(),
    NodeMapItemBind::Isa(),
    NodeMapItemBind::Fn<&CNamedNodeMapItem::GetNode>("GetNode"),
};

}  // namespace

const aTable kNamedNodeMapItemTable = NodeMapItemBind::Table(kNodeMapItemSlots);

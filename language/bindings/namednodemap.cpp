// Module "CNAMEDNODEMAP": an element's attribute map, or a map of nodes of its own,
// CNamedNodeMap.
#include "base/dom/namednodemap.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NodeMapBind = Bind<CNamedNodeMap>;

// The members are named without Pick, which works only while each has a single overload: a second
// Item, for example, would make &CNamedNodeMap::Item ambiguous here. The lookups by plain name and
// the NS forms are therefore separate rows under separate names, not overloads of one name.
const aSlot kNodeMapSlots[] = {
    NodeMapBind::New<>(),
    NodeMapBind::Ima(),
    NodeMapBind::IAm(),
    NodeMapBind::Isa(),
    NodeMapBind::Fn<&CNamedNodeMap::Length>("Length"),
    NodeMapBind::Fn<&CNamedNodeMap::GetNamedItem>("GetNamedItem"),
    NodeMapBind::Fn<&CNamedNodeMap::SetNamedItem>("SetNamedItem"),
    NodeMapBind::Fn<&CNamedNodeMap::RemoveNamedItem>("RemoveNamedItem"),
    NodeMapBind::Fn<&CNamedNodeMap::Item>("Item"),
    NodeMapBind::Fn<&CNamedNodeMap::GetNamedItemNS>("GetNamedItemNS"),
    NodeMapBind::Fn<&CNamedNodeMap::SetNamedItemNS>("SetNamedItemNS"),
    NodeMapBind::Fn<&CNamedNodeMap::RemoveNamedItemNS>("RemoveNamedItemNS"),
    NodeMapBind::Fn<&CNamedNodeMap::clearError>("clearError"),
    NodeMapBind::Fn<&CNamedNodeMap::setError>("setError"),
};

}  // namespace

// Kept out of the unnamed namespace, unlike the slots, which nothing outside needs to name.
const aTable kNamedNodeMapTable = NodeMapBind::Table(kNodeMapSlots);

// Module "CXPATHITEM": one XPath value, CXPathItem: a boolean, a number, a text or a node set.
#include <string>
#include <utility>

#include "base/dom/nodelist.h"
#include "base/dom/xpathvalue.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using XPathItemBind = Bind<CXPathItem>;

// A copy needs an item to copy.
CXPathItem* newXPathItemCopy(TPtr<CXPathItem> other) {
    return other ? MakeNew<CXPathItem>(std::move(other)) : nullptr;
}

// The typed getters read only the value of the item's own kind: the script asks Type first,
// and any other kind answers the getter's empty value (false, 0.0, an empty text, nil).
bool xpathBoolean(CXPathItem& item) { return item.Type() == XP_BOOLEAN && item.Boolean(); }
double xpathNumber(CXPathItem& item) { return item.Type() == XP_NUMBER ? item.Number() : 0.0; }
std::string xpathString(CXPathItem& item) {
    return item.Type() == XP_STRING ? item.String() : std::string();
}
TPtr<CNodeList> xpathNodeSet(CXPathItem& item) {
    return item.Type() == XP_NODESET ? item.NodeSet() : TPtr<CNodeList>();
}

const aSlot kXPathItemSlots[] = {
    XPathItemBind::New<>(),
    XPathItemBind::New<bool>(),
    XPathItemBind::New<double>(),
    XPathItemBind::New<const char*>(),
    XPathItemBind::New<TPtr<CNodeList>>(),
    XPathItemBind::New<TPtr<CNode>>(),
    XPathItemBind::Make<&newXPathItemCopy>(),
    XPathItemBind::Ima(),
    XPathItemBind::IAm(),
    XPathItemBind::Isa(),
    // Set has a deleted template beside its overloads, which Pick cannot see past.
    XPathItemBind::Proc<static_cast<void (CXPathItem::*)(bool)>(&CXPathItem::Set)>("Set"),
    XPathItemBind::Proc<static_cast<void (CXPathItem::*)(double)>(&CXPathItem::Set)>("Set"),
    XPathItemBind::Proc<static_cast<void (CXPathItem::*)(const char*)>(&CXPathItem::Set)>("Set"),
    XPathItemBind::Proc<static_cast<void (CXPathItem::*)(TPtr<CNodeList>)>(&CXPathItem::Set)>(
        "Set"),
    XPathItemBind::Fn<&CXPathItem::Type>("Type"),
    XPathItemBind::Via<&xpathBoolean>("Boolean"),
    XPathItemBind::Via<&xpathNumber, AsReal>("Number"),
    XPathItemBind::Via<&xpathString>("String"),
    XPathItemBind::Via<&xpathNodeSet>("NodeSet"),
};

}  // namespace

const aTable kXPathItemTable = XPathItemBind::Table(kXPathItemSlots);

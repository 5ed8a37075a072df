// Module "CXPATHITEM": one XPath value, CXPathItem: a boolean, a number, a text or a node set.
#include "base/dom/nodelist.h"
#include "base/dom/xpathvalue.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using XPathItemBind = Bind<CXPathItem>;

// A copy needs an item to copy.
struct XPathItemToCopy {
    static bool Ready(const TPtr<CXPathItem>& other) { return bool(other); }
};

// The typed getters read only the value of the item's own kind: the script asks Type first,
// and any other kind answers the getter's empty value (false, 0.0, an empty text, nil).
template <int16_t kind>
struct XPathItemOfKind {
    static bool Ready(CXPathItem* item) { return item->Type() == kind; }
};

const aSlot kXPathItemSlots[] = {
    XPathItemBind::New<>(),
    XPathItemBind::New<bool>(),
    XPathItemBind::New<double>(),
    XPathItemBind::New<const char*>(),
    XPathItemBind::New<TPtr<CNodeList>>(),
    XPathItemBind::New<TPtr<CNode>>(),
    XPathItemBind::NewIf<XPathItemToCopy, TPtr<CXPathItem>>(),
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
    XPathItemBind::FnIf<&CXPathItem::Boolean, XPathItemOfKind<XP_BOOLEAN>>("Boolean"),
    XPathItemBind::FnIf<&CXPathItem::Number, XPathItemOfKind<XP_NUMBER>, AsReal>("Number"),
    XPathItemBind::FnIf<&CXPathItem::String, XPathItemOfKind<XP_STRING>>("String"),
    XPathItemBind::FnIf<&CXPathItem::NodeSet, XPathItemOfKind<XP_NODESET>>("NodeSet"),
};

}  // namespace

const aTable kXPathItemTable = XPathItemBind::Table(kXPathItemSlots);

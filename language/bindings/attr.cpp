// Module "CATTR": an attribute node, CAttr.
#include "base/dom/attr.h"
#include "base/dom/element.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using AttrBind = Bind<CAttr>;

// Value and OwnerElement each fill two rows, a const getter and a setter taking the new value; the
// name alone is ambiguous, so Pick selects the overload by its exact signature. No row constructs
// an attribute.
const aSlot kAttrSlots[] = {
    AttrBind::Ima(),
    AttrBind::IAm(),
    AttrBind::Isa(),
    AttrBind::Fn<&CAttr::CloneNode>("CloneNode"),
    AttrBind::Fn<&CAttr::Name>("Name"),
    AttrBind::Fn<&CAttr::Specified>("Specified"),
    AttrBind::Fn<Pick<std::optional<std::string>() const>(&CAttr::Value)>("Value"),
    AttrBind::Proc<Pick<bool(const char*)>(&CAttr::Value)>("Value"),
    AttrBind::Fn<Pick<TPtr<CElement>() const>(&CAttr::OwnerElement)>("OwnerElement"),
    AttrBind::Proc<Pick<bool(TPtr<CElement>)>(&CAttr::OwnerElement)>("OwnerElement"),
    AttrBind::Fn<&CAttr::IsId>("IsId"),
};

}  // namespace

// Defined after the slots it is built from, which have internal linkage.
const aTable kAttrTable = AttrBind::Table(kAttrSlots);

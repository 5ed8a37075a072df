// Module "CDOMIMPLEMENTATION": makes documents and document types, CDOMImplementation.
#include "base/dom/document.h"
#include "base/dom/domimpl.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DOMImplBind = Bind<CDOMImplementation>;

// A script can hand over a CNamespace when it makes the object or later through SetNamespace, so
// both constructor forms are needed. The quoted text is the name a script uses, which is why
// clearError and setError keep their small first letter there: changing it would break scripts
// that call them.
const aSlot kDOMImplSlots[] = {
    DOMImplBind::New<>(),
    DOMImplBind::New<TPtr<CNamespace>>(),
    DOMImplBind::Ima(),
    DOMImplBind::IAm(),
    DOMImplBind::Isa(),
    DOMImplBind::Fn<&CDOMImplementation::HasFeature>("HasFeature"),
    DOMImplBind::Fn<&CDOMImplementation::CreateDocumentType>("CreateDocumentType"),
    DOMImplBind::Fn<&CDOMImplementation::CreateDocument>("CreateDocument"),
    DOMImplBind::Fn<&CDOMImplementation::SetNamespace>("SetNamespace"),
    DOMImplBind::Fn<&CDOMImplementation::GetNamespace>("GetNamespace"),
    DOMImplBind::Fn<&CDOMImplementation::clearError>("clearError"),
    DOMImplBind::Fn<&CDOMImplementation::setError>("setError"),
};

}  // namespace

const aTable kDOMImplementationTable = DOMImplBind::Table(kDOMImplSlots);

// Module "CNAMESPACE": namespace URIs with their prefixes, CNamespace.
#include "base/dom/namespace.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NamespaceBind = Bind<CNamespace>;

// No constructor row accepts a URI or a prefix, so a script has to supply its pairs through
// AddNamespace before it can look them up with GetNamespaceURI or GetPrefix.
const aSlot kNamespaceSlots[] = {
    NamespaceBind::New<>(),
    NamespaceBind::Ima(),
    NamespaceBind::IAm(),
    NamespaceBind::Isa(),
    NamespaceBind::Fn<&CNamespace::AddNamespace>("AddNamespace"),
    NamespaceBind::Fn<&CNamespace::GetNamespaceURI>("GetNamespaceURI"),
    NamespaceBind::Fn<&CNamespace::GetPrefix>("GetPrefix"),
};

}  // namespace

const aTable kNamespaceTable = NamespaceBind::Table(kNamespaceSlots);

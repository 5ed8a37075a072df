// Module "CXPATH": the XPath evaluator, CXPath. The evaluator holds its variable table
// counted, so a script that drops its own reference to the table never makes it read freed
// memory.
#include "base/dom/xpath.h"
#include "base/core/var.h"
#include "base/dom/node.h"
#include "base/dom/nodelist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using XPathBind = Bind<CXPath>;

const aSlot kXPathSlots[] = {
    XPathBind::New<>(),
    XPathBind::New<TPtr<CVars>>(),
    XPathBind::Ima(),
    XPathBind::IAm(),
    XPathBind::Isa(),
    XPathBind::Proc<&CXPath::SetVars>("SetVars"),
    XPathBind::Fn<&CXPath::SelectSingleNode>("SelectSingleNode"),
    XPathBind::Fn<&CXPath::SelectNodes>("SelectNodes"),
    XPathBind::Fn<&CXPath::Evaluate>("Evaluate"),
    XPathBind::Fn<&CXPath::Error>("Error"),
    XPathBind::Fn<&CXPath::Parse>("Parse"),
};

}  // namespace

const aTable kXPathTable = XPathBind::Table(kXPathSlots);

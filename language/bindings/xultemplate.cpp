// Modules "CWTEMPLATE" and "CWRULE": the template a box is built from, and a rule inside one.
// Both take no room and paint nothing, so they need no canvas; a new "expr" of a template
// rebuilds its box.
#include "window/xul/wtemplate.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/xulguards.h"

using namespace binding;

namespace {

using WTemplateBind = Bind<CWTemplate>;
using WRuleBind = Bind<CWRule>;

// The template's SetAttribute answers whether the attribute was set, which the procedure drops.
const aSlot kWTemplateSlots[] = {
    WTemplateBind::Make<&NewWidgetOf<CWTemplate>>(),
    WTemplateBind::Ima(),
    WTemplateBind::IAm(),
    WTemplateBind::Isa(),
    WTemplateBind::Fn<&CWTemplate::ValidateForm>("ValidateForm"),
    WTemplateBind::Fn<&CWTemplate::SetMinSize>("SetMinSize"),
    WTemplateBind::Fn<&CWTemplate::GetMinWide>("GetMinWide"),
    WTemplateBind::Fn<&CWTemplate::GetMinHigh>("GetMinHigh"),
    WTemplateBind::Fn<&CWTemplate::Open>("Open"),
    WTemplateBind::Fn<&CWTemplate::Close>("Close"),
    WTemplateBind::Proc<&CWTemplate::SetAttribute>("SetAttribute"),
    WTemplateBind::Fn<&CWTemplate::paint>("paint"),
};

const aSlot kWRuleSlots[] = {
    WRuleBind::Make<&NewWidgetOf<CWRule>>(),
    WRuleBind::Ima(),
    WRuleBind::IAm(),
    WRuleBind::Isa(),
    WRuleBind::Fn<&CWRule::ValidateForm>("ValidateForm"),
    WRuleBind::Fn<&CWRule::SetMinSize>("SetMinSize"),
    WRuleBind::Fn<&CWRule::GetMinWide>("GetMinWide"),
    WRuleBind::Fn<&CWRule::GetMinHigh>("GetMinHigh"),
    WRuleBind::Fn<&CWRule::Open>("Open"),
    WRuleBind::Fn<&CWRule::Close>("Close"),
    WRuleBind::Fn<&CWRule::paint>("paint"),
};

}  // namespace

const aTable kWTemplateTable = WTemplateBind::Table(kWTemplateSlots);
const aTable kWRuleTable = WRuleBind::Table(kWRuleSlots);

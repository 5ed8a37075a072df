// Modules "CWTEMPLATE" and "CWRULE": the template a box is built from, and a rule inside one.
// Both take no room and paint nothing, so they need no canvas; a new "expr" of a template
// rebuilds its box.
#include "window/xul/wtemplate.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/xulguards.h"

using namespace binding;

namespace {

using TemplateBind = Bind<CWTemplate>;
using RuleBind = Bind<CWRule>;

// The template's SetAttribute answers whether the attribute was set, which the procedure drops.
const aSlot kTemplateSlots[] = {
    TemplateBind::Make<&NewWidgetOf<CWTemplate>>(),
    TemplateBind::Ima(),
    TemplateBind::IAm(),
    TemplateBind::Isa(),
    TemplateBind::Fn<&CWTemplate::ValidateForm>("ValidateForm"),
    TemplateBind::Fn<&CWTemplate::SetMinSize>("SetMinSize"),
    TemplateBind::Fn<&CWTemplate::GetMinWide>("GetMinWide"),
    TemplateBind::Fn<&CWTemplate::GetMinHigh>("GetMinHigh"),
    TemplateBind::Fn<&CWTemplate::Open>("Open"),
    TemplateBind::Fn<&CWTemplate::Close>("Close"),
    TemplateBind::Proc<&CWTemplate::SetAttribute>("SetAttribute"),
    TemplateBind::Fn<&CWTemplate::paint>("paint"),
};

const aSlot kRuleSlots[] = {
    RuleBind::Make<&NewWidgetOf<CWRule>>(),
    RuleBind::Ima(),
    RuleBind::IAm(),
    RuleBind::Isa(),
    RuleBind::Fn<&CWRule::ValidateForm>("ValidateForm"),
    RuleBind::Fn<&CWRule::SetMinSize>("SetMinSize"),
    RuleBind::Fn<&CWRule::GetMinWide>("GetMinWide"),
    RuleBind::Fn<&CWRule::GetMinHigh>("GetMinHigh"),
    RuleBind::Fn<&CWRule::Open>("Open"),
    RuleBind::Fn<&CWRule::Close>("Close"),
    RuleBind::Fn<&CWRule::paint>("paint"),
};

}  // namespace

const aTable kWTemplateTable = TemplateBind::Table(kTemplateSlots);
const aTable kWRuleTable = RuleBind::Table(kRuleSlots);

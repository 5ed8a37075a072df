// Modules "CWTABIDENT", "CWTAB", "CWTABS", "CWTABPANEL", "CWTABPANELS" and "CWTABBOX": the tab
// widgets of forms, a strip of tabs and a stack of panels in a tab box, and the tab number that a
// tab selection carries.
//
// Widgets are made in a window and paint on a canvas (xulguards.h). Other small classes share
// the tab number's type code; the class itself is what the modules test.
#include "window/xul/wtabs.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/xulguards.h"

using namespace binding;

namespace {

using WTabIdentBind = Bind<CWTabIdent>;
using WTabBind = Bind<CWTab>;
using WTabsBind = Bind<CWTabs>;
using WTabPanelBind = Bind<CWTabPanel>;
using WTabPanelsBind = Bind<CWTabPanels>;
using WTabBoxBind = Bind<CWTabBox>;

const aSlot kWTabIdentSlots[] = {
    WTabIdentBind::New<int32_t>(),
    WTabIdentBind::Ima(),
    WTabIdentBind::IAm(),
    WTabIdentBind::Isa(),
};

const aSlot kWTabSlots[] = {
    WTabBind::Make<&NewWidgetOf<CWTab>>(),
    WTabBind::Ima(),
    WTabBind::IAm(),
    WTabBind::Isa(),
    WTabBind::Via<&PaintWidget<CWTab>>("paint"),
};

const aSlot kWTabsSlots[] = {
    WTabsBind::Make<&NewWidgetOf<CWTabs>>(),
    WTabsBind::Ima(),
    WTabsBind::IAm(),
    WTabsBind::Isa(),
    WTabsBind::Fn<&CWTabs::Open>("Open"),
    WTabsBind::Fn<&CWTabs::SetMinSize>("SetMinSize"),
    WTabsBind::Fn<&CWTabs::ValidateForm>("ValidateForm"),
    WTabsBind::Fn<&CWTabs::SetAbove>("SetAbove"),
    WTabsBind::Fn<&CWTabs::GetTab>("GetTab"),
    WTabsBind::Fn<&CWTabs::SelectTab>("SelectTab"),
    WTabsBind::Via<&PaintWidget<CWTabs>>("paint"),
};

const aSlot kWTabPanelSlots[] = {
    WTabPanelBind::Make<&NewWidgetOf<CWTabPanel>>(),
    WTabPanelBind::Ima(),
    WTabPanelBind::IAm(),
    WTabPanelBind::Isa(),
};

const aSlot kWTabPanelsSlots[] = {
    WTabPanelsBind::Make<&NewWidgetOf<CWTabPanels>>(),
    WTabPanelsBind::Ima(),
    WTabPanelsBind::IAm(),
    WTabPanelsBind::Isa(),
    WTabPanelsBind::Fn<&CWTabPanels::Open>("Open"),
    WTabPanelsBind::Fn<&CWTabPanels::SelectTab>("SelectTab"),
    WTabPanelsBind::Fn<&CWTabPanels::SetAbove>("SetAbove"),
    WTabPanelsBind::Via<&PaintWidget<CWTabPanels>>("paint"),
};

const aSlot kWTabBoxSlots[] = {
    WTabBoxBind::Make<&NewWidgetOf<CWTabBox>>(),
    WTabBoxBind::Ima(),
    WTabBoxBind::IAm(),
    WTabBoxBind::Isa(),
    WTabBoxBind::Fn<&CWTabBox::Open>("Open"),
    WTabBoxBind::Fn<&CWTabBox::Close>("Close"),
    WTabBoxBind::Fn<&CWTabBox::HandleEvent>("HandleEvent"),
};

}  // namespace

const aTable kWTabIdentTable = WTabIdentBind::Table(kWTabIdentSlots);
const aTable kWTabTable = WTabBind::Table(kWTabSlots);
const aTable kWTabsTable = WTabsBind::Table(kWTabsSlots);
const aTable kWTabPanelTable = WTabPanelBind::Table(kWTabPanelSlots);
const aTable kWTabPanelsTable = WTabPanelsBind::Table(kWTabPanelsSlots);
const aTable kWTabBoxTable = WTabBoxBind::Table(kWTabBoxSlots);

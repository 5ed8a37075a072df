// Modules "CTAB", "CTABS", "CTABPANEL" and "CTABPANELS": a tab's label, CTab, the strip of
// tabs, CTabs, a page, CTabPanel, and the stack of pages that shows one, CTabPanels. The
// windows are made and opened as every window is (windowguards.h). A tab measures in a font and
// a strip paints on a canvas: without one, nothing; a tab already in a strip goes into no
// other; a stack of pages with a child that is no window neither opens nor selects.
#include "window/editing/tabs.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/system/graphics/canvas.h"

using namespace binding;

namespace {

using TabBind = Bind<CTab>;
using TabsBind = Bind<CTabs>;
using TabPanelBind = Bind<CTabPanel>;
using TabPanelsBind = Bind<CTabPanels>;

int32_t tabWide(CTab& tab, TPtr<CFont> font) { return font ? tab.GetWide(std::move(font)) : 0; }
int32_t tabHigh(CTab& tab, TPtr<CFont> font) { return font ? tab.GetHigh(std::move(font)) : 0; }

void tabsInsert(CTabs& tabs, TPtr<CTab> tab, AtWhere where) {
    if (tab && !tab->InList()) tabs.TabInsert(std::move(tab), where);
}

bool tabsPaint(CTabs& tabs, TPtr<CCanvas> canvas) {
    return canvas && tabs.paint(std::move(canvas));
}

// The pages are the stack's children, which must all be windows: a script may put another
// receiver there.
bool tabPagesOnly(const CTabPanels& pages) {
    for (const CItem* item = pages.HeadRaw(); item; item = item->NextRaw()) {
        if (!item->Isa(iWindow)) return false;
    }
    return true;
}

bool tabPanelsOpen(CTabPanels& pages) { return tabPagesOnly(pages) && OpenWindow(pages); }

TPtr<CWindow> tabPanelsSelect(CTabPanels& pages, int32_t n) {
    return tabPagesOnly(pages) ? pages.SelectTab(n) : TPtr<CWindow>();
}

const aSlot kTabSlots[] = {
    TabBind::New<const char*>(),
    TabBind::Ima(),
    TabBind::IAm(),
    TabBind::Isa(),
    TabBind::Via<&tabWide>("GetWide"),
    TabBind::Via<&tabHigh>("GetHigh"),
    TabBind::Fn<&CTab::inTab>("inTab"),
};

const aSlot kTabsSlots[] = {
    TabsBind::Make<&NewPlacedWindow<CTabs, 0, CWindow*, const char*>>(),
    TabsBind::Ima(),
    TabsBind::IAm(),
    TabsBind::Isa(),
    TabsBind::Via<&OpenWindow>("Open"),
    TabsBind::Fn<&CTabs::SetAbove>("SetAbove"),
    TabsBind::Fn<&CTabs::SetBelow>("SetBelow"),
    TabsBind::Fn<&CTabs::SetSize>("SetSize"),
    TabsBind::Via<&tabsInsert>("TabInsert"),
    TabsBind::Fn<&CTabs::GetTab>("GetTab"),
    TabsBind::Fn<&CTabs::SelectTab>("SelectTab"),
    TabsBind::Via<&tabsPaint>("paint"),
};

const aSlot kTabPanelSlots[] = {
    TabPanelBind::Make<&NewPlacedWindow<CTabPanel, 0, CWindow*, const char*>>(),
    TabPanelBind::Ima(),
    TabPanelBind::IAm(),
    TabPanelBind::Isa(),
};

const aSlot kTabPanelsSlots[] = {
    TabPanelsBind::Make<&NewPlacedWindow<CTabPanels, 0, CWindow*, const char*>>(),
    TabPanelsBind::Ima(),
    TabPanelsBind::IAm(),
    TabPanelsBind::Isa(),
    TabPanelsBind::Via<&tabPanelsOpen>("Open"),
    TabPanelsBind::Via<&tabPanelsSelect>("SelectTab"),
    TabPanelsBind::Fn<&CTabPanels::SetAbove>("SetAbove"),
    TabPanelsBind::Fn<&CTabPanels::SetBelow>("SetBelow"),
    TabPanelsBind::Fn<&CTabPanels::paint>("paint"),
};

}  // namespace

const aTable kTabTable = TabBind::Table(kTabSlots);
const aTable kTabsTable = TabsBind::Table(kTabsSlots);
const aTable kTabPanelTable = TabPanelBind::Table(kTabPanelSlots);
const aTable kTabPanelsTable = TabPanelsBind::Table(kTabPanelsSlots);

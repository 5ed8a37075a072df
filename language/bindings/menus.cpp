// Module "CMENUS": a window's menu set, CMenus, with the builders of menus from text and from
// the preferences' XUL definitions.
//
// A bar and a popup show over an open window; a menu already in a set goes into no other. A
// chosen entry turned into its command gives the event the entry's receiver, which the event
// then holds, as it holds what a script names in it.
#include "window/system/menus/menus.h"
#include "base/dom/node.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using MenusBind = Bind<CMenus>;

bool menusOpenWindow(CReceiver* window) {
    const auto* shown = dynamic_cast<CWindow*>(window);
    return shown && shown->GetWindowPtr();
}

bool menusOpen(CMenus& menus, CReceiver* window) {
    return menusOpenWindow(window) && menus.Open(window);
}

bool menusOpenPopup(CMenus& menus, CReceiver* window, TPtr<CMenu> popup, int16_t x, int16_t y) {
    if (!popup || popup->GetType() != WDM_POPUP || !menusOpenWindow(window)) return false;
    return menus.Open(window, std::move(popup), x, y);
}

void menusInsertMenu(CMenus& menus, TPtr<CMenu> menu, AtWhere where) {
    if (menu && !menu->InList()) menus.MenuInsert(std::move(menu), where);
}

bool menusCommand(CMenus& menus, TPtr<CEvent> event) {
    if (!event || !menus.GetCommand(event.Ptr())) return false;
    HoldFields(*event);
    return true;
}

const aSlot kMenusSlots[] = {
    MenusBind::New<>(),
    MenusBind::Ima(),
    MenusBind::IAm(),
    MenusBind::Isa(),
    MenusBind::Via<&menusOpen>("Open"),
    MenusBind::Via<&menusOpenPopup>("Open"),
    MenusBind::Fn<&CMenus::Close>("Close"),
    MenusBind::Static<&CMenus::TextMenuItems>("TextMenuItems"),
    MenusBind::Static<Pick<TPtr<CMenus>(const char*)>(&CMenus::XULMenuBar)>("XULMenuBar"),
    MenusBind::Static<Pick<TPtr<CMenus>(TPtr<CNode>)>(&CMenus::XULMenuBar)>("XULMenuBar"),
    MenusBind::Static<Pick<TPtr<CMenu>(const char*)>(&CMenus::XULMenuPopup)>("XULMenuPopup"),
    MenusBind::Static<Pick<TPtr<CMenu>(TPtr<CNode>)>(&CMenus::XULMenuPopup)>("XULMenuPopup"),
    MenusBind::Via<&menusInsertMenu>("MenuInsert"),
    MenusBind::Proc<Pick<bool(TPtr<CMenuItem>, AtWhere)>(&CMenus::MenuInsert)>("MenuInsert"),
    MenusBind::Fn<Pick<bool(uint32_t, EnableFlag)>(&CMenus::Enable)>("Enable"),
    MenusBind::Proc<Pick<bool(const char*, EnableFlag)>(&CMenus::Enable)>("Enable"),
    MenusBind::Fn<&CMenus::GetEnable>("GetEnable"),
    MenusBind::Fn<&CMenus::Check>("Check"),
    MenusBind::Fn<&CMenus::GetCheck>("GetCheck"),
    MenusBind::Via<&menusCommand>("GetCommand"),
};

}  // namespace

const aTable kMenusTable = MenusBind::Table(kMenusSlots);

// Module "CMENU": a menu, CMenu, a list of entries shown as a pulldown of a bar or as a popup.
//
// A script makes pulldowns and popups, and submenus through SubMenu (a name of its own: the
// submenu's constructors take what the others do). A menu that cannot be shown as the call asks
// (a popup opened on a bar, a pulldown at a point, a window that is not open) answers false.
// Its receiver is a link the receiver clears when it goes. An entry's argument that holds an
// address (a stored value, a payload) reads as 0: numbers cross, addresses never.
#include <cstdint>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/menus/menu.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using MenuBind = Bind<CMenu>;

bool menuKind(MenuType type) { return type == WDM_PULLDOWN || type == WDM_POPUP; }

CMenu* newMenu(const char* name, MenuType type, uintptr_t arg) {
    return menuKind(type) ? MakeNew<CMenu>(name, type, arg) : nullptr;
}

CMenu* newMenuFor(CReceiver* receiver, const char* name, MenuType type, uintptr_t arg) {
    return menuKind(type) ? MakeNew<CMenu>(receiver, name, type, arg) : nullptr;
}

// A submenu names its parent menu and the entry it follows.
CMenu* newSubMenu(const char* parent, int16_t itemNr, uintptr_t arg) {
    return *parent && itemNr ? MakeNew<CMenu>(parent, itemNr, arg) : nullptr;
}

CMenu* newSubMenuFor(CReceiver* receiver, const char* parent, int16_t itemNr, uintptr_t arg) {
    return *parent && itemNr ? MakeNew<CMenu>(receiver, parent, itemNr, arg) : nullptr;
}

bool menuOpenOnBar(CMenu& menu, gui::HMENU bar, int16_t& nextID) {
    return menu.GetType() != WDM_POPUP && menu.Open(bar, nextID);
}

// A popup shows over an open window.
bool menuOpenAt(CMenu& menu, CReceiver* window, int16_t x, int16_t y, int16_t& nextID) {
    const auto* shown = dynamic_cast<CWindow*>(window);
    if (menu.GetType() != WDM_POPUP || !shown || !shown->GetWindowPtr()) return false;
    return menu.Open(window, x, y, nextID);
}

bool menuOpenNested(CMenu& menu, bool popup, int16_t& nextID) {
    return menu.GetType() == WDM_POPUP && menu.Open(popup, nextID);
}

// An entry's argument reads as a command's does (eventguards.h). The menu's own argument only
// ever holds a number.
uintptr_t menuItemArg(CMenu& menu, uint32_t command) {
    TPtr<CMenuItem> item = menu.FindByCommand(command);
    return item ? ArgNumber(*item) : 0;
}

// Whether the entries under the item's submenu lead back to the menu: a menu inside itself
// would be searched for ever.
bool menuReaches(CMenu* from, const CMenu* menu) {
    if (!from) return false;
    if (from == menu) return true;
    for (CItem* raw = from->HeadRaw(); raw; raw = raw->NextRaw()) {
        if (menuReaches(static_cast<CMenuItem*>(raw)->GetSubMenu().Ptr(), menu)) return true;
    }
    return false;
}

void menuInsert(CMenu& menu, TPtr<CMenuItem> item, AtWhere where) {
    if (item && menuReaches(item->GetSubMenu().Ptr(), &menu)) return;
    menu.MenuInsert(std::move(item), where);
}

const aSlot kMenuSlots[] = {
    MenuBind::Make<&newMenu>(),
    MenuBind::Make<&newMenuFor>(),
    MenuBind::Static<&newSubMenu>("SubMenu"),
    MenuBind::Static<&newSubMenuFor>("SubMenu"),
    MenuBind::Ima(),
    MenuBind::IAm(),
    MenuBind::Isa(),
    MenuBind::Via<&menuOpenOnBar>("Open"),
    MenuBind::Via<&menuOpenAt>("Open"),
    MenuBind::Via<&menuOpenNested>("Open"),
    MenuBind::Fn<&CMenu::Close>("Close"),
    MenuBind::Fn<&CMenu::FindByItem>("FindByItem"),
    MenuBind::Fn<&CMenu::FindByCommand>("FindByCommand"),
    MenuBind::Fn<&CMenu::FindByName>("FindByName"),
    MenuBind::Fn<&CMenu::Enable>("Enable"),
    MenuBind::Fn<&CMenu::Check>("Check"),
    MenuBind::Fn<&CMenu::GetEnable>("GetEnable"),
    MenuBind::Fn<&CMenu::GetCheck>("GetCheck"),
    MenuBind::Fn<&CMenu::SetCommand>("SetCommand"),
    MenuBind::Fn<&CMenu::GetCommand>("GetCommand"),
    MenuBind::Fn<Pick<void(CReceiver*)>(&CMenu::SetReceiver)>("SetReceiver"),
    MenuBind::Fn<Pick<CReceiver*() const>(&CMenu::GetReceiver)>("GetReceiver"),
    MenuBind::Fn<Pick<bool(uint32_t, CReceiver*)>(&CMenu::SetReceiver)>("SetReceiver"),
    MenuBind::Fn<Pick<CReceiver*(uint32_t)>(&CMenu::GetReceiver)>("GetReceiver"),
    MenuBind::Fn<Pick<void(uintptr_t)>(&CMenu::SetArg)>("SetArg"),
    MenuBind::Fn<Pick<uintptr_t() const>(&CMenu::GetArg)>("GetArg"),
    MenuBind::Fn<Pick<bool(uint32_t, uintptr_t)>(&CMenu::SetArg)>("SetArg"),
    MenuBind::Via<&menuItemArg>("GetArg"),
    MenuBind::Fn<&CMenu::GetHandle>("GetHandle"),
    MenuBind::Via<&menuInsert>("MenuInsert"),
};

}  // namespace

const aTable kMenuTable = MenuBind::Table(kMenuSlots);

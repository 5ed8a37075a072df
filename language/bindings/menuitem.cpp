// Module "CMENUITEM": one entry of a menu, CMenuItem. Its receiver is a link the receiver
// clears when it goes (window/system/events/link.h).
#include <string>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/menus/menu.h"

using namespace binding;

namespace {

using MenuItemBind = Bind<CMenuItem>;

CMenuItem* newMenuItemCopy(TPtr<CMenuItem> other) {
    return other ? MakeNew<CMenuItem>(std::move(other)) : nullptr;
}

// The member appends to a native menu under an id: both must be there.
void menuItemOpen(CMenuItem& item, gui::HMENU menu, int16_t menuID, bool popup, int16_t& nextID) {
    if (menu && nextID) item.Open(menu, menuID, popup, nextID);
}

// The name the item keeps, as a copy, whichever the script asks for.
std::string menuItemName(CMenuItem& item, bool) { return item.GetName(); }

const aSlot kMenuItemSlots[] = {
    MenuItemBind::New<CReceiver*, uint32_t, const char*, uintptr_t, EnableFlag, CheckFlag>(),
    MenuItemBind::New<uint32_t, const char*, uintptr_t, EnableFlag, CheckFlag>(),
    MenuItemBind::New<uint32_t, const char*, TPtr<CMenu>, EnableFlag, CheckFlag>(),
    MenuItemBind::Make<&newMenuItemCopy>(),
    MenuItemBind::Ima(),
    MenuItemBind::IAm(),
    MenuItemBind::Isa(),
    MenuItemBind::Via<&menuItemOpen>("Open"),
    MenuItemBind::Proc<&CMenuItem::Enable>("Enable"),
    MenuItemBind::Proc<&CMenuItem::Check>("Check"),
    MenuItemBind::Via<&menuItemName>("GetName"),
    MenuItemBind::Fn<&CMenuItem::GetCheck>("GetCheck"),
    MenuItemBind::Fn<&CMenuItem::GetSubMenu>("GetSubMenu"),
};

}  // namespace

const aTable kMenuItemTable = MenuItemBind::Table(kMenuItemSlots);

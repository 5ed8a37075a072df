/*
 * Keeps menus as lists of entries and builds native menus from them on opening. CMenu::Open fixes
 * the menu's id, makes the native menu and has each entry append itself; an entry with a submenu
 * opens that first, which draws further ids from the shared nextID. The id and place recorded this
 * way let FindByItem turn a chosen command number back into its entry. States are stored in the
 * entries, so they can be set while a menu is closed and show at the next opening.
 */
#include "window/system/menus/menu.h"

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/codes.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/window.h"

namespace {

bool knownEnable(EnableFlag enable) {
    return enable == efEnabled || enable == efDisabled || enable == efGrayed;
}

bool knownCheck(CheckFlag check) { return check == cfChecked || check == cfUnchecked; }

CMenuItem* asMenuItem(CItem* item) {
    TL_ASSERT_AS(item->Isa(iMenuItem), "menu: Isa(iMenuItem)");
    return static_cast<CMenuItem*>(item);
}

CMenu* asSubMenu(const TPtr<CMenu>& submenu) {
    TL_ASSERT_AS(submenu && submenu->Isa(iMenu), "menu: Isa(iMenu)");
    return submenu.Ptr();
}

}  // namespace

CMenuItem::CMenuItem(CReceiver* receiver, uint32_t command, const char* name, uintptr_t arg,
                     EnableFlag enable, CheckFlag check)
    : CCommand(receiver, command, arg, enable), name_(name ? name : ""), check_(check) {
    SetTypeCode(kType);
}

CMenuItem::CMenuItem(uint32_t command, const char* name, uintptr_t arg, EnableFlag enable,
                     CheckFlag check)
    : CMenuItem(nullptr, command, name, arg, enable, check) {}

CMenuItem::CMenuItem(uint32_t command, const char* name, TPtr<CMenu> submenu, EnableFlag enable,
                     CheckFlag check)
    : CMenuItem(nullptr, command, name, 0, enable, check) {
    submenu_ = submenu;
}

CMenuItem::CMenuItem(TPtr<CMenuItem> other)
    : CCommand(TPtr<CCommand>(other.Ptr())),
      name_(other->name_),
      submenu_(other->submenu_),
      check_(other->check_) {
    TL_ASSERT_AS(other->Isa(iCommand), "menu: Isa(iCommand)");
    SetTypeCode(kType);
}

// Position 0 marks an entry that is not in the native menu, which keeps Enable and Check off its
// neighbours. The stored states are applied after the append, which passes none itself.
bool CMenuItem::Open(gui::HMENU menu, int16_t menuID, bool popup, int16_t& nextID) {
    TL_ASSERT_AS(menu, "_handle");
    TL_ASSERT_AS(nextID, "_subID");
    if (!appendEntry(menu, menuID, popup, nextID)) {
        position_ = 0;
        return false;
    }
    Enable(menu, GetEnable());
    Check(menu, check_);
    return true;
}

// The position is the entry's place in the native menu, so that entries left out before it
// (an empty submenu) shift neither the numbers nor the states of the ones after it.
bool CMenuItem::appendEntry(gui::HMENU menu, int16_t menuID, bool popup, int16_t& nextID) {
    // Set before the append, as the command number contains it: with two entries already there,
    // this one becomes 3.
    position_ = int16_t(gui::GetMenuItemCount(menu) + 1);
    // Tested before the command, so a name starting with "-" wins over WDE_MENU. A separator gets
    // no command number but still takes a place.
    if (IsSeparator()) return gui::AppendMenu(menu, gui::MF_SEPARATOR, 0, nullptr);
    if (GetCommand() == WDE_MENU) {
        // Only a popup nests; scripts may give an entry none, or a pulldown.
        if (!submenu_ || submenu_->GetType() != WDM_POPUP) return false;
        CMenu* submenu = asSubMenu(submenu_);
        // The submenu must be open first, because its native handle goes into the append. Its
        // entries carry the popup flag passed down from the outermost menu.
        if (!submenu->Open(popup, nextID)) return false;
        return gui::AppendMenu(menu, gui::MF_POPUP, submenu->GetHandle(), name_.c_str());
    }
    // Menu id 3 and place 2 give 0x80030002 under the bar, and 0xC0030002 in a popup shown on its
    // own.
    return gui::AppendMenu(menu, gui::MF_STRING, MenuEntryNumber(menuID, position_, popup),
                           name_.c_str());
}

bool CMenuItem::Enable(gui::HMENU menu, EnableFlag enable) {
    if (!knownEnable(enable)) return false;
    SetEnable(enable);
    // Both must be there: an entry keeps its place after its pulldown closes, but the handle
    // passed is then 0 and only the stored state changes.
    if (position_ && menu) {
        // Disabled and grayed are both shown grayed, though GetEnable still tells them apart.
        const uint32_t state = enable == efEnabled ? gui::MF_ENABLED : gui::MF_GRAYED;
        // Places count from 1 here, native positions from 0.
        gui::EnableMenuItem(menu, uint32_t(position_ - 1), gui::MF_BYPOSITION | state);
    }
    return true;
}

bool CMenuItem::Check(gui::HMENU menu, CheckFlag check) {
    if (!knownCheck(check)) return false;
    check_ = check;
    if (position_ && menu) {
        const uint32_t state = check == cfChecked ? gui::MF_CHECKED : gui::MF_UNCHECKED;
        gui::CheckMenuItem(menu, uint32_t(position_ - 1), gui::MF_BYPOSITION | state);
    }
    return true;
}

CMenu::CMenu(CReceiver* receiver, const char* name, MenuType type, uintptr_t arg)
    : type_(type), name_(name ? name : ""), receiver_(receiver), arg_(arg) {
    SetTypeCode(kType);
    TL_ASSERT_AS(type != WDM_SUBMENU, "type != WDM_SUBMENU");
}

CMenu::CMenu(const char* name, MenuType type, uintptr_t arg) : CMenu(nullptr, name, type, arg) {}

CMenu::CMenu(CReceiver* receiver, const char* parent, int16_t itemNr, uintptr_t arg)
    : type_(WDM_SUBMENU),
      receiver_(receiver),
      parentName_(parent ? parent : ""),
      itemNr_(itemNr),
      arg_(arg) {
    SetTypeCode(kType);
    TL_ASSERT_AS(!parentName_.empty(), "!StrEmpty(_parent)");
    TL_ASSERT_AS(itemNr, "_itemNr");
}

CMenu::CMenu(const char* parent, int16_t itemNr, uintptr_t arg)
    : CMenu(nullptr, parent, itemNr, arg) {}

CMenu::~CMenu() { Close(); }

bool CMenu::match(void* key) {
    const MenuKey& k = *static_cast<const MenuKey*>(key);
    switch (k.kind) {
        // A null name matches nothing, not even a menu with an empty name.
        case MenuKey::byName: return k.name && name_ == k.name;
        case MenuKey::byID: return menuID_ == k.menuID;
        case MenuKey::byHandle: return handle_ == k.handle;
    }
    TL_ASSERT_AS(false, "false");
    return false;
}

// menuID_ must be set before the call, since each entry builds its number from it. An entry that
// cannot be appended is passed over and the rest still open.
bool CMenu::openEntries(gui::HMENU handle, bool popup, int16_t& nextID) {
    TL_ASSERT_AS(handle, "menuBar");
    handle_ = handle;
    open_ = true;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        asMenuItem(item)->Open(handle_, menuID_, popup, nextID);
    }
    return true;
}

void CMenu::forgetNative() {
    open_ = false;
    menuID_ = 0;
    handle_ = 0;
    parent_ = 0;
}

bool CMenu::Open(gui::HMENU bar, int16_t& nextID) {
    TL_ASSERT_AS(type_ == WDM_PULLDOWN || type_ == WDM_SUBMENU,
                 "type == WDM_PULLDOWN || type == WDM_SUBMENU");
    if (open_) Close();
    // Nothing to show: a native menu without entries cannot be opened.
    if (IsEmpty()) return false;
    // Placing a submenu after an entry of a named parent is not supported.
    if (type_ == WDM_SUBMENU) return false;
    // Taken before the entries open, so nested popups get the numbers after it: starting from 2
    // with one nested popup, this menu is 2, the popup 3, and nextID ends at 4.
    menuID_ = nextID++;
    parent_ = bar;
    openEntries(gui::CreatePopupMenu(), false, nextID);
    return gui::AppendMenu(bar, gui::MF_POPUP, handle_, name_.c_str());
}

// Here popup tells whether the outermost menu is a popup shown on its own; below a pulldown it is
// false, so CMenus looks these entries up in the bar's menus.
bool CMenu::Open(bool popup, int16_t& nextID) {
    TL_ASSERT_AS(type_ == WDM_POPUP, "type == WDM_POPUP");
    if (IsEmpty()) return false;
    menuID_ = nextID++;
    return openEntries(gui::CreatePopupMenu(), popup, nextID);
}

bool CMenu::Open(CReceiver* window, int16_t x, int16_t y, int16_t& nextID) {
    TL_ASSERT_AS(type_ == WDM_POPUP, "type == WDM_POPUP");
    TL_ASSERT_AS(window && window->Isa(iWindow), "_window");
    const gui::HWND hwnd = static_cast<CWindow*>(window)->GetWindowPtr();
    TL_ASSERT_AS(hwnd, "window->GetWindowPtr()");
    if (IsEmpty()) return false;
    menuID_ = popupMenuID;
    openEntries(gui::CreatePopupMenu(), true, nextID);
    const uint32_t shown =
        gui::TrackPopupMenu(handle_, gui::TPM_LEFTBUTTON, x, y, 0, hwnd, nullptr);
    // Tracking is over, so the native menu can go. menuID_ and the entries' places stay, unlike in
    // forgetNative, because the chosen entry's command arrives later and FindByItem still needs
    // them.
    gui::DestroyMenu(handle_);
    handle_ = 0;
    open_ = false;
    return shown != 0;
}

bool CMenu::Close() {
    // A popup shown at a point has already destroyed its native menu in Open.
    if (!open_ || type_ == WDM_POPUP) return false;
    TL_ASSERT_AS(menuID_, "menuID");
    TL_ASSERT_AS(handle_, "handle");
    gui::DestroyMenu(handle_);
    forgetNative();
    return true;
}

TPtr<CMenuItem> CMenu::FindByItem(int16_t menuID, int16_t position) {
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenuItem* item = asMenuItem(raw);
        // Places repeat from menu to menu, so the id must match as well. An entry with a submenu
        // is tested itself before its submenu is searched.
        if (menuID_ == menuID && item->GetPosition() == position) return item;
        if (item->GetCommand() != WDE_MENU || !item->GetSubMenu()) continue;
        if (TPtr<CMenuItem> found = asSubMenu(item->GetSubMenu())->FindByItem(menuID, position)) {
            return found;
        }
    }
    return TPtr<CMenuItem>();
}

TPtr<CMenuItem> CMenu::FindByCommand(uint32_t command) {
    CMenu* holder = nullptr;
    return findCommand(command, holder);
}

// With duplicates the first entry in depth-first order wins. holder is the menu that directly
// holds it and is set only on a hit, so callers test the item before using it.
TPtr<CMenuItem> CMenu::findCommand(uint32_t command, CMenu*& holder) {
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenuItem* item = asMenuItem(raw);
        if (item->GetCommand() == command) {
            holder = this;
            return item;
        }
        if (item->GetCommand() != WDE_MENU || !item->GetSubMenu()) continue;
        if (TPtr<CMenuItem> found = asSubMenu(item->GetSubMenu())->findCommand(command, holder)) {
            return found;
        }
    }
    return TPtr<CMenuItem>();
}

TPtr<CMenuItem> CMenu::FindByName(const char* name) {
    if (!name) return TPtr<CMenuItem>();
    for (CItem* raw = HeadRaw(); raw; raw = raw->NextRaw()) {
        CMenuItem* item = asMenuItem(raw);
        if (EqualNoCase(item->GetName(), name)) return item;
    }
    return TPtr<CMenuItem>();
}

// An entry of a nested popup is shown in that popup's native menu.
bool CMenu::Enable(uint32_t command, EnableFlag enable) {
    CMenu* holder = nullptr;
    TPtr<CMenuItem> item = findCommand(command, holder);
    return item && item->Enable(holder->handle_, enable);
}

EnableFlag CMenu::GetEnable(uint32_t command) {
    TPtr<CMenuItem> item = FindByCommand(command);
    return item ? item->GetEnable() : EnableFlag(0);
}

bool CMenu::Check(uint32_t command, CheckFlag check) {
    CMenu* holder = nullptr;
    TPtr<CMenuItem> item = findCommand(command, holder);
    return item && item->Check(holder->handle_, check);
}

CheckFlag CMenu::GetCheck(uint32_t command) {
    TPtr<CMenuItem> item = FindByCommand(command);
    return item ? item->GetCheck() : CheckFlag(0);
}

bool CMenu::SetReceiver(uint32_t command, CReceiver* receiver) {
    TPtr<CMenuItem> item = FindByCommand(command);
    if (item) item->SetReceiver(receiver);
    return bool(item);
}

CReceiver* CMenu::GetReceiver(uint32_t command) {
    TPtr<CMenuItem> item = FindByCommand(command);
    return item ? item->GetReceiver() : nullptr;
}

bool CMenu::SetArg(uint32_t command, uintptr_t arg) {
    TPtr<CMenuItem> item = FindByCommand(command);
    if (item) item->SetArg(arg);
    return bool(item);
}

uintptr_t CMenu::GetArg(uint32_t command) {
    TPtr<CMenuItem> item = FindByCommand(command);
    return item ? item->GetArg() : 0;
}

// Works on an open menu too, as the native entry carries its id and place rather than the command.
// From then on the entry is found only under newCommand.
bool CMenu::SetCommand(uint32_t command, uint32_t newCommand) {
    TPtr<CMenuItem> item = FindByCommand(command);
    if (item) item->SetCommand(newCommand);
    return bool(item);
}

uint32_t CMenu::GetCommand(uint32_t command) {
    TPtr<CMenuItem> item = FindByCommand(command);
    return item ? item->GetCommand() : 0;
}

// The copy has its own name and states but shares the submenu, so changes inside the submenu reach
// both entries.
bool CMenu::MenuInsert(TPtr<CMenuItem> item, AtWhere where) {
    if (!item) return false;
    return Insert(TPtr<CMenuItem>(new CMenuItem(item)), where);
}

// CMenuItem: one entry of a menu, a command with a name, a check state and, for the command
// WDE_MENU, a submenu. A name beginning with "-" makes the entry a separator. An entry with the
// command WDE_MENU and no submenu is left out of the native menu and holds nothing to search; a
// submenu that is no popup is left out as well.
// CMenu: a list of entries, shown as a pulldown of a menu bar or as a popup; it is closed (no
// native menu) until opened, and opening an open menu closes it first.
//
// An opened entry carries its command number: bit 31 set; bit 30 when it belongs to a popup
// shown on its own (and the menus nested in it); the id of the menu that holds it in bits 16-23;
// its 1-based place in that native menu in bits 0-15. A popup shown at a point always has the
// id 127.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "platform/gui/menu.h"
#include "window/system/events/command.h"
#include "window/system/events/link.h"
#include "window/system/typecodes.h"

class CReceiver;
class CMenu;

enum MenuType : int32_t { WDM_PULLDOWN = 1, WDM_SUBMENU = 2, WDM_POPUP = 3 };
enum CheckFlag : int32_t { cfChecked = 1, cfUnchecked = 2 };

constexpr uint32_t menuEntryBit = 0x80000000;
constexpr uint32_t menuPopupBit = 0x40000000;
constexpr int16_t popupMenuID = 127;

// The command number of an opened entry.
constexpr uint32_t MenuEntryNumber(int16_t menuID, int16_t position, bool popup) {
    return menuEntryBit | (popup ? menuPopupBit : 0) | (uint32_t(uint8_t(menuID)) << 16) |
           uint16_t(position);
}

class CMenuItem : public CCommand {
    TL_TYPE(MenuItem, CCommand)
public:
    CMenuItem(CReceiver* receiver, uint32_t command, const char* name, uintptr_t arg,
              EnableFlag enable, CheckFlag check);
    CMenuItem(uint32_t command, const char* name, uintptr_t arg, EnableFlag enable,
              CheckFlag check);
    // An entry that opens the submenu; argument 0, no receiver.
    CMenuItem(uint32_t command, const char* name, TPtr<CMenu> submenu, EnableFlag enable,
              CheckFlag check);
    // The command part, name, submenu and check state; the position starts at 0 again.
    explicit CMenuItem(TPtr<CMenuItem> other);

    bool match(void*) override { return true; }

    // Appends the entry to the native menu under the menu id; a submenu is opened as a nested
    // popup first, taking its id from nextID. False, and position 0, when nothing was appended
    // (a submenu without entries is left out).
    bool Open(gui::HMENU menu, int16_t menuID, bool popup, int16_t& nextID);
    // Store the state and, once the entry is in a native menu, show it there. A flag outside
    // its values changes nothing (false).
    bool Enable(gui::HMENU menu, EnableFlag enable);
    bool Check(gui::HMENU menu, CheckFlag check);

    const std::string& GetName() const { return name_; }
    bool IsSeparator() const { return !name_.empty() && name_[0] == '-'; }
    CheckFlag GetCheck() const { return check_; }
    TPtr<CMenu> GetSubMenu() const { return submenu_; }
    // 1-based place in the opened native menu; 0 before.
    int16_t GetPosition() const { return position_; }
    void SetPosition(int16_t position) { position_ = position; }

private:
    bool appendEntry(gui::HMENU menu, int16_t menuID, bool popup, int16_t& nextID);

    std::string name_;
    TPtr<CMenu> submenu_;
    int16_t position_ = 0;
    CheckFlag check_;
};

// The key CMenu::match takes.
struct MenuKey {
    enum Kind : int32_t { byName = 0, byID = 1, byHandle = 2 };
    Kind kind;
    const char* name;
    int16_t menuID;
    gui::HMENU handle;
};

class CMenu : public CList {
    TL_TYPE(Menu, CList)
public:
    // A pulldown or a popup.
    CMenu(const char* name, MenuType type, uintptr_t arg);
    CMenu(CReceiver* receiver, const char* name, MenuType type, uintptr_t arg);
    // A submenu meant to follow entry itemNr of the named parent menu.
    CMenu(const char* parent, int16_t itemNr, uintptr_t arg);
    CMenu(CReceiver* receiver, const char* parent, int16_t itemNr, uintptr_t arg);
    ~CMenu() override;

    // Name (case-sensitive), menu id or native handle, as the key says.
    bool match(void* key) override;

    // A pulldown appended to the bar under its name. False for a menu without entries.
    bool Open(gui::HMENU bar, int16_t& nextID);
    // A nested popup; its entries carry the popup flag given.
    bool Open(bool popup, int16_t& nextID);
    // Shows the popup at the screen point over the window and tracks it; the menu exists only
    // while tracked, the chosen entry arrives later as a command. False when nothing was shown.
    bool Open(CReceiver* window, int16_t x, int16_t y, int16_t& nextID);
    // Destroys an open pulldown's native menu; popups and closed menus answer false.
    bool Close();

    // Search this menu and, depth first, the submenus of its entries; empty when none.
    TPtr<CMenuItem> FindByItem(int16_t menuID, int16_t position);
    TPtr<CMenuItem> FindByCommand(uint32_t command);
    // An entry of this menu only, the name compared without regard to case.
    TPtr<CMenuItem> FindByName(const char* name);

    // On the entry with the command: setters answer false and getters 0 when there is none.
    // Enable and Check show the state in the open native menu that holds the entry.
    bool Enable(uint32_t command, EnableFlag enable);
    EnableFlag GetEnable(uint32_t command);
    bool Check(uint32_t command, CheckFlag check);
    CheckFlag GetCheck(uint32_t command);
    bool SetReceiver(uint32_t command, CReceiver* receiver);
    CReceiver* GetReceiver(uint32_t command);
    bool SetArg(uint32_t command, uintptr_t arg);
    uintptr_t GetArg(uint32_t command);
    bool SetCommand(uint32_t command, uint32_t newCommand);
    uint32_t GetCommand(uint32_t command);

    // Inserts a copy of the entry.
    bool MenuInsert(TPtr<CMenuItem> item, AtWhere where);
    // Appends an entry at the tail.
    void Append(TPtr<CMenuItem> item) { Insert(item, atTail); }

    bool IsOpen() const { return open_; }
    int16_t GetMenuID() const { return menuID_; }
    gui::HMENU GetHandle() const { return handle_; }
    MenuType GetType() const { return type_; }
    const std::string& GetName() const { return name_; }
    void SetReceiver(CReceiver* receiver) { receiver_ = receiver; }
    CReceiver* GetReceiver() const { return receiver_; }
    void SetArg(uintptr_t arg) { arg_ = arg; }
    uintptr_t GetArg() const { return arg_; }

private:
    // The native menu made, each entry appended with the popup flag.
    bool openEntries(gui::HMENU handle, bool popup, int16_t& nextID);
    // FindByCommand, with the menu that holds the entry.
    TPtr<CMenuItem> findCommand(uint32_t command, CMenu*& holder);
    void forgetNative();

    bool open_ = false;
    int16_t menuID_ = 0;
    gui::HMENU parent_ = 0;
    gui::HMENU handle_ = 0;
    MenuType type_;
    std::string name_;
    TLink<CReceiver> receiver_;
    std::string parentName_;
    int16_t itemNr_ = 0;
    uintptr_t arg_;
};

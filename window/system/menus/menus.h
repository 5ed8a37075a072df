// CMenus: a window's menu set, the pulldowns of its menu bar plus the popup last shown at a
// point. Sets are built in code, from text definitions or from XUL definitions in the
// preferences; a chosen entry comes back as a command number that GetCommand turns into the
// entry's command code, argument and receiver. Menus belong to the GUI thread.
//
// Text definitions: items separated by ";", each trimmed:
//   (empty)            ignored
//   -                  a separator
//   --...              every item of the menu removed
//   -path              the item the path names removed
//   path               a submenu (a separator when the last name begins with "-")
//   path(attributes)   a command item; attributes key=value separated by ",", the ")" optional
// A path is names separated by "." leading through submenus (found without regard to case);
// a path whose first character is not a letter or digit uses that character instead. Keys are
// recognised by their beginning: CO command name, D disabled (a value beginning with F or f
// enables), CH checked (a value beginning with T or t checks), V value; others are ignored.
// Names and values are kept whole, however long.
//
// XUL definitions: /preferences/menus/menubar[@name=...] with "menu" children (title "label",
// entries in the first "menupopup" child), and /preferences/menus/menupopup[@name=...] whose
// children are the entries: menuseparator, menu (a nested popup of its own children) and
// menuitem ("command", "label", "disabled", "check", "value").
//
// A value (V, or XUL "value") is stored for the life of the program; the item's argument
// points to its text.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "platform/gui/menu.h"
#include "window/system/events/link.h"
#include "window/system/menus/menu.h"
#include "window/system/typecodes.h"

class CEvent;
class CNode;
class CReceiver;

class CMenus : public CList {
    TL_TYPE(Menus, CList)
public:
    CMenus();
    // Closes the bar when one exists.
    ~CMenus() override;

    // Inserts the menu itself; an item goes as a copy into the list of loose items.
    bool MenuInsert(TPtr<CMenu> menu, AtWhere where);
    bool MenuInsert(TPtr<CMenuItem> item, AtWhere where);

    // Shows the pulldowns as the window's menu bar, closing an open bar first. Menus without
    // entries, and submenus of type 2, are left out.
    bool Open(CReceiver* window);
    // Makes the popup the current one and shows it at the screen point over the window.
    bool Open(CReceiver* window, TPtr<CMenu> popup, int16_t x, int16_t y);
    // WDM_POPUP forgets the current popup; any other type closes the bar.
    void Close(MenuType type);

    // True when the whole text was taken; the items before a failing one stay.
    static bool TextMenuItems(TPtr<CMenu> menu, const char* text);
    // The menu that holds the last name of the path, the name left in path; empty when the
    // path or menu is empty, or a name on the way is missing or has no submenu.
    static TPtr<CMenu> textFindSubMenu(TPtr<CMenu> menu, std::string& path);

    // Empty when there are no preferences or no such definition; a bar element without "menu"
    // children gives an empty set. The name forms hold the preferences while they read; a
    // caller of the node forms holds them itself.
    static TPtr<CMenus> XULMenuBar(const char* name);
    static TPtr<CMenus> XULMenuBar(TPtr<CNode> bar);
    static TPtr<CMenu> XULMenuPopup(const char* name);
    static TPtr<CMenu> XULMenuPopup(TPtr<CNode> popup);

    // In every menu of the set: true when any had an entry with the command.
    bool Enable(uint32_t command, EnableFlag enable);
    bool Check(uint32_t command, CheckFlag check);
    // The first answer that is not 0, in set order.
    EnableFlag GetEnable(uint32_t command);
    CheckFlag GetCheck(uint32_t command);
    // Every entry of the menu of that name (case-sensitive) takes the state; false when the
    // set has no such menu.
    bool Enable(const char* name, EnableFlag enable);

    // Turns an entry's command number in the event's code into the entry's command code,
    // argument and receiver; false when the code is no entry of this set.
    bool GetCommand(CEvent* event);

    bool IsOpen() const { return open_; }
    gui::HMENU GetMenuBar() const { return bar_; }
    TPtr<CMenu> GetPopup() const { return popup_; }
    TPtr<CList> GetItems() const { return items_; }

    // A copy of a value's text, kept until the program ends: an entry's argument that points to
    // it (CCommand::SetArgAddress).
    static const char* StoreValue(const std::string& text);

private:
    // The window's native window; the receiver must be a window.
    static gui::HWND nativeOf(CReceiver* window);
    void openType(MenuType type);
    // The entry with the number, and the menu of the set it was found in.
    TPtr<CMenuItem> findEntry(uint32_t number, CMenu*& holder);

    bool open_ = false;
    TLink<CReceiver> window_;
    TPtr<CList> items_;
    gui::HMENU bar_ = 0;
    TPtr<CMenu> popup_;
    int16_t nextID_ = 1;
};

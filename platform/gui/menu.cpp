// Menu objects and their entries, and the window's menu bar handle.
#include <algorithm>
#include <memory>

#include "platform/gui/menu.h"
#include "platform/gui/menutable.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"

namespace gui {

using namespace detail;

namespace {

// Handles as for windows: slot number + 1 in the low 16 bits, the slot's generation above, so a
// handle kept past its menu never reaches a later one.
struct MenuTable {
    // An empty pointer marks a free slot. Each menu has its own allocation, so a MenuData pointer
    // stays valid when the vector grows, until that menu is freed.
    std::vector<std::unique_ptr<MenuData>> slots;
    // Runs parallel to slots and keeps its value while a slot is free, which is how old handles
    // are told from new ones.
    std::vector<uint16_t> generations;
};

MenuTable& menuTable() {
    static MenuTable table;
    return table;
}

constexpr uint32_t menuSlotMask = 0xFFFF;

// Returns null for 0, a slot out of range or free, an outdated generation, or bits set above the
// low 32. It leaves the last error alone; FindMenu is the variant that sets it.
MenuData* menuLookup(HMENU menu) {
    MenuTable& t = menuTable();
    if ((menu & menuSlotMask) == 0) return nullptr;
    const size_t slot = size_t(menu & menuSlotMask) - 1;
    if (slot >= t.slots.size() || !t.slots[slot]) return nullptr;
    if (t.generations[slot] != uint16_t(menu >> 16) || (menu >> 32) != 0) return nullptr;
    return t.slots[slot].get();
}

// Takes the first free slot and extends the table only when there is none. Returns 0 once 0xFFFF
// slots are in use, as slot + 1 has to fit in 16 bits.
HMENU menuNew() {
    MenuTable& t = menuTable();
    size_t slot = 0;
    while (slot < t.slots.size() && t.slots[slot]) ++slot;
    if (slot >= menuSlotMask) return 0;
    if (slot == t.slots.size()) {
        t.slots.emplace_back();
        t.generations.push_back(1);
    }
    // Slot 2 in generation 1 gives 0x00010003.
    const HMENU handle = HMENU(uint32_t(t.generations[slot]) << 16 | uint32_t(slot + 1));
    t.slots[slot] = std::make_unique<MenuData>();
    t.slots[slot]->self = handle;
    return handle;
}

// The handle must be a live one, as nothing is checked here. The new generation makes every copy
// of the old handle fail in menuLookup; on wrapping from 0xFFFF it skips 0.
void menuFree(HMENU menu) {
    MenuTable& t = menuTable();
    const size_t slot = size_t(menu & menuSlotMask) - 1;
    t.slots[slot].reset();
    if (++t.generations[slot] == 0) t.generations[slot] = 1;
}

// Where an entry lives: its menu and its place there.
struct MenuPlace {
    // Null when nothing was found; the index then has no meaning.
    MenuData* menu = nullptr;
    size_t index = 0;
};

// Depth first through the submenus; depth bounds a search that AppendMenu's loop check keeps
// from ever needing it.
MenuPlace menuByCommand(MenuData& menu, uintptr_t id, int32_t depth) {
    if (depth > 64) return {};
    // The commands of this menu are tried before any submenu is entered, so an id that occurs on
    // both levels is found here.
    for (size_t i = 0; i < menu.entries.size(); ++i) {
        const MenuEntry& e = menu.entries[i];
        if (!e.Sub() && !e.Separator() && e.id == id) return {&menu, i};
    }
    for (const MenuEntry& e : menu.entries) {
        // A submenu entry keeps the submenu's handle in id, so a submenu destroyed in the meantime
        // fails the lookup and is skipped.
        MenuData* sub = e.Sub() ? menuLookup(e.id) : nullptr;
        if (!sub) continue;
        const MenuPlace found = menuByCommand(*sub, id, depth + 1);
        if (found.menu) return found;
    }
    return {};
}

// With MF_BYPOSITION item is an index in this very menu; otherwise it is a command id that may
// turn up in a submenu, so the resulting menu can differ from the one asked for. The index holds
// only until the entries change.
MenuPlace menuFindEntry(HMENU handle, uint32_t item, uint32_t flags) {
    MenuData* menu = FindMenu(handle);
    if (!menu) return {};
    if (flags & MF_BYPOSITION) {
        if (item >= menu->entries.size()) return {};
        return {menu, item};
    }
    return menuByCommand(*menu, item, 0);
}

// Whether the menu can be reached from the submenu: putting the submenu into it would make a
// loop.
bool menuReaches(HMENU from, HMENU menu, int32_t depth) {
    if (from == menu) return true;
    const MenuData* m = menuLookup(from);
    // Running out of depth counts as reaching the menu, so that a doubtful entry is refused rather
    // than accepted.
    if (!m || depth > 64) return depth > 64;
    for (const MenuEntry& e : m->entries) {
        if (e.Sub() && menuReaches(e.id, menu, depth + 1)) return true;
    }
    return false;
}

// The entry that the flags describe; false (last error set) when a submenu is not a menu or
// would make a loop.
bool menuMakeEntry(HMENU menu, uint32_t flags, uintptr_t item, const char* text, MenuEntry& out) {
    out = {};
    out.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    // A separator overrides MF_POPUP, since its id becomes 0 and must not be taken for a submenu's
    // handle.
    if (out.Separator()) out.flags &= ~MF_POPUP;
    if (out.Sub() && (!menuLookup(item) || menuReaches(item, menu, 0))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    out.id = out.Separator() ? 0 : item;
    if (text && !out.Separator()) out.text = text;
    return true;
}

void menuDestroyTree(HMENU menu, int32_t depth) {
    MenuData* m = menuLookup(menu);
    if (!m || depth > 64) return;
    // The entries are moved out and the menu freed before the submenus are visited. A handle that
    // occurs a second time in the tree then finds no menu, so nothing is freed twice.
    const std::vector<MenuEntry> entries = std::move(m->entries);
    menuFree(menu);
    for (const MenuEntry& e : entries) {
        if (e.Sub()) menuDestroyTree(e.id, depth + 1);
    }
}

uint32_t menuStateOf(const MenuEntry& e) {
    uint32_t state = e.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (e.Sub()) {
        const MenuData* sub = menuLookup(e.id);
        // The number of entries goes in bits 8 to 15, capped at 255: a submenu of 5 entries adds
        // 0x500.
        state |= uint32_t(std::min<size_t>(sub ? sub->entries.size() : 0, 0xFF)) << 8;
    }
    return state;
}

bool menuTakeOut(HMENU menu, uint32_t position, uint32_t flags, bool destroy) {
    const MenuPlace at = menuFindEntry(menu, position, flags);
    if (!at.menu) return false;
    // A copy, because the erase below destroys the original while its submenu handle is still
    // needed.
    const MenuEntry e = at.menu->entries[at.index];
    at.menu->entries.erase(at.menu->entries.begin() + ptrdiff_t(at.index));
    // RemoveMenu comes with destroy false, which leaves the submenu alive for use elsewhere;
    // DeleteMenu takes the whole subtree down.
    if (destroy && e.Sub()) menuDestroyTree(e.id, 0);
    return true;
}

}  // namespace

MenuData* detail::FindMenuQuiet(HMENU menu) { return menuLookup(menu); }

MenuData* detail::FindMenu(HMENU menu) {
    MenuData* m = menuLookup(menu);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

HMENU CreateMenu() { return menuNew(); }

HMENU CreatePopupMenu() { return menuNew(); }

bool DestroyMenu(HMENU menu) {
    if (!FindMenu(menu)) return false;
    // A window whose bar it was has no bar from now on. SetMenu calls into window procedures,
    // which may make or destroy windows: the list is copied first.
    for (HWND top : std::vector<HWND>(layer().topLevels)) {
        // A window from the copied list may be gone by now, hence the lookup that tolerates it.
        if (Wnd* w = FindQuiet(top); w && w->menu == menu) SetMenu(top, 0);
    }
    menuDestroyTree(menu, 0);
    return true;
}

bool IsMenu(HMENU menu) { return menuLookup(menu) != nullptr; }

bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t item, const char* text) {
    MenuData* m = FindMenu(menu);
    MenuEntry e;
    if (!m || !menuMakeEntry(menu, flags, item, text, e)) return false;
    m->entries.push_back(std::move(e));
    return true;
}

bool InsertMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char* text) {
    MenuData* m = FindMenu(menu);
    MenuEntry e;
    if (!m || !menuMakeEntry(menu, flags, item, text, e)) return false;
    MenuPlace at{m, m->entries.size()};
    if (flags & MF_BYPOSITION) {
        // A position past the end appends.
        at.index = std::min<size_t>(position, m->entries.size());
    } else {
        // The new entry goes in front of the command found, in the submenu that holds it if it is
        // not in this menu.
        at = menuByCommand(*m, position, 0);
        if (!at.menu) return false;
    }
    at.menu->entries.insert(at.menu->entries.begin() + ptrdiff_t(at.index), std::move(e));
    return true;
}

bool ModifyMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char* text) {
    const MenuPlace at = menuFindEntry(menu, position, flags);
    MenuEntry e;
    // The loop check uses the menu that really holds the entry, which may be a submenu of the one
    // given.
    if (!at.menu || !menuMakeEntry(at.menu->self, flags, item, text, e)) return false;
    at.menu->entries[at.index] = std::move(e);
    return true;
}

bool RemoveMenu(HMENU menu, uint32_t position, uint32_t flags) {
    return menuTakeOut(menu, position, flags, false);
}

bool DeleteMenu(HMENU menu, uint32_t position, uint32_t flags) {
    return menuTakeOut(menu, position, flags, true);
}

// The one flags argument says both how to find the entry and whether to check it. Returns the
// earlier MF_CHECKED bit, or MENU_NO_ITEM if there is no such entry.
uint32_t CheckMenuItem(HMENU menu, uint32_t item, uint32_t flags) {
    const MenuPlace at = menuFindEntry(menu, item, flags);
    if (!at.menu) return MENU_NO_ITEM;
    MenuEntry& e = at.menu->entries[at.index];
    const uint32_t before = e.flags & MF_CHECKED;
    e.flags = (e.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

uint32_t EnableMenuItem(HMENU menu, uint32_t item, uint32_t flags) {
    const MenuPlace at = menuFindEntry(menu, item, flags);
    if (!at.menu) return MENU_NO_ITEM;
    MenuEntry& e = at.menu->entries[at.index];
    const uint32_t before = e.flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enable the entry.
    e.flags = (e.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

uint32_t GetMenuState(HMENU menu, uint32_t item, uint32_t flags) {
    const MenuPlace at = menuFindEntry(menu, item, flags);
    return at.menu ? menuStateOf(at.menu->entries[at.index]) : MENU_NO_ITEM;
}

int32_t GetMenuItemCount(HMENU menu) {
    const MenuData* m = FindMenu(menu);
    return m ? int32_t(m->entries.size()) : -1;
}

uint32_t GetMenuItemID(HMENU menu, int32_t position) {
    const MenuPlace at =
        position < 0 ? MenuPlace{} : menuFindEntry(menu, uint32_t(position), MF_BYPOSITION);
    // Submenus have no command id to report; a separator yields 0.
    if (!at.menu || at.menu->entries[at.index].Sub()) return MENU_NO_ITEM;
    return uint32_t(at.menu->entries[at.index].id);
}

HMENU GetSubMenu(HMENU menu, int32_t position) {
    const MenuPlace at =
        position < 0 ? MenuPlace{} : menuFindEntry(menu, uint32_t(position), MF_BYPOSITION);
    if (!at.menu || !at.menu->entries[at.index].Sub()) return 0;
    return at.menu->entries[at.index].id;
}

// Without a buffer it returns the full length, not counting the terminating zero. With one, size
// includes that zero: "Open" with size 3 copies "Op" and returns 2.
int32_t GetMenuString(HMENU menu, uint32_t item, char* buffer, int32_t size, uint32_t flags) {
    const MenuPlace at = menuFindEntry(menu, item, flags);
    if (!at.menu) return 0;
    const std::string& text = at.menu->entries[at.index].text;
    if (!buffer) return int32_t(std::min<size_t>(text.size(), INT32_MAX));
    if (size <= 0) return 0;
    const size_t n = std::min(text.size(), size_t(size - 1));
    text.copy(buffer, n);
    buffer[n] = 0;
    return int32_t(n);
}

bool SetMenu(HWND window, HMENU menu) {
    Wnd* w = Find(window);
    if (!w) return false;
    if (w->parent) {
        SetLastError(ERROR_CHILD_WINDOW_MENU);
        return false;
    }
    if (menu && !FindMenu(menu)) return false;
    // Measured before the menu is set, so that FrameChanged receives the client size from before
    // the change. It is called only when a bar appears or disappears; exchanging one menu for
    // another just repaints the bar.
    const int32_t width = ClientWidth(*w);
    const int32_t height = ClientHeight(*w);
    const bool hadBar = w->menu != 0;
    w->menu = menu;
    if (hadBar != (menu != 0)) FrameChanged(window, width, height);
    PaintMenuBar(window);
    return true;
}

HMENU GetMenu(HWND window) {
    const Wnd* w = Find(window);
    // The window may still hold the handle of a menu destroyed since, for instance as part of
    // another menu's tree; that reads as no menu.
    return w && menuLookup(w->menu) ? w->menu : 0;
}

bool DrawMenuBar(HWND window) {
    const Wnd* w = Find(window);
    if (!w) return false;
    PaintMenuBar(window);
    return true;
}

}  // namespace gui

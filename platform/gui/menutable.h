// Inside the window layer: the menu table, and what the frame and the default window procedure
// ask of the menus. Nothing outside platform/gui includes this.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/gui/menu.h"
#include "platform/gui/wintable.h"

namespace gui::detail {

struct MenuEntry {
    // MF_ state and kind bits.
    uint32_t flags = 0;
    // The command number; for a submenu entry its menu.
    uintptr_t id = 0;
    std::string text;
    bool Separator() const { return flags & MF_SEPARATOR; }
    bool Sub() const { return flags & MF_POPUP; }
    bool Grey() const { return flags & (MF_GRAYED | MF_DISABLED); }
};

struct MenuData {
    HMENU self = 0;
    std::vector<MenuEntry> entries;
};

// The live menu of the handle, or null (FindMenu sets ERROR_INVALID_MENU_HANDLE).
MenuData* FindMenu(HMENU menu);
MenuData* FindMenuQuiet(HMENU menu);

// Layout: the entries' rectangles of a bar (from the strip's top left, one row) and of a popup
// (from the popup's top left, inside its border), and the popup's outer size.
std::vector<RECT> MenuBarLayout(const MenuData& menu);
std::vector<RECT> MenuPopupLayout(const MenuData& menu, SIZE& outer);
// Draws a popup of that size with the entry selected (-1: none).
void DrawMenuPopup(HDC dc, const MenuData& menu, int32_t selected, SIZE outer);
// The bar entry that tracking highlights in the window's bar, -1 for none.
int32_t MenuBarHighlight(HWND window);

// The menu bar strip of a top-level window with a menu, in the coordinates of its surface (the
// outer rectangle's top left is 0, 0); empty for any other window.
RECT MenuBarRect(const Wnd& w);
// Draws the bar into the window's surface and tells the driver; the frame calls it whenever it
// draws itself.
void PaintMenuBar(HWND window);

// The default procedure's part: Alt alone or F10 (WM_SYSKEYDOWN / WM_SYSKEYUP) start keyboard
// tracking of the bar through SC_KEYMENU; SC_KEYMENU and SC_MOUSEMENU track it.
void MenuSysKey(HWND window, uint32_t message, WPARAM key, LPARAM lParam);
// Every message taken from the queue passes here: a key pressed while Alt is held (another key
// than Alt) means the Alt was no Alt alone, whoever handles that key (an accelerator, a window
// of the program), so its release opens no bar.
void MenuKeyTaken(const MSG& msg);
void TrackMenuBar(HWND window, bool byMouse, POINT at);

}  // namespace gui::detail

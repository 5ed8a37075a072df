// Menus of the window system: menu objects with their entries, a window's menu bar, and popups
// shown at a point. The layer draws them itself: the bar in the window's frame, popups as
// windows of their own.
//
// An entry is found by its command number (MF_BYCOMMAND, searched depth first through the
// submenus) or by its 0-based place (MF_BYPOSITION). Command numbers are whole 32-bit words: a
// chosen entry's number arrives unchanged in WM_COMMAND's wParam. Menus belong to the GUI
// thread; a handle outlives its menu harmlessly (calls on it fail with ERROR_INVALID_MENU_HANDLE).
// A bar shows changes to its own entries when DrawMenuBar asks or its frame is drawn again; a
// popup shows its entries as they are when it opens (WM_INITMENUPOPUP, messages.h, comes first).
//
// Tracking is a loop that pumps the queue and takes the keyboard and mouse input itself until
// an entry is chosen or the menu is left. Without a display it ends, as if left, as soon as no
// input waits, so it never blocks.
#pragma once
#include <cstdint>

#include "platform/gui/messages.h"
#include "platform/gui/types.h"

namespace gui {

using HMENU = uintptr_t;

// Entry kinds and states (AppendMenu and friends, and GetMenuState's answer).
constexpr uint32_t MF_STRING = 0x0000;
constexpr uint32_t MF_ENABLED = 0x0000;
constexpr uint32_t MF_UNCHECKED = 0x0000;
constexpr uint32_t MF_BYCOMMAND = 0x0000;
constexpr uint32_t MF_GRAYED = 0x0001;
constexpr uint32_t MF_DISABLED = 0x0002;
constexpr uint32_t MF_CHECKED = 0x0008;
constexpr uint32_t MF_POPUP = 0x0010;
constexpr uint32_t MF_BYPOSITION = 0x0400;
constexpr uint32_t MF_SEPARATOR = 0x0800;

// TrackPopupMenu: the button that chooses (the left always), the corner of the menu at the
// point, and what to do with the choice.
constexpr uint32_t TPM_LEFTBUTTON = 0x0000;
constexpr uint32_t TPM_RIGHTBUTTON = 0x0002;
constexpr uint32_t TPM_LEFTALIGN = 0x0000;
constexpr uint32_t TPM_CENTERALIGN = 0x0004;
constexpr uint32_t TPM_RIGHTALIGN = 0x0008;
constexpr uint32_t TPM_TOPALIGN = 0x0000;
constexpr uint32_t TPM_VCENTERALIGN = 0x0010;
constexpr uint32_t TPM_BOTTOMALIGN = 0x0020;
// No WM_INITMENUPOPUP and no WM_COMMAND to the window.
constexpr uint32_t TPM_NONOTIFY = 0x0080;
// The chosen entry's number is answered instead of posted as WM_COMMAND.
constexpr uint32_t TPM_RETURNCMD = 0x0100;

// What the entry calls answer for an entry that does not exist.
constexpr uint32_t MENU_NO_ITEM = 0xFFFFFFFF;

// An empty menu for a bar, and one for a popup; 0 when no handle is left.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the submenus of its entries.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);

// Adds an entry: flags MF_STRING (text), MF_SEPARATOR, or MF_POPUP (item is the submenu's
// handle), with the state bits; item is the command number otherwise. A submenu that holds the
// menu already (a loop) is refused. InsertMenu puts it before the entry named by position and
// flags (MF_BYCOMMAND / MF_BYPOSITION; a place past the end appends). ModifyMenu replaces the
// entry named.
bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t item, const char* text);
bool InsertMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char* text);
bool ModifyMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char* text);
// Takes the entry out; RemoveMenu keeps its submenu alive, DeleteMenu destroys it.
bool RemoveMenu(HMENU menu, uint32_t position, uint32_t flags);
bool DeleteMenu(HMENU menu, uint32_t position, uint32_t flags);

// Set the entry's check mark (MF_CHECKED / MF_UNCHECKED) or state (MF_ENABLED, MF_GRAYED,
// MF_DISABLED); answer the state before, MENU_NO_ITEM when there is no such entry.
uint32_t CheckMenuItem(HMENU menu, uint32_t item, uint32_t flags);
uint32_t EnableMenuItem(HMENU menu, uint32_t item, uint32_t flags);
// The entry's MF_ bits; for a submenu entry also its entry count in bits 8-15.
uint32_t GetMenuState(HMENU menu, uint32_t item, uint32_t flags);
// -1 for a handle that names no menu.
int32_t GetMenuItemCount(HMENU menu);
// The command number at the place; MENU_NO_ITEM for a submenu entry or no entry.
uint32_t GetMenuItemID(HMENU menu, int32_t position);
// The submenu at the place, else 0.
HMENU GetSubMenu(HMENU menu, int32_t position);
// Copies at most size - 1 bytes of the entry's text and a zero; answers the bytes copied (the
// text's length when buffer is null), 0 for no entry.
int32_t GetMenuString(HMENU menu, uint32_t item, char* buffer, int32_t size, uint32_t flags);

// Gives a top-level window its menu bar (0: none). The frame grows by the bar, so the client
// area shrinks (WM_SIZE). A child window cannot have one (ERROR_CHILD_WINDOW_MENU).
bool SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Draws the bar again after its entries changed.
bool DrawMenuBar(HWND window);

// Shows the popup with its corner at the screen point (as the TPM_ alignment says, kept on
// the screen) and tracks it for the window. Without TPM_RETURNCMD answers whether the menu was
// shown, and a chosen entry's number is posted to the window as WM_COMMAND; with it answers the
// chosen number, 0 when none was chosen. An empty menu is not shown.
uint32_t TrackPopupMenu(HMENU menu, uint32_t flags, int32_t x, int32_t y, int32_t reserved,
                        HWND window, const RECT* unused);

}  // namespace gui

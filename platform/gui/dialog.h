// Dialogs of the layer: a top-level window of the class "#32770" holding controls
// (controls.h), either run modally in a nested loop (DialogBoxIndirectParam) or left to the
// caller's loop (CreateDialogIndirectParam with IsDialogMessage).
//
// The dialog's procedure sees every message first; what it leaves (answers false) gets the
// dialog's own handling: the face painted in COLOR_BTNFACE, WM_CLOSE made a Cancel command,
// the focus kept on the control that last had it. Keys in the dialog: Tab and Shift+Tab move
// between WS_TABSTOP controls, the arrows within a WS_GROUP group, Return sends WM_COMMAND
// with the focused push button's id (else the default push button's, else IDOK) and Escape
// with IDCANCEL -- unless the focused control keeps the key (WM_GETDLGCODE). A dialog ends
// only when its procedure calls EndDialog.
//
// Whether dialogs wait for a user: with a display they do; without one (the headless driver)
// every caller of this layer answers at once with a queued or default answer and never runs a
// dialog, unless a test switched dialogs to run for real (testdriver.h: RunDialogsForReal).
// A dialog running for real without a display ends as if Escape were pressed once the input
// runs dry, so it never waits.
#pragma once
#include <cstdint>

#include "platform/gui/message.h"
#include "platform/gui/types.h"

namespace gui {

using DLGPROC = bool (*)(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

// The class of dialog windows.
constexpr const char* DIALOG_CLASS = "#32770";

// The default push button's id: DM_GETDEFID answers it in the low word with DC_HASDEFID in the
// high word; DM_SETDEFID (wParam: the id) makes another button the default one.
constexpr uint32_t DM_GETDEFID = 0x0400;
constexpr uint32_t DM_SETDEFID = 0x0401;
constexpr uint32_t DC_HASDEFID = 0x534B;

// One control of a dialog: its class ("BUTTON", "EDIT", "LISTBOX" or any registered class),
// its text, its style (WS_CHILD and WS_VISIBLE are added), its place in the dialog's client
// area in pixels, and its id.
struct DialogItem {
    const char* className;
    const char* text;
    uint32_t style;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t id;
};

// A dialog: its title, the size of its client area, its controls in tab order, and the name
// of its window class (null: DIALOG_CLASS), which callers use to find a dialog by kind.
struct DialogTemplate {
    const char* title;
    int32_t width;
    int32_t height;
    const DialogItem* items;
    int32_t count;
    const char* className = nullptr;
};

// Makes the dialog hidden (0 when its class name is taken by a class that is not a dialog's),
// centred over its owner (else the screen), with its controls, and
// sends its procedure WM_INITDIALOG (wParam: the first tab stop, lParam: param); an answer of
// true puts the focus on that control. 0 when the window or a control cannot be made.
HWND CreateDialogIndirectParam(HWND owner, const DialogTemplate& dialog, DLGPROC proc,
                               LPARAM param);
// Makes the dialog, shows it, disables the owner and runs the nested loop until EndDialog;
// enables the owner again and destroys the dialog. Answers EndDialog's result; -1 when the
// dialog could not be made. A WM_QUIT taken meanwhile ends the dialog with IDCANCEL and is
// posted again for the outer loop.
intptr_t DialogBoxIndirectParam(HWND owner, const DialogTemplate& dialog, DLGPROC proc,
                                LPARAM param);
// Runs a dialog made by CreateDialogIndirectParam as DialogBoxIndirectParam does, without
// destroying it at the end; -1 for a window that is not a dialog or a dialog already running.
intptr_t RunModalDialog(HWND dialog);
// Ends the modal loop with the result (a dialog without a loop is hidden).
bool EndDialog(HWND dialog, intptr_t result);

// The dialog's handling of keys for a message taken from the queue; true when it took the
// message (then the caller neither translates nor dispatches it).
bool IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int32_t id);
LRESULT SendDlgItemMessage(HWND dialog, int32_t id, uint32_t message, WPARAM wParam,
                           LPARAM lParam);
bool SetDlgItemText(HWND dialog, int32_t id, const char* text);
// Copies at most size - 1 bytes and a zero; answers the bytes copied.
int32_t GetDlgItemText(HWND dialog, int32_t id, char* buffer, int32_t size);
// The next (or previous) enabled, shown tab stop after control, wrapping around; 0 when the
// dialog has none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);

// Whether a dialog started now runs for real (above).
bool DialogsRunForReal();
// Whether a dialog running for real rests when its input runs dry, waiting for a user (with a
// display, unless a test chose how dialogs run), rather than ending as Escape would.
bool DialogsWaitForUser();

}  // namespace gui

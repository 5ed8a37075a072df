// The window tree: window classes, windows with their place, styles, text and words, the
// stacking order, keyboard focus, mouse capture and the active window.
//
// Windows belong to the GUI thread (input.h: MarkGuiThread): every call here is made there,
// except IsWindow, which any thread may ask. A window procedure may destroy windows, the
// calling one included: a handle is checked again after every call into a procedure, so a
// stale handle fails with ERROR_INVALID_WINDOW_HANDLE instead of reaching another window.
// Calls that fail answer false (or 0) and set the thread's last error.
#pragma once
#include <cstdint>

#include "platform/gui/messages.h"
#include "platform/gui/types.h"

namespace gui {

using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// A window class; windows of the class share its procedure and class style.
struct WNDCLASS {
    uint32_t style;
    WNDPROC lpfnWndProc;
    int32_t cbClsExtra;
    // Bytes of extra window words; any size up to one pointer gives one pointer-sized word
    // (GetWindowLongPtr index 0).
    int32_t cbWndExtra;
    uintptr_t hInstance;
    const char* lpszClassName;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
    void* lpCreateParams;
    uintptr_t hInstance;
    uintptr_t hMenu;
    HWND hwndParent;
    int32_t cy;
    int32_t cx;
    int32_t y;
    int32_t x;
    uint32_t style;
    const char* lpszName;
    const char* lpszClass;
    uint32_t dwExStyle;
};

// The last error of the calling thread.
uint32_t GetLastError();
void SetLastError(uint32_t error);

// Registers a class under its name (names compare without regard to case); false when the name
// is taken or missing. UnregisterClass refuses while windows of the class exist.
bool RegisterClass(const WNDCLASS& windowClass);
bool UnregisterClass(const char* className, uintptr_t instance);

// Creates a window: WM_CREATE (a procedure answering -1 refuses the window: 0 is answered),
// then WM_SIZE and WM_MOVE; a WS_VISIBLE window is then shown, and a shown top-level window is
// activated. With WS_CHILD the parent is the window's parent and place is in its client
// coordinates; otherwise a given parent owns the window (an owned window goes when its owner
// goes) and place is in screen coordinates. menu is a child's identifier (GWL_ID).
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    uintptr_t menu, uintptr_t instance, void* param);
// Destroys the window, its owned windows and its children: the active window and the focus
// move away first, then WM_DESTROY goes to the window and then to its children, and
// WM_NCDESTROY to the children and then to the window.
bool DestroyWindow(HWND window);
// Whether the handle names a live window. Any thread.
bool IsWindow(HWND window);

// The parent of a child, the owner of a top-level window, else 0.
HWND GetParent(HWND window);
bool IsChild(HWND parent, HWND window);
// The top-level window a window sits in (itself when it is top-level).
HWND GetAncestorTop(HWND window);

// SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_SHOWMAXIMIZED (= SW_MAXIMIZE), SW_SHOWMINIMIZED,
// SW_MINIMIZE, SW_RESTORE. Answers whether the window was visible before.
bool ShowWindow(HWND window, int32_t command);
// The window and all its parents shown.
bool IsWindowVisible(HWND window);
bool IsIconic(HWND window);
bool IsZoomed(HWND window);
// Answers whether the window was disabled before. Disabling takes the focus and the capture
// away from the window and its children.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);

// The text goes through WM_SETTEXT, which the default procedure stores.
bool SetWindowText(HWND window, const char* text);
// Copies at most size - 1 bytes and a zero; answers the bytes copied.
int32_t GetWindowText(HWND window, char* buffer, int32_t size);
int32_t GetWindowTextLength(HWND window);

// Places the window (outer rectangle, in the coordinates of CreateWindowEx); sends WM_MOVE
// when the client origin moved and WM_SIZE when the client size changed; repaint invalidates
// the window.
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags);
// To the top of its siblings; a top-level window is also activated.
bool BringWindowToTop(HWND window);
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// The outer rectangle in screen coordinates; the client rectangle at 0,0.
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
// The outer rectangle that gives a window of the style the client rectangle; menu adds a bar.
bool AdjustWindowRect(RECT* rect, uint32_t style, bool menu);
// The deepest shown window at the screen point; a disabled child yields its parent; 0 when
// the point is on no window.
HWND WindowFromPoint(POINT point);
// The first top-level window with the class and title (either null: any).
HWND FindWindow(const char* className, const char* title);

// Window words: index 0 is the extra word, or GWL_ID, GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA.
// Set answers the word's previous value.
intptr_t GetWindowLongPtr(HWND window, int32_t index);
intptr_t SetWindowLongPtr(HWND window, int32_t index, intptr_t value);
intptr_t GetWindowLong(HWND window, int32_t index);

// Keyboard focus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new; the new window's
// top-level window is activated first. 0 takes the focus away. Answers the old focus (0 on
// failure).
HWND SetFocus(HWND window);
HWND GetFocus();
// Activation of top-level windows: WM_ACTIVATE (WA_INACTIVE) to the old one, then WM_ACTIVATE
// (WA_ACTIVE) to the new; the default procedure gives the new one the focus.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// Mouse capture: the window gets every mouse message until released; WM_CAPTURECHANGED tells
// the one that loses it.
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();

// Metrics of the window frame, the screen (the display driver's), double clicks and the rest
// of the SM_ indexes (messages.h, syscolor.h); 0 for an unknown index.
int32_t GetSystemMetrics(int32_t index);
// The time within which a second click makes a double click.
uint32_t GetDoubleClickTime();

}  // namespace gui

// Numbers of the window system: messages, their parameter words, styles, show commands, hit
// codes, metrics and error numbers. Each has the name and the number the original platform
// gives it, because event records, logs and scripts see them; only the words the windowing
// library uses are here.
#pragma once
#include <cstdint>

namespace gui {

// Messages. Parameters, where the library reads them:
//   WM_CREATE       lParam: the CREATESTRUCT* of the creation (its first word: the creation
//                   parameter)
//   WM_MOVE         lParam: the client area's new origin, x low, y high (signed halves; screen
//                   coordinates for a top-level window, the parent's client ones for a child)
//   WM_SIZE         wParam: SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED; lParam: client
//                   width low, height high
//   WM_ACTIVATE     wParam low: WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE; lParam: the other window
//   WM_SETFOCUS     wParam: the window that lost the focus; WM_KILLFOCUS: the one that gets it
//   WM_PAINT        none; made when the queue is empty and a window has an invalid part
//   WM_ERASEBKGND   wParam: the drawing context; answer non-zero when the background was erased
//   WM_KEYDOWN ...  wParam: virtual key; lParam: repeat count (bits 0-15), context bit 29 (Alt
//                   held), previous state bit 30, transition bit 31 (set on release)
//   WM_CHAR         wParam: the character (a Unicode code point); lParam as for the key
//   WM_SYSCOMMAND   wParam: SC_xxx (low four bits: the frame part that started it); lParam: the
//                   screen point for mouse-started commands
//   WM_MOUSEMOVE, WM_xBUTTONxxx
//                   wParam: MK_xxx bits of the buttons and keys down; lParam: client point
//   WM_MOUSEWHEEL   wParam low: MK_xxx bits, high: the signed distance in WHEEL_DELTA steps;
//                   lParam: the screen point
//   WM_NCHITTEST    lParam: screen point; answer: an HTxxx code
//   WM_NCPAINT      none; sent when the queue is looked at and the frame (caption, borders,
//                   boxes, scroll bars) is to be drawn again
//   WM_HSCROLL, WM_VSCROLL
//                   wParam low: SB_xxx (scroll.h), high: the thumb position for SB_THUMBTRACK
//                   and SB_THUMBPOSITION; lParam: the scroll bar control, 0 for a window's bar
//   WM_CTLCOLORSCROLLBAR
//                   wParam: the control's drawing context; lParam: the control; answer: the
//                   brush of its track, or 0 for the standard one
//   WM_NCLBUTTONDOWN, WM_NCLBUTTONUP
//                   wParam: the HTxxx code of the frame part; lParam: the screen point
//   WM_INITMENUPOPUP
//                   sent before a popup menu shows: wParam the popup's menu (menu.h), lParam low
//                   the entry's place in the menu that opened it, high 0
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_DRAWITEM = 0x002B;
constexpr uint32_t WM_MEASUREITEM = 0x002C;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_NCPAINT = 0x0085;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_CTLCOLOREDIT = 0x0133;
constexpr uint32_t WM_CTLCOLORLISTBOX = 0x0134;
constexpr uint32_t WM_CTLCOLORBTN = 0x0135;
constexpr uint32_t WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
// The first number a program may give its own messages.
constexpr uint32_t WM_USER = 0x0400;
// Registered messages (RegisterWindowMessage) are numbered from here to 0xFFFF.
constexpr uint32_t WM_REGISTERED_FIRST = 0xC000;

// WM_SIZE kinds.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE kinds.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND commands; compare wParam & 0xFFF0.
constexpr uint32_t SC_SIZE = 0xF000;
constexpr uint32_t SC_MOVE = 0xF010;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
// Menu tracking: started by a press on the menu bar (lParam: the screen point), and by the
// keyboard (Alt alone, F10).
constexpr uint32_t SC_MOUSEMENU = 0xF090;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t SC_RESTORE = 0xF120;

// Mouse-message key bits.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
// One notch of the wheel.
constexpr int32_t WHEEL_DELTA = 120;

// Frame parts answered by WM_NCHITTEST.
constexpr int32_t HTNOWHERE = 0;
constexpr int32_t HTCLIENT = 1;
constexpr int32_t HTCAPTION = 2;
constexpr int32_t HTSYSMENU = 3;
constexpr int32_t HTMENU = 5;
constexpr int32_t HTHSCROLL = 6;
constexpr int32_t HTVSCROLL = 7;
constexpr int32_t HTMINBUTTON = 8;
constexpr int32_t HTMAXBUTTON = 9;
constexpr int32_t HTLEFT = 10;
constexpr int32_t HTRIGHT = 11;
constexpr int32_t HTTOP = 12;
constexpr int32_t HTTOPLEFT = 13;
constexpr int32_t HTTOPRIGHT = 14;
constexpr int32_t HTBOTTOM = 15;
constexpr int32_t HTBOTTOMLEFT = 16;
constexpr int32_t HTBOTTOMRIGHT = 17;
constexpr int32_t HTBORDER = 18;
constexpr int32_t HTCLOSE = 20;

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Extended style: the mouse and drops pass through the window to what lies under it.
constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
// Extended style: neither showing a top-level window nor a click on it makes it the active
// window (a tip), so that the active window keeps the keys.
constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_DBLCLKS = 0x0008;

// ShowWindow commands.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MAXIMIZE = 3;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_RESTORE = 9;

// SetWindowPos flags, and the place at the top of the stacking order.
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOREDRAW = 0x0008;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
constexpr uintptr_t HWND_TOP = 0;

// Window words (GetWindowLongPtr): index 0 is the class's extra word; these are the others.
constexpr int32_t GWL_ID = -12;
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t GWLP_USERDATA = -21;

// PeekMessage: leave the message in the queue, or take it.
constexpr uint32_t PM_NOREMOVE = 0x0000;
constexpr uint32_t PM_REMOVE = 0x0001;

// System metrics.
constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
constexpr int32_t SM_CXVSCROLL = 2;
constexpr int32_t SM_CYHSCROLL = 3;
constexpr int32_t SM_CYCAPTION = 4;
constexpr int32_t SM_CXBORDER = 5;
constexpr int32_t SM_CYBORDER = 6;
constexpr int32_t SM_CXDLGFRAME = 7;
constexpr int32_t SM_CYDLGFRAME = 8;
constexpr int32_t SM_CYMENU = 15;
constexpr int32_t SM_CXMIN = 28;
constexpr int32_t SM_CYMIN = 29;
constexpr int32_t SM_CXSIZE = 30;
constexpr int32_t SM_CYSIZE = 31;
constexpr int32_t SM_CXFRAME = 32;
constexpr int32_t SM_CYFRAME = 33;
constexpr int32_t SM_CXDOUBLECLK = 36;
constexpr int32_t SM_CYDOUBLECLK = 37;

// Error numbers of GetLastError.
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_INVALID_MENU_HANDLE = 1401;
constexpr uint32_t ERROR_TLW_WITH_WSCHILD = 1406;
constexpr uint32_t ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr uint32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr uint32_t ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr uint32_t ERROR_CHILD_WINDOW_MENU = 1436;
constexpr uint32_t ERROR_POPUP_ALREADY_ACTIVE = 1446;
constexpr uint32_t ERROR_TIMEOUT = 1460;

}  // namespace gui

// The layer's own controls, child windows of the classes "BUTTON", "EDIT" and "LISTBOX", drawn
// in the classic look: COLOR_BTNFACE faces, 3-D edges, the parent's font (WM_SETFONT) or the
// system font. A control tells its parent what happened with WM_COMMAND: the control's id in
// the low word of wParam, the notification code in the high word, the control in lParam; and
// asks it for colours with WM_CTLCOLORBTN / WM_CTLCOLOREDIT / WM_CTLCOLORLISTBOX (wParam: the
// drawing context, lParam: the control; a brush answered fills the background, 0 the default).
//
// The classes are registered on first use of CreateWindowEx through RegisterControlClasses,
// which the dialog calls (dialog.h); callers that make controls themselves call it first.
// EDIT and LISTBOX draw their sunken edge inside their own client area.
#pragma once
#include <cstdint>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui {

constexpr const char* BUTTON_CLASS = "BUTTON";
constexpr const char* EDIT_CLASS = "EDIT";
constexpr const char* LISTBOX_CLASS = "LISTBOX";

// Registers the three classes once; true when they are there.
bool RegisterControlClasses();

// Messages every control takes.
//   WM_SETFONT      wParam: the HFONT (0: the system font); lParam: non-zero repaints
//   WM_GETFONT      answers the HFONT set, or 0 for the system font
//   WM_GETDLGCODE   answers DLGC_ bits: which keys the control keeps from the dialog
constexpr uint32_t WM_NEXTDLGCTL = 0x0028;
constexpr uint32_t WM_SETFONT = 0x0030;
constexpr uint32_t WM_GETFONT = 0x0031;
constexpr uint32_t WM_GETDLGCODE = 0x0087;

constexpr uint32_t DLGC_WANTARROWS = 0x0001;
constexpr uint32_t DLGC_WANTTAB = 0x0002;
constexpr uint32_t DLGC_WANTALLKEYS = 0x0004;
constexpr uint32_t DLGC_HASSETSEL = 0x0008;
constexpr uint32_t DLGC_DEFPUSHBUTTON = 0x0010;
constexpr uint32_t DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr uint32_t DLGC_RADIOBUTTON = 0x0040;
constexpr uint32_t DLGC_WANTCHARS = 0x0080;
constexpr uint32_t DLGC_STATIC = 0x0100;
constexpr uint32_t DLGC_BUTTON = 0x2000;

// Child styles the dialog reads: a stop of Tab, and the first control of a group.
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;

// The parts of wParam of WM_COMMAND.
constexpr WPARAM MAKEWPARAM(uint32_t low, uint32_t high) {
    return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// "BUTTON": the kind in the low four bits of the style, the caption's place in BS_CENTER.
// A push button sends BN_CLICKED when the mouse is released inside it after a press inside,
// or when Space is released or Return pressed while it has the focus. Check boxes and radio
// buttons of the AUTO kinds change their check themselves; an automatic radio button clears
// the other automatic radio buttons of its group. An owner-drawn button sends WM_DRAWITEM to
// its parent in place of drawing.
constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_CHECKBOX = 0x2;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_RADIOBUTTON = 0x4;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_TYPEMASK = 0xF;
constexpr uint32_t BS_LEFT = 0x100;
constexpr uint32_t BS_RIGHT = 0x200;
constexpr uint32_t BS_CENTER = 0x300;

constexpr uint32_t BM_GETCHECK = 0x00F0;
constexpr uint32_t BM_SETCHECK = 0x00F1;
constexpr uint32_t BM_GETSTATE = 0x00F2;
constexpr uint32_t BM_SETSTATE = 0x00F3;
// wParam: the new style (kind bits); lParam non-zero repaints.
constexpr uint32_t BM_SETSTYLE = 0x00F4;
// As a press and release of the mouse inside.
constexpr uint32_t BM_CLICK = 0x00F5;

constexpr uint32_t BST_UNCHECKED = 0x0;
constexpr uint32_t BST_CHECKED = 0x1;
constexpr uint32_t BST_PUSHED = 0x4;
constexpr uint32_t BST_FOCUS = 0x8;

constexpr uint32_t BN_CLICKED = 0;

// WM_DRAWITEM: wParam the control's id, lParam a DRAWITEMSTRUCT*.
constexpr uint32_t ODT_BUTTON = 4;
constexpr uint32_t ODA_DRAWENTIRE = 0x1;
constexpr uint32_t ODA_SELECT = 0x2;
constexpr uint32_t ODA_FOCUS = 0x4;
constexpr uint32_t ODS_SELECTED = 0x0001;
constexpr uint32_t ODS_DISABLED = 0x0004;
constexpr uint32_t ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
    uint32_t CtlType;
    uint32_t CtlID;
    uint32_t itemID;
    uint32_t itemAction;
    uint32_t itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    uintptr_t itemData;
};

// "EDIT": one line of text with a caret and a selection, by keys (arrows, Home, End, with
// Shift to select; Backspace, Delete; Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V through the clipboard)
// and by the mouse (press places the caret, a drag selects). Without ES_AUTOHSCROLL typing
// stops at the right edge; with it the text scrolls to keep the caret in sight. The text is
// bytes: what is typed arrives as UTF-8, and the caret steps over whole characters.
// WM_SETTEXT and every change by the user send EN_CHANGE.
constexpr uint32_t ES_LEFT = 0x0000;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_READONLY = 0x0800;

// EM_GETSEL: wParam and lParam, when not 0, point to uint32_t that receive the start and the
// end; answers both packed (start low, end high, each cut to 16 bits).
constexpr uint32_t EM_GETSEL = 0x00B0;
// EM_SETSEL: wParam the start, lParam the end (-1: the end of the text); a start of -1 drops
// the selection. The caret goes to the end given.
constexpr uint32_t EM_SETSEL = 0x00B1;
// EM_REPLACESEL: lParam the text put in place of the selection.
constexpr uint32_t EM_REPLACESEL = 0x00C2;
// EM_LIMITTEXT: wParam the most bytes the user may type (0: no limit beyond the default).
constexpr uint32_t EM_LIMITTEXT = 0x00C5;

constexpr uint32_t EN_SETFOCUS = 0x0100;
constexpr uint32_t EN_KILLFOCUS = 0x0200;
constexpr uint32_t EN_CHANGE = 0x0300;

// "LISTBOX": a column of text entries with at most one selected; a click or Up, Down, Home,
// End, Page Up, Page Down or a typed first letter selects, a double click (LBS_NOTIFY)
// reports LBN_DBLCLK. With WS_VSCROLL the window's bar follows the entries shown and
// WM_VSCROLL and the wheel scroll them. LBS_NOTIFY sends LBN_SELCHANGE when the user changes
// the selection (LB_SETCURSEL never does). Indexes are 0-based; LB_ERR answers a bad one.
constexpr uint32_t LBS_NOTIFY = 0x0001;
constexpr uint32_t LBS_SORT = 0x0002;

// LB_ADDSTRING, LB_INSERTSTRING (wParam: the index, -1: the end): lParam the text; answer the
// index. LB_GETTEXT: wParam the index, lParam a buffer that holds LB_GETTEXTLEN + 1 bytes.
// LB_FINDSTRING / LB_FINDSTRINGEXACT: wParam the index to start after (-1: from the top),
// lParam the text (a prefix, or the whole text), compared without regard to ASCII case.
constexpr uint32_t LB_ADDSTRING = 0x0180;
constexpr uint32_t LB_INSERTSTRING = 0x0181;
constexpr uint32_t LB_DELETESTRING = 0x0182;
constexpr uint32_t LB_RESETCONTENT = 0x0184;
constexpr uint32_t LB_SETCURSEL = 0x0186;
constexpr uint32_t LB_GETCURSEL = 0x0188;
constexpr uint32_t LB_GETTEXT = 0x0189;
constexpr uint32_t LB_GETTEXTLEN = 0x018A;
constexpr uint32_t LB_GETCOUNT = 0x018B;
constexpr uint32_t LB_GETTOPINDEX = 0x018E;
constexpr uint32_t LB_FINDSTRING = 0x018F;
constexpr uint32_t LB_SETTOPINDEX = 0x0197;
constexpr uint32_t LB_GETITEMDATA = 0x0199;
constexpr uint32_t LB_SETITEMDATA = 0x019A;
constexpr uint32_t LB_GETITEMHEIGHT = 0x01A1;
constexpr uint32_t LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_ERR = -1;

constexpr uint32_t LBN_SELCHANGE = 1;
constexpr uint32_t LBN_DBLCLK = 2;

}  // namespace gui

// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/controlkit.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/wintable.h"

namespace gui::detail {

namespace {

// The side of the box of a check box or radio button.
constexpr int32_t buttonMarkSize = 13;

struct ButtonState : ControlState {
    uint32_t check = BST_UNCHECKED;
    // Held down by the mouse (and the mouse inside) or by Space.
    bool pushed = false;
    // Set from a press on the button until its release or the loss of the capture; pushed can be
    // false meanwhile, when the mouse has been dragged outside.
    bool mouseHeld = false;
    bool spaceHeld = false;
    bool focused = false;
};

ButtonState& buttonOf(HWND window) { return *ControlStateOf<ButtonState>(window); }

uint32_t buttonKind(HWND window) {
    return uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & BS_TYPEMASK;
}

bool buttonIsPush(uint32_t kind) {
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_OWNERDRAW;
}

bool buttonIsRadio(uint32_t kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// The buffer has one character more for the terminator; the count GetWindowText returns then cuts
// the text to what was copied.
std::string buttonText(HWND window) {
    std::string text(size_t(GetWindowTextLength(window)) + 1, '\0');
    text.resize(size_t(GetWindowText(window, text.data(), int32_t(text.size()))));
    return text;
}

// The right and bottom edges lie outside: a button 75 wide takes x from 0 to 74. While the mouse
// is captured the coordinates may be negative, and GET_X_LPARAM and GET_Y_LPARAM keep the sign.
bool buttonInside(HWND window, LPARAM lParam) {
    RECT r{};
    GetClientRect(window, &r);
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void buttonSetPushed(HWND window, ButtonState& b, bool pushed) {
    if (b.pushed == pushed) return;
    b.pushed = pushed;
    InvalidateRect(window, nullptr, true);
}

// The siblings of the same group: from the nearest WS_GROUP control at or before the button
// up to the next one.
std::vector<HWND> buttonGroup(HWND window) {
    std::vector<HWND> group;
    const Wnd* parent = FindQuiet(GetParent(window));
    if (!parent) return group;
    // Children are kept top of the stacking order first: creation order is the reverse.
    std::vector<HWND> order(parent->children.rbegin(), parent->children.rend());
    const auto at = std::find(order.begin(), order.end(), window);
    if (at == order.end()) return group;
    auto first = at;
    while (first != order.begin() && !(GetWindowLongPtr(*first, GWL_STYLE) & WS_GROUP)) --first;
    for (auto it = first; it != order.end(); ++it) {
        // The first control usually has WS_GROUP itself and must not end its own group. For A
        // (WS_GROUP), B, C, D (WS_GROUP), a click on B gives A, B, C.
        if (it != first && (GetWindowLongPtr(*it, GWL_STYLE) & WS_GROUP)) break;
        group.push_back(*it);
    }
    return group;
}

void buttonSetCheck(HWND window, ButtonState& b, uint32_t check) {
    if (b.check == check) return;
    b.check = check;
    InvalidateRect(window, nullptr, true);
}

// What a click does: the automatic kinds change their check, then the parent hears of it.
void buttonClicked(HWND window) {
    const uint32_t kind = buttonKind(window);
    if (kind == BS_AUTOCHECKBOX) {
        ButtonState& b = buttonOf(window);
        buttonSetCheck(window, b, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (kind == BS_AUTORADIOBUTTON) {
        // BM_SETCHECK changes the others without a notification, so this click sends the parent a
        // BN_CLICKED for the clicked button alone. Should the group come back empty, the button
        // still gets its check below.
        for (HWND other : buttonGroup(window)) {
            if (other != window && buttonKind(other) == BS_AUTORADIOBUTTON) {
                SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        buttonSetCheck(window, buttonOf(window), BST_CHECKED);
    }
    // Sent after the check has changed, so a parent that asks BM_GETCHECK in its handler gets the
    // new value.
    ControlNotify(window, BN_CLICKED);
}

void buttonDrawCaption(HDC dc, HWND window, RECT area, uint32_t align, bool enabled) {
    const std::string text = buttonText(window);
    const SIZE size = ControlTextSize(ControlFont(window), text);
    int32_t x = area.left;
    // BS_CENTER is the bits of BS_LEFT and BS_RIGHT together, so align is compared whole. In an
    // area from 0 to 100, a text 40 wide starts at 30 when centred and at 60 when right-aligned.
    if (align == BS_CENTER) x = area.left + (area.right - area.left - size.cx) / 2;
    if (align == BS_RIGHT) x = area.right - size.cx;
    const int32_t y = area.top + (area.bottom - area.top - size.cy) / 2;
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        ExtTextOut(dc, x, y, ETO_CLIPPED, &area, text.data(), int32_t(text.size()));
    } else {
        GrayString(dc, x, y, text.data(), int32_t(text.size()));
    }
}

// Works out the caption's place by the same sums as buttonDrawCaption, so the two must change
// together. The box is widened by 2 sideways and by 1 up and down, then cut to the area: a
// left-aligned text 40 wide in an area from 17 to 100 gives 17 to 59.
RECT buttonCaptionBox(HWND window, RECT area, uint32_t align) {
    const SIZE size = ControlTextSize(ControlFont(window), buttonText(window));
    int32_t x = area.left;
    if (align == BS_CENTER) x = area.left + (area.right - area.left - size.cx) / 2;
    if (align == BS_RIGHT) x = area.right - size.cx;
    const int32_t y = area.top + (area.bottom - area.top - size.cy) / 2;
    return {std::max(area.left, x - 2), std::max(area.top, y - 1),
            std::min(area.right, x + size.cx + 2), std::min(area.bottom, y + size.cy + 1)};
}

void buttonPaintPush(HDC dc, HWND window, const ButtonState& b, RECT r, bool enabled) {
    const bool isDefault = buttonKind(window) == BS_DEFPUSHBUTTON;
    if (isDefault) {
        // The default button wears a black frame outside its edges.
        ControlFill(dc, r, GetSysColor(COLOR_WINDOWFRAME));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // A pushed button has a flat one-pixel shadow border in place of the raised edge.
    if (b.pushed) {
        ControlFill(dc, r, GetSysColor(COLOR_BTNSHADOW));
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        ControlFill(dc, r, GetSysColor(COLOR_BTNFACE));
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    }
    const uint32_t style = uint32_t(GetWindowLongPtr(window, GWL_STYLE));
    // No alignment bits means centred here, while buttonPaintCheck takes the same style as
    // left-aligned.
    const uint32_t align = (style & BS_CENTER) == 0 ? BS_CENTER : style & BS_CENTER;
    RECT text{r.left + 2, r.top, r.right - 2, r.bottom};
    if (b.pushed) text = {text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    buttonDrawCaption(dc, window, text, align, enabled);
    if (b.focused) ControlFocusMark(dc, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

void buttonPaintMark(HDC dc, bool radio, uint32_t check, bool pushed, RECT box) {
    ControlFill(dc, box, GetSysColor(pushed ? COLOR_BTNFACE : COLOR_WINDOW));
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (check != BST_CHECKED) return;
    const HBRUSH ink = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ oldBrush = SelectObject(dc, ink);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    if (radio) {
        Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
    } else {
        // A tick, three pixels thick.
        for (int32_t t = 0; t < 3; ++t) {
            MoveToEx(dc, box.left + 3, box.top + 5 + t, nullptr);
            LineTo(dc, box.left + 5, box.top + 7 + t);
            LineTo(dc, box.left + 10, box.top + 2 + t);
        }
    }
    // The old objects go back first, since a pen or brush must not be deleted while it is selected
    // into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(ink);
}

void buttonPaintCheck(HDC dc, HWND window, const ButtonState& b, RECT r, bool enabled) {
    const uint32_t style = uint32_t(GetWindowLongPtr(window, GWL_STYLE));
    const int32_t top = r.top + (r.bottom - r.top - buttonMarkSize) / 2;
    const RECT box{r.left, top, r.left + buttonMarkSize, top + buttonMarkSize};
    buttonPaintMark(dc, buttonIsRadio(buttonKind(window)), b.check, b.pushed, box);
    const RECT text{box.right + 4, r.top, r.right, r.bottom};
    const uint32_t align = (style & BS_CENTER) == 0 ? BS_LEFT : style & BS_CENTER;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    buttonDrawCaption(dc, window, text, align, enabled);
    if (b.focused) ControlFocusMark(dc, buttonCaptionBox(window, text, align));
}

void buttonPaintGroup(HDC dc, HWND window, RECT r, bool enabled) {
    const int32_t half = ControlFontHeight(ControlFont(window)) / 2;
    // The top of the frame runs through the middle of the caption's line; the label filled further
    // down covers part of it, so the caption stands in a gap.
    RECT frame{r.left, r.top + half, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string text = buttonText(window);
    if (text.empty()) return;
    const SIZE size = ControlTextSize(ControlFont(window), text);
    const RECT label{r.left + 8, r.top, std::min(int32_t(r.right), r.left + 12 + size.cx),
                     r.top + size.cy};
    ControlFill(dc, label, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    buttonDrawCaption(dc, window, {label.left + 2, label.top, label.right, label.bottom},
                      BS_LEFT, enabled);
}

void buttonPaintOwner(HDC dc, HWND window, const ButtonState& b, const RECT& r, bool enabled) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = uint32_t(GetWindowLongPtr(window, GWL_ID));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (b.pushed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) |
                     (b.focused ? ODS_FOCUS : 0);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = r;
    // SendMessage returns only after the parent has handled the message, so item may live on the
    // stack. Without a parent nothing is drawn.
    if (const HWND parent = GetParent(window)) {
        SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    }
}

void buttonPaint(HWND window, const ButtonState& b) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    const bool enabled = IsWindowEnabled(window);
    const uint32_t kind = buttonKind(window);
    // An owner-drawn button gets neither background nor font from here: the parent paints the
    // whole area.
    if (kind == BS_OWNERDRAW) {
        buttonPaintOwner(dc, window, b, r, enabled);
        EndPaint(window, &paint);
        return;
    }
    ControlFillBrush(dc, r, ControlBrush(window, WM_CTLCOLORBTN, dc), GetSysColor(COLOR_BTNFACE));
    // The painters measure captions with ControlFont, so the device context must draw with the
    // same font, or the captions would be misplaced.
    SelectObject(dc, ControlFont(window));
    if (buttonIsPush(kind)) {
        buttonPaintPush(dc, window, b, r, enabled);
    } else if (kind == BS_GROUPBOX) {
        buttonPaintGroup(dc, window, r, enabled);
    } else {
        buttonPaintCheck(dc, window, b, r, enabled);
    }
    EndPaint(window, &paint);
}

// The answer to WM_GETDLGCODE, by which a dialog's keyboard handling tells the default push button
// from the others and finds the radio buttons; a group box answers as static text does.
uint32_t buttonDialogCode(HWND window) {
    switch (buttonKind(window)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
    }
}

LRESULT buttonMouse(HWND window, ButtonState& b, uint32_t message, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        // The second press of a double click counts as a press of its own, so quick clicks are not
        // lost.
        case WM_LBUTTONDBLCLK:
            SetFocus(window);
            SetCapture(window);
            b.mouseHeld = true;
            buttonSetPushed(window, b, true);
            return 0;
        case WM_MOUSEMOVE:
            // Captured moves arrive from outside the button too: dragging out raises it, dragging
            // back in presses it again.
            if (b.mouseHeld) buttonSetPushed(window, b, buttonInside(window, lParam));
            return 0;
        default: {
            if (!b.mouseHeld) return 0;
            // The press is settled before the capture goes, so a WM_CAPTURECHANGED that follows
            // finds no mouse press left to cancel. The click comes last, when b is no longer
            // needed, as it runs the parent's handler.
            b.mouseHeld = false;
            const bool inside = buttonInside(window, lParam);
            buttonSetPushed(window, b, false);
            ReleaseCapture();
            if (inside) buttonClicked(window);
            return 0;
        }
    }
}

LRESULT buttonKey(HWND window, ButtonState& b, uint32_t message, uint32_t vk) {
    if (vk == VK_SPACE && message == WM_KEYDOWN) {
        b.spaceHeld = true;
        buttonSetPushed(window, b, true);
    } else if (vk == VK_SPACE && b.spaceHeld) {
        // Space clicks on its release, and only when its press came here too; a lone key-up does
        // nothing.
        b.spaceHeld = false;
        buttonSetPushed(window, b, false);
        buttonClicked(window);
    } else if (vk == VK_RETURN && message == WM_KEYDOWN && buttonIsPush(buttonKind(window))) {
        // A button outside a dialog takes Return itself; inside one the dialog takes it first.
        buttonClicked(window);
    }
    return 0;
}

// The check sits in the low bits beside the two flags: a checked button with the focus gives 1 | 8
// = 9.
LRESULT buttonState(const ButtonState& b) {
    return LRESULT(b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0));
}

void buttonSetStyle(HWND window, WPARAM style, LPARAM repaint) {
    const auto old = uint32_t(GetWindowLongPtr(window, GWL_STYLE));
    // Only the kind changes; the other style bits, such as WS_GROUP and the alignment, stay. A
    // dialog can move its default button this way, between BS_PUSHBUTTON and BS_DEFPUSHBUTTON.
    SetWindowLongPtr(window, GWL_STYLE, intptr_t((old & ~BS_TYPEMASK) | (style & BS_TYPEMASK)));
    if (repaint) InvalidateRect(window, nullptr, true);
}

}  // namespace

// The window procedure of the class. CommonControlMessage has the first say, and a message it
// answers goes no further. Mouse, Space, focus and capture messages change the ButtonState and ask
// for a repaint, which WM_PAINT later draws from that state; a completed press ends in
// buttonClicked, which BM_CLICK reaches directly.
LRESULT ButtonProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonControlMessage(window, message, wParam, lParam, result)) return result;
    ButtonState& b = buttonOf(window);
    switch (message) {
        case WM_PAINT: buttonPaint(window, b); return 0;
        case WM_GETDLGCODE: return buttonDialogCode(window);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: return buttonMouse(window, b, message, lParam);
        case WM_CAPTURECHANGED:
            // The capture can be taken away in mid-press: the press then ends without a click, and
            // the button stays down only if Space holds it.
            b.mouseHeld = false;
            buttonSetPushed(window, b, b.spaceHeld);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP: return buttonKey(window, b, message, uint32_t(wParam));
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            b.focused = message == WM_SETFOCUS;
            if (!b.focused) {
                // Losing the focus drops a Space press without a click, while a mouse press goes
                // on. pushed is set directly, as the repaint follows in either case.
                b.spaceHeld = false;
                b.pushed = b.mouseHeld && b.pushed;
            }
            InvalidateRect(window, nullptr, true);
            return 0;
        case WM_SETTEXT:
        case WM_ENABLE:
            // InvalidateRect only marks the area; the painting comes with a later WM_PAINT, when
            // DefWindowProc has dealt with the change.
            InvalidateRect(window, nullptr, true);
            return DefWindowProc(window, message, wParam, lParam);
        case BM_GETCHECK: return b.check;
        case BM_SETCHECK: buttonSetCheck(window, b, uint32_t(wParam)); return 0;
        case BM_GETSTATE: return buttonState(b);
        // Changes the look only: neither the check nor the parent is touched.
        case BM_SETSTATE: buttonSetPushed(window, b, wParam != 0); return 0;
        case BM_SETSTYLE: buttonSetStyle(window, wParam, lParam); return 0;
        case BM_CLICK: buttonClicked(window); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace gui::detail

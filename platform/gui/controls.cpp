/*
 * Gives the button, edit and list box classes their shared ground: the state object behind each
 * window, its font, messages to the parent, and helpers for drawing, measuring and stepping
 * through UTF-8. RegisterControlClasses reserves the window's extra word that holds the state
 * pointer. The class procedures can pass messages to CommonControlMessage, which keeps the font
 * and frees the state at WM_NCDESTROY. Drawing helpers leave the device context's selected objects
 * as they found them.
 */
#include "platform/gui/controls.h"

#include <algorithm>

#include "platform/gui/controlkit.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/utf8.h"

namespace gui {

namespace detail {

// Clears the word before freeing anything, so a lookup made meanwhile finds null and no dangling
// pointer. The virtual destructor lets the base pointer free the control's full state.
void DropControlState(HWND control) {
    auto* state = reinterpret_cast<ControlState*>(GetWindowLongPtr(control, 0));
    SetWindowLongPtr(control, 0, 0);
    if (state && state->font) DeleteObject(state->font);
    delete state;
}

bool CommonControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) {
    switch (message) {
        // The class procedure must have made its own state before this runs: with an empty word, a
        // bare ControlState would be stored here and later cast to the control's larger type.
        case WM_SETFONT: {
            // Held by a count of our own, so the caller may delete its handle while we draw.
            ControlState* state = ControlStateOf<ControlState>(control);
            if (state->font) DeleteObject(state->font);
            state->font = nullptr;
            // A null handle, or one GetObject cannot describe, leaves the font null, which puts
            // the control back on the system font.
            if (wParam) {
                LOGFONT look{};
                if (GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof look, &look)) {
                    state->font = CreateFontIndirect(&look);
                }
            }
            if (lParam) InvalidateRect(control, nullptr, true);
            result = 0;
            return true;
        }
        // Reads the word directly, so that asking for the font creates no state. The answer is the
        // control's own copy, not the handle once passed in, and null stands for the system font.
        case WM_GETFONT: {
            auto* state = reinterpret_cast<ControlState*>(GetWindowLongPtr(control, 0));
            result = reinterpret_cast<LRESULT>(state ? state->font : nullptr);
            return true;
        }
        // Nonzero reports the background as dealt with, leaving it to the control's own painting.
        case WM_ERASEBKGND: result = 1; return true;
        case WM_NCDESTROY:
            DropControlState(control);
            result = DefWindowProc(control, message, wParam, lParam);
            return true;
        default: return false;
    }
}

// The result belongs to the control or the system, so callers must not delete it.
HFONT ControlFont(HWND control) {
    auto* state = reinterpret_cast<ControlState*>(GetWindowLongPtr(control, 0));
    if (state && state->font) return state->font;
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The parent handles the message before this returns and may destroy the control in doing so; a
// state pointer held across the call may be stale.
void ControlNotify(HWND control, uint32_t code) {
    const HWND parent = GetParent(control);
    if (!parent) return;
    const auto id = uint32_t(GetWindowLongPtr(control, GWL_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(control));
}

HBRUSH ControlBrush(HWND control, uint32_t message, HDC dc) {
    const HWND parent = GetParent(control);
    if (!parent) return nullptr;
    return reinterpret_cast<HBRUSH>(
        SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), LPARAM(control)));
}

void ControlFill(HDC dc, const RECT& rect, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A brush given here stays its owner's and is not deleted; only the one ControlFill makes for a
// plain colour is.
void ControlFillBrush(HDC dc, const RECT& rect, HBRUSH brush, COLORREF color) {
    if (brush) {
        FillRect(dc, &rect, brush);
    } else {
        ControlFill(dc, rect, color);
    }
}

// The length is passed along, so the text needs no ending zero. Without a memory context the size
// is 0 by 0.
SIZE ControlTextSize(HFONT font, std::string_view text) {
    SIZE size{0, 0};
    HDC dc = CreateMemoryDC(1, 1);
    if (!dc) return size;
    SelectObject(dc, font);
    GetTextExtentPoint32(dc, text.data(), int32_t(text.size()), &size);
    DeleteDC(dc);
    return size;
}

int32_t ControlFontHeight(HFONT font) {
    TEXTMETRIC metrics{};
    HDC dc = CreateMemoryDC(1, 1);
    if (!dc) return 13;
    SelectObject(dc, font);
    GetTextMetrics(dc, &metrics);
    DeleteDC(dc);
    // At least 1, so that a caller can divide by the height to count lines.
    return std::max(1, metrics.tmHeight);
}

void ControlFocusMark(HDC dc, const RECT& rect) {
    const HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    // The null brush keeps the inside of the rectangle as drawn, and the transparent mode does the
    // same for the gaps between the dots.
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int32_t oldMode = SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBrush);
    // The pen must be out of the context before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

size_t ControlCharBefore(std::string_view text, size_t at) {
    // Walk from the start: a byte that is not valid UTF-8 is a character of its own.
    size_t last = 0;
    // For "aé" (bytes 61 C3 A9) and at 3, the starts passed are 0 and 1, so the answer is 1. At 0
    // the loop does not run and the answer is 0.
    size_t i = 0;
    while (i < at && i < text.size()) {
        last = i;
        NextChar(text, i);
    }
    return last;
}

size_t ControlCharAfter(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    NextChar(text, at);
    return at;
}

// Puts six bits in each byte after the first: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
// Above 0x10FFFF the result is empty.
std::string ControlUtf8(uint32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch <= 0x10FFFF) {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
    return out;
}

}  // namespace detail

bool RegisterControlClasses() {
    // Runs once; later calls return the first outcome, even a failure.
    static const bool registered = [] {
        const int32_t word = int32_t(sizeof(void*));
        bool ok = RegisterClass({0, &detail::ButtonProc, 0, word, 0, BUTTON_CLASS});
        // The call stands before "&& ok" so that each class is tried even when an earlier one
        // failed. CS_DBLCLKS brings double-click messages to the edit and list box; a button gets
        // a quick second press as an ordinary one.
        ok = RegisterClass({CS_DBLCLKS, &detail::EditProc, 0, word, 0, EDIT_CLASS}) && ok;
        ok = RegisterClass({CS_DBLCLKS, &detail::ListBoxProc, 0, word, 0, LISTBOX_CLASS}) && ok;
        return ok;
    }();
    return registered;
}

}  // namespace gui

// Inside the window layer: what the control classes (controls.h) share. Each control keeps its
// state in an object of its own, whose pointer sits in the window's extra word from the first
// message of its class procedure until WM_NCDESTROY.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/controls.h"
#include "platform/gui/gdi.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"

namespace gui::detail {

// What every control keeps: the font the parent gave it (null: the system font).
struct ControlState {
    virtual ~ControlState() = default;
    HFONT font = nullptr;
};

// The state of the control, made on first use by its class procedure; null once it is gone.
template <typename T>
T* ControlStateOf(HWND control) {
    auto* state = reinterpret_cast<ControlState*>(GetWindowLongPtr(control, 0));
    if (!state) {
        state = new T;
        SetWindowLongPtr(control, 0, reinterpret_cast<intptr_t>(state));
    }
    return static_cast<T*>(state);
}
// Frees the state (WM_NCDESTROY).
void DropControlState(HWND control);

// The messages every control answers alike (font, destruction); true when it took it.
bool CommonControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result);

// The font to draw with: the one set, else the system font.
HFONT ControlFont(HWND control);
// WM_COMMAND to the parent with the control's id and the code.
void ControlNotify(HWND control, uint32_t code);
// Asks the parent for the background (WM_CTLCOLORxxx); null: none given.
HBRUSH ControlBrush(HWND control, uint32_t message, HDC dc);
// Fills the rectangle with a colour, or with the brush when there is one.
void ControlFill(HDC dc, const RECT& rect, COLORREF color);
void ControlFillBrush(HDC dc, const RECT& rect, HBRUSH brush, COLORREF color);
// Width and height of text in the font (a memory context measures it).
SIZE ControlTextSize(HFONT font, std::string_view text);
int32_t ControlFontHeight(HFONT font);
// The dotted rectangle that marks the focus.
void ControlFocusMark(HDC dc, const RECT& rect);
// Byte index of the character boundary before and after at (UTF-8 where valid).
size_t ControlCharBefore(std::string_view text, size_t at);
size_t ControlCharAfter(std::string_view text, size_t at);
// UTF-8 bytes of a code point.
std::string ControlUtf8(uint32_t ch);

// The class procedures.
LRESULT ButtonProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

}  // namespace gui::detail

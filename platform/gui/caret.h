// The caret: one per GUI thread, held by one window. It is created hidden, shown and hidden
// by its window with a nesting count, and placed in that window's client pixels. It goes with
// its window: once the window is gone there is no caret.
//
// A shown caret is a bar drawn inverted into its top-level window's picture, so that it shows
// on any background and drawing it again takes it away. It blinks on the layer's timers; a
// paint of its top-level window takes it away first and puts it back after. GUI thread.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

// Replaces any caret; bitmap 0 makes a solid bar of width by height pixels. False for a
// window that does not exist.
bool CreateCaret(HWND window, uintptr_t bitmap, int32_t width, int32_t height);
// False when there is no caret.
bool DestroyCaret();
// Moving the caret shows it at once, whatever the blink.
bool SetCaretPos(int32_t x, int32_t y);
bool GetCaretPos(POINT* point);
// False when there is no caret or another window holds it. Each HideCaret needs one
// ShowCaret before the caret shows again.
bool ShowCaret(HWND window);
bool HideCaret(HWND window);
// Milliseconds the caret stays on and off; 0 keeps it on (pixel tests). 530 at first.
uint32_t GetCaretBlinkTime();
bool SetCaretBlinkTime(uint32_t milliseconds);

namespace detail {
// A paint of the window's top-level window begins and ends: the bar is taken away meanwhile.
void CaretPaintBegin(HWND window);
void CaretPaintEnd();
}  // namespace detail

}  // namespace gui

// The caret: one per GUI thread, held by one window. It is created hidden, shown and hidden
// by its window with a nesting count, and placed in that window's client pixels. It goes with
// its window: once the window is gone there is no caret. GUI thread.
//
// For now the layer keeps the caret's state only; nothing draws it yet.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

// Replaces any caret; bitmap 0 makes a solid bar of width by height pixels. False for a
// window that does not exist.
bool CreateCaret(HWND window, uintptr_t bitmap, int32_t width, int32_t height);
// False when there is no caret.
bool DestroyCaret();
bool SetCaretPos(int32_t x, int32_t y);
bool GetCaretPos(POINT* point);
// False when there is no caret or another window holds it. Each HideCaret needs one
// ShowCaret before the caret shows again.
bool ShowCaret(HWND window);
bool HideCaret(HWND window);

}  // namespace gui

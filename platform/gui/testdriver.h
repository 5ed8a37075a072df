// The test driver: tests stand in for the user with these calls. They go through the same
// input queue as a display's input (driver.h), so the window code cannot tell them apart;
// the messages are made when the GUI thread pumps. Time is the tick of platform/os, which a
// test fixes and advances with its test clock; double clicks are judged by it.
//
// Message boxes and dialogs take queued answers (msgbox.h: QueueMessageBoxAnswer) unless they
// run for real (RunDialogsForReal).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui::test {

// Moves the mouse to the screen point.
void MouseMove(int32_t x, int32_t y);
// Moves there, then presses and releases the button.
void Click(int32_t x, int32_t y, Button button = Button::Left);
// Two clicks at the same place and tick: the second arrives as a double click in a window of a
// class with CS_DBLCLKS.
void DoubleClick(int32_t x, int32_t y, Button button = Button::Left);
// Moves there and turns the wheel by whole notches (positive: away from the user).
void Wheel(int32_t x, int32_t y, int32_t notches);
// Presses and releases the key.
void Key(uint32_t vk);
// The key with modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU) held around it.
void KeyWith(uint32_t vk, bool shift, bool ctrl, bool alt);
// Types UTF-8 text: characters that have a key on a US keyboard are typed with it (with Shift
// where needed), any other character arrives as WM_CHAR alone.
void Type(std::string_view text);
// Presses the Cancel button of a dialog (a print job's cancel dialog): WM_COMMAND with IDCANCEL
// goes to it through the queue, as a click would.
bool PressCancel(HWND dialog);
// Clicks the close box of the window's frame, as a user would: WM_SYSCOMMAND with SC_CLOSE.
bool CloseWindow(HWND window);

// Dialogs and message boxes (dialog.h): true runs them for real, driven by the input a test
// injects beforehand (a dialog ends as Escape would once that input runs dry); false makes them
// answer at once with a queued or default answer, whatever the driver. Until a test calls it,
// dialogs run for real only with a display.
void RunDialogsForReal(bool real);

// Pixels read back: premultiplied ARGB words (0xAARRGGBB), rows top-down.
struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int32_t x, int32_t y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    // The colour word of an opaque pixel.
    COLORREF ColorAt(int32_t x, int32_t y) const {
        const uint32_t p = At(x, y);
        return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
};
// The window's client area as painted into its top-level window's picture (empty for an
// unknown window, or one whose top-level window never painted).
Pixels ReadWindow(HWND window);
// The whole window, frame and all (its outer rectangle).
Pixels ReadOuter(HWND window);
// The whole picture of a memory context.
Pixels ReadContext(HDC dc);
// Writes the pixels as a PNG file; false when it cannot be written.
bool SavePng(const Pixels& pixels, const char* path);

// Pens and brushes made so far by the Create calls (dc.h), so that a test can see how many
// objects a piece of drawing makes.
uint64_t PensCreated();
// Beeps made so far (MessageBeep), so that a test sees a refusal that only beeps.
uint64_t Beeps();
uint64_t BrushesCreated();
// The pen selected in the context (all zero for a null context).
struct PenLook {
    int32_t style = 0;
    int32_t width = 0;
    COLORREF color = 0;
};
PenLook SelectedPen(HDC dc);

// The messages sent from other threads that wait for the GUI thread to take them, so that a
// test can act at that moment.
uint32_t SendsWaiting();
// Whether the GUI thread sleeps in WaitMessage (message.h) now, so that another thread of a
// test can wake it there.
bool GuiThreadAsleep();

}  // namespace gui::test

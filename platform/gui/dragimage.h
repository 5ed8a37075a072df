// The picture that follows the mouse while something is dragged: a popup of the layer's own at
// the top of the stacking order, which the mouse and drops pass through to the window under it.
// One at a time. GUI thread.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

// Copies the top-left part of the context's picture (a memory context) as the drag image; the
// hot spot is the point of the picture that sits on the mouse. Ends an image begun before.
// False for a null context or a size below 1.
bool BeginDragImage(HDC picture, int32_t width, int32_t height, POINT hotSpot);
// Shows the image with its hot spot at the screen point, moves it there, or hides it; false
// when no image was begun.
bool DragImageEnter(POINT screen);
bool DragImageMove(POINT screen);
bool DragImageLeave();
// Hides the image and lets it go; nothing when none was begun.
void EndDragImage();
// The popup that shows the image (0 when none was begun): tests read its pixels.
HWND DragImageWindow();

}  // namespace gui

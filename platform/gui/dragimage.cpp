/*
 * Shows a copied picture in one popup window that is moved along with the mouse. BeginDragImage
 * makes the copy and a hidden window and stores both in a single shared record; DragImageEnter and
 * DragImageMove place the window, its procedure paints from the copy, and EndDragImage destroys
 * both. Enter and Move do nothing until a begin has succeeded.
 */
#include "platform/gui/dragimage.h"

#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"

namespace gui {
namespace {

constexpr const char* kDragImageClass = "TolvaneDragImage";

struct DragImage {
    HWND window = 0;
    HDC picture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    POINT hotSpot{};
};

DragImage& dragImage() {
    static DragImage image;
    return image;
}

LRESULT DragImageProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const DragImage& image = dragImage();
    if (message == WM_ERASEBKGND) return 1;
    // While CreateWindowEx and DestroyWindow run, the record does not name this window, so
    // messages sent then take the default path and do not touch the picture.
    if (message != WM_PAINT || window != image.window) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    BitBlt(dc, 0, 0, image.width, image.height, image.picture, 0, 0, SRCCOPY);
    EndPaint(window, &paint);
    return 0;
}

bool registerDragImageClass() {
    static const bool registered = RegisterClass({0, &DragImageProc, 0, 0, 0, kDragImageClass});
    return registered;
}

bool placeDragImage(POINT screen, uint32_t show) {
    const DragImage& image = dragImage();
    if (!image.window) return false;
    // With the mouse at 300, 200 and a hot spot of 10, 5 the window's corner goes to 290, 195.
    SetWindowPos(image.window, HWND_TOP, screen.x - image.hotSpot.x, screen.y - image.hotSpot.y,
                 image.width, image.height, SWP_NOACTIVATE | show);
    UpdateWindow(image.window);
    return true;
}

}  // namespace

bool BeginDragImage(HDC picture, int32_t width, int32_t height, POINT hotSpot) {
    // Comes before the checks, so a refused call also ends the earlier image.
    EndDragImage();
    if (!picture || width < 1 || height < 1 || !registerDragImageClass()) return false;
    const HDC copy = CreateMemoryDC(width, height);
    if (!copy) return false;
    BitBlt(copy, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    const HWND window = CreateWindowEx(WS_EX_TRANSPARENT, kDragImageClass, "", WS_POPUP, 0, 0,
                                       width, height, 0, 0, 0, nullptr);
    if (!window) {
        DeleteDC(copy);
        return false;
    }
    dragImage() = {window, copy, width, height, hotSpot};
    return true;
}

bool DragImageEnter(POINT screen) { return placeDragImage(screen, SWP_SHOWWINDOW); }

bool DragImageMove(POINT screen) { return placeDragImage(screen, 0); }

bool DragImageLeave() {
    const DragImage& image = dragImage();
    if (!image.window) return false;
    // The flags make the zero position and size ignored; window and copy stay for the next
    // DragImageEnter.
    SetWindowPos(image.window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return true;
}

void EndDragImage() {
    DragImage& image = dragImage();
    const DragImage ending = image;
    image = {};
    if (ending.window) DestroyWindow(ending.window);
    if (ending.picture) DeleteDC(ending.picture);
}

HWND DragImageWindow() { return dragImage().window; }

}  // namespace gui

/*
 * Feeds made-up mouse and keyboard input into the layer and reads back what was drawn. Input goes
 * through the Input functions, in the order in which a real device would report it. Pixels are
 * copied out of cairo image surfaces; a window is read from the surface of its top-level window,
 * at its own offset there. PressCancel and CloseWindow post messages instead, so their effect
 * waits until the queue is served.
 */
#include "platform/gui/drawlib.h"
#include "platform/gui/testdriver.h"

#include <algorithm>

#include "platform/gui/dcobject.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/utf8.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui::test {

using namespace gui::detail;

void MouseMove(int32_t x, int32_t y) { InputMouseMove(x, y); }

// The pointer is moved first because InputButton takes no position.
void Click(int32_t x, int32_t y, Button button) {
    InputMouseMove(x, y);
    InputButton(button, true);
    InputButton(button, false);
}

// The second press follows without another move, so both clicks fall on the same point. Nothing
// here marks it as double; that is left to the code receiving the input.
void DoubleClick(int32_t x, int32_t y, Button button) {
    Click(x, y, button);
    InputButton(button, true);
    InputButton(button, false);
}

void Wheel(int32_t x, int32_t y, int32_t notches) {
    InputMouseMove(x, y);
    InputWheel(notches * WHEEL_DELTA);
}

void Key(uint32_t vk) {
    InputKey(vk, true);
    InputKey(vk, false);
}

// Modifiers go down before the key and come up after it in reverse order, so the key's press and
// release both happen while they are held.
void KeyWith(uint32_t vk, bool shift, bool ctrl, bool alt) {
    if (shift) InputKey(VK_SHIFT, true);
    if (ctrl) InputKey(VK_CONTROL, true);
    if (alt) InputKey(VK_MENU, true);
    Key(vk);
    if (alt) InputKey(VK_MENU, false);
    if (ctrl) InputKey(VK_CONTROL, false);
    if (shift) InputKey(VK_SHIFT, false);
}

// NextChar moves the position on, which is why the loop has no step of its own. A character that
// has a key is typed as that key, with shift if needed; others are delivered as characters without
// any key press.
void Type(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const uint32_t ch = detail::NextChar(text, at);
        uint32_t vk = 0;
        bool shift = false;
        if (detail::KeyOfChar(ch, vk, shift)) {
            KeyWith(vk, shift, false, false);
        } else {
            InputChar(ch);
        }
    }
}

namespace {

// The part (x, y, width, height) of an image surface, cut to it.
Pixels readSurface(cairo_surface_t* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    Pixels out;
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return out;
    // Cairo requires a flush before the pixels are read directly, or pending drawing could be
    // missing.
    cairo_surface_flush(surface);
    const int32_t w = cairo_image_surface_get_width(surface);
    const int32_t h = cairo_image_surface_get_height(surface);
    const int32_t x1 = std::clamp(x, 0, w);
    const int32_t y1 = std::clamp(y, 0, h);
    // The sum is made in 64 bits so that a large width can't overflow, and the lower bound x1
    // keeps the result from being negative. With x = -5, width = 20 and a surface 100 wide,
    // columns 0 to 14 are read and out.width is 15.
    const int32_t x2 = int32_t(std::clamp<int64_t>(int64_t(x) + width, x1, w));
    const int32_t y2 = int32_t(std::clamp<int64_t>(int64_t(y) + height, y1, h));
    out.width = x2 - x1;
    out.height = y2 - y1;
    out.argb.reserve(size_t(out.width) * size_t(out.height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t row = y1; row < y2; ++row) {
        // Rows are stepped by the stride in bytes, which may be more than four times the width;
        // the copy in out has no such padding.
        const auto* line = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(stride));
        out.argb.insert(out.argb.end(), line + x1, line + x2);
    }
    return out;
}

}  // namespace

Pixels ReadWindow(HWND window) {
    const Wnd* w = FindQuiet(window);
    const Wnd* top = FindQuiet(GetAncestorTop(window));
    if (!w || !top || !top->surface) return {};
    const POINT origin = ClientOrigin(*w);
    // The client origin and the top-level rectangle are both in screen coordinates; their
    // difference is the place on the shared surface.
    return readSurface(top->surface.get(), origin.x - top->rect.left, origin.y - top->rect.top,
                       ClientWidth(*w), ClientHeight(*w));
}

// Reads the whole window rectangle, frame included, where ReadWindow takes the client area alone.
Pixels ReadOuter(HWND window) {
    const Wnd* w = FindQuiet(window);
    const Wnd* top = FindQuiet(GetAncestorTop(window));
    if (!w || !top || !top->surface) return {};
    const RECT r = ScreenRect(*w);
    return readSurface(top->surface.get(), r.left - top->rect.left, r.top - top->rect.top,
                       r.right - r.left, r.bottom - r.top);
}

// Contexts of any kind but Memory give empty pixels.
Pixels ReadContext(HDC dc) {
    if (!dc || !dc->surface || dc->kind != DC::Kind::Memory) return {};
    return readSurface(dc->surface, 0, 0, dc->width, dc->height);
}

uint64_t PensCreated() { return Created().pens.load(std::memory_order_relaxed); }

uint64_t BrushesCreated() { return Created().brushes.load(std::memory_order_relaxed); }

// Copies the pen's values, so the result stays valid after the pen is deselected or deleted.
PenLook SelectedPen(HDC dc) {
    if (!dc || !dc->state.pen) return {};
    const Pen& pen = *dc->state.pen;
    return {pen.style, pen.width, pen.color};
}

bool SavePng(const Pixels& pixels, const char* path) {
    if (!path || pixels.width < 1 || pixels.height < 1) return false;
    // Cairo borrows this memory without copying it, so pixels must outlive the surface, which is
    // destroyed before returning. The cast is needed for cairo's signature; writing the PNG only
    // reads. The stride of width * 4 fits the unpadded rows made by readSurface.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels.argb.data())),
        CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.width * 4);
    const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// True means that the message was posted, not that the dialog has handled it.
bool PressCancel(HWND dialog) { return PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); }

bool CloseWindow(HWND window) { return PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

}  // namespace gui::test

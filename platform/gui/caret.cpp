#include "platform/gui/caret.h"

#include "platform/gui/window.h"

namespace gui {

namespace {

struct Caret {
    HWND window = 0;
    int32_t width = 0;
    int32_t height = 0;
    POINT pos{0, 0};
    // Hides not yet undone; the caret shows at 0.
    int32_t hidden = 0;
};

Caret& caret() {
    static Caret c;
    return c;
}

// The caret, or null when there is none or its window has gone.
Caret* current() {
    Caret& c = caret();
    if (c.window && !IsWindow(c.window)) c = Caret();
    return c.window ? &c : nullptr;
}

Caret* heldBy(HWND window) {
    Caret* c = current();
    return c && c->window == window ? c : nullptr;
}

}  // namespace

bool CreateCaret(HWND window, uintptr_t, int32_t width, int32_t height) {
    if (!IsWindow(window)) return false;
    caret() = Caret{window, width, height, POINT{0, 0}, 1};
    return true;
}

bool DestroyCaret() {
    if (!current()) return false;
    caret() = Caret();
    return true;
}

bool SetCaretPos(int32_t x, int32_t y) {
    Caret* c = current();
    if (!c) return false;
    c->pos = POINT{x, y};
    return true;
}

bool GetCaretPos(POINT* point) {
    Caret* c = current();
    if (!c || !point) return false;
    *point = c->pos;
    return true;
}

bool ShowCaret(HWND window) {
    Caret* c = heldBy(window);
    if (!c) return false;
    if (c->hidden > 0) --c->hidden;
    return true;
}

bool HideCaret(HWND window) {
    Caret* c = heldBy(window);
    if (!c) return false;
    ++c->hidden;
    return true;
}

}  // namespace gui

#include "platform/gui/caret.h"

#include <algorithm>
#include <memory>

#include "platform/gui/dcobject.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/driver.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui {

using namespace detail;

namespace {

struct Caret {
    HWND window = 0;
    int32_t width = 0;
    int32_t height = 0;
    POINT pos{0, 0};
    // Hides not yet undone; the caret shows at 0.
    int32_t hidden = 0;
    // The blink's phase.
    bool on = true;
};

// Where the bar stands inverted now: the picture of a top-level window and the part of it.
struct CaretBar {
    HWND top = 0;
    std::weak_ptr<cairo_surface_t> surface;
    RECT rect{};
};

Caret& caret() {
    static Caret c;
    return c;
}

std::unique_ptr<CaretBar>& caretBar() {
    static std::unique_ptr<CaretBar> d;
    return d;
}

uint32_t& caretBlinkMs() {
    static uint32_t ms = 530;
    return ms;
}

// Paints under way; the bar stays away until the last one ends.
int32_t& caretPainting() {
    static int32_t depth = 0;
    return depth;
}

const uintptr_t caretBlinkKey = reinterpret_cast<uintptr_t>(&caretBlinkMs);

// Inverts the colour of every pixel of the part: done twice, the picture is as it was.
void caretInvert(cairo_surface_t* surface, const RECT& r) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int32_t x = r.left; x < r.right; ++x) row[x] ^= 0x00FFFFFFu;
    }
    cairo_surface_mark_dirty_rectangle(surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void caretErase() {
    std::unique_ptr<CaretBar> d = std::move(caretBar());
    if (!d) return;
    const Wnd* t = FindQuiet(d->top);
    std::shared_ptr<cairo_surface_t> surface = d->surface.lock();
    // A picture made anew since holds no bar.
    if (!t || !surface || surface != t->surface) return;
    caretInvert(surface.get(), d->rect);
    CurrentDriver().WindowPainted(d->top, d->rect);
}

// The bar's part of the top-level picture: the caret's rectangle inside its window's client
// area and the picture; empty when nothing of it shows.
RECT caretBarIn(const Caret& c, const Wnd& w, const Wnd& t, cairo_surface_t* surface) {
    const POINT o = ClientOrigin(w);
    const int32_t ox = o.x - t.rect.left;
    const int32_t oy = o.y - t.rect.top;
    RECT r{ox + c.pos.x, oy + c.pos.y, ox + c.pos.x + c.width, oy + c.pos.y + c.height};
    r.left = std::max({r.left, ox, 0});
    r.top = std::max({r.top, oy, 0});
    r.right = std::min({r.right, ox + ClientWidth(w), cairo_image_surface_get_width(surface)});
    r.bottom = std::min({r.bottom, oy + ClientHeight(w), cairo_image_surface_get_height(surface)});
    return r;
}

void caretDraw(const Caret& c) {
    const Wnd* w = FindQuiet(c.window);
    if (!w || !Shown(*w)) return;
    const HWND top = GetAncestorTop(c.window);
    Wnd* t = FindQuiet(top);
    if (!t || !WindowSurface(top) || !t->surface) return;
    const RECT r = caretBarIn(c, *w, *t, t->surface.get());
    if (r.left >= r.right || r.top >= r.bottom) return;
    caretInvert(t->surface.get(), r);
    caretBar() = std::make_unique<CaretBar>(CaretBar{top, t->surface, r});
    CurrentDriver().WindowPainted(top, r);
}

// Takes the bar away and draws it again where and when the caret shows.
void caretRedraw() {
    caretErase();
    const Caret& c = caret();
    if (c.window && c.hidden == 0 && c.on && caretPainting() == 0) caretDraw(c);
}

void caretBlink();

void caretStartBlink() {
    detail::StopLayerTimer(caretBlinkKey);
    caret().on = true;
    if (caretBlinkMs() > 0) detail::StartLayerTimer(caretBlinkKey, caretBlinkMs(), caretBlink);
}

void caretBlink() {
    Caret& c = caret();
    if (!c.window) return;
    c.on = !c.on;
    caretRedraw();
    detail::StartLayerTimer(caretBlinkKey, caretBlinkMs(), caretBlink);
}

void caretForget() {
    caretErase();
    detail::StopLayerTimer(caretBlinkKey);
    caret() = Caret();
}

// The caret, or null when there is none or its window has gone.
Caret* current() {
    Caret& c = caret();
    if (c.window && !IsWindow(c.window)) caretForget();
    return c.window ? &c : nullptr;
}

Caret* heldBy(HWND window) {
    Caret* c = current();
    return c && c->window == window ? c : nullptr;
}

}  // namespace

bool CreateCaret(HWND window, uintptr_t, int32_t width, int32_t height) {
    if (!IsWindow(window)) return false;
    caretForget();
    caret() = Caret{window, width, height, POINT{0, 0}, 1, true};
    caretStartBlink();
    return true;
}

bool DestroyCaret() {
    if (!current()) return false;
    caretForget();
    return true;
}

bool SetCaretPos(int32_t x, int32_t y) {
    Caret* c = current();
    if (!c) return false;
    c->pos = POINT{x, y};
    caretStartBlink();
    caretRedraw();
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
    if (c->hidden > 0 && --c->hidden == 0) {
        caretStartBlink();
        caretRedraw();
    }
    return true;
}

bool HideCaret(HWND window) {
    Caret* c = heldBy(window);
    if (!c) return false;
    if (++c->hidden == 1) caretRedraw();
    return true;
}

uint32_t GetCaretBlinkTime() { return caretBlinkMs(); }

bool SetCaretBlinkTime(uint32_t milliseconds) {
    caretBlinkMs() = milliseconds;
    if (current()) {
        caretStartBlink();
        caretRedraw();
    }
    return true;
}

namespace detail {

void CaretPaintBegin(HWND window) {
    ++caretPainting();
    const std::unique_ptr<CaretBar>& d = caretBar();
    if (d && d->top == GetAncestorTop(window)) caretErase();
}

void CaretPaintEnd() {
    if (caretPainting() > 0 && --caretPainting() == 0 && current()) caretRedraw();
}

}  // namespace detail

}  // namespace gui

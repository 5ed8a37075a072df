// Inside the drawing layer: the context behind an HDC. Nothing outside platform/gui includes
// this.
//
// Three coordinate spaces: logical (what callers give), device (after the mapping mode and
// origins: the pixels of a window's client area, of a memory picture, or of a page at its
// device resolution) and surface (cairo's: the top-level window's picture, the memory
// picture, or the page in points). Device to surface is a scale and an offset.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/drawlib.h"
#include "platform/gui/gdiobject.h"
#include "platform/gui/types.h"

namespace gui {

namespace detail {

// A counted reference to a drawing object.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : object_(object) {
        if (object_) Retain(object_);
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref& operator=(const Ref& other) {
        Ref copy(other);
        std::swap(object_, copy.object_);
        return *this;
    }
    ~Ref() {
        if (object_) Release(object_);
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

struct PrintJob;

struct DcState {
    Ref<Pen> pen;
    Ref<Brush> brush;
    Ref<Font> font;
    COLORREF text = 0;
    COLORREF background = 0xFFFFFF;
    int32_t backgroundMode = OPAQUE;
    int32_t mix = R2_COPYPEN;
    int32_t fillMode = ALTERNATE;
    uint32_t align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    POINT position{};
    int32_t mapMode = MM_TEXT;
    POINT windowOrigin{};
    POINT viewportOrigin{};
    SIZE windowExtent{1, 1};
    SIZE viewportExtent{1, 1};
    // Device coordinates; never changed once made, so saved states share it.
    Ref<Region> clip;
};

// Logical to surface: surface = logical * scale + offset, per axis.
struct Transform {
    double sx;
    double sy;
    double tx;
    double ty;
    double X(double x) const { return x * sx + tx; }
    double Y(double y) const { return y * sy + ty; }
};

}  // namespace detail

struct DC {
    enum class Kind : uint8_t { Memory, Window, Printer };
    explicit DC(Kind k);
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Puts the context on a surface (null: none yet, as a printer before its document).
    void Attach(cairo_surface_t* surface);

    Kind kind;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Device to surface.
    double scale = 1;
    double originX = 0;
    double originY = 0;
    // The device's size in pixels, and its pixels per inch.
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 96;
    // Where the context may draw at all, in surface coordinates (a paint context: its window's
    // visible client part that is to be painted).
    pixman_region32_t bounds;
    detail::DcState state;
    std::vector<detail::DcState> saved;
    // The window of a paint context.
    HWND window = 0;
    std::shared_ptr<detail::PrintJob> job;
    // Glyphs of the text being drawn, kept so that drawing allocates only for a longer text.
    std::vector<cairo_glyph_t> glyphs;
    // bounds and the clip region together, in surface coordinates; made again when either
    // changed.
    bool clipDirty = true;
    pixman_region32_t effective;
};

namespace detail {

// cairo keeps coordinates in 24.8 fixed point: farther points are brought in to this distance
// on the surface, which lies far beyond any surface.
constexpr double Farthest = 4194304;

// The logical-to-surface transform of the context's state.
Transform TransformOf(const DC& dc);
// Whether one logical unit is one surface pixel, so that pixels can be changed one by one.
bool PixelExact(const DC& dc);
// bounds and the clip region together, in surface coordinates (made when dirty).
const pixman_region32_t& Effective(DC& dc);
// Puts the effective clip on the cairo context.
void ApplyClip(DC& dc);
// The font a context draws with (the system font when none is selected).
Font* FontOf(DC& dc);

// A paint context over the window's part of its top-level window's picture, clipped to the
// rectangle (client coordinates); EndPaint frees it.
HDC OpenPaintDC(HWND window, const RECT& paint);
void ClosePaintDC(HDC dc);
// A context over the window's frame: device coordinates count from the outer rectangle's top
// left, and nothing is drawn inside the client area; ClosePaintDC frees it.
HDC OpenFrameDC(HWND window);
// The picture of a top-level window, made (white) or remade at the window's outer size.
cairo_surface_t* WindowSurface(HWND top);

// A premultiplied ARGB32 pixel of an opaque colour word.
constexpr uint32_t PixelOf(COLORREF c) {
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 |
           uint32_t(GetBValue(c));
}

}  // namespace detail
}  // namespace gui

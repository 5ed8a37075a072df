// Bitmaps: the pixels FreeImage reads (any bit depth it loads: palettes, 16, 24 and 32 bits,
// rows bottom-up and padded), drawn through a cairo picture made from them on the first draw
// and kept until the pixels change.
//
// This header names FreeImage's bitmap type without including FreeImage.h, whose BOOL would
// clash with sql.h's in files that include both.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

struct FIBITMAP;
// cairo's picture type, named as cairo.h names it, so that users of this header need not
// reach cairo's headers.
typedef struct _cairo_surface cairo_surface_t;

namespace gui {

class Bitmap {
public:
    // Takes the FreeImage bitmap, which it unloads when it goes.
    explicit Bitmap(FIBITMAP* bits);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The file read by FreeImage; null when it is missing, of no format FreeImage knows, or
    // damaged (the decoder fails, or asks for more than the file holds), and when FreeImage
    // itself cannot be loaded.
    static std::unique_ptr<Bitmap> Load(const char* path);

    FIBITMAP* Bits() const { return bits_; }
    int32_t Width() const;
    int32_t Height() const;
    // The pixels were changed through Bits(): the next draw reads them again.
    void Changed();
    // The picture, top-down: opaque, or with the bitmap's alpha; null when it cannot be made.
    cairo_surface_t* Picture(bool alpha);

private:
    FIBITMAP* bits_;
    cairo_surface_t* opaque_ = nullptr;
    cairo_surface_t* blended_ = nullptr;
};

// Draws the part of the bitmap that starts at (xSource, ySource) (pixels, from the top-left)
// into the logical rectangle at (x, y), one bitmap pixel a logical unit, cut to the bitmap's
// edge. alpha blends with the bitmap's alpha channel; otherwise the pixels are copied opaque.
// Sizes below 1 and a source beyond the bitmap draw nothing.
bool DrawBitmap(HDC dc, Bitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t xSource, int32_t ySource, bool alpha);

}  // namespace gui

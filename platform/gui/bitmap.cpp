/*
 * Loads image files through FreeImage and draws them through cairo surfaces. Load reads a file by
 * way of the Source callbacks and wraps the decoded pixels in a Bitmap, which owns them.
 * DrawBitmap asks Picture for a surface, which pictureOf makes on first use in an opaque or an
 * alpha version, and paints the wanted part through the device context's transform and clip.
 * Whoever writes to the pixels must call Changed afterwards, or later draws go on showing the old
 * surfaces.
 */
#include "platform/gui/bitmap.h"

#include <algorithm>
#include <cstdio>

#include "platform/gui/dcobject.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/imagelib.h"

namespace gui {

namespace {

// The picture of a 32-bit copy of the bitmap: FreeImage's BGRA bytes are cairo's native
// 0xAARRGGBB words on this little-endian machine; rows turned top-down.
cairo_surface_t* pictureOf(FIBITMAP* bits, bool alpha) {
    FIBITMAP* full = FreeImage_ConvertTo32Bits(bits);
    if (!full) return nullptr;
    const int32_t width = int32_t(FreeImage_GetWidth(full));
    const int32_t height = int32_t(FreeImage_GetHeight(full));
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                    width, height);
    // cairo reports a failed creation through the status of the surface it returns, not by a null
    // pointer, and even that error surface is given back.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        FreeImage_Unload(full);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int32_t stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(full, height - 1 - y));
        auto* to = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = from[x];
            if (!alpha) {
                to[x] = p | 0xFF000000u;
                continue;
            }
            // cairo's pixels are premultiplied.
            const uint32_t a = p >> 24;
            // Adding 127 rounds to the nearest value: with a = 128, c = 200 becomes (25600 + 127)
            // / 255 = 100. A colour of 255 becomes exactly a, so no channel exceeds its alpha.
            const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            to[x] = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
    FreeImage_Unload(full);
    return s;
}

// A file read for FreeImage that notes when the decoder asked for more than was there: most
// decoders load a truncated file without a word, leaving the missing rows as they were.
struct Source {
    FILE* file;
    bool shortRead = false;
};

unsigned readSource(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* source = static_cast<Source*>(handle);
    const size_t read = std::fread(buffer, size, count, source->file);
    // A partial last item counts as short too, since fread returns whole items only.
    if (read < count) source->shortRead = true;
    return unsigned(read);
}

unsigned writeSource(void*, unsigned, unsigned, fi_handle) { return 0; }

int seekSource(fi_handle handle, long offset, int origin) {
    return std::fseek(static_cast<Source*>(handle)->file, offset, origin);
}

long tellSource(fi_handle handle) { return std::ftell(static_cast<Source*>(handle)->file); }

// JPEG's decoder reads ahead in blocks, so the end of a sound file comes back short too; it
// sees a truncated file itself.
bool readsAhead(FREE_IMAGE_FORMAT format) { return format == FIF_JPEG; }

}  // namespace

Bitmap::Bitmap(FIBITMAP* bits) : bits_(bits) {}

Bitmap::~Bitmap() {
    Changed();
    if (bits_) FreeImage_Unload(bits_);
}

std::unique_ptr<Bitmap> Bitmap::Load(const char* path) {
    if (!path || !os::LibraryTable<FreeImageLibrary>()) return nullptr;
    Source source{std::fopen(path, "rb")};
    if (!source.file) return nullptr;
    FreeImageIO io{&readSource, &writeSource, &seekSource, &tellSource};
    // The format is told from the file's content; its extension plays no part.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, &source, 0);
    FIBITMAP* bits = nullptr;
    if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format) &&
        std::fseek(source.file, 0, SEEK_SET) == 0) {
        // Telling the format may have read past the end of a tiny file, so the flag starts afresh
        // and speaks only of the decoding.
        source.shortRead = false;
        bits = FreeImage_LoadFromHandle(format, &io, &source, 0);
    }
    std::fclose(source.file);
    if (bits && ((source.shortRead && !readsAhead(format)) || FreeImage_GetWidth(bits) == 0 ||
                 FreeImage_GetHeight(bits) == 0 || !FreeImage_HasPixels(bits))) {
        FreeImage_Unload(bits);
        bits = nullptr;
    }
    return bits ? std::make_unique<Bitmap>(bits) : nullptr;
}

int32_t Bitmap::Width() const { return bits_ ? int32_t(FreeImage_GetWidth(bits_)) : 0; }
int32_t Bitmap::Height() const { return bits_ ? int32_t(FreeImage_GetHeight(bits_)) : 0; }

void Bitmap::Changed() {
    if (opaque_) cairo_surface_destroy(opaque_);
    if (blended_) cairo_surface_destroy(blended_);
    opaque_ = nullptr;
    blended_ = nullptr;
}

cairo_surface_t* Bitmap::Picture(bool alpha) {
    // A picture that cannot be made stays null here, so the next call tries again. The surface
    // returned still belongs to the bitmap and lasts until Changed or the destructor.
    cairo_surface_t*& picture = alpha ? blended_ : opaque_;
    if (!picture && bits_) picture = pictureOf(bits_, alpha);
    return picture;
}

bool DrawBitmap(HDC dc, Bitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t xSource, int32_t ySource, bool alpha) {
    if (!dc || !dc->cr) return false;
    if (xSource < 0 || ySource < 0 || xSource >= bitmap.Width() || ySource >= bitmap.Height()) {
        return false;
    }
    // With a bitmap 100 pixels wide, xSource 90 and width 20, w is 10.
    const double w = std::min<int64_t>(width, int64_t(bitmap.Width()) - xSource);
    const double h = std::min<int64_t>(height, int64_t(bitmap.Height()) - ySource);
    if (w < 1 || h < 1) return false;
    cairo_surface_t* picture = bitmap.Picture(alpha);
    if (!picture) return false;
    detail::ApplyClip(*dc);
    const detail::Transform t = detail::TransformOf(*dc);
    const double left = t.X(x);
    const double top = t.Y(y);
    // A place this far out counts as drawn, though nothing is painted.
    if (std::abs(left) > detail::Farthest || std::abs(top) > detail::Farthest) return true;
    cairo_t* cr = dc->cr;
    cairo_save(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, t.sx, t.sy);
    // Set after the translation and scaling, as cairo ties a source to the transform in force when
    // it is set. The offsets bring source pixel (xSource, ySource) to the origin.
    cairo_set_source_surface(cr, picture, -double(xSource), -double(ySource));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, alpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace gui

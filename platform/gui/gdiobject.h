// Inside the drawing layer: the objects behind pen, brush, font and region handles, and their
// counts. Nothing outside platform/gui includes this.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/gdi.h"

namespace gui {

struct GdiObject {
    enum class Kind : uint8_t { Pen, Brush, Font, Region };
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const Kind kind;
    // One for the creator's handle (until DeleteObject) and one per context that selects it.
    std::atomic<int32_t> refs{1};
    // The creator's handle was deleted: a second DeleteObject fails instead of freeing twice.
    bool deleted = false;
    bool stock = false;
};

namespace detail {

void Retain(GdiObject* object);
void Release(GdiObject* object);
// The object as its kind, or null when the handle is null or of another kind.
template <typename T>
T* As(HGDIOBJ object) {
    return object && object->kind == T::kKind ? static_cast<T*>(object) : nullptr;
}

struct Pen : GdiObject {
    static constexpr Kind kKind = Kind::Pen;
    Pen(int32_t s, int32_t w, COLORREF c) : GdiObject(kKind), style(s), width(w), color(c) {}
    int32_t style;
    int32_t width;
    COLORREF color;
};

struct Brush : GdiObject {
    // A brush is solid, hatched (hatch 0-5) or null.
    enum class Style : uint8_t { Solid, Hatched, Null };
    static constexpr Kind kKind = Kind::Brush;
    Brush(Style s, int32_t h, COLORREF c) : GdiObject(kKind), style(s), hatch(h), color(c) {}
    Style style;
    int32_t hatch;
    COLORREF color;
};

struct Region : GdiObject {
    static constexpr Kind kKind = Kind::Region;
    Region() : GdiObject(kKind) { pixman_region32_init(&area); }
    ~Region() override { pixman_region32_fini(&area); }
    pixman_region32_t area;
};

// A font: a face that fontconfig chose for the LOGFONT, at a pixel size, with the glyph and
// advance of every character drawn so far kept for the next time.
class Font : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Font;
    // Null when no face can be had at all (no fonts installed).
    static Font* Create(const LOGFONT& request);
    ~Font() override;

    const LOGFONT& Request() const { return request_; }
    const TEXTMETRIC& Metrics() const { return metrics_; }
    cairo_font_face_t* Face() const { return face_; }
    cairo_scaled_font_t* Scaled() const { return scaled_; }
    // The character height in pixels (the em size).
    double Size() const { return size_; }
    // Appends the glyphs of the text from the pen position x, y (baseline), each placed at whole
    // pixels; answers the advance of the whole text. Valid UTF-8 gives its characters, any
    // other byte its Latin-1 character.
    int64_t Layout(std::string_view text, double x, double y, std::vector<cairo_glyph_t>* glyphs);
    // The advance of the whole text, as Layout answers it, without glyphs. Inline: measuring
    // is called for every word laid out, and most texts take the short cut.
    int64_t Advance(std::string_view text) {
        if (text.size() <= kSummed) {
            const int64_t total = SumKnownAdvances(ascii_.data(), text);
            if (total >= 0) return total;
        }
        return learn(text);
    }
    // The short cut's table (see KnownAdvances in dc.h).
    const int64_t* Known() const { return ascii_.data(); }

private:
    struct Glyph {
        unsigned long index = 0;
        int32_t advance = 0;
        bool known = false;
    };
    Font(const LOGFONT& request, cairo_font_face_t* face, double size);
    const Glyph& glyphOf(uint32_t ch);
    // Advance the long way, keeping the advances of the ASCII characters met.
    int64_t learn(std::string_view text);
    void measure();

    LOGFONT request_;
    cairo_font_face_t* face_;
    cairo_scaled_font_t* scaled_ = nullptr;
    double size_;
    TEXTMETRIC metrics_{};
    // Latin-1 in an array, the rest of Unicode in a map: most text lives in the first.
    std::array<Glyph, 256> low_{};
    // Measuring's short cut: the advances of the ASCII characters measured so far, by byte,
    // and kUnknown for the rest; bytes from 0x80 are always kUnknown (they need decoding). A
    // text of at most kSummed bytes is the sum of its bytes' entries when that sum is not
    // negative: one kUnknown outweighs the 32-bit advances of all of them, and kSummed of
    // them do not overflow.
    static constexpr int64_t kUnknown = -(int64_t(1) << 50);
    static constexpr size_t kSummed = kKnownAdvancesSummed;
    std::array<int64_t, 256> ascii_;
    std::unordered_map<uint32_t, Glyph> high_;
};

// Pens and brushes made by the Create calls, counted for tests (testdriver.h).
struct CreatedObjects {
    std::atomic<uint64_t> pens{0};
    std::atomic<uint64_t> brushes{0};
};
CreatedObjects& Created();

// Frees the faces kept for fonts yet to be made.
void DropFontFaces();

// Whether the hatch of the style covers the device pixel; hatches repeat every 8 pixels from
// the surface's origin.
bool HatchBit(int32_t hatch, int64_t x, int64_t y);
// The kind of a pixman region: NULLREGION, SIMPLEREGION or COMPLEXREGION.
int32_t KindOf(const pixman_region32_t& area);

}  // namespace detail
}  // namespace gui

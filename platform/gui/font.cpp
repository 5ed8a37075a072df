/*
 * Turns LOGFONT requests into fonts that measure text and place its glyphs. Font::Create takes a
 * face from a shared cache, filled through fontconfig, works out the pixel size and constructs the
 * Font, which builds its scaled cairo font and then its metrics. Layout serves measuring and glyph
 * placement alike, with whole-pixel advances that glyphOf looks up once for each character. The
 * cache holds one reference to a face and each Font another, so DropFontFaces can empty the cache
 * while fonts are still in use.
 */
#include "platform/gui/font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/gui/gdiobject.h"
#include "platform/gui/utf8.h"

namespace gui {

namespace detail {

namespace {

constexpr double defaultSize = 13;
constexpr double largestSize = 4096;

// Faces by the family, weight and slant asked for: fontconfig's match is slow, and most
// fonts of a program share a few faces.
struct FaceCache {
    std::mutex lock;
    std::map<std::tuple<std::string, int32_t, bool>, cairo_font_face_t*> faces;
};

// Never destroyed: ShutdownDrawing may run from the destructor of a static object made before
// the first font, which would outlive a cache destroyed in the reverse order of making.
FaceCache& faceCache() {
    static FaceCache& cache = *new FaceCache;
    return cache;
}

std::string familyOf(const LOGFONT& request) {
    // The length is bounded because the name array need not contain a closing zero.
    std::string face(request.lfFaceName, strnlen(request.lfFaceName, LF_FACESIZE - 1));
    if (face.empty() || strcasecmp(face.c_str(), "System") == 0) return "sans-serif";
    return face;
}

cairo_font_face_t* match(const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions first: they add the configured aliases and fill in
    // unset properties. It then returns the closest font, so a family that is not installed still
    // yields a face.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
    // The cairo face keeps its own reference to the pattern, so ours can go.
    FcPatternDestroy(found);
    // On failure cairo returns an error object, not null, so the status has to be asked.
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    return face;
}

cairo_font_face_t* faceFor(const LOGFONT& request) {
    const bool bold = request.lfWeight >= FW_BOLD;
    const bool italic = request.lfItalic != 0;
    // Only two weights are told apart: 400 and 600 share one entry, 700 and 900 the other.
    auto key = std::make_tuple(familyOf(request), bold ? 1 : 0, italic);
    FaceCache& cache = faceCache();
    // Held during the match too, so two threads asking for the same new face do not both look it
    // up.
    std::lock_guard<std::mutex> hold(cache.lock);
    auto at = cache.faces.find(key);
    if (at == cache.faces.end()) {
        cairo_font_face_t* face = match(std::get<0>(key), bold, italic);
        // A failure is not cached; the next request tries again.
        if (!face) return nullptr;
        at = cache.faces.emplace(key, face).first;
    }
    // The extra reference belongs to the caller, and ~Font gives it back.
    return cairo_font_face_reference(at->second);
}

cairo_font_options_t* drawingOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    // Whole-pixel advances, so that measured and drawn text agree to the pixel.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    return options;
}

cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size) {
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = drawingOptions();
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

// The character height that a LOGFONT height asks for, given the face's cell at size 1.
double emSize(int32_t height, double cellPerEm) {
    // Height -16 gives 16, height 16 with a cell of 1.25 gives 12.8, and 0 keeps the default. The
    // negation is done in double because the smallest int32_t has no positive counterpart.
    double size = defaultSize;
    if (height < 0) size = -double(height);
    if (height > 0) size = double(height) / std::max(cellPerEm, 0.01);
    return std::clamp(size, 1.0, largestSize);
}

}  // namespace

// Takes over the caller's reference to the face. measure() reads scaled_, so it has to come last.
Font::Font(const LOGFONT& request, cairo_font_face_t* face, double size)
    : GdiObject(kKind), request_(request), face_(face), size_(size) {
    ascii_.fill(kUnknown);
    scaled_ = scaledFont(face_, size_);
    measure();
}

Font::~Font() {
    cairo_scaled_font_destroy(scaled_);
    cairo_font_face_destroy(face_);
}

Font* Font::Create(const LOGFONT& request) {
    cairo_font_face_t* face = faceFor(request);
    if (!face) return nullptr;
    double cellPerEm = 1;
    // Only a cell height needs the ratio. Hinted metrics are whole pixels, so measuring at 100
    // keeps two decimals: an ascent of 93 and a descent of 24 give 1.17.
    if (request.lfHeight > 0) {
        // The cell (ascent and descent) of the face at a size of one pixel.
        cairo_scaled_font_t* unit = scaledFont(face, 100);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(unit, &e);
        cellPerEm = (e.ascent + e.descent) / 100;
        cairo_scaled_font_destroy(unit);
    }
    return new Font(request, face, emSize(request.lfHeight, cellPerEm));
}

void Font::measure() {
    TEXTMETRIC& m = metrics_;
    m = {};
    m.tmWeight = request_.lfWeight >= FW_BOLD ? FW_BOLD : FW_NORMAL;
    m.tmItalic = request_.lfItalic ? 1 : 0;
    m.tmUnderlined = request_.lfUnderline ? 1 : 0;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled_);
    // FreeType counts in 1/64 pixel and gives the descender as negative: 960 is an ascent of 15,
    // -256 a descent of 4. At size 16 that cell of 19 has an internal leading of 3, and a line
    // height of 20 adds an external leading of 1. Without a face these fields stay 0.
    if (face && face->size) {
        const FT_Size_Metrics& s = face->size->metrics;
        m.tmAscent = int32_t(std::lround(double(s.ascender) / 64));
        m.tmDescent = int32_t(std::lround(-double(s.descender) / 64));
        const int32_t lineHeight = int32_t(std::lround(double(s.height) / 64));
        m.tmHeight = m.tmAscent + m.tmDescent;
        m.tmInternalLeading = std::max(0, m.tmHeight - int32_t(std::lround(size_)));
        m.tmExternalLeading = std::max(0, lineHeight - m.tmHeight);
        m.tmMaxCharWidth = int32_t(std::lround(double(s.max_advance) / 64));
    }
    // Unlocked before the call below, since glyphOf locks the same scaled font itself.
    cairo_ft_scaled_font_unlock_face(scaled_);
    m.tmAveCharWidth = glyphOf('x').advance;
}

const Font::Glyph& Font::glyphOf(uint32_t ch) {
    // Small codes sit in a directly indexed table, the rest in high_, where the lookup adds an
    // empty entry for a new character. An entry counts only once known is set, after index and
    // advance are filled in.
    Glyph& g = ch < low_.size() ? low_[ch] : high_[ch];
    if (g.known) return g;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled_);
    g.index = face ? FT_Get_Char_Index(face, ch) : 0;
    cairo_ft_scaled_font_unlock_face(scaled_);
    cairo_glyph_t glyph{g.index, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(scaled_, &glyph, 1, &extents);
    g.advance = int32_t(std::lround(extents.x_advance));
    g.known = true;
    return g;
}

int64_t Font::Layout(std::string_view text, double x, double y,
                     std::vector<cairo_glyph_t>* glyphs) {
    int64_t advance = 0;
    for (size_t at = 0; at < text.size();) {
        // NextChar moves at past the character it reads, which is why the loop has no step of its
        // own.
        const Glyph& g = glyphOf(NextChar(text, at));
        // Each glyph starts at the sum of the advances before it: from x 10, advances of 7 and 8
        // place glyphs at 10 and 17 and return 15. With glyphs null the text is only measured.
        if (glyphs) glyphs->push_back({g.index, x + double(advance), y});
        advance += g.advance;
    }
    return advance;
}

int64_t Font::learn(std::string_view text) {
    const int64_t total = Layout(text, 0, 0, nullptr);
    for (const char c : text) {
        const auto byte = uint8_t(c);
        // Bytes from 0x80 up are parts of longer UTF-8 sequences, not characters, so they are
        // skipped. The rest were just looked up by Layout, and their advances are copied into
        // ascii_.
        if (byte < 0x80 && low_[byte].known) ascii_[byte] = low_[byte].advance;
    }
    return total;
}

void DropFontFaces() {
    FaceCache& cache = faceCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (auto& [key, face] : cache.faces) cairo_font_face_destroy(face);
    // The cache object itself stays usable, so a font requested later is simply matched again.
    cache.faces.clear();
}

}  // namespace detail

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    return detail::Font::Create(*font);
}

int32_t GetObject(HGDIOBJ object, int32_t size, void* out) {
    const detail::Font* font = detail::As<detail::Font>(object);
    if (!font || font->deleted) return 0;
    constexpr auto needed = int32_t(sizeof(LOGFONT));
    // Checked before size, so a caller asking for the needed size may pass any value there.
    if (!out) return needed;
    if (size < needed) return 0;
    std::memcpy(out, &font->Request(), sizeof(LOGFONT));
    return needed;
}

}  // namespace gui

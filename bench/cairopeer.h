// Shared pieces of the text benchmarks: lines of words in a fixed pseudo-random order, and the
// face the drawing layer would pick, opened through fontconfig and cairo alone for the peers.
#pragma once
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* const kWords[] = {
    "the",  "book",  "topic", "window", "canvas", "Zintra", "script", "region",
    "font", "print", "page",  "glyph",  "42",     "draw",   "text,",  "lines."};
inline constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// count texts: lines of words cut to length characters, or (length 0) single words.
inline std::vector<std::string> WordTexts(int32_t count, size_t length) {
    std::mt19937 draw(7);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        if (length == 0) {
            out.emplace_back(kWords[draw() % kWordCount]);
            continue;
        }
        std::string line;
        while (line.size() < length) line += std::string(kWords[draw() % kWordCount]) + " ";
        out.push_back(line.substr(0, length));
    }
    return out;
}

// The face fontconfig matches for the name, at size pixels, with whole-pixel metrics and grey
// antialiasing, as the drawing layer opens it. The caller destroys it.
inline cairo_scaled_font_t* ScaledFont(const char* face, double size) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_pattern(found);
    FcPatternDestroy(pattern);
    FcPatternDestroy(found);
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(fontFace, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(fontFace);
    return scaled;
}

}  // namespace bench

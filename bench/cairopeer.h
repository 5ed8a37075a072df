// The face the drawing layer would pick, opened through fontconfig and cairo alone for the
// peers of the text benchmarks; and the lines of words they draw.
#pragma once
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include "bench/words.h"

namespace bench {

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

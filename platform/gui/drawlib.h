// The drawing libraries, opened on their first call (platform/os/library.h): cairo, and pixman,
// fontconfig and FreeType, which cairo loads with it. Code of this layer calls their functions by
// their own names, as declared below. The window layer cannot paint, measure or print without
// them, so a call that does not find them ends the process with the library's name; the modes
// that never draw never load them.
#pragma once
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pixman.h>

#include "platform/os/library.h"

namespace gui {

struct CairoLibrary {
    static constexpr const char* kName = "libcairo.so.2";
// clang-format off
#define TL_CAIRO_FUNCTIONS(F) \
    F(cairo_arc) F(cairo_arc_negative) F(cairo_clip) F(cairo_clip_extents) F(cairo_close_path) \
    F(cairo_create) F(cairo_debug_reset_static_data) F(cairo_destroy) F(cairo_fill) \
    F(cairo_fill_preserve) F(cairo_font_face_destroy) F(cairo_font_face_reference) \
    F(cairo_font_face_status) F(cairo_font_options_create) F(cairo_font_options_destroy) \
    F(cairo_font_options_set_antialias) F(cairo_font_options_set_hint_metrics) \
    F(cairo_ft_font_face_create_for_pattern) F(cairo_ft_scaled_font_lock_face) \
    F(cairo_ft_scaled_font_unlock_face) F(cairo_get_source) F(cairo_image_surface_create) \
    F(cairo_image_surface_create_for_data) F(cairo_image_surface_get_data) \
    F(cairo_image_surface_get_format) F(cairo_image_surface_get_height) \
    F(cairo_image_surface_get_stride) F(cairo_image_surface_get_width) F(cairo_line_to) \
    F(cairo_matrix_init_identity) F(cairo_matrix_init_scale) F(cairo_matrix_init_translate) \
    F(cairo_move_to) F(cairo_new_path) F(cairo_new_sub_path) F(cairo_paint) \
    F(cairo_pattern_create_for_surface) F(cairo_pattern_destroy) F(cairo_pattern_set_extend) \
    F(cairo_pattern_set_filter) F(cairo_pattern_set_matrix) F(cairo_pdf_surface_create) \
    F(cairo_pdf_surface_set_metadata) F(cairo_rectangle) F(cairo_reset_clip) F(cairo_restore) \
    F(cairo_save) F(cairo_scale) F(cairo_scaled_font_create) F(cairo_scaled_font_destroy) \
    F(cairo_scaled_font_extents) F(cairo_scaled_font_glyph_extents) F(cairo_select_font_face) \
    F(cairo_set_antialias) F(cairo_set_dash) F(cairo_set_fill_rule) F(cairo_set_font_face) \
    F(cairo_set_font_size) F(cairo_set_line_cap) F(cairo_set_line_join) F(cairo_set_line_width) \
    F(cairo_set_operator) F(cairo_set_scaled_font) F(cairo_set_source) F(cairo_set_source_rgb) \
    F(cairo_set_source_surface) F(cairo_show_glyphs) F(cairo_show_page) F(cairo_show_text) \
    F(cairo_stroke) F(cairo_surface_destroy) F(cairo_surface_finish) F(cairo_surface_flush) \
    F(cairo_surface_get_type) F(cairo_surface_mark_dirty) F(cairo_surface_mark_dirty_rectangle) \
    F(cairo_surface_reference) F(cairo_surface_status) F(cairo_surface_write_to_png) \
    F(cairo_text_extents) F(cairo_translate)
    // clang-format on
    TL_CAIRO_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_CAIRO_FUNCTIONS(TL_LIBRARY_BIND); }
};

struct PixmanLibrary {
    static constexpr const char* kName = "libpixman-1.so.0";
// clang-format off
#define TL_PIXMAN_FUNCTIONS(F) \
    F(pixman_region32_contains_point) F(pixman_region32_copy) F(pixman_region32_equal) \
    F(pixman_region32_extents) F(pixman_region32_fini) F(pixman_region32_init) \
    F(pixman_region32_init_rect) F(pixman_region32_init_rects) F(pixman_region32_intersect) \
    F(pixman_region32_intersect_rect) F(pixman_region32_n_rects) F(pixman_region32_not_empty) \
    F(pixman_region32_rectangles) F(pixman_region32_subtract) F(pixman_region32_translate) \
    F(pixman_region32_union)
    // clang-format on
    TL_PIXMAN_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_PIXMAN_FUNCTIONS(TL_LIBRARY_BIND); }
};

struct FontconfigLibrary {
    static constexpr const char* kName = "libfontconfig.so.1";
// clang-format off
#define TL_FONTCONFIG_FUNCTIONS(F) \
    F(FcConfigSubstitute) F(FcDefaultSubstitute) F(FcFini) F(FcFontList) F(FcFontMatch) \
    F(FcFontSetDestroy) F(FcObjectSetAdd) F(FcObjectSetCreate) F(FcObjectSetDestroy) F(FcPatternAddBool) \
    F(FcPatternAddInteger) F(FcPatternAddString) F(FcPatternCreate) F(FcPatternDestroy) \
    F(FcPatternGetString)
    // clang-format on
    TL_FONTCONFIG_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_FONTCONFIG_FUNCTIONS(TL_LIBRARY_BIND); }
};

struct FreeTypeLibrary {
    static constexpr const char* kName = "libfreetype.so.6";
#define TL_FREETYPE_FUNCTIONS(F) F(FT_Get_Char_Index)
    TL_FREETYPE_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_FREETYPE_FUNCTIONS(TL_LIBRARY_BIND); }
};

#define TL_CAIRO_CALL(name) TL_LIBRARY_CALL(CairoLibrary, name)
#define TL_PIXMAN_CALL(name) TL_LIBRARY_CALL(PixmanLibrary, name)
#define TL_FONTCONFIG_CALL(name) TL_LIBRARY_CALL(FontconfigLibrary, name)
#define TL_FREETYPE_CALL(name) TL_LIBRARY_CALL(FreeTypeLibrary, name)
TL_CAIRO_FUNCTIONS(TL_CAIRO_CALL)
TL_PIXMAN_FUNCTIONS(TL_PIXMAN_CALL)
TL_FONTCONFIG_FUNCTIONS(TL_FONTCONFIG_CALL)
TL_FREETYPE_FUNCTIONS(TL_FREETYPE_CALL)

// Whether a call has loaded cairo already: what is torn down at exit was set up only then.
inline bool DrawingLoaded() { return os::LibraryMapped(CairoLibrary::kName); }

}  // namespace gui

/*
 * Draws the stock icons as cairo paths in a 32 x 32 box. DrawIcon checks the handle, moves and
 * scales the context so that the box's corner falls on the requested point, and passes control to
 * the drawing function for that icon. Those functions work in box coordinates alone and change
 * colour, line width and font freely, because DrawIcon encloses them in a save and a restore.
 */
#include "platform/gui/drawlib.h"
#include "platform/gui/icons.h"

#include <cmath>

#include "platform/gui/dcobject.h"

namespace gui {

namespace {

void rgb(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r, g, b); }

// A round sign with a letter: the stop, question and information icons.
void roundSign(cairo_t* cr, double r, double g, double b, const char* letter) {
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    rgb(cr, r, g, b);
    // Keeps the circle as the current path, so that the stroke below outlines the same shape.
    cairo_fill_preserve(cr);
    rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 20);
    cairo_text_extents_t e;
    cairo_text_extents(cr, letter, &e);
    // The bearings lead from the text origin to the ink, so subtracting them centres the visible
    // glyph: with width 10 and x_bearing 1 the origin is 10 and the ink covers 11 to 21.
    cairo_move_to(cr, 16 - e.width / 2 - e.x_bearing, 16 - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, letter);
}

void stop(cairo_t* cr) {
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    rgb(cr, 0.8, 0, 0);
    cairo_fill(cr);
    rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 10, 10);
    cairo_line_to(cr, 22, 22);
    cairo_move_to(cr, 22, 10);
    cairo_line_to(cr, 10, 22);
    cairo_stroke(cr);
}

void warning(cairo_t* cr) {
    cairo_move_to(cr, 16, 2);
    cairo_line_to(cr, 30, 29);
    cairo_line_to(cr, 2, 29);
    cairo_close_path(cr);
    rgb(cr, 1, 0.85, 0);
    cairo_fill_preserve(cr);
    rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, 14.5, 10, 3, 11);
    cairo_rectangle(cr, 14.5, 23, 3, 3);
    cairo_fill(cr);
}

void application(cairo_t* cr) {
    cairo_rectangle(cr, 2, 4, 28, 24);
    rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, 2, 4, 28, 5);
    rgb(cr, 0, 0, 0.5);
    cairo_fill(cr);
}

}  // namespace

uintptr_t LoadIcon(uintptr_t, uint32_t id) {
    return id >= IDI_APPLICATION && id <= IDI_ASTERISK ? id : 0;
}

bool DrawIcon(HDC dc, int32_t x, int32_t y, uintptr_t icon) {
    if (!dc || !dc->cr || LoadIcon(0, uint32_t(icon)) == 0) return false;
    detail::ApplyClip(*dc);
    const detail::Transform t = detail::TransformOf(*dc);
    // A point too far out counts as drawn, though nothing is painted.
    if (std::fabs(t.X(x)) > detail::Farthest || std::fabs(t.Y(y)) > detail::Farthest) return true;
    cairo_t* cr = dc->cr;
    cairo_save(cr);
    // cairo_save does not cover the path, so one left by earlier drawing would join the icon's
    // first shape.
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_translate(cr, t.X(x), t.Y(y));
    cairo_scale(cr, t.sx, t.sy);
    switch (icon) {
        case IDI_HAND: stop(cr); break;
        case IDI_QUESTION: roundSign(cr, 0, 0.3, 0.8, "?"); break;
        case IDI_EXCLAMATION: warning(cr); break;
        case IDI_ASTERISK: roundSign(cr, 0, 0.3, 0.8, "i"); break;
        default: application(cr); break;
    }
    cairo_restore(cr);
    return true;
}

}  // namespace gui

// Text of dc.h.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/gui/dc.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/syscolor.h"

namespace gui {

using namespace detail;

namespace {

// Maps two logical corners to device space and fills the rectangle between them, inside whatever
// clip dc.cr holds. Each edge is held within Farthest either way, so a huge rectangle is cut
// short, not dropped.
void fillLogical(DC& dc, const Transform& t, double l, double u, double r, double d,
                 COLORREF color) {
    double x1 = std::clamp(t.X(l), -Farthest, Farthest);
    double x2 = std::clamp(t.X(r), -Farthest, Farthest);
    double y1 = std::clamp(t.Y(u), -Farthest, Farthest);
    double y2 = std::clamp(t.Y(d), -Farthest, Farthest);
    // An axis with a negative scale hands the corners over in reverse, so they are put in order
    // before the width and height are taken.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    cairo_set_source_rgb(dc.cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
    cairo_rectangle(dc.cr, x1, y1, x2 - x1, y2 - y1);
    cairo_fill(dc.cr);
}

// What differs between the callers of drawText. Both rectangles are borrowed, in logical units,
// and null when unwanted; the fill colour is not here but comes from the context's state.
struct TextLook {
    COLORREF color;
    bool background;
    const RECT* clip;
    const RECT* opaque;
};

// Paints in layers, each over the last: opaque rectangle, text background, glyphs, underline.
// False means no font or no cairo context, and then nothing is drawn.
bool drawText(DC& dc, int32_t x, int32_t y, std::string_view text, const TextLook& look) {
    Font* font = FontOf(dc);
    if (!font || !dc.cr) return false;
    ApplyClip(dc);
    const DcState& s = dc.state;
    // With TA_UPDATECP the caller's point is ignored and the context's current position is used.
    const bool update = (s.align & TA_UPDATECP) != 0;
    if (update) {
        x = s.position.x;
        y = s.position.y;
    }
    dc.glyphs.clear();
    // Laid out from 0, so each glyph's x is an offset that alignment and scale can be applied to
    // later.
    const int64_t width = font->Layout(text, 0, 0, &dc.glyphs);
    const TEXTMETRIC& m = font->Metrics();
    double left = x;
    // TA_CENTER contains the TA_RIGHT bit, so it is compared whole and first. The half is an
    // integer one: x 100 and width 7 give left 97.
    if ((s.align & TA_CENTER) == TA_CENTER) {
        left = x - double(width / 2);
    } else if (s.align & TA_RIGHT) {
        left = double(x) - double(width);
    }
    // By default y is the top of the text: y 20 with ascent 12 puts the baseline at 32. TA_BOTTOM
    // with descent 3 puts it at 17.
    double baseline = double(y) + m.tmAscent;
    if ((s.align & TA_BASELINE) == TA_BASELINE) {
        baseline = y;
    } else if (s.align & TA_BOTTOM) {
        baseline = double(y) - m.tmDescent;
    }
    const Transform t = TransformOf(dc);
    cairo_t* cr = dc.cr;
    if (look.opaque) {
        fillLogical(dc, t, look.opaque->left, look.opaque->top, look.opaque->right,
                    look.opaque->bottom, s.background);
    }
    // The clip only narrows the one already set, and the restore near the end must undo it, on the
    // same condition.
    if (look.clip) {
        cairo_save(cr);
        double x1 = std::clamp(t.X(look.clip->left), -Farthest, Farthest);
        double x2 = std::clamp(t.X(look.clip->right), -Farthest, Farthest);
        double y1 = std::clamp(t.Y(look.clip->top), -Farthest, Farthest);
        double y2 = std::clamp(t.Y(look.clip->bottom), -Farthest, Farthest);
        cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1),
                        std::fabs(y2 - y1));
        cairo_clip(cr);
    }
    if (look.background) {
        fillLogical(dc, t, left, baseline - m.tmAscent, left + double(width),
                    baseline + m.tmDescent, s.background);
    }
    const double ox = t.X(left);
    const double oy = t.Y(baseline);
    // Text starting too far out loses its glyphs only; the underline and the position update still
    // follow.
    if (std::fabs(ox) < Farthest && std::fabs(oy) < Farthest && !dc.glyphs.empty()) {
        for (cairo_glyph_t& g : dc.glyphs) {
            g.x = ox + g.x * t.sx;
            g.y = oy;
        }
        if (t.sx == 1 && t.sy == 1) {
            cairo_set_scaled_font(cr, font->Scaled());
        } else {
            // Glyph shapes take the vertical scale alone, while their spacing above follows sx.
            cairo_set_font_face(cr, font->Face());
            cairo_set_font_size(cr, font->Size() * std::fabs(t.sy));
        }
        cairo_set_source_rgb(cr, GetRValue(look.color) / 255.0, GetGValue(look.color) / 255.0,
                             GetBValue(look.color) / 255.0);
        cairo_show_glyphs(cr, dc.glyphs.data(), int(dc.glyphs.size()));
    }
    if (font->Request().lfUnderline) {
        const double below = std::max(1, m.tmDescent / 3);
        const double thick = std::max(1.0, std::round(font->Size() / 14));
        fillLogical(dc, t, left, baseline + below, left + double(width), baseline + below + thick,
                    look.color);
    }
    if (look.clip) cairo_restore(cr);
    if (update) {
        // Centred text leaves the position alone; right-aligned text moves it left by the width,
        // other text right.
        if ((s.align & TA_CENTER) == TA_CENTER) return true;
        const int64_t moved = (s.align & TA_RIGHT) ? -width : width;
        dc.state.position.x = int32_t(std::clamp<int64_t>(x + moved, INT32_MIN, INT32_MAX));
    }
    return true;
}

bool validText(HDC dc, const char* text, int32_t count) { return dc && text && count >= 0; }

}  // namespace

bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count) {
    if (!validText(dc, text, count)) return false;
    const TextLook look{dc->state.text, dc->state.backgroundMode == OPAQUE, nullptr, nullptr};
    return drawText(*dc, x, y, std::string_view(text, size_t(count)), look);
}

bool ExtTextOut(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect, const char* text,
                int32_t count) {
    // Null text is accepted with a zero count, so a call can fill the rectangle alone.
    if (!dc || count < 0 || (count > 0 && !text)) return false;
    const TextLook look{dc->state.text, dc->state.backgroundMode == OPAQUE,
                        (options & ETO_CLIPPED) ? rect : nullptr,
                        (options & ETO_OPAQUE) ? rect : nullptr};
    return drawText(*dc, x, y, std::string_view(text ? text : "", size_t(count)), look);
}

// Ignores the context's text colour and background mode.
bool GrayString(HDC dc, int32_t x, int32_t y, const char* text, int32_t count) {
    if (!validText(dc, text, count)) return false;
    const TextLook look{GetSysColor(COLOR_GRAYTEXT), false, nullptr, nullptr};
    return drawText(*dc, x, y, std::string_view(text, size_t(count)), look);
}

bool GetTextExtentPoint32(HDC dc, const char* text, int32_t count, SIZE* size) {
    if (!validText(dc, text, count) || !size) return false;
    // The selected font without a call: measuring is called for every word laid out.
    Font* font = dc->state.font ? dc->state.font.get() : FontOf(*dc);
    if (!font) return false;
    const int64_t width = font->Advance(std::string_view(text, size_t(count)));
    *size = {int32_t(std::min<int64_t>(width, INT32_MAX)), font->Metrics().tmHeight};
    return true;
}

const int64_t* KnownAdvances(HDC dc) {
    Font* font = dc ? FontOf(*dc) : nullptr;
    return font ? font->Known() : nullptr;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    if (!dc || !metrics) return false;
    Font* font = FontOf(*dc);
    if (!font) return false;
    *metrics = font->Metrics();
    return true;
}

}  // namespace gui

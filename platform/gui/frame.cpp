/*
 * Draws the frame around a window and turns a press on one of its caption boxes into a system
 * command. PaintFrame lays down the border, the caption with its boxes and title, then the scroll
 * bars, in coordinates relative to the window's outer corner. CaptionRect and FrameBoxRect answer
 * in screen coordinates and serve both the painting and the mouse, so what is drawn and what is
 * hit stay in step. PressFrameBox starts a mouse grab whose callbacks update the shared framePress
 * and ask for a repaint, and paintBox reads framePress to choose a raised or sunken button.
 */
#include "platform/gui/frame.h"

#include <algorithm>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/driver.h"
#include "platform/gui/font.h"
#include "platform/gui/input.h"
#include "platform/gui/menutable.h"
#include "platform/gui/message.h"
#include "platform/gui/scroll.h"
#include "platform/gui/scrollbar.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/utf8.h"

namespace gui::detail {

namespace {

// The caption box held down with the left button, and whether the mouse is still over it.
struct FramePress {
    HWND window = 0;
    int32_t hit = HTNOWHERE;
    bool over = false;
};
FramePress framePress;

// Right and bottom edges are outside, so two neighbouring boxes that share an edge are never both
// hit.
bool ncInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Screen to frame context coordinates: with outer.left 100, a screen left of 104 becomes 4.
RECT ncLocal(const RECT& screen, const RECT& outer) {
    return {screen.left - outer.left, screen.top - outer.top, screen.right - outer.left,
            screen.bottom - outer.top};
}

void ncFill(HDC dc, const RECT& r, COLORREF color) {
    // Empty and inverted rectangles are dropped here, so callers may pass the result of their
    // arithmetic unchecked.
    if (r.left >= r.right || r.top >= r.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A ring of the width just inside the rectangle, which shrinks by it.
void ncRing(HDC dc, RECT& r, int32_t width, COLORREF color) {
    // paintBorder passes the edge less 2, which is zero or negative for an edge of 2 or 1.
    if (width <= 0) return;
    ncFill(dc, {r.left, r.top, r.right, r.top + width}, color);
    ncFill(dc, {r.left, r.bottom - width, r.right, r.bottom}, color);
    // The side strips start below the top strip and end above the bottom one, so no corner is
    // filled twice.
    ncFill(dc, {r.left, r.top + width, r.left + width, r.bottom - width}, color);
    ncFill(dc, {r.right - width, r.top + width, r.right, r.bottom - width}, color);
    r = {r.left + width, r.top + width, r.right - width, r.bottom - width};
}

// A child counts as active when the topmost window above it is the active one. If a parent can't
// be found, the climb ends at the last window that was.
bool ncActive(const Wnd& w) {
    const Wnd* top = &w;
    while (top->parent) {
        const Wnd* p = FindQuiet(top->parent);
        if (!p) break;
        top = p;
    }
    return layer().active == top->self;
}

// Borders by style: a sizing frame (raised edge and the border colour), a dialog frame (raised
// edge and the face colour) or a thin line. r shrinks to the inside of the border.
void paintBorder(HDC dc, const Wnd& w, RECT& r) {
    const RECT f = BorderOf(w);
    const int32_t edge = f.left;
    if (edge <= 0) return;
    if (w.style & (WS_THICKFRAME | WS_DLGFRAME)) {
        // BF_ADJUST shrinks r by the two pixels of the raised edge, so the ring below gets the
        // rest: an edge of 4 is 2 pixels of relief and 2 of colour.
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int32_t border = ncActive(w) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        const bool sizing = w.style & WS_THICKFRAME;
        ncRing(dc, r, edge - 2, GetSysColor(sizing ? border : COLOR_3DFACE));
    } else {
        ncRing(dc, r, edge, GetSysColor(COLOR_WINDOWFRAME));
    }
}

// The glyph of a box, drawn in black inside the button's rectangle.
void paintBoxGlyph(HDC dc, int32_t hit, bool zoomed, const RECT& b) {
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    const int32_t cx = (b.left + b.right) / 2;
    const int32_t cy = (b.top + b.bottom) / 2;
    switch (hit) {
        case HTCLOSE:
            // Two strokes, each two pixels wide, step towards each other row by row, coincide at i
            // = 3 on row cy, and part again.
            for (int32_t i = 0; i < 7; ++i) {
                ncFill(dc, {cx - 4 + i, cy - 3 + i, cx - 2 + i, cy - 2 + i}, ink);
                ncFill(dc, {cx + 2 - i, cy - 3 + i, cx + 4 - i, cy - 2 + i}, ink);
            }
            break;
        case HTMINBUTTON: ncFill(dc, {cx - 4, cy + 2, cx + 2, cy + 4}, ink); break;
        case HTMAXBUTTON:
            if (zoomed) {
                // Of the rear window only the top and right edges are drawn; the front one is
                // filled with ink and then hollowed, leaving a two pixel title edge and one pixel
                // elsewhere.
                RECT back{cx - 2, cy - 5, cx + 5, cy + 1};
                ncFill(dc, {back.left, back.top, back.right, back.top + 2}, ink);
                ncFill(dc, {back.right - 1, back.top, back.right, back.bottom}, ink);
                RECT front{cx - 5, cy - 2, cx + 2, cy + 4};
                ncFill(dc, front, ink);
                ncFill(dc, {front.left + 1, front.top + 2, front.right - 1, front.bottom - 1},
                       GetSysColor(COLOR_3DFACE));
            } else {
                RECT frame{cx - 5, cy - 4, cx + 4, cy + 4};
                ncFill(dc, frame, ink);
                ncFill(dc, {frame.left + 1, frame.top + 2, frame.right - 1, frame.bottom - 1},
                       GetSysColor(COLOR_3DFACE));
            }
            break;
        case HTSYSMENU:
            ncFill(dc, {cx - 5, cy - 1, cx + 5, cy + 1}, ink);
            ncFill(dc, {cx - 4, cy + 1, cx + 6, cy + 2}, GetSysColor(COLOR_3DSHADOW));
            break;
        default: break;
    }
}

// A caption box: a raised button with its glyph, sunken with the glyph moved while pressed.
void paintBox(HDC dc, const Wnd& w, int32_t hit, const RECT& outer) {
    const RECT slot = FrameBoxRect(w, hit);
    // A box the window lacks has an empty slot, which lets paintCaption try all four without
    // checking styles.
    if (slot.left >= slot.right) return;
    const RECT s = ncLocal(slot, outer);
    // The button is smaller than its slot, but hits are tested against the whole slot, so the gap
    // around the button also responds.
    RECT button{s.left + 1, s.top + 2, s.right - 1, s.bottom - 3};
    const bool pressed = framePress.window == w.self && framePress.hit == hit && framePress.over;
    DrawEdge(dc, &button, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // Moving all four edges by one moves the centre that paintBoxGlyph computes by one pixel right
    // and down.
    if (pressed) button = {button.left + 1, button.top + 1, button.right + 1, button.bottom + 1};
    paintBoxGlyph(dc, hit, w.style & WS_MAXIMIZE, button);
}

// The caption font: the system font in bold.
HFONT captionFont() {
    // The zero height asks for the default size. The caller owns the font and must delete it.
    LOGFONT look{};
    look.lfWeight = FW_BOLD;
    return CreateFontIndirect(&look);
}

void paintTitle(HDC dc, const Wnd& w, const RECT& caption, const RECT& outer) {
    int32_t left = caption.left + 3;
    int32_t right = caption.right - 3;
    const RECT menu = FrameBoxRect(w, HTSYSMENU);
    if (menu.left < menu.right) left = menu.right - outer.left + 3;
    // The title ends 3 pixels before the leftmost box present; taking the minimum makes the order
    // of the boxes irrelevant.
    for (int32_t hit : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
        const RECT box = FrameBoxRect(w, hit);
        if (box.left < box.right) right = std::min(right, box.left - outer.left - 3);
    }
    if (right <= left || w.title.empty()) return;
    HFONT font = captionFont();
    HGDIOBJ was = SelectObject(dc, font);
    const bool active = ncActive(w);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    // Measures with the font selected in the context, so the bold font must already be selected
    // here and for GetTextMetrics.
    const std::string shown = FitWithEllipsis(dc, w.title, right - left);
    TEXTMETRIC m{};
    GetTextMetrics(dc, &m);
    // Centres the text above the caption's bottom row: a caption of 19 with text of 13 gives (19 -
    // 1 - 13) / 2 = 2. Text taller than the caption starts at its top and is clipped.
    const int32_t y =
        caption.top + std::max(0, (caption.bottom - caption.top - 1 - m.tmHeight) / 2);
    const RECT clip{left, caption.top, right, caption.bottom - 1};
    ExtTextOut(dc, left, y, ETO_CLIPPED, &clip, shown.data(), int32_t(shown.size()));
    // The old font goes back first, otherwise the context would keep the bold one alive after
    // DeleteObject.
    SelectObject(dc, was);
    DeleteObject(font);
}

void paintCaption(HDC dc, const Wnd& w, const RECT& outer) {
    const RECT caption = ncLocal(CaptionRect(w), outer);
    if (caption.left >= caption.right) return;
    const bool active = ncActive(w);
    // The background must come before the boxes and title, which are drawn over it. The last row
    // is left for a line in the face colour.
    ncFill(dc, {caption.left, caption.top, caption.right, caption.bottom - 1},
           GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    ncFill(dc, {caption.left, caption.bottom - 1, caption.right, caption.bottom},
           GetSysColor(COLOR_3DFACE));
    for (int32_t hit : {HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) paintBox(dc, w, hit, outer);
    paintTitle(dc, w, caption, outer);
}

// The window's own scroll bars, and the box in the corner where both meet.
void paintWindowBars(HDC dc, const Wnd& w, const RECT& outer) {
    const RECT vertical = BarRect(w, SB_VERT);
    const RECT horizontal = BarRect(w, SB_HORZ);
    if (vertical.left < vertical.right) {
        PaintBar(dc, w.self, SB_VERT, ncLocal(vertical, outer), nullptr);
    }
    if (horizontal.left < horizontal.right) {
        PaintBar(dc, w.self, SB_HORZ, ncLocal(horizontal, outer), nullptr);
    }
    if (vertical.left < vertical.right && horizontal.left < horizontal.right) {
        // The columns of the vertical bar crossed with the rows of the horizontal one.
        const RECT corner{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
        ncFill(dc, ncLocal(corner, outer), GetSysColor(COLOR_3DFACE));
    }
}

uint32_t boxCommand(const Wnd& w, int32_t hit) {
    switch (hit) {
        case HTCLOSE: return SC_CLOSE;
        case HTMINBUTTON: return SC_MINIMIZE;
        case HTMAXBUTTON: return (w.style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
        // HTSYSMENU ends here too, so PressFrameBox declines it and leaves that press to its
        // caller.
        default: return 0;
    }
}

void releaseBox(HWND window, int32_t hit, POINT p) {
    // Cleared before anything else, so the box is drawn raised again and no press lingers when the
    // window is gone.
    framePress = {};
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    InvalidateFrame(window);
    const bool inside = ncInside(FrameBoxRect(*w, hit), p);
    const uint32_t command = boxCommand(*w, hit);
    // Sent last, with everything needed from w already read, because the command's handler may
    // destroy the window.
    if (inside && command) SendMessage(window, WM_SYSCOMMAND, command, MAKELPARAM(p.x, p.y));
}

}  // namespace

RECT CaptionRect(const Wnd& w) {
    // WS_CAPTION is more than one bit, and a window with only some of them has no caption.
    if ((w.style & WS_CAPTION) != WS_CAPTION) return {};
    const RECT outer = ScreenRect(w);
    const int32_t edge = BorderOf(w).left;
    const int32_t top = outer.top + edge;
    return {outer.left + edge, top, outer.right - edge, top + GetSystemMetrics(SM_CYCAPTION)};
}

RECT FrameBoxRect(const Wnd& w, int32_t hit) {
    const RECT caption = CaptionRect(w);
    // Without WS_SYSMENU no box exists, whatever the minimize and maximize styles say.
    if (caption.left >= caption.right || !(w.style & WS_SYSMENU)) return {};
    const int32_t box = GetSystemMetrics(SM_CXSIZE);
    if (hit == HTSYSMENU) return {caption.left, caption.top, caption.left + box, caption.bottom};
    // From the right: close, then maximize and minimize where the style has them.
    int32_t right = caption.right;
    // Each box present takes its width off the right, so missing ones leave no gap. With a right
    // edge of 296 and boxes of 18, close spans 278 to 296, maximize 260 to 278 and minimize 242 to
    // 260; without maximize, minimize moves to 260 to 278.
    for (int32_t part : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        const bool has = part == HTCLOSE || (part == HTMAXBUTTON && (w.style & WS_MAXIMIZEBOX)) ||
                         (part == HTMINBUTTON && (w.style & WS_MINIMIZEBOX));
        if (!has) continue;
        if (part == hit) return {right - box, caption.top, right, caption.bottom};
        right -= box;
    }
    return {};
}

void PaintFrame(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    const RECT f = FrameOf(*w);
    if (f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0) return;
    HDC dc = OpenFrameDC(window);
    if (!dc) return;
    const RECT outer = ScreenRect(*w);
    RECT inside{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    paintBorder(dc, *w, inside);
    paintCaption(dc, *w, outer);
    paintWindowBars(dc, *w, outer);
    ClosePaintDC(dc);
    PaintMenuBar(window);
    const HWND top = GetAncestorTop(window);
    if (const Wnd* t = FindQuiet(top)) {
        // The painted area is reported relative to the top window: a child at screen left 130 in a
        // top window at 100 gives dx = 30, and the top window itself gives 0.
        const int32_t dx = outer.left - t->rect.left;
        const int32_t dy = outer.top - t->rect.top;
        CurrentDriver().WindowPainted(
            top, {dx, dy, dx + outer.right - outer.left, dy + outer.bottom - outer.top});
    }
}

bool PressFrameBox(HWND window, int32_t hit) {
    const Wnd* w = FindQuiet(window);
    if (!w || !boxCommand(*w, hit) || !(GetKeyState(VK_LBUTTON) & 0x8000)) return false;
    if (FrameBoxRect(*w, hit).left >= FrameBoxRect(*w, hit).right) return false;
    Grab grab;
    // The callbacks hold the handle, not the Wnd pointer, and look it up each time, since the
    // window may go away during the grab.
    grab.move = [window, hit](POINT p) {
        const Wnd* held = FindQuiet(window);
        if (!held || framePress.window != window) return;
        const bool over = ncInside(FrameBoxRect(*held, hit), p);
        // Repaints only when the mouse crosses the box's edge, not on each move.
        if (over == framePress.over) return;
        framePress.over = over;
        InvalidateFrame(window);
    };
    grab.release = [window, hit](POINT p) { releaseBox(window, hit, p); };
    // A cancelled grab raises the box again but sends no command.
    grab.cancel = [window] {
        framePress = {};
        InvalidateFrame(window);
    };
    BeginGrab(std::move(grab));
    // Set after BeginGrab, so that a callback clearing framePress during that call could not erase
    // this press.
    framePress = {window, hit, true};
    InvalidateFrame(window);
    return true;
}

std::string FitWithEllipsis(HDC dc, std::string_view text, int32_t width) {
    SIZE size{};
    GetTextExtentPoint32(dc, text.data(), int32_t(text.size()), &size);
    if (size.cx <= width) return std::string(text);
    // The ends of the characters, to cut only between them.
    std::vector<size_t> ends;
    // NextChar moves at past one character, so a one byte character followed by a two byte one
    // gives ends 1 and 3.
    for (size_t at = 0; at < text.size();) {
        NextChar(text, at);
        ends.push_back(at);
    }
    const auto fits = [&](size_t count) {
        std::string tried(text.substr(0, count ? ends[count - 1] : 0));
        tried += "...";
        SIZE s{};
        GetTextExtentPoint32(dc, tried.data(), int32_t(tried.size()), &s);
        return s.cx <= width;
    };
    if (!fits(0)) return "";
    // The most characters that fit with the dots: fits(low) holds, fits(high) does not.
    size_t low = 0;
    // The whole text was already too wide without dots, so fits(high) is known to fail untested.
    size_t high = ends.size();
    // Halves the range until low and high are neighbours. If 3 of 5 characters fit, middle is 2,
    // 3, then 4, which leaves low = 3. This relies on longer prefixes not being narrower.
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return std::string(text.substr(0, low ? ends[low - 1] : 0)) + "...";
}

}  // namespace gui::detail

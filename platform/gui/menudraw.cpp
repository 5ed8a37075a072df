// How menus look: the bar in a window's frame and the popups, in the classic system colours.
#include <algorithm>
#include <string_view>

#include "platform/gui/dc.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/driver.h"
#include "platform/gui/menutable.h"
#include "platform/gui/region.h"
#include "platform/gui/syscolor.h"

namespace gui {

using namespace detail;

namespace {

// Sizes in pixels: the space either side of a bar entry's text, a popup's border (the raised
// edge and one pixel inside it), a separator's height, and the columns left of a popup entry's
// text (the check mark) and right of it (the submenu arrow).
constexpr int32_t menuBarPad = 6;
constexpr int32_t menuBorder = 3;
constexpr int32_t menuSeparatorHeight = 9;
constexpr int32_t menuCheckColumn = 18;
constexpr int32_t menuArrowColumn = 18;
constexpr int32_t menuTextPad = 8;

Font* menuFont() { return As<Font>(GetStockObject(SYSTEM_FONT)); }

int32_t menuTextWidth(const std::string& text) {
    Font* font = menuFont();
    return font ? int32_t(std::min<int64_t>(font->Advance(text), INT32_MAX / 4)) : 0;
}

int32_t menuEntryHeight(const MenuEntry& e) {
    return e.Separator() ? menuSeparatorHeight : GetSystemMetrics(SM_CYMENU);
}

// A brush of a system colour, deleted with the scope.
class MenuBrush {
public:
    explicit MenuBrush(int32_t index) : brush_(CreateSolidBrush(GetSysColor(index))) {}
    ~MenuBrush() { DeleteObject(brush_); }
    MenuBrush(const MenuBrush&) = delete;
    MenuBrush& operator=(const MenuBrush&) = delete;
    HBRUSH get() const { return brush_; }

private:
    HBRUSH brush_;
};

void menuFill(HDC dc, const RECT& r, int32_t colorIndex) {
    const MenuBrush brush(colorIndex);
    FillRect(dc, &r, brush.get());
}

// The text in the entry's rectangle from x, centred upright; nothing spills out of the
// rectangle, however long the text.
void menuText(HDC dc, const RECT& r, int32_t x, const std::string& text, COLORREF color) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SetTextColor(dc, color);
    const int32_t y = r.top + (r.bottom - r.top - tm.tmHeight) / 2;
    const int32_t count = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    ExtTextOut(dc, x, y, ETO_CLIPPED, &r, text.data(), count);
}

// A grey entry's text: embossed, as the classic look draws what cannot be chosen.
void menuGreyText(HDC dc, const RECT& r, int32_t x, const std::string& text) {
    const RECT below{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    menuText(dc, below, x + 1, text, GetSysColor(COLOR_3DHILIGHT));
    menuText(dc, r, x, text, GetSysColor(COLOR_3DSHADOW));
}

void menuCheckMark(HDC dc, const RECT& r, COLORREF color) {
    const HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HGDIOBJ old = SelectObject(dc, pen);
    const int32_t x = r.left + (menuCheckColumn - 7) / 2;
    const int32_t y = r.top + (r.bottom - r.top) / 2 - 1;
    // A tick three pixels thick: down two steps, then up four.
    for (int32_t dy = 0; dy < 3; ++dy) {
        MoveToEx(dc, x, y + dy, nullptr);
        LineTo(dc, x + 2, y + 2 + dy);
        LineTo(dc, x + 7, y - 3 + dy);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void menuArrow(HDC dc, const RECT& r, COLORREF color) {
    const HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HBRUSH brush = CreateSolidBrush(color);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int32_t x = r.right - menuArrowColumn + 6;
    const int32_t y = r.top + (r.bottom - r.top) / 2;
    const POINT points[3] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void menuSeparator(HDC dc, const RECT& r) {
    const int32_t middle = r.top + (r.bottom - r.top) / 2 - 1;
    RECT line{r.left + 1, middle, r.right - 1, middle + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
}

void drawPopupEntry(HDC dc, const MenuEntry& e, const RECT& r, bool selected) {
    if (e.Separator()) return menuSeparator(dc, r);
    if (selected) menuFill(dc, r, COLOR_HIGHLIGHT);
    const COLORREF color = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const int32_t x = r.left + menuCheckColumn;
    if (e.Grey() && !selected) {
        menuGreyText(dc, r, x, e.text);
    } else {
        menuText(dc, r, x, e.text, e.Grey() ? GetSysColor(COLOR_GRAYTEXT) : color);
    }
    if (e.flags & MF_CHECKED) menuCheckMark(dc, r, e.Grey() ? GetSysColor(COLOR_GRAYTEXT) : color);
    if (e.Sub()) menuArrow(dc, r, color);
}

void drawBar(HDC dc, const MenuData& menu, int32_t width, int32_t height, int32_t selected) {
    menuFill(dc, {0, 0, width, height}, COLOR_MENU);
    const std::vector<RECT> places = MenuBarLayout(menu);
    for (size_t i = 0; i < places.size(); ++i) {
        const MenuEntry& e = menu.entries[i];
        if (e.Separator()) continue;
        const RECT& r = places[i];
        const bool lit = int32_t(i) == selected;
        if (lit) menuFill(dc, r, COLOR_HIGHLIGHT);
        const int32_t x = r.left + menuBarPad;
        if (e.Grey() && !lit) {
            menuGreyText(dc, r, x, e.text);
        } else {
            menuText(dc, r, x, e.text, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
    }
}

}  // namespace

std::vector<RECT> detail::MenuBarLayout(const MenuData& menu) {
    std::vector<RECT> places;
    const int32_t height = GetSystemMetrics(SM_CYMENU);
    int32_t x = 0;
    for (const MenuEntry& e : menu.entries) {
        const int32_t width = e.Separator() ? 0 : menuTextWidth(e.text) + 2 * menuBarPad;
        places.push_back({x, 0, x + width, height});
        x = std::min(x + width, INT32_MAX / 4);
    }
    return places;
}

std::vector<RECT> detail::MenuPopupLayout(const MenuData& menu, SIZE& outer) {
    std::vector<RECT> places;
    int32_t widest = 0;
    int32_t y = menuBorder;
    for (const MenuEntry& e : menu.entries) {
        const int32_t height = menuEntryHeight(e);
        places.push_back({menuBorder, y, menuBorder, y + height});
        y = std::min(y + height, INT32_MAX / 4);
        if (!e.Separator()) widest = std::max(widest, menuTextWidth(e.text));
    }
    // Never wider or taller than the screen: a long text is cut at the popup's edge.
    const int32_t inner = std::min(menuCheckColumn + widest + menuTextPad + menuArrowColumn,
                                   GetSystemMetrics(SM_CXSCREEN) - 2 * menuBorder);
    for (RECT& r : places) r.right = menuBorder + inner;
    outer = {inner + 2 * menuBorder, std::min(y + menuBorder, GetSystemMetrics(SM_CYSCREEN))};
    return places;
}

void detail::DrawMenuPopup(HDC dc, const MenuData& menu, int32_t selected, SIZE outer) {
    RECT r{0, 0, outer.cx, outer.cy};
    menuFill(dc, r, COLOR_MENU);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    SetBkMode(dc, TRANSPARENT);
    SIZE size{};
    const std::vector<RECT> places = MenuPopupLayout(menu, size);
    for (size_t i = 0; i < places.size(); ++i) {
        drawPopupEntry(dc, menu.entries[i], places[i], int32_t(i) == selected);
    }
}

RECT detail::MenuBarRect(const Wnd& w) {
    if (w.parent || !w.menu || (w.style & WS_MINIMIZE)) return {};
    const RECT f = FrameOf(w);
    const int32_t width = w.rect.right - w.rect.left;
    const int32_t height = w.rect.bottom - w.rect.top;
    const int32_t top = f.top - GetSystemMetrics(SM_CYMENU);
    if (width - 2 * f.left <= 0 || top >= height) return {};
    return {f.left, top, width - f.left, std::min(f.top, height)};
}

void detail::PaintMenuBar(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    const RECT part = MenuBarRect(*w);
    const MenuData* menu = FindMenuQuiet(w->menu);
    if (!menu || part.right <= part.left || part.bottom <= part.top) return;
    HDC dc = OpenFrameDC(window);
    if (!dc) return;
    // Entries past the end of the strip are cut at its edge.
    const HRGN strip = CreateRectRgn(part.left, part.top, part.right, part.bottom);
    SelectClipRgn(dc, strip);
    DeleteObject(strip);
    SetViewportOrgEx(dc, part.left, part.top, nullptr);
    SetBkMode(dc, TRANSPARENT);
    drawBar(dc, *menu, part.right - part.left, part.bottom - part.top, MenuBarHighlight(window));
    ClosePaintDC(dc);
    CurrentDriver().WindowPainted(window, part);
}

}  // namespace gui

// Menu tracking: the bar and the popups opened from it, and popups shown at a point. One loop
// pumps the queue and takes the keyboard and mouse input itself; the popups are windows of the
// layer that never take the activation.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/menutable.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"

namespace gui {

using namespace detail;

namespace {

constexpr const char* menuPopupClass = "#32768";

// One open menu: the bar (no window) or a popup.
struct MenuLevel {
    HMENU menu = 0;
    HWND window = 0;
    int32_t selected = -1;
    // The bar strip or the popup, on the screen.
    RECT screen{};
    // The entries, from screen's top left.
    std::vector<RECT> places;
    SIZE outer{};
};

struct MenuTracker {
    HWND owner = 0;
    bool bar = false;
    uint32_t flags = 0;
    std::vector<std::unique_ptr<MenuLevel>> levels;
    bool done = false;
    bool chosen = false;
    uint32_t command = 0;
};

// The one menu being tracked: a second tracking waits for no one and is refused.
MenuTracker* menuActive = nullptr;
// Alt went down and nothing else since: its release opens the bar.
bool menuAltAlone = false;

MenuData* menuDataOf(const MenuLevel& level) { return FindMenuQuiet(level.menu); }

const MenuEntry* menuSelectedEntry(const MenuLevel& level) {
    const MenuData* m = menuDataOf(level);
    if (!m || level.selected < 0 || size_t(level.selected) >= m->entries.size()) return nullptr;
    return &m->entries[size_t(level.selected)];
}

bool menuInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The entry under the screen point, -1 for none (separators included: they show nothing).
int32_t menuEntryAt(const MenuLevel& level, POINT p) {
    const POINT at{p.x - level.screen.left, p.y - level.screen.top};
    for (size_t i = 0; i < level.places.size(); ++i) {
        if (menuInside(level.places[i], at)) return int32_t(i);
    }
    return -1;
}

void menuRedraw(const MenuTracker& t, const MenuLevel& level) {
    if (level.window) {
        InvalidateRect(level.window, nullptr, false);
    } else {
        PaintMenuBar(t.owner);
    }
}

void menuSelect(MenuTracker& t, MenuLevel& level, int32_t entry) {
    if (level.selected == entry) return;
    level.selected = entry;
    menuRedraw(t, level);
}

LRESULT MenuPopupProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const auto* level = reinterpret_cast<const MenuLevel*>(GetWindowLongPtr(window, GWLP_USERDATA));
    const MenuData* menu = level ? FindMenuQuiet(level->menu) : nullptr;
    if (dc && menu) DrawMenuPopup(dc, *menu, level->selected, level->outer);
    EndPaint(window, &paint);
    return 0;
}

bool menuRegisterClass() {
    static const bool registered = RegisterClass({0, &MenuPopupProc, 0, 0, 0, menuPopupClass}) ||
                                   GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// No other side to go to: the popup is pushed back onto the screen instead.
constexpr int32_t menuNoFlip = INT32_MIN;

// The popup's top left for a corner at the point as the flags say, kept on the screen: a popup
// that does not fit right of (below) the point goes left of flip.x (above flip.y).
POINT menuPlacePopup(POINT at, SIZE size, uint32_t flags, POINT flip) {
    POINT p = at;
    if (flags & TPM_CENTERALIGN) p.x -= size.cx / 2;
    if (flags & TPM_RIGHTALIGN) p.x -= size.cx;
    if (flags & TPM_VCENTERALIGN) p.y -= size.cy / 2;
    if (flags & TPM_BOTTOMALIGN) p.y -= size.cy;
    const int32_t width = GetSystemMetrics(SM_CXSCREEN);
    const int32_t height = GetSystemMetrics(SM_CYSCREEN);
    if (p.x + size.cx > width && flip.x != menuNoFlip) p.x = flip.x - size.cx;
    if (p.y + size.cy > height && flip.y != menuNoFlip) p.y = flip.y - size.cy;
    p.x = std::max(0, std::min(p.x, width - size.cx));
    p.y = std::max(0, std::min(p.y, height - size.cy));
    return p;
}

int32_t menuNextEntry(const MenuData& m, int32_t from, int32_t step) {
    const int32_t count = int32_t(m.entries.size());
    for (int32_t n = 0, i = from; n < count; ++n) {
        i = ((i + step) % count + count) % count;
        if (!m.entries[size_t(i)].Separator()) return i;
    }
    return -1;
}

// Opens the menu as a popup at the point, above every other level; false when it is empty
// or went away while its window was told.
bool menuOpenPopup(MenuTracker& t, HMENU menu, POINT at, int32_t index, POINT flip,
                   bool selectFirst) {
    if (!(t.flags & TPM_NONOTIFY)) {
        SendMessage(t.owner, WM_INITMENUPOPUP, menu, MAKELPARAM(index, 0));
    }
    const MenuData* m = FindMenuQuiet(menu);
    if (!m || m->entries.empty() || !IsWindow(t.owner) || !menuRegisterClass()) return false;
    auto level = std::make_unique<MenuLevel>();
    level->menu = menu;
    level->places = MenuPopupLayout(*m, level->outer);
    const POINT p = menuPlacePopup(at, level->outer, t.flags, flip);
    level->screen = {p.x, p.y, p.x + level->outer.cx, p.y + level->outer.cy};
    if (selectFirst) level->selected = menuNextEntry(*m, -1, 1);
    level->window = CreateWindowEx(0, menuPopupClass, "", WS_POPUP, p.x, p.y, level->outer.cx,
                                   level->outer.cy, GetAncestorTop(t.owner), 0, 0, nullptr);
    if (!level->window) return false;
    SetWindowLongPtr(level->window, GWLP_USERDATA, reinterpret_cast<intptr_t>(level.get()));
    SetWindowPos(level->window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    t.levels.push_back(std::move(level));
    return true;
}

// Closes the levels from this one on (the bar stays: it is no window).
void menuCloseFrom(MenuTracker& t, size_t from) {
    while (t.levels.size() > from) {
        const HWND window = t.levels.back()->window;
        if (!window) break;
        t.levels.pop_back();
        DestroyWindow(window);
    }
}

// Opens the submenu of the level's selected entry beside it (below a bar entry).
void menuOpenSelected(MenuTracker& t, size_t index, bool selectFirst) {
    MenuLevel& level = *t.levels[index];
    const MenuEntry* e = menuSelectedEntry(level);
    // Entries added while the menu is open have no place until it opens again.
    if (!e || !e->Sub() || e->Grey() || size_t(level.selected) >= level.places.size()) return;
    menuCloseFrom(t, index + 1);
    const RECT& r = level.places[size_t(level.selected)];
    const RECT entry{level.screen.left + r.left, level.screen.top + r.top,
                     level.screen.left + r.right, level.screen.top + r.bottom};
    const HMENU sub = e->id;
    if (level.window) {
        // Beside the entry, its first entry level with this one's.
        const POINT at{level.screen.right - 3, entry.top - 3};
        menuOpenPopup(t, sub, at, level.selected, {level.screen.left + 3, menuNoFlip}, selectFirst);
    } else {
        menuOpenPopup(t, sub, {entry.left, entry.bottom}, level.selected, {menuNoFlip, entry.top},
                      selectFirst);
    }
    menuRedraw(t, level);
}

void menuChoose(MenuTracker& t, const MenuEntry& e) {
    if (e.Sub() || e.Grey() || e.Separator()) return;
    t.chosen = true;
    t.command = uint32_t(e.id);
    t.done = true;
}

// Left or right along the bar, keeping a popup open when one was.
void menuAlongBar(MenuTracker& t, int32_t step) {
    MenuLevel& bar = *t.levels.front();
    const MenuData* m = menuDataOf(bar);
    if (!m) return;
    const bool open = t.levels.size() > 1;
    menuCloseFrom(t, 1);
    menuSelect(t, bar, menuNextEntry(*m, bar.selected, step));
    if (open) menuOpenSelected(t, 0, true);
}

void menuUpDown(MenuTracker& t, int32_t step) {
    MenuLevel& level = *t.levels.back();
    if (!level.window) return menuOpenSelected(t, 0, true);
    if (const MenuData* m = menuDataOf(level)) {
        menuSelect(t, level,
                   menuNextEntry(*m, level.selected < 0 && step < 0 ? 0 : level.selected, step));
    }
}

void menuKey(MenuTracker& t, uint32_t vk) {
    MenuLevel& deepest = *t.levels.back();
    const size_t depth = t.levels.size();
    const bool nested = depth >= 2 && t.levels[depth - 2]->window;
    switch (vk) {
        case VK_ESCAPE:
            if (depth > 1) return menuCloseFrom(t, depth - 1);
            t.done = true;
            return;
        case VK_MENU:
        case VK_F1 + 9: t.done = true; return;
        case VK_LEFT:
            if (nested) return menuCloseFrom(t, depth - 1);
            if (t.bar) menuAlongBar(t, -1);
            return;
        case VK_RIGHT: {
            const MenuEntry* e = deepest.window ? menuSelectedEntry(deepest) : nullptr;
            if (e && e->Sub() && !e->Grey()) return menuOpenSelected(t, depth - 1, true);
            if (t.bar) menuAlongBar(t, 1);
            return;
        }
        case VK_UP: return menuUpDown(t, -1);
        case VK_DOWN: return menuUpDown(t, 1);
        case VK_RETURN: {
            const MenuEntry* e = menuSelectedEntry(deepest);
            if (!e) return;
            if (e->Sub()) return menuOpenSelected(t, depth - 1, true);
            return menuChoose(t, *e);
        }
        default: return;
    }
}

// The deepest level under the screen point, -1 for none.
int32_t menuLevelAt(const MenuTracker& t, POINT p) {
    for (size_t i = t.levels.size(); i-- > 0;) {
        if (menuInside(t.levels[i]->screen, p)) return int32_t(i);
    }
    return -1;
}

// The mouse over an entry: it is selected, and a submenu opens at once.
void menuHover(MenuTracker& t, size_t index, int32_t entry) {
    MenuLevel& level = *t.levels[index];
    if (!level.window) {
        // Along the bar only while one of its popups is open.
        if (t.levels.size() > 1 && entry >= 0 && entry != level.selected) {
            menuCloseFrom(t, 1);
            menuSelect(t, level, entry);
            menuOpenSelected(t, 0, false);
        }
        return;
    }
    if (entry == level.selected) return;
    menuCloseFrom(t, index + 1);
    menuSelect(t, level, entry);
    menuOpenSelected(t, index, false);
}

void menuPress(MenuTracker& t, POINT p) {
    const int32_t index = menuLevelAt(t, p);
    if (index < 0) {
        t.done = true;
        return;
    }
    MenuLevel& level = *t.levels[size_t(index)];
    const int32_t entry = menuEntryAt(level, p);
    if (level.window) return menuHover(t, size_t(index), entry);
    // A press on the bar entry whose popup is open closes the menu.
    if (entry < 0 || (entry == level.selected && t.levels.size() > 1)) {
        t.done = true;
        return;
    }
    menuCloseFrom(t, 1);
    menuSelect(t, level, entry);
    menuOpenSelected(t, 0, false);
}

void menuRelease(MenuTracker& t, POINT p) {
    const int32_t index = menuLevelAt(t, p);
    if (index < 0) return;
    MenuLevel& level = *t.levels[size_t(index)];
    const int32_t entry = menuEntryAt(level, p);
    const MenuData* m = menuDataOf(level);
    if (m && entry >= 0 && size_t(entry) < m->entries.size())
        menuChoose(t, m->entries[size_t(entry)]);
}

bool menuChoosingButton(const MenuTracker& t, uint32_t message) {
    if (message == WM_LBUTTONUP) return true;
    return message == WM_RBUTTONUP && !t.bar && (t.flags & TPM_RIGHTBUTTON);
}

// Takes the message when it is keyboard or mouse input; the mouse is captured, so every mouse
// message comes with its screen point.
bool menuInput(MenuTracker& t, const MSG& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: menuKey(t, uint32_t(msg.wParam)); return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_MOUSEWHEEL: return true;
        case WM_MOUSEMOVE:
            if (const int32_t index = menuLevelAt(t, msg.pt); index >= 0) {
                menuHover(t, size_t(index), menuEntryAt(*t.levels[size_t(index)], msg.pt));
            }
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN: menuPress(t, msg.pt); return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_NCLBUTTONUP:
            if (menuChoosingButton(t, msg.message == WM_NCLBUTTONUP ? WM_LBUTTONUP : msg.message)) {
                menuRelease(t, msg.pt);
            }
            return true;
        default: return false;
    }
}

bool menuHeadless() { return std::strcmp(CurrentDriver().Name(), "headless") == 0; }

// Pumps until the menu is done. Without a display no one else brings input: a dry queue
// leaves the menu.
void menuRun(MenuTracker& t) {
    // Another window activated (the user went elsewhere) leaves the menu.
    const HWND active = GetActiveWindow();
    SetCapture(t.owner);
    CurrentDriver().PointerHeld(GetAncestorTop(t.owner));
    const bool headless = menuHeadless();
    while (!t.done && IsWindow(t.owner) && GetActiveWindow() == active) {
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (headless) break;
            WaitMessage(INFINITE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int32_t(msg.wParam));
            break;
        }
        if (menuInput(t, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == t.owner) ReleaseCapture();
    CurrentDriver().PointerHeld(0);
    menuCloseFrom(t, 0);
}

// Ends the tracking: the bar drawn plain again, and the choice posted unless it is answered.
uint32_t menuFinish(MenuTracker& t) {
    menuActive = nullptr;
    if (t.bar) PaintMenuBar(t.owner);
    if (!t.chosen) return 0;
    if (t.bar || !(t.flags & (TPM_RETURNCMD | TPM_NONOTIFY))) {
        PostMessage(t.owner, WM_COMMAND, t.command, 0);
    }
    return t.command;
}

}  // namespace

int32_t detail::MenuBarHighlight(HWND window) {
    if (!menuActive || !menuActive->bar || menuActive->owner != window) return -1;
    return menuActive->levels.empty() ? -1 : menuActive->levels.front()->selected;
}

void detail::MenuSysKey(HWND window, uint32_t message, WPARAM key, LPARAM lParam) {
    const bool repeat = lParam & (LPARAM(1) << 30);
    if (message == WM_SYSKEYDOWN) {
        if (key == VK_MENU) {
            if (!repeat) menuAltAlone = true;
            return;
        }
        if (key == VK_F1 + 9) SendMessage(GetAncestorTop(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return;
    }
    if (message == WM_SYSKEYUP && key == VK_MENU && menuAltAlone) {
        menuAltAlone = false;
        SendMessage(GetAncestorTop(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
}

void detail::MenuKeyTaken(const MSG& msg) {
    const bool pressed = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (pressed && msg.wParam != VK_MENU) menuAltAlone = false;
}

void detail::TrackMenuBar(HWND window, bool byMouse, POINT at) {
    const Wnd* w = FindQuiet(window);
    const MenuData* m = w ? FindMenuQuiet(w->menu) : nullptr;
    if (!m || m->entries.empty() || menuActive) return;
    MenuTracker t;
    t.owner = window;
    t.bar = true;
    auto bar = std::make_unique<MenuLevel>();
    bar->menu = w->menu;
    const RECT strip = MenuBarRect(*w);
    bar->screen = {w->rect.left + strip.left, w->rect.top + strip.top, w->rect.left + strip.right,
                   w->rect.top + strip.bottom};
    bar->places = MenuBarLayout(*m);
    bar->selected = byMouse ? menuEntryAt(*bar, at) : menuNextEntry(*m, -1, 1);
    if (bar->selected < 0) return;
    t.levels.push_back(std::move(bar));
    menuActive = &t;
    PaintMenuBar(window);
    if (byMouse) menuOpenSelected(t, 0, false);
    menuRun(t);
    menuFinish(t);
}

uint32_t TrackPopupMenu(HMENU menu, uint32_t flags, int32_t x, int32_t y, int32_t, HWND window,
                        const RECT*) {
    const MenuData* m = FindMenu(menu);
    if (!m || !Find(window)) return 0;
    if (menuActive) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    }
    if (m->entries.empty()) return 0;
    MenuTracker t;
    t.owner = window;
    t.flags = flags;
    menuActive = &t;
    if (!menuOpenPopup(t, menu, {x, y}, 0, {x, y}, false)) {
        menuActive = nullptr;
        return 0;
    }
    menuRun(t);
    const uint32_t command = menuFinish(t);
    return (flags & TPM_RETURNCMD) ? command : 1;
}

}  // namespace gui

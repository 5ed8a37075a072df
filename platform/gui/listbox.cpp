// The "LISTBOX" class: a column of text entries, one of them selected.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/controlkit.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/scroll.h"
#include "platform/gui/syscolor.h"

namespace gui::detail {

namespace {

// The sunken edge around the entries.
constexpr int32_t listInset = 2;

struct ListEntry {
    // Stored without its terminating zero in the count, so LB_GETTEXTLEN reports text.size().
    std::string text;
    // A value the program attaches with LB_SETITEMDATA; the list itself never interprets it.
    uintptr_t data = 0;
};

struct ListState : ControlState {
    std::vector<ListEntry> entries;
    // Index of the selected entry, or -1 for none. Inserting and deleting shift it, so that it
    // stays with the same entry.
    int32_t selected = -1;
    // Index of the first entry shown. Apart from the reset, it changes through listSetTop, which
    // keeps it within 0 and listLastTop.
    int32_t top = 0;
    bool focused = false;
};

ListState& listOf(HWND window) { return *ControlStateOf<ListState>(window); }

int32_t listCount(const ListState& l) { return int32_t(l.entries.size()); }

// Two units more than the font: listPaint starts the text one below the row's top, which leaves
// one free beneath it.
int32_t listItemHeight(HWND window) { return ControlFontHeight(ControlFont(window)) + 2; }

RECT listArea(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.left + listInset, r.top + listInset, r.right - listInset, r.bottom - listInset};
}

// Whole entries that fit in the window (at least one).
int32_t listPage(HWND window) {
    // The division drops a partly visible row: an area 100 high with rows of 18 gives a page of 5.
    // The minimum of 1 keeps listShow and the paging steps meaningful in a window lower than one
    // row.
    const RECT area = listArea(window);
    return std::max(1, int32_t(area.bottom - area.top) / listItemHeight(window));
}

// The largest top that still fills the page: 20 entries with a page of 5 give 15. It is 0 when all
// entries fit.
int32_t listLastTop(HWND window, const ListState& l) {
    return std::max(0, listCount(l) - listPage(window));
}

// Must run after each change to the entry count, the page or top, since the bar keeps its own copy
// of these. A list without WS_VSCROLL has nothing to update.
void listSyncBar(HWND window, ListState& l) {
    if (!(GetWindowLongPtr(window, GWL_STYLE) & WS_VSCROLL)) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, std::max(0, listCount(l) - 1),
                    uint32_t(listPage(window)), l.top};
    SetScrollInfo(window, SB_VERT, &info, true);
}

// Clamps the wanted top, so callers may pass values outside the range. The window is repainted
// only if top moves, but the bar is synchronised regardless, because the count or the page may
// have changed while top did not.
void listSetTop(HWND window, ListState& l, int32_t top) {
    top = std::clamp(top, 0, listLastTop(window, l));
    if (top != l.top) InvalidateRect(window, nullptr, true);
    l.top = top;
    listSyncBar(window, l);
}

// Scrolls no further than needed to bring the entry into view. With top 0 and a page of 5, index 7
// sets top to 3, which shows entries 3 to 7. An index of -1 leaves the view alone.
void listShow(HWND window, ListState& l, int32_t index) {
    if (index < 0) return;
    if (index < l.top) listSetTop(window, l, index);
    if (index >= l.top + listPage(window)) listSetTop(window, l, index - listPage(window) + 1);
}

// Out-of-range indexes are clamped, and -1 clears the selection. The parent hears of it only when
// the user made the change, the selection really moved and the style has LBS_NOTIFY; a program's
// LB_SETCURSEL stays silent.
void listSelect(HWND window, ListState& l, int32_t index, bool byUser) {
    index = listCount(l) == 0 ? -1 : std::clamp(index, -1, listCount(l) - 1);
    const bool changed = index != l.selected;
    l.selected = index;
    listShow(window, l, index);
    InvalidateRect(window, nullptr, true);
    if (changed && byUser && (GetWindowLongPtr(window, GWL_STYLE) & LBS_NOTIFY)) {
        // Sent last, so a handler that asks for the selection gets the new one.
        ControlNotify(window, LBN_SELCHANGE);
    }
}

bool listLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            // std::tolower is undefined for negative values other
                                            // than EOF, which bytes from 128 up would be where
                                            // char is signed; hence the cast to uint8_t.
                                            return std::tolower(uint8_t(x)) <
                                                   std::tolower(uint8_t(y));
                                        });
}

// Returns the index at which the entry ended up. A sorted insert ignores the index given;
// otherwise a negative index appends, and one equal to the count is still accepted.
LRESULT listInsert(HWND window, ListState& l, int32_t index, const char* text, bool sorted) {
    ListEntry entry{text ? text : "", 0};
    if (sorted) {
        // The binary search relies on the entries already being in listLess order. upper_bound
        // places a new entry behind those that compare equal, so equal texts keep their order of
        // arrival.
        const auto at = std::upper_bound(
            l.entries.begin(), l.entries.end(), entry,
            [](const ListEntry& a, const ListEntry& b) { return listLess(a.text, b.text); });
        index = int32_t(at - l.entries.begin());
    } else if (index < 0) {
        index = listCount(l);
    } else if (index > listCount(l)) {
        return LB_ERR;
    }
    l.entries.insert(l.entries.begin() + index, std::move(entry));
    // Keeps the selection on its entry: with 3 selected, an insert at 3 or before moves it to 4.
    // No selection stays -1, as index is at least 0 here.
    if (l.selected >= index) ++l.selected;
    listSyncBar(window, l);
    InvalidateRect(window, nullptr, true);
    return index;
}

// Returns the number of entries left. Deleting the selected entry leaves none selected, and no
// notification is sent.
LRESULT listDelete(HWND window, ListState& l, int32_t index) {
    if (index < 0 || index >= listCount(l)) return LB_ERR;
    l.entries.erase(l.entries.begin() + index);
    if (l.selected == index) {
        l.selected = -1;
    } else if (l.selected > index) {
        --l.selected;
    }
    // Setting top to itself clamps it against the shorter list: with 10 entries, a page of 5 and
    // top 5, one deletion lowers top to 4.
    listSetTop(window, l, l.top);
    listSyncBar(window, l);
    InvalidateRect(window, nullptr, true);
    return listCount(l);
}

// Compares without regard to case, either the whole text or just its beginning; an empty b is a
// beginning of every text.
bool listSameText(const std::string& a, const char* b, bool whole) {
    const size_t n = std::strlen(b);
    if (whole ? a.size() != n : a.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    }
    return true;
}

// Starts behind the given entry and wraps round, so that entry is tried last: with 5 entries and
// after 3 the order is 4, 0, 1, 2, 3. An index outside the list starts the search at 0.
LRESULT listFind(const ListState& l, int32_t after, const char* text, bool whole) {
    const int32_t count = listCount(l);
    if (!text || count == 0) return LB_ERR;
    const int32_t start = after < 0 || after >= count ? 0 : after + 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = (start + i) % count;
        if (listSameText(l.entries[size_t(at)].text, text, whole)) return at;
    }
    return LB_ERR;
}

LRESULT listGetText(const ListState& l, int32_t index, LPARAM buffer) {
    if (index < 0 || index >= listCount(l) || !buffer) return LB_ERR;
    const std::string& text = l.entries[size_t(index)].text;
    // The buffer comes without a size, so the caller must provide the length from LB_GETTEXTLEN
    // plus one byte for the terminating zero.
    std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
    return LRESULT(text.size());
}

// A point above the entries counts as the first visible row, and one below the last entry gives
// -1. With top 3 and rows of 18, a y 40 below the area's top is row 2, index 5.
int32_t listIndexAt(HWND window, const ListState& l, int32_t y) {
    const int32_t row = (y - listArea(window).top) / listItemHeight(window);
    const int32_t index = l.top + std::max(0, row);
    return index < listCount(l) ? index : -1;
}

// Works from -1 too: with nothing selected, Up and Down both choose entry 0. Page moves go one
// entry less than a page, so from 0 with a page of 5 Page Down selects 4; listSelect clamps what
// runs past the end.
void listKey(HWND window, ListState& l, uint32_t vk) {
    const int32_t page = listPage(window);
    const int32_t at = l.selected;
    switch (vk) {
        case VK_UP: listSelect(window, l, std::max(0, at - 1), true); break;
        case VK_DOWN: listSelect(window, l, at + 1 < listCount(l) ? at + 1 : at, true); break;
        case VK_PRIOR: listSelect(window, l, std::max(0, at - page + 1), true); break;
        case VK_NEXT: listSelect(window, l, std::max(0, at) + page - 1, true); break;
        case VK_HOME: listSelect(window, l, 0, true); break;
        case VK_END: listSelect(window, l, listCount(l) - 1, true); break;
        default: break;
    }
}

// Selects the next entry beginning with the typed character. As the search starts behind the
// selection, typing the same letter again steps through the entries that share it. Spaces, control
// characters and codes from 128 up are ignored.
void listChar(HWND window, ListState& l, uint32_t ch) {
    if (ch <= 32 || ch >= 128) return;
    const char text[2] = {char(ch), 0};
    const LRESULT found = listFind(l, l.selected, text, false);
    if (found != LB_ERR) listSelect(window, l, int32_t(found), true);
}

// The cases do no range checks of their own, since listSetTop clamps the result.
void listScroll(HWND window, ListState& l, WPARAM wParam) {
    const int32_t page = listPage(window);
    switch (LOWORD(wParam)) {
        case 0: listSetTop(window, l, l.top - 1); break;         // SB_LINEUP
        case 1: listSetTop(window, l, l.top + 1); break;         // SB_LINEDOWN
        case 2: listSetTop(window, l, l.top - page); break;      // SB_PAGEUP
        case 3: listSetTop(window, l, l.top + page); break;      // SB_PAGEDOWN
        case 4:                                                  // SB_THUMBPOSITION
        case 5: listSetTop(window, l, int32_t(HIWORD(wParam))); break;  // SB_THUMBTRACK
        case 6: listSetTop(window, l, 0); break;                 // SB_TOP
        case 7: listSetTop(window, l, listLastTop(window, l)); break;  // SB_BOTTOM
        default: break;
    }
}

void listPaint(HWND window, ListState& l) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const HBRUSH brush = ControlBrush(window, WM_CTLCOLORLISTBOX, dc);
    ControlFillBrush(dc, client, brush, GetSysColor(COLOR_WINDOW));
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    const RECT area = listArea(window);
    const int32_t height = listItemHeight(window);
    SelectObject(dc, ControlFont(window));
    SetBkMode(dc, TRANSPARENT);
    for (int32_t i = l.top; i < listCount(l); ++i) {
        const int32_t y = area.top + (i - l.top) * height;
        if (y >= area.bottom) break;
        // The last row may stick out of the area; it is cut at the bottom edge, and the same
        // rectangle clips its text.
        const RECT row{area.left, y, area.right, std::min(y + height, int32_t(area.bottom))};
        const bool chosen = i == l.selected;
        if (chosen) ControlFill(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& text = l.entries[size_t(i)].text;
        ExtTextOut(dc, row.left + 2, y + 1, ETO_CLIPPED, &row, text.data(), int32_t(text.size()));
        if (chosen && l.focused) ControlFocusMark(dc, row);
    }
    EndPaint(window, &paint);
}

LRESULT listMouse(HWND window, ListState& l, uint32_t message, LPARAM lParam) {
    const int32_t index = listIndexAt(window, l, GET_Y_LPARAM(lParam));
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) SetFocus(window);
    // A click below the last entry still takes the focus but leaves the selection as it is.
    if (index < 0) return 0;
    if (message == WM_LBUTTONDOWN) listSelect(window, l, index, true);
    if (message == WM_LBUTTONDBLCLK) {
        // Selecting first means that the entry under the mouse is the current one when LBN_DBLCLK
        // arrives.
        listSelect(window, l, index, true);
        if (GetWindowLongPtr(window, GWL_STYLE) & LBS_NOTIFY) ControlNotify(window, LBN_DBLCLK);
    }
    return 0;
}

LRESULT listData(ListState& l, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const auto index = int32_t(wParam);
    if (index < 0 || index >= listCount(l)) return LB_ERR;
    ListEntry& entry = l.entries[size_t(index)];
    if (message == LB_GETITEMDATA) return LRESULT(entry.data);
    entry.data = uintptr_t(lParam);
    return 0;
}

LRESULT listMessage(HWND window, ListState& l, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const bool sorted = GetWindowLongPtr(window, GWL_STYLE) & LBS_SORT;
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
        case LB_ADDSTRING: return listInsert(window, l, -1, text, sorted);
        // Passes false even for a list with LBS_SORT: the caller's index decides the place.
        case LB_INSERTSTRING: return listInsert(window, l, int32_t(wParam), text, false);
        case LB_DELETESTRING: return listDelete(window, l, int32_t(wParam));
        case LB_RESETCONTENT:
            l.entries.clear();
            l.selected = -1;
            l.top = 0;
            listSyncBar(window, l);
            InvalidateRect(window, nullptr, true);
            return 0;
        case LB_SETCURSEL: {
            const auto index = int32_t(wParam);
            listSelect(window, l, index, false);
            // Judged by the index asked for, so clearing the selection with -1 also returns
            // LB_ERR.
            return index >= 0 && index < listCount(l) ? index : LB_ERR;
        }
        case LB_GETCURSEL: return l.selected;
        case LB_GETTEXT: return listGetText(l, int32_t(wParam), lParam);
        case LB_GETTEXTLEN: {
            const auto index = int32_t(wParam);
            if (index < 0 || index >= listCount(l)) return LB_ERR;
            return LRESULT(l.entries[size_t(index)].text.size());
        }
        case LB_GETCOUNT: return listCount(l);
        case LB_GETTOPINDEX: return l.top;
        case LB_SETTOPINDEX: listSetTop(window, l, int32_t(wParam)); return 0;
        case LB_FINDSTRING: return listFind(l, int32_t(wParam), text, false);
        case LB_FINDSTRINGEXACT: return listFind(l, int32_t(wParam), text, true);
        case LB_GETITEMDATA:
        case LB_SETITEMDATA: return listData(l, message, wParam, lParam);
        case LB_GETITEMHEIGHT: return listItemHeight(window);
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT ListBoxProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonControlMessage(window, message, wParam, lParam, result)) return result;
    ListState& l = listOf(window);
    switch (message) {
        case WM_PAINT: listPaint(window, l); return 0;
        // Asks a dialog to leave arrow keys and characters to the list, which otherwise could
        // serve to move the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: listKey(window, l, uint32_t(wParam)); return 0;
        case WM_CHAR: listChar(window, l, uint32_t(wParam)); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return listMouse(window, l, message, lParam);
        case WM_VSCROLL: listScroll(window, l, wParam); return 0;
        case WM_MOUSEWHEEL:
            // The high word is signed, and turning forward scrolls towards the start: with a
            // WHEEL_DELTA of 120, a value of -240 moves top down by 6 entries.
            listSetTop(window, l, l.top - int32_t(int16_t(HIWORD(wParam))) / WHEEL_DELTA * 3);
            return 0;
        // A new size changes the page, so the same top is clamped again and the bar updated.
        case WM_SIZE: listSetTop(window, l, l.top); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            l.focused = message == WM_SETFOCUS;
            InvalidateRect(window, nullptr, true);
            return 0;
        default: return listMessage(window, l, message, wParam, lParam);
    }
}

}  // namespace gui::detail

// The "EDIT" class: one line of text, a caret and a selection.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gui/clipboard.h"
#include "platform/gui/controlkit.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/syscolor.h"

namespace gui::detail {

namespace {

// Room between the sunken edge and the text.
constexpr int32_t editInset = 3;
// What the user may type when nobody set a limit.
constexpr size_t editDefaultLimit = 30000;

// The caret and anchor are byte offsets into text, and the selection is the half-open range
// between them. Either one may be the larger, and equal values mean nothing is selected. Neither
// may pass text.size(): editReplace appends the tail from the selection's end, and std::string
// throws for a start beyond its size.
struct EditState : ControlState {
    std::string text;
    size_t caret = 0;
    // The end of the selection that stays put while the caret moves, so Shift+arrow and dragging
    // can shrink a selection as well as grow it.
    size_t anchor = 0;
    // How far the text is scrolled to the left, in pixels.
    int32_t scroll = 0;
    // Counted in bytes and applied in editReplace. Text set through WM_SETTEXT or at creation is
    // not cut to it.
    size_t limit = editDefaultLimit;
    bool focused = false;
    // True from a button press until the release or the loss of the capture; mouse moves select
    // only in between.
    bool dragging = false;
};

EditState& editOf(HWND window) { return *ControlStateOf<EditState>(window); }

size_t editSelStart(const EditState& e) { return std::min(e.caret, e.anchor); }
size_t editSelEnd(const EditState& e) { return std::max(e.caret, e.anchor); }

// In a very small window the right edge can fall left of the left one (a client width of 4 gives 3
// and 1), so callers must not take the width as positive.
RECT editTextRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.left + editInset, r.top + editInset, r.right - editInset, r.bottom - editInset};
}

// Measures the whole prefix in one call instead of adding up single characters, so caret,
// selection and hit testing share the same positions. The result counts from the start of the text
// and ignores scroll.
int32_t editWidthTo(HWND window, const EditState& e, size_t at) {
    return ControlTextSize(ControlFont(window), std::string_view(e.text).substr(0, at)).cx;
}

// Keeps the caret in sight (ES_AUTOHSCROLL); without it nothing scrolls.
void editFollowCaret(HWND window, EditState& e) {
    if (!(GetWindowLongPtr(window, GWL_STYLE) & ES_AUTOHSCROLL)) {
        e.scroll = 0;
        return;
    }
    const RECT area = editTextRect(window);
    const int32_t width = std::max(1, int32_t(area.right - area.left));
    const int32_t x = editWidthTo(window, e, e.caret);
    // Past the right edge, the caret lands on the last visible pixel: with width 100 and x 130,
    // scroll becomes 31 and the caret is drawn at 99.
    if (x - e.scroll > width - 1) e.scroll = x - width + 1;
    // Past the left edge, about a third of the width stays in view before the caret: with x 60,
    // scroll 90 and width 100, scroll becomes 27 and the caret sits 33 pixels in.
    if (x < e.scroll) e.scroll = std::max(0, x - width / 3);
}

// The common last step of edits and caret moves. The window's text is brought up to date before
// EN_CHANGE, so a parent that reads it in its handler gets the new text. DefWindowProc is called
// directly because a WM_SETTEXT sent to the window would reach editSetText, which resets the caret
// and calls back here.
void editChanged(HWND window, EditState& e, bool textChanged) {
    editFollowCaret(window, e);
    InvalidateRect(window, nullptr, true);
    if (!textChanged) return;
    // The window's own text follows, so GetWindowText reads what is shown.
    DefWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    ControlNotify(window, EN_CHANGE);
}

// The byte index nearest the client x.
size_t editIndexAt(HWND window, const EditState& e, int32_t x) {
    // Turns the client x into a distance from the start of the text, the unit editWidthTo uses.
    const int32_t target = x - editTextRect(window).left + e.scroll;
    size_t at = 0;
    int32_t before = 0;
    while (at < e.text.size()) {
        const size_t next = ControlCharAfter(e.text, at);
        const int32_t after = editWidthTo(window, e, next);
        // The middle of a character decides: for one that spans 10 to 18, a target of 13 gives its
        // start and 14 moves on to the next. A target left of the text gives 0, one to the right
        // gives the text's end.
        if (target < (before + after) / 2) return at;
        before = after;
        at = next;
    }
    return e.text.size();
}

// Whether the text fits without scrolling, or scrolling is allowed.
bool editFits(HWND window, const std::string& text) {
    if (GetWindowLongPtr(window, GWL_STYLE) & ES_AUTOHSCROLL) return true;
    const RECT area = editTextRect(window);
    return ControlTextSize(ControlFont(window), text).cx <= area.right - area.left;
}

// Puts text in place of the selection; false (and a beep) when it does not fit.
bool editReplace(HWND window, EditState& e, std::string_view with) {
    const size_t start = editSelStart(e);
    const size_t end = editSelEnd(e);
    std::string next = e.text.substr(0, start);
    // The room is what the limit leaves beside the text that stays: limit 10, 8 bytes of text and
    // 2 of them selected leave 4. The comparison comes first because the subtraction is unsigned
    // and would wrap when the kept text already exceeds the limit.
    const size_t room = e.limit > next.size() + (e.text.size() - end)
                            ? e.limit - next.size() - (e.text.size() - end)
                            : 0;
    with = with.substr(0, std::min(with.size(), room));
    next.append(with);
    next.append(e.text, end);
    // Tested on the finished candidate before the state is touched, so a refusal leaves text,
    // caret and selection as they were.
    if (!editFits(window, next)) return false;
    e.text = std::move(next);
    // The selection collapses behind the inserted text: replacing bytes 3 to 7 with "ab" puts the
    // caret at 5.
    e.caret = e.anchor = start + with.size();
    editChanged(window, e, true);
    return true;
}

void editCopy(HWND window, const EditState& e) {
    const size_t start = editSelStart(e);
    const size_t length = editSelEnd(e) - start;
    // With nothing selected the clipboard keeps its content, since EmptyClipboard is not reached.
    if (length == 0 || !OpenClipboard(window)) return;
    EmptyClipboard();
    // The block handed over includes a closing zero, and its size counts it. Ownership moves into
    // SetClipboardData, so data must not be used afterwards.
    auto data = std::make_unique<char[]>(length + 1);
    std::memcpy(data.get(), e.text.data() + start, length);
    data[length] = 0;
    SetClipboardData(CF_TEXT, std::move(data), uint32_t(length + 1));
    CloseClipboard();
}

void editPaste(HWND window, EditState& e) {
    if (!OpenClipboard(window)) return;
    uint32_t size = 0;
    // The text is copied into a string while the clipboard is still open, so nothing below relies
    // on the clipboard's memory. The length search is bounded by size, in case the data has no
    // closing zero.
    const char* data = GetClipboardData(CF_TEXT, &size);
    // One line: the paste stops at the first line end.
    std::string text = data ? std::string(data, strnlen(data, size)) : std::string();
    CloseClipboard();
    // "ab\r\ncd" becomes "ab"; without a line end find_first_of gives npos and the whole text
    // stays.
    text = text.substr(0, text.find_first_of("\r\n"));
    editReplace(window, e, text);
}

// With extend the anchor is left alone and the selection reaches to the new caret; otherwise it is
// dropped. The text is unchanged, so no EN_CHANGE goes out.
void editMoveCaret(HWND window, EditState& e, size_t to, bool extend) {
    e.caret = std::min(to, e.text.size());
    if (!extend) e.anchor = e.caret;
    editChanged(window, e, false);
}

LRESULT editKey(HWND window, EditState& e, uint32_t vk) {
    // The high bit of GetKeyState tells whether the key is down; the low bit is only its toggle
    // state.
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    const bool readOnly = GetWindowLongPtr(window, GWL_STYLE) & ES_READONLY;
    switch (vk) {
        case VK_LEFT:
            // A plain arrow with a selection collapses it to the side of the arrow instead of
            // moving by a character: anchor 3 and caret 7 give 3 for Left and 7 for Right.
            if (!shift && e.caret != e.anchor) {
                editMoveCaret(window, e, editSelStart(e), false);
            } else {
                editMoveCaret(window, e, ControlCharBefore(e.text, e.caret), shift);
            }
            return 0;
        case VK_RIGHT:
            if (!shift && e.caret != e.anchor) {
                editMoveCaret(window, e, editSelEnd(e), false);
            } else {
                editMoveCaret(window, e, ControlCharAfter(e.text, e.caret), shift);
            }
            return 0;
        case VK_HOME: editMoveCaret(window, e, 0, shift); return 0;
        case VK_END: editMoveCaret(window, e, e.text.size(), shift); return 0;
        case VK_DELETE:
            if (readOnly) return 0;
            // Without a selection the next character is selected first, so one path deletes both.
            // If the anchor does not move, nothing is replaced and no EN_CHANGE is sent.
            if (e.caret == e.anchor) e.anchor = ControlCharAfter(e.text, e.caret);
            if (e.caret != e.anchor) editReplace(window, e, "");
            return 0;
        default: break;
    }
    if (!ctrl) return 0;
    if (vk == 'A') {
        // The anchor is set by hand and the caret moved with extend, which keeps that anchor and
        // so selects everything.
        e.anchor = 0;
        editMoveCaret(window, e, e.text.size(), true);
    } else if (vk == 'C') {
        // Copying is allowed in a read-only field, unlike the cut and paste below.
        editCopy(window, e);
    } else if (vk == 'X' && !readOnly) {
        editCopy(window, e);
        editReplace(window, e, "");
    } else if (vk == 'V' && !readOnly) {
        editPaste(window, e);
    }
    return 0;
}

LRESULT editChar(HWND window, EditState& e, uint32_t ch) {
    if (GetWindowLongPtr(window, GWL_STYLE) & ES_READONLY) return 0;
    // Ctrl combinations are handled on WM_KEYDOWN in editKey; their characters must not be typed
    // as well.
    if (GetKeyState(VK_CONTROL) & 0x8000) return 0;
    if (ch == VK_BACK) {
        if (e.caret == e.anchor) e.anchor = ControlCharBefore(e.text, e.caret);
        if (e.caret != e.anchor) editReplace(window, e, "");
        return 0;
    }
    // Tab, Return, Escape and other controls belong to the dialog.
    if (ch < 32 || ch == 127) return 0;
    editReplace(window, e, ControlUtf8(ch));
    return 0;
}

// Paints in layers: background and edge, the whole text in its normal colour, the selected part
// again over its highlight, and the caret last. A later layer covers an earlier one, so the order
// matters.
void editPaint(HWND window, EditState& e) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const bool enabled = IsWindowEnabled(window);
    const HBRUSH brush = ControlBrush(window, WM_CTLCOLOREDIT, dc);
    ControlFillBrush(dc, client, brush, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    const RECT area = editTextRect(window);
    SelectObject(dc, ControlFont(window));
    SetBkMode(dc, TRANSPARENT);
    // When ControlBrush supplies a brush, the text colour already in the device context is kept.
    if (!brush) SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const int32_t x = area.left - e.scroll;
    const int32_t y = area.top + std::max(0, (area.bottom - area.top - ControlFontHeight(ControlFont(window))) / 2);
    ExtTextOut(dc, x, y, ETO_CLIPPED, &area, e.text.data(), int32_t(e.text.size()));
    const size_t start = editSelStart(e);
    const size_t end = editSelEnd(e);
    const int32_t lineHeight = ControlFontHeight(ControlFont(window));
    if (e.focused && start != end) {
        const RECT sel{x + editWidthTo(window, e, start), y, x + editWidthTo(window, e, end),
                       y + lineHeight};
        // Only the visible part is filled, but the text still starts at sel.left and is clipped,
        // so the glyphs land exactly on those below. With the area at 3 to 97, scroll 30 and a
        // selection from 20 to 60, sel spans -7 to 33 and shown 3 to 33.
        RECT shown{std::max(sel.left, area.left), sel.top, std::min(sel.right, area.right),
                   sel.bottom};
        ControlFill(dc, shown, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOut(dc, sel.left, y, ETO_CLIPPED, &shown, e.text.data() + start,
                   int32_t(end - start));
    }
    if (e.focused) {
        const int32_t cx = x + editWidthTo(window, e, e.caret);
        if (cx >= area.left && cx < area.right) {
            ControlFill(dc, {cx, y, cx + 1, y + lineHeight}, GetSysColor(COLOR_WINDOWTEXT));
        }
    }
    EndPaint(window, &paint);
}

// Either pointer may be null. The packed result has 16 bits for each end (3 and 7 give
// 0x00070003), so larger offsets come out whole only through the pointers.
LRESULT editGetSel(const EditState& e, WPARAM wParam, LPARAM lParam) {
    const auto start = uint32_t(editSelStart(e));
    const auto end = uint32_t(editSelEnd(e));
    if (wParam) *reinterpret_cast<uint32_t*>(wParam) = start;
    if (lParam) *reinterpret_cast<uint32_t*>(lParam) = end;
    return LRESULT(MAKELPARAM(int32_t(start), int32_t(end)) & 0xFFFFFFFF);
}

void editSetSel(HWND window, EditState& e, WPARAM wParam, LPARAM lParam) {
    const auto start = int32_t(wParam);
    const auto end = int32_t(lParam);
    const size_t size = e.text.size();
    // A negative start drops the selection at the caret, and a negative end means the end of the
    // text, so 0 and -1 select everything. A start beyond the end is kept as given: 5 and 2 put
    // the anchor at 5 and the caret at 2.
    if (start < 0) {
        e.anchor = e.caret;
    } else {
        e.anchor = std::min(size_t(start), size);
        e.caret = end < 0 ? size : std::min(size_t(end), size);
    }
    editChanged(window, e, false);
}

void editSetText(HWND window, EditState& e, const char* text) {
    e.text = text ? text : "";
    e.caret = e.anchor = 0;
    e.scroll = 0;
    editChanged(window, e, true);
}

LRESULT editGetText(const EditState& e, WPARAM size, LPARAM buffer) {
    // The size counts the closing zero: "hello" into 4 bytes gives "hel" and returns 3. Size 0 has
    // to leave here, because size - 1 would wrap.
    if (!buffer || size == 0) return 0;
    const size_t copied = std::min(e.text.size(), size_t(size) - 1);
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, e.text.data(), copied);
    out[copied] = 0;
    return LRESULT(copied);
}

LRESULT editMouse(HWND window, EditState& e, uint32_t message, LPARAM lParam) {
    const size_t at = editIndexAt(window, e, GET_X_LPARAM(lParam));
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(window);
            SetCapture(window);
            e.dragging = true;
            editMoveCaret(window, e, at, GetKeyState(VK_SHIFT) & 0x8000);
            break;
        case WM_LBUTTONDBLCLK:
            // Dragging is not switched on, so moving the mouse before the release does not shrink
            // the full selection.
            e.anchor = 0;
            editMoveCaret(window, e, e.text.size(), true);
            break;
        case WM_MOUSEMOVE:
            if (e.dragging) editMoveCaret(window, e, at, true);
            break;
        default:
            if (e.dragging) ReleaseCapture();
            e.dragging = false;
            break;
    }
    return 0;
}

}  // namespace

// CommonControlMessage sees each message first and may answer it; what is left needs the window's
// EditState, which editOf dereferences without a check.
LRESULT EditProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CommonControlMessage(window, message, wParam, lParam, result)) return result;
    EditState& e = editOf(window);
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // Set directly and not through editSetText, so creation sends no EN_CHANGE.
            e.text = create->lpszName ? create->lpszName : "";
            return 0;
        }
        case WM_PAINT: editPaint(window, e); return 0;
        case WM_SETTEXT: editSetText(window, e, reinterpret_cast<const char*>(lParam)); return 1;
        case WM_GETTEXT: return editGetText(e, wParam, lParam);
        case WM_GETTEXTLENGTH: return LRESULT(e.text.size());
        // Asks the dialog to pass characters and arrow keys here instead of using them for
        // navigation, and says that the control understands EM_SETSEL.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        case WM_KEYDOWN: return editKey(window, e, uint32_t(wParam));
        case WM_CHAR: return editChar(window, e, uint32_t(wParam));
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: return editMouse(window, e, message, lParam);
        case WM_CAPTURECHANGED: e.dragging = false; return 0;
        case WM_SETFOCUS:
            e.focused = true;
            InvalidateRect(window, nullptr, true);
            ControlNotify(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e.focused = false;
            InvalidateRect(window, nullptr, true);
            ControlNotify(window, EN_KILLFOCUS);
            return 0;
        // A new width can leave the caret outside the visible part.
        case WM_SIZE: editFollowCaret(window, e); return 0;
        case EM_GETSEL: return editGetSel(e, wParam, lParam);
        case EM_SETSEL: editSetSel(window, e, wParam, lParam); return 0;
        case EM_REPLACESEL:
            editReplace(window, e, lParam ? reinterpret_cast<const char*>(lParam) : "");
            return 0;
        // Zero restores the default. Text already longer than a new limit stays, but then has no
        // room to grow.
        case EM_LIMITTEXT: e.limit = wParam ? size_t(wParam) : editDefaultLimit; return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace gui::detail

/*
 * Answers message boxes, either with a drawn modal dialog or, where dialogs do not run for real,
 * at once from a queue of prepared answers or the default button. MessageBox picks the way. The
 * drawn way lays out the whole box first, then runs a dialog whose procedure paints from that
 * fixed layout and ends with a button id. Both ways take the button sets from one table and pass
 * their answer through one logging step. The answer queue, echo switch, beep count and current
 * cursor are shared by the whole process; beeps and cursors are otherwise independent of the
 * boxes.
 */
#include "platform/gui/msgbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/answers.h"
#include "platform/gui/controlkit.h"
#include "platform/gui/controls.h"
#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/driver.h"
#include "platform/gui/font.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/utf8.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"

namespace gui {

namespace {

// Built on first use, so the queue is ready even for a caller that runs during static
// initialisation.
detail::AnswerQueue<int32_t>& boxAnswers() {
    static detail::AnswerQueue<int32_t> answers;
    return answers;
}

std::atomic<uintptr_t> cursor{0};
// Read and written relaxed: the flag stands alone and no other data is published through it.
std::atomic<bool> echoBoxes{false};

// The buttons of each set, in their order on the box.
struct Buttons {
    // Slots past count hold 0, which is no button id, so readers must stop at count.
    int32_t button[3];
    int32_t count;
};

// Looks at the set bits alone, so icon and default-button bits may stay in the type. A set it does
// not know becomes a lone OK, so count is at least 1 and button[0] is always a real id.
Buttons buttonsOf(uint32_t type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
        case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
        case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
        case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
        default: return {{IDOK, 0, 0}, 1};
    }
}

// Leaves answer untouched when nothing is queued; otherwise the entry is taken out, so one queued
// answer serves one box.
bool takeQueued(int32_t& answer) {
    const std::optional<int32_t> queued = boxAnswers().Take();
    if (queued) answer = *queued;
    return queued.has_value();
}

// The drawn box: room around things, the icon's side, the widest a line of text may be.
constexpr int32_t msgBoxMargin = 12;
constexpr int32_t msgBoxIconSize = 32;
constexpr int32_t msgBoxTextWidth = 360;
constexpr int32_t msgBoxButtonWidth = 80;
constexpr int32_t msgBoxButtonHeight = 24;
constexpr int32_t msgBoxButtonGap = 8;

// IDNO has no case of its own and is covered by the default. An id added to buttonsOf needs a case
// here, or its button reads "No".
const char* msgBoxButtonText(int32_t id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        default: return "No";
    }
}

// What the box shows, laid out once before the dialog is made.
struct MsgBoxLayout {
    uint32_t type = MB_OK;
    std::vector<std::string> lines;
    int32_t lineHeight = 0;
    RECT textArea{};
    // Stays all zero without an icon, so its bottom of 0 never wins when the button row is placed.
    RECT iconArea{};
    // The dialog template points into this array, so it must stay alive and unchanged while the
    // box runs.
    std::vector<DialogItem> buttons;
    int32_t width = 0;
    int32_t height = 0;
};

// Splits a paragraph into lines no wider than the width: at blanks where it can, inside a word
// too long for a line otherwise (never inside a character).
void msgBoxWrap(HDC dc, std::string_view paragraph, int32_t width,
                std::vector<std::string>& lines) {
    const auto widthOf = [dc](std::string_view text) {
        SIZE size{0, 0};
        GetTextExtentPoint32(dc, text.data(), int32_t(text.size()), &size);
        return size.cx;
    };
    // Words gather here until the next one would pass the width. A run of blanks between words
    // shrinks to one space, and every byte up to 32 is a blank, so tabs and carriage returns
    // separate words too.
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t end = at;
        while (end < paragraph.size() && uint8_t(paragraph[end]) > 32) ++end;
        // Empty when the paragraph starts with a blank; the skip at the end of the loop then moves
        // on, so each pass advances.
        std::string word(paragraph.substr(at, end - at));
        const std::string joined = line.empty() ? word : line + " " + word;
        if (widthOf(joined) <= width) {
            line = joined;
        } else {
            // The check keeps an overlong first word from leaving an empty line above it.
            if (!line.empty()) lines.push_back(line);
            line.clear();
            // A word wider than a line is cut at the last character that fits.
            while (widthOf(word) > width) {
                size_t cut = 0;
                size_t next = 0;
                while (next < word.size()) {
                    const size_t after = detail::ControlCharAfter(word, next);
                    // The test on cut lets the first character through whatever its width, so each
                    // pass takes something off the word and the outer loop ends.
                    if (cut > 0 && widthOf(std::string_view(word).substr(0, after)) > width) break;
                    cut = after;
                    next = after;
                }
                lines.push_back(word.substr(0, cut));
                word.erase(0, cut);
            }
            // What is left of a cut word fits now and starts the next line, so later words can
            // still join it.
            line = word;
        }
        at = end;
        while (at < paragraph.size() && uint8_t(paragraph[at]) <= 32) ++at;
    }
    // Pushed even when empty, so a blank line in the text keeps its height in the box.
    lines.push_back(line);
}

// Measures in a throwaway context, as the dialog does not exist yet, with the same stock font that
// msgBoxPaint selects. Changing the font in only one of them would make the wrapping and the
// painted text disagree.
MsgBoxLayout msgBoxLayout(const char* text, uint32_t type) {
    MsgBoxLayout box;
    box.type = type;
    HDC dc = CreateMemoryDC(1, 1);
    const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    box.lineHeight = std::max(1, metrics.tmHeight);
    const std::string_view all(text ? text : "");
    // Each newline ends a paragraph: "a\n\nb" gives three lines, the middle one empty. A null or
    // empty text still gives one empty line.
    for (size_t start = 0;;) {
        const size_t end = all.find('\n', start);
        msgBoxWrap(dc, all.substr(start, end == std::string_view::npos ? end : end - start),
                   msgBoxTextWidth, box.lines);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The area takes the width of the widest line, not the wrapping limit, so a short message gets
    // a small box.
    int32_t textWidth = 0;
    for (const std::string& line : box.lines) {
        SIZE size{0, 0};
        GetTextExtentPoint32(dc, line.data(), int32_t(line.size()), &size);
        textWidth = std::max(textWidth, int32_t(size.cx));
    }
    DeleteDC(dc);
    const bool icon = (type & MB_ICONMASK) != 0;
    const int32_t textLeft = msgBoxMargin + (icon ? msgBoxIconSize + msgBoxMargin : 0);
    // A box never grows past the screen: lines beyond it are cut.
    const int32_t most = std::max(box.lineHeight, GetSystemMetrics(SM_CYSCREEN) - 160);
    const int32_t textHeight = std::min(most, int32_t(box.lines.size()) * box.lineHeight);
    box.textArea = {textLeft, msgBoxMargin, textLeft + textWidth, msgBoxMargin + textHeight};
    if (icon)
        box.iconArea = {msgBoxMargin, msgBoxMargin, msgBoxMargin + msgBoxIconSize,
                        msgBoxMargin + msgBoxIconSize};
    const Buttons set = buttonsOf(type);
    // Three buttons make 3 * 80 + 2 * 8 = 256. With short text the box is then 256 + 2 * 12 = 280
    // wide and the first button starts at (280 - 256) / 2 = 12.
    const int32_t rowWidth = set.count * msgBoxButtonWidth + (set.count - 1) * msgBoxButtonGap;
    box.width =
        std::max({int32_t(box.textArea.right) + msgBoxMargin, rowWidth + 2 * msgBoxMargin, 160});
    const int32_t rowTop =
        std::max(box.textArea.bottom, box.iconArea.bottom) + msgBoxMargin + msgBoxMargin / 2;
    box.height = rowTop + msgBoxButtonHeight + msgBoxMargin;
    // The focus and the fallback answer come from the same function, so the button drawn as
    // default is also the one focused and the one assumed.
    const int32_t defaultId = DefaultAnswer(type);
    int32_t x = (box.width - rowWidth) / 2;
    for (int32_t i = 0; i < set.count; ++i) {
        const int32_t id = set.button[i];
        const uint32_t kind = id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        box.buttons.push_back({BUTTON_CLASS, msgBoxButtonText(id), kind | WS_TABSTOP, x, rowTop,
                               msgBoxButtonWidth, msgBoxButtonHeight, id});
        x += msgBoxButtonWidth + msgBoxButtonGap;
    }
    return box;
}

// FillRect takes the brush as an argument, so it is never selected into the context and can be
// deleted straight after.
void msgBoxFill(HDC dc, const RECT& r, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The icons, drawn in the layer's own shapes: a red disc with a cross, a blue disc with a
// question mark or an i, a yellow triangle with an exclamation mark.
void msgBoxIcon(HDC dc, const RECT& r, uint32_t icon) {
    const COLORREF fill = icon == MB_ICONHAND          ? RGB(204, 0, 0)
                          : icon == MB_ICONEXCLAMATION ? RGB(255, 204, 0)
                                                       : RGB(0, 64, 192);
    const HBRUSH brush = CreateSolidBrush(fill);
    // A disc gets a pen of its own fill colour, so no outline shows; the triangle gets a black
    // edge.
    const HPEN pen = CreatePen(PS_SOLID, 1, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : fill);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    if (icon == MB_ICONEXCLAMATION) {
        const POINT corners[3] = {{(r.left + r.right) / 2, r.top + 1},
                                  {r.right - 1, r.bottom - 2},
                                  {r.left + 1, r.bottom - 2}};
        Polygon(dc, corners, 3);
    } else {
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    // A kind that is not named here ends as the "i", on the blue disc chosen above.
    const char* mark = icon == MB_ICONHAND          ? "X"
                       : icon == MB_ICONQUESTION    ? "?"
                       : icon == MB_ICONEXCLAMATION ? "!"
                                                    : "i";
    LOGFONT look{};
    // In a LOGFONT a negative height asks for the height of the characters, not of the whole line
    // cell.
    look.lfHeight = -20;
    look.lfWeight = 700;
    const HFONT font = CreateFontIndirect(&look);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, mark, 1, &size);
    // Centres the mark by its measured size, one pixel lower than the exact middle. In an icon
    // from 12 to 44 a mark 10 wide starts at (12 + 44 - 10) / 2 = 23, which leaves 11 on each
    // side.
    TextOut(dc, (r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2 + 1, mark, 1);
    // The old objects go back first, because a GDI object must not be deleted while it is selected
    // into a context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(brush);
}

void msgBoxPaint(HWND dialog, const MsgBoxLayout& box) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    RECT client{};
    GetClientRect(dialog, &client);
    msgBoxFill(dc, client, GetSysColor(COLOR_BTNFACE));
    if (box.type & MB_ICONMASK) msgBoxIcon(dc, box.iconArea, box.type & MB_ICONMASK);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int32_t y = box.textArea.top;
    for (const std::string& line : box.lines) {
        // Only whole lines are drawn. If the height is capped at 608 with lines of 15, the area
        // runs from 12 to 620: 40 lines end at 612, and the next would end at 627, so drawing
        // stops.
        if (y + box.lineHeight > box.textArea.bottom) break;
        ExtTextOut(dc, box.textArea.left, y, ETO_CLIPPED, &box.textArea, line.data(),
                   int32_t(line.size()));
        y += box.lineHeight;
    }
    EndPaint(dialog, &paint);
}

// Compares the used slots only; going through all three would let id 0 match a set of two buttons.
bool msgBoxHasButton(uint32_t type, int32_t id) {
    const Buttons set = buttonsOf(type);
    for (int32_t i = 0; i < set.count; ++i) {
        if (set.button[i] == id) return true;
    }
    return false;
}

// The layout arrives as the lParam of WM_INITDIALOG and stays with the window as its user data.
// Only the pointer is kept, so the MsgBoxLayout must outlive the dialog.
bool msgBoxProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        const auto* box = reinterpret_cast<const MsgBoxLayout*>(lParam);
        SetFocus(GetDlgItem(dialog, DefaultAnswer(box->type)));
        // By the platform's convention, false says that the procedure has set the focus itself.
        return false;
    }
    const auto* box =
        reinterpret_cast<const MsgBoxLayout*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    // A message that comes before WM_INITDIALOG finds no layout yet and is left unhandled.
    if (!box) return false;
    if (message == WM_PAINT) {
        msgBoxPaint(dialog, *box);
        return true;
    }
    if (message != WM_COMMAND) return false;
    const auto id = int32_t(LOWORD(wParam));
    // Escape and the close box answer Cancel; a lone OK takes them as OK; Yes/No ignore them.
    if (id == IDCANCEL && !msgBoxHasButton(box->type, IDCANCEL)) {
        if ((box->type & MB_TYPEMASK) == MB_OK) EndDialog(dialog, IDOK);
        return true;
    }
    // A command with any other id counts as handled but does not end the box.
    if (msgBoxHasButton(box->type, id)) EndDialog(dialog, id);
    return true;
}

// Blocks until the dialog ends, which is why the layout can live in this function's frame while
// the dialog uses it by pointer.
int32_t drawnMessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
    const MsgBoxLayout box = msgBoxLayout(text, type);
    const DialogTemplate dialog{caption ? caption : "Error", box.width, box.height,
                                box.buttons.data(), int32_t(box.buttons.size())};
    // An owner of 0, or one that is no longer a window, gives a box without an owner.
    const HWND top = IsWindow(owner) ? GetAncestorTop(owner) : 0;
    const auto answer =
        int32_t(DialogBoxIndirectParam(top, dialog, &msgBoxProc, reinterpret_cast<LPARAM>(&box)));
    // A box that ended without a button of its set (its input ran dry) takes its default.
    return msgBoxHasButton(type, answer) ? answer : DefaultAnswer(type);
}

}  // namespace

// MB_YESNO with MB_DEFBUTTON2 is 0x104: the default bits give 1, which is below the count of 2, so
// the answer is IDNO. With MB_DEFBUTTON3 they give 2, which is out of range, so it is IDYES.
int32_t DefaultAnswer(uint32_t type) {
    const Buttons buttons = buttonsOf(type);
    // A default button the set does not have falls back to the first, as the platform does.
    const int32_t chosen = int32_t((type & MB_DEFMASK) >> 8);
    return buttons.button[chosen < buttons.count ? chosen : 0];
}

namespace {

// The box and its answer in the debugger output, and on standard error when asked.
int32_t told(const char* text, const char* caption, int32_t answer, bool echo) {
    // Null strings are replaced before use, since std::string cannot be built from null. The
    // answer passes through unchanged, so callers can return this call directly.
    const std::string line = std::string("MessageBox \"") + (caption ? caption : "") +
                             "\": " + (text ? text : "") + " -> " + std::to_string(answer) + "\n";
    os::DebugOutput(line.c_str());
    if (echo) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
        std::fflush(stderr);
    }
    return answer;
}

// A queued answer is returned as it stands, without a check that the box's set has that button.
int32_t unshownAnswer(uint32_t type) {
    int32_t answer = 0;
    return takeQueued(answer) ? answer : DefaultAnswer(type);
}

}  // namespace

int32_t MessageBox(uintptr_t window, const char* text, const char* caption, uint32_t type) {
    // The queue is not consulted when the box is drawn, so waiting answers stay there for a later
    // unshown box.
    const int32_t answer = DialogsRunForReal() ? drawnMessageBox(HWND(window), text, caption, type)
                                               : unshownAnswer(type);
    return told(text, caption, answer, echoBoxes.load(std::memory_order_relaxed));
}

// Draws on the same queue as MessageBox, and echoes whatever EchoMessageBoxes was last told.
int32_t UnshownMessageBox(const char* text, const char* caption, uint32_t type) {
    return told(text, caption, unshownAnswer(type), true);
}

void QueueMessageBoxAnswer(int32_t answer) { boxAnswers().Push(answer); }

void ClearMessageBoxAnswers() { boxAnswers().Clear(); }

void EchoMessageBoxes(bool on) { echoBoxes.store(on, std::memory_order_relaxed); }

namespace {
std::atomic<uint64_t> beepsMade{0};
}  // namespace

uint64_t test::Beeps() { return beepsMade.load(std::memory_order_relaxed); }

void MessageBeep(uint32_t type) {
    beepsMade.fetch_add(1, std::memory_order_relaxed);
    // The longest line is 12 characters of text, 10 digits, the newline and the terminator, 24 in
    // all, so it fits.
    char line[32];
    std::snprintf(line, sizeof line, "MessageBeep %u\n", type);
    os::DebugOutput(line);
}

// An id outside these four gives 0, the handle for no cursor.
uintptr_t LoadCursor(uint32_t id) {
    switch (id) {
        case IDC_ARROW:
        case IDC_IBEAM:
        case IDC_WAIT:
        case IDC_NO: return id;
        default: return 0;
    }
}

uintptr_t SetCursor(uintptr_t shown) {
    // One atomic exchange, so threads that set the cursor at the same time each get back the one
    // they replaced. The driver hears of real changes only.
    const uintptr_t was = cursor.exchange(shown);
    if (was != shown) CurrentDriver().CursorChanged(shown);
    return was;
}

uintptr_t GetCursor() { return cursor.load(); }

}  // namespace gui

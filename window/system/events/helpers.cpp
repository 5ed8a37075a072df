/*
 * Puts the program's own types over the window-system calls, so that callers deal in CRect,
 * CPoint, CStrList and CAtom pointers instead of raw structures and words. Many functions pass
 * straight on to one call; the clipboard and cursor functions hold the real logic. GetClipboard
 * and ClipPieces run the same ClipReader, so a line is cut at the same places whichever of them
 * reads it. Each clipboard access closes what it opened before it returns. The cursor functions
 * share a table of loaded handles and the kind last set.
 */
#include "window/system/events/helpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/strings.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/messages.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/events/codes.h"

namespace {

// The application cursors, loaded by InitAppCursor, and the kind last set.
std::array<uintptr_t, 4> appCursors{};
// 0 until SetAppCursor first succeeds; GetAppCursor turns that into the arrow.
int16_t appCursorKind = 0;

// The order must follow the cursor kinds: kind 1 uses index 0, kind 4 index 3.
constexpr std::array<uint32_t, 4> appCursorIds{gui::IDC_ARROW, gui::IDC_WAIT, gui::IDC_IBEAM,
                                               gui::IDC_NO};

// Lines from 512 characters on end at a blank; none grows past 1023.
constexpr size_t clipLineBreakAt = 512;
constexpr size_t clipLineMax = 1023;

using RectQuery = bool (*)(gui::HWND, gui::RECT*);

TPtr<CRect> rectOf(gui::HWND window, RectQuery query) {
    gui::RECT corners{};
    if (query(window, &corners)) return new CRect(corners);
    std::string line = "GetWindowRect error: " + std::to_string(gui::GetLastError()) + "\n";
    os::DebugOutput(line.c_str());
    return TPtr<CRect>();
}

// The high bit of the key state means down; masking with it leaves out the toggle bit of keys such
// as caps lock.
bool down(uint32_t vk) { return gui::GetKeyState(vk) & 0x8000; }

// The text lines of the clipboard data, inserted as GetClipboard describes.
class ClipReader {
public:
    // With starts, each line's offset in the text is kept there too.
    explicit ClipReader(CStrList& lines, std::vector<size_t>* starts = nullptr)
        : lines_(lines), starts_(starts) {}

    // Collects characters in line_ and hands it on at a break, at a blank from 512 characters on,
    // or when it is full. Whatever is left at the end becomes the last line, so empty text inserts
    // nothing.
    void Read(std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            bool lineBreak = c == '\r' || c == '\n';
            afterBreak_ = lineBreak;
            if (lineBreak) {
                char pair = c == '\r' ? '\n' : '\r';
                // Two different break characters in a row count as one break, two equal ones as
                // two: "a\r\n\r\nb" gives "a", an empty line and "b".
                if (i + 1 < text.size() && text[i + 1] == pair) ++i;
                // A break right after a split ends the split line, not an empty one.
                if (!split_) finish();
                split_ = false;
            } else if (line_.size() >= clipLineBreakAt && IsBlank(c)) {
                finish();
            } else {
                // After a split line_ may already hold the bytes carried over; split has then set
                // their offset, which must stay.
                if (line_.empty()) start_ = i;
                line_ += c;
                split_ = false;
                if (line_.size() == clipLineMax)
                    split(i + 1 < text.size() && IsUtf8Continuation(text[i + 1]));
            }
        }
        if (!line_.empty())
            finish();
        else if (afterBreak_)
            lines_.StrInsert("", atTail);
    }

private:
    void finish() {
        lines_.StrInsert(line_.c_str(), atAfter);
        if (starts_) starts_->push_back(start_);
        line_.clear();
    }

    // A full line ends before a UTF-8 character that goes on past it (at most 4 bytes, so its
    // lead is among the last 3): that character begins the next line.
    void split(bool characterGoesOn) {
        size_t cut = line_.size();
        if (characterGoesOn) {
            // Looks back over indexes 1022 to 1020 for the lead byte. With a three-byte character
            // whose lead is at 1021, the cut moves to 1021 and two bytes are carried over. If no
            // lead turns up there, the line is cut at its full length.
            size_t lead = cut - 1;
            while (lead > cut - 3 && IsUtf8Continuation(line_[lead])) --lead;
            if (uint8_t(line_[lead]) >= 0xC0) cut = lead;
        }
        std::string rest = line_.substr(cut);
        line_.resize(cut);
        finish();
        start_ += cut;
        line_ = std::move(rest);
        split_ = line_.empty();
    }

    CStrList& lines_;
    std::vector<size_t>* starts_;
    std::string line_;
    // Where line_ begins in the text.
    size_t start_ = 0;
    // Whether the last character read was a break.
    bool afterBreak_ = false;
    // Set when a split carried nothing over, and cleared by the next character; a break that comes
    // first then adds no line.
    bool split_ = false;
};

}  // namespace

int16_t System::IdentProcessor() { return 5; }

int32_t System::IdentOS() { return 4; }

int32_t System::GetScreenWide() { return std::max(gui::CurrentDriver().ScreenWidth(), 640); }

int32_t System::GetScreenHigh() { return std::max(gui::CurrentDriver().ScreenHeight(), 480); }

bool System::DeleteWindow(gui::HWND window) { return gui::DestroyWindow(window); }

void System::SetWindowTitle(gui::HWND window, const char* text) {
    gui::SetWindowText(window, text);
}

TPtr<CRect> System::GetWindowRect(gui::HWND window) { return rectOf(window, gui::GetWindowRect); }

TPtr<CRect> System::GetClientRect(gui::HWND window) { return rectOf(window, gui::GetClientRect); }

// The window keeps only the object's address, so the word must be cleared before the object goes,
// or GetPointer would hand out a dead address.
void System::SetPointer(gui::HWND window, CAtom* object) {
    gui::SetWindowLongPtr(window, gui::GWLP_USERDATA, reinterpret_cast<intptr_t>(object));
}

CAtom* System::GetPointer(gui::HWND window) {
    return reinterpret_cast<CAtom*>(gui::GetWindowLongPtr(window, gui::GWLP_USERDATA));
}

TPtr<CPoint> System::GetMousePos() {
    int32_t x = 0;
    int32_t y = 0;
    gui::GetCursorPos(x, y);
    return new CPoint(x, y);
}

void System::SetMouseFocus(gui::HWND window) { gui::SetCapture(window); }

void System::ReleaseMouseFocus() { gui::ReleaseCapture(); }

uint32_t System::GetKeyModifiers() {
    uint32_t bits = 0;
    if (down(gui::VK_CONTROL)) bits |= WDK_CTRL;
    if (down(gui::VK_SHIFT)) bits |= WDK_SHIFT;
    if (down(gui::VK_LBUTTON)) bits |= 0x0001;
    if (down(gui::VK_MBUTTON)) bits |= 0x0002;
    if (down(gui::VK_RBUTTON)) bits |= 0x0004;
    return bits;
}

void System::SetKeyFocus(gui::HWND window) { gui::SetFocus(window); }

CAtom* System::GetWindowAtPoint(TPtr<CPoint> point) {
    if (!point) {
        os::DebugOutput("GetWindowAtPoint: no point\n");
        return nullptr;
    }
    gui::HWND window = gui::WindowFromPoint(gui::POINT{point->X(), point->Y()});
    return window ? GetPointer(window) : nullptr;
}

bool System::PullWindowToTop(gui::HWND window) { return gui::BringWindowToTop(window); }

bool System::ClearClipboard(gui::HWND window) {
    if (!gui::OpenClipboard(window)) return false;
    // Without text the clipboard keeps its content, for example a picture; with text, every format
    // in it goes.
    if (gui::IsClipboardFormatAvailable(gui::CF_TEXT)) gui::EmptyClipboard();
    return gui::CloseClipboard();
}

bool System::PutClipboard(gui::HWND window, TPtr<CStrList> lines) {
    if (!lines || lines->IsEmpty()) return true;
    // The text is complete before the clipboard is opened, so it stays open only for the handover.
    std::string text;
    for (int32_t n = 1; n <= lines->Number(); ++n) {
        if (n > 1) text += "\r\n";
        text += lines->StrItem(n);
    }
    // Counts the closing zero: "ab" and "c" make "ab\r\nc", 6 bytes.
    uint32_t size = uint32_t(text.size() + 1);
    auto data = std::make_unique<char[]>(size);
    std::memcpy(data.get(), text.c_str(), size);
    if (!gui::OpenClipboard(window)) return false;
    gui::EmptyClipboard();
    gui::SetClipboardData(gui::CF_TEXT, std::move(data), size);
    gui::CloseClipboard();
    return true;
}

void System::GetClipboard(gui::HWND window, TPtr<CStrList> lines) {
    if (!lines || !gui::OpenClipboard(window)) return;
    uint32_t size = 0;
    const char* data = gui::GetClipboardData(gui::CF_TEXT, &size);
    // The data is read in place, so this must come before CloseClipboard. The text ends at the
    // first zero, or at size if there is none.
    if (data) ClipReader(*lines).Read(std::string_view(data, strnlen(data, size)));
    gui::CloseClipboard();
}

// 600 letters, a blank and "y" give pieces at offsets 0 and 601; 1500 ASCII letters without a
// blank give pieces at 0 and 1023. The line must hold no break, because the empty line added after
// a closing break has no entry in starts.
std::vector<System::aClipPiece> System::ClipPieces(std::string_view line) {
    TPtr<CStrList> lines = new CStrList;
    std::vector<size_t> starts;
    ClipReader(*lines, &starts).Read(line);
    std::vector<aClipPiece> pieces;
    for (int32_t n = 1; n <= lines->Number(); ++n)
        pieces.push_back({starts[size_t(n - 1)], lines->StrItem(n)});
    return pieces;
}

bool System::ClipboardEmpty(gui::HWND window) {
    if (!gui::OpenClipboard(window)) return true;
    bool empty = !gui::IsClipboardFormatAvailable(gui::CF_TEXT);
    gui::CloseClipboard();
    return empty;
}

void System::AcceptDropFiles(gui::HWND window, bool accept) {
    gui::DragAcceptFiles(window, accept);
}

void System::Beep(uint32_t type) { gui::MessageBeep(type); }

void System::InitAppCursor() {
    for (size_t i = 0; i < appCursors.size(); ++i) appCursors[i] = gui::LoadCursor(appCursorIds[i]);
}

int16_t System::SetAppCursor(int16_t kind) {
    if (kind < cursorArrow || kind > cursorNo) {
        std::string line = "SetAppCursor: no cursor of kind " + std::to_string(kind) + "\n";
        os::DebugOutput(line.c_str());
        return 0;
    }
    size_t at = size_t(kind - 1);
    // Loads a cursor that InitAppCursor has not loaded, so the call works before it too.
    if (!appCursors[at]) appCursors[at] = gui::LoadCursor(appCursorIds[at]);
    gui::SetCursor(appCursors[at]);
    appCursorKind = kind;
    return kind;
}

int16_t System::GetAppCursor() { return appCursorKind ? appCursorKind : int16_t(cursorArrow); }

ScopeGuard<void (*)()> System::WaitCursor() {
    SetAppCursor(cursorWait);
    // The lambda captures nothing, so it converts to the plain function pointer in the guard's
    // type. It sets the arrow, not the earlier kind: when guards are nested, the arrow is back as
    // soon as the inner one goes.
    return ScopeGuard<void (*)()>([] { SetAppCursor(cursorArrow); });
}

void System::wendraNew() { gui::MessageBox(0, "Out of Memory", "wendraNew", gui::MB_OK); }

/*
 * Keeps data in one process-wide map from format number to owned bytes, with an open flag and the
 * window that opened it. Setting, emptying and reading data work only between OpenClipboard and
 * CloseClipboard. Text that is set also goes to the display driver, and reading text asks the
 * driver first, so the map's text entry can change during a read.
 */
#include "platform/gui/clipboard.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/gui/driver.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui {

namespace {

struct Data {
    std::unique_ptr<char[]> bytes;
    uint32_t size = 0;
};

struct Clipboard {
    bool open = false;
    HWND opener = 0;
    std::map<uint32_t, Data> formats;
};

Clipboard& clipboard() {
    static Clipboard c;
    return c;
}

}  // namespace

bool OpenClipboard(HWND window) {
    Clipboard& c = clipboard();
    // The window that holds it may open it again, but opens are not counted: one CloseClipboard
    // ends them all.
    if (c.open && c.opener != window) return false;
    c.open = true;
    c.opener = window;
    return true;
}

bool CloseClipboard() {
    Clipboard& c = clipboard();
    if (!c.open) return false;
    // The formats stay in the map, so the data can be read after the next open.
    c.open = false;
    c.opener = 0;
    return true;
}

bool EmptyClipboard() {
    Clipboard& c = clipboard();
    if (!c.open) return false;
    c.formats.clear();
    return true;
}

bool SetClipboardData(uint32_t format, std::unique_ptr<char[]> data, uint32_t size) {
    Clipboard& c = clipboard();
    if (!c.open || !data) return false;
    // The driver gets the text up to its first zero, or all size bytes when there is none, so the
    // read stays inside the buffer.
    if (format == CF_TEXT)
        CurrentDriver().ClipboardSet(std::string(data.get(), strnlen(data.get(), size)));
    c.formats[format] = Data{std::move(data), size};
    return true;
}

namespace {

// What another program holds replaces the text the program last put on its clipboard.
void takeOtherText(Clipboard& c) {
    std::string text;
    if (!CurrentDriver().ClipboardGet(text)) return;
    if (text.empty()) {
        c.formats.erase(CF_TEXT);
        return;
    }
    // One byte more for the closing zero: "abc" is stored with size 4.
    auto bytes = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    c.formats[CF_TEXT] = Data{std::move(bytes), uint32_t(text.size() + 1)};
}

}  // namespace

const char* GetClipboardData(uint32_t format, uint32_t* size) {
    Clipboard& c = clipboard();
    // Must come before the lookup, since it may replace or erase the very entry that is looked up.
    if (c.open && format == CF_TEXT) takeOtherText(c);
    auto at = c.formats.find(format);
    if (!c.open || at == c.formats.end()) return nullptr;
    if (size) *size = at->second.size;
    return at->second.bytes.get();
}

// Another program's text is asked about, never fetched: it may be large, and the answer is
// wanted often (a menu's Paste).
bool IsClipboardFormatAvailable(uint32_t format) {
    bool offered = false;
    if (format == CF_TEXT && CurrentDriver().ClipboardOffersText(offered)) return offered;
    return clipboard().formats.count(format) > 0;
}

uint32_t RegisterClipboardFormat(const char* name) { return RegisterWindowMessage(name); }

void DragAcceptFiles(HWND window, bool accept) {
    const intptr_t ex = GetWindowLongPtr(window, GWL_EXSTYLE);
    const intptr_t bit = intptr_t(WS_EX_ACCEPTFILES);
    SetWindowLongPtr(window, GWL_EXSTYLE, accept ? (ex | bit) : (ex & ~bit));
}

}  // namespace gui

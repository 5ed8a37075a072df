// Keys and editing in the text window: the key buffer and its translation into command bytes,
// the editor run over it and the repaint of what changed, and the transfer of marked text in
// and out (cut, copy, paste, insert).
#include <algorithm>
#include <cstring>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/editing/caret.h"
#include "window/editing/keybuffer.h"
#include "window/editing/textwin.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/codes.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"

namespace {

// The prefix bit of function keys.
constexpr uint8_t textFunctionKey = 16;

}  // namespace

uint8_t CTextWindow::prefixOf(uint32_t modifiers, bool shiftAlways) const {
    uint8_t prefix = 0;
    if (modifiers & WDK_ALT) prefix |= 1;
    if (modifiers & WDK_CTRL) prefix |= 2;
    if (modifiers & WDK_META) prefix |= 4;
    if ((modifiers & WDK_SHIFT) && (prefix || shiftAlways)) prefix |= 8;
    return prefix;
}

// The key-down notice to the window's scripts, else to the owner; true when one handled it.
bool CTextWindow::notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode) {
    TPtr<CKeyDownNotify> notice =
        new CKeyDownNotify(this, event->GetPlace(), event->Key(), event->GetMods(), nullptr);
    const auto word = uintptr_t(notice.Ptr());
    if (HasProcedures()) return CEvent::Send(this, this, scriptCode, notice.Ptr(), word);
    return CEvent::Send(Owner(), this, ownerCode, notice.Ptr(), word);
}

void CTextWindow::clearKeys() { std::memset(keyBuffer, 0, sizeof keyBuffer); }

// A sequence longer than the buffer can hold matches no binding: it is dropped.
void CTextWindow::appendKey(uint8_t key, bool capital) {
    size_t used = std::strlen(keyBuffer);
    if (used + 1 >= sizeof keyBuffer) {
        clearKeys();
        used = 0;
    }
    char c = char(key);
    if (capital && used > 0) CapChr(c);
    keyBuffer[used] = c;
}

void CTextWindow::translateKeys() {
    if (keybuffer::Translate(keyBuffer)) onEdit();
}

bool CTextWindow::onKeyDown(CEvent* event) {
    if (!wrapText) return true;
    if (notifyKey(event, WDS_KEYDOWN, WDE_NKEYDOWN)) return true;
    const uint32_t key = event->Key();
    if (key >= 0x80) {
        // A character beyond ASCII binds to nothing: it is typed, ending any pending sequence.
        if (key <= 0x10FFFF && (key < 0xD800 || key > 0xDFFF)) {
            clearKeys();
            keyBuffer[0] = char(ED_UTF8);
            const std::string bytes = Utf8Of(key);
            std::memcpy(keyBuffer + 1, bytes.data(), bytes.size());
            onEdit();
        }
        return true;
    }
    if (!keyBuffer[0]) {
        if (const uint8_t prefix = prefixOf(event->GetMods(), false)) appendKey(prefix, false);
    }
    appendKey(uint8_t(key), true);
    translateKeys();
    return true;
}

bool CTextWindow::onCmdKey(CEvent* event) {
    if (!wrapText) return true;
    if (notifyKey(event, WDS_CMDKEY, WDE_NCMDKEY)) return true;
    if (event->Key() == WDE_ESCAPE) return false;
    const uint8_t code = CKey::TranslateCmdKey(event->Key());
    if (!keyBuffer[0]) {
        if (const uint8_t prefix = prefixOf(event->GetMods(), true)) appendKey(prefix, false);
    }
    appendKey(code, false);
    translateKeys();
    measure();
    showScrolls(topLine(), 1);
    return true;
}

bool CTextWindow::onFunKey(CEvent* event) {
    if (!wrapText) return true;
    const uint32_t number = CKey::TranslateFunKey(event->Key());
    clearKeys();
    keyBuffer[0] = char(textFunctionKey | prefixOf(event->GetMods(), true));
    keyBuffer[1] = char(number);
    translateKeys();
    return true;
}

void CTextWindow::Edit(char command) {
    clearKeys();
    keyBuffer[0] = command;
    onEdit();
}

// The editor takes input of any length; the key buffer is only its carrier for keys.
void CTextWindow::Edit(const char* commands) {
    if (!commands || !*commands || !wrapText || !theEditor) return;
    std::string input = commands;
    runEditor(input);
    clearKeys();
}

void CTextWindow::onEdit() {
    if (!wrapText || !keyBuffer[0]) return;
    if (!theEditor) return clearKeys();
    std::string input = keyBuffer;
    runEditor(input);
    clearKeys();
}

void CTextWindow::runEditor(std::string& input) {
    const int32_t top = topLine();
    const TPtr<CPoint> before = theEditor->Where();
    const int32_t count = wrapText->GetLineNr();
    const int32_t left = leftCol;
    // With word wrap an edit can flow on to the display lines after the caret's.
    const std::vector<std::string> shown = Wrap() ? shownTexts() : std::vector<std::string>();
    theEditor->TopLine(top);
    theEditor->Where(where->X(), where->Y() - top);
    bool changed = theEditor->Edit(input.data(), top, page());
    setCaption(true, true);
    onBlock();
    if (const char* found = theEditor->FoundText(); found && !std::strchr(found, ' ')) {
        hiliteWord = found;
        repaintAll();
    }
    if (theEditor->TopLine() != top) {
        changed = true;
        topLine(theEditor->TopLine());
    }
    if (PlaceCaret()) changed = true;
    if (!changed) return;
    if (theEditor->NeedsRepaint() || wrapText->GetLineNr() != count || topLine() != top ||
        before->Y() + top != where->Y() || leftCol != left) {
        repaintAll();
    } else if (Wrap()) {
        repaintChanged(shown);
    } else {
        Invalidate(new CRect(0, caretPos->Y(), clientWide, delY), true);
        UpdateWindow();
    }
}

// The texts of the display lines shown, from the top one.
std::vector<std::string> CTextWindow::shownTexts() {
    std::vector<std::string> texts;
    const int32_t current = wrapText->CurrentLine();
    const int32_t last = std::min(topLine() + page(), wrapText->GetLineNr());
    for (int32_t line = topLine(); line <= last; ++line) {
        wrapText->GotoItem(line);
        texts.push_back(wrapText->StrItem());
    }
    wrapText->GotoItem(current);
    return texts;
}

// Repaints the caret's line and the shown lines whose text differs from before: the rest of
// the picture stays as a full repaint would draw it.
void CTextWindow::repaintChanged(const std::vector<std::string>& before) {
    const std::vector<std::string> after = shownTexts();
    const int32_t caretRow = caretPos->Y() / std::max(delY, 1);
    int32_t first = caretRow;
    int32_t last = caretRow;
    for (size_t row = 0; row < std::max(before.size(), after.size()); ++row) {
        if (row < before.size() && row < after.size() && before[row] == after[row]) continue;
        first = std::min(first, int32_t(row));
        last = std::max(last, int32_t(row));
    }
    Invalidate(new CRect(0, delY * first, clientWide, (last - first + 1) * delY + 1), true);
}

bool CTextWindow::onBlock() {
    const int32_t oldBeg = begMarkLine;
    const int32_t oldBegChar = begMarkChar;
    const int32_t oldEnd = endMarkLine;
    const int32_t oldEndChar = endMarkChar;
    if (!readBlock()) return false;
    const int32_t newBeg = begMarkLine;
    const int32_t newEnd = endMarkLine;
    const bool same = newBeg == oldBeg && begMarkChar == oldBegChar && newEnd == oldEnd &&
                      endMarkChar == oldEndChar;
    // The fields are the painted mark: the next paint refreshes them.
    begMarkLine = oldBeg;
    begMarkChar = oldBegChar;
    endMarkLine = oldEnd;
    endMarkChar = oldEndChar;
    if (same) return false;
    int32_t first = std::min(oldBeg, newBeg) - topLine();
    if (first > page()) return false;
    first = std::max(first, 0);
    const int32_t last = std::min(std::max(oldEnd, newEnd) - topLine(), page());
    if (last < 0) return false;
    Invalidate(new CRect(0, delY * first, clientWide, (last - first + 1) * delY + 1), true);
    return true;
}

// The edit menu.

bool CTextWindow::onEditClear(CEvent*) { return true; }

bool CTextWindow::onEditUndo(CEvent*) {
    undoBox();
    return true;
}

bool CTextWindow::onEditCut(CEvent*) {
    if (cutToClipboard()) repaintNow();
    return true;
}

bool CTextWindow::onEditCopy(CEvent*) {
    copyToClipboard();
    return true;
}

bool CTextWindow::onEditPaste(CEvent*) {
    if (pasteFromClipboard()) repaintNow();
    return true;
}

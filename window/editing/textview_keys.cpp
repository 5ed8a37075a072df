// The view's keys and command cycle: the key buffer translated into command bytes, the engine
// run over them with the view handed to it and taken back, the repaint of what changed; find,
// word wrap, the macro commands and saving.
#include <algorithm>
#include <cstring>
#include <string>

#include "window/editing/commands.h"
#include "window/editing/keybuffer.h"
#include "window/editing/textview.h"

namespace {

// The prefix bit of function keys.
constexpr uint8_t keysFunctionKey = 16;

}  // namespace

// ---- the key buffer ----

void CTextView::translateKeys() {
    if (keybuffer::Translate(keyBuffer)) onEdit();
}

// A function key drops any pending sequence.
void CTextView::typeFunKey(uint8_t modifiers, uint8_t number) {
    keybuffer::Clear(keyBuffer);
    keyBuffer[0] = char(keysFunctionKey | modifiers);
    keyBuffer[1] = char(number);
    translateKeys();
}

void CTextView::Edit(char command) {
    keybuffer::Clear(keyBuffer);
    keyBuffer[0] = command;
    onEdit();
}

// The engine takes input of any length; the key buffer is only its carrier for keys.
void CTextView::Edit(const char* commands) {
    if (!commands || !*commands || !wrapText || !theEditor) return;
    std::string input = commands;
    runEditor(input);
    keybuffer::Clear(keyBuffer);
}

std::string CTextView::NewLine() { return std::string(1, char(ED_SPLIT)); }

// ---- the command cycle ----

// The engine's undo commands have no action of their own: a key bound to one answers as the
// edit menu's Undo does, so that it is never silent.
void CTextView::onEdit() {
    if (!wrapText || !keyBuffer[0]) return;
    const uint8_t only = keyBuffer[1] ? 0 : uint8_t(keyBuffer[0]);
    if (only == ED_UNDODAMAGE || only == ED_UNDODELETE) {
        keybuffer::Clear(keyBuffer);
        onEditUndo(nullptr);
        return;
    }
    if (theEditor) {
        std::string input = keyBuffer;
        runEditor(input);
    }
    keybuffer::Clear(keyBuffer);
}

void CTextView::runEditor(std::string& input) {
    const int32_t top = topLine();
    const TPtr<CPoint> before = theEditor->Where();
    const int32_t count = wrapText->GetLineNr();
    const int32_t left = leftCol;
    // With word wrap an edit can flow on to the display lines after the caret's.
    const bool byLine = hostRule.wrappedByLine && Wrap();
    const std::vector<std::string> shown = byLine ? shownTexts() : std::vector<std::string>();
    theEditor->TopLine(top);
    theEditor->Where(where->X(), where->Y() - top);
    bool changed = theEditor->Edit(input.data(), top, page());
    // What a command could not do follows the title until the next command.
    const char* missed = theEditor->MissedText();
    statusNote = missed                  ? "\"" + std::string(missed) + "\" not found"
                 : theEditor->LineFull() ? CEditor::LineFullNote()
                                         : std::string();
    // The engine's caret is taken first: a bar that follows the edit can narrow the text and
    // rewrap it, which carries the view's caret along.
    if (theEditor->TopLine() != top) {
        changed = true;
        topLine(theEditor->TopLine());
    }
    if (PlaceCaret()) changed = true;
    showStatus(true);
    onBlock();
    if (const char* found = theEditor->FoundText(); found && !std::strchr(found, ' ')) {
        hiliteWord = found;
        repaint(TPtr<CRect>(), false);
    }
    if (!changed) return;
    const bool moved = theEditor->NeedsRepaint() || wrapText->GetLineNr() != count ||
                       topLine() != top || before->Y() + top != where->Y() || leftCol != left;
    if (moved || (Wrap() && !hostRule.wrappedByLine)) {
        repaint(TPtr<CRect>(), hostRule.wholeAtOnce);
    } else if (Wrap()) {
        repaintChanged(shown);
    } else {
        const aPixel origin = textOrigin();
        repaint(new CRect(origin.x, origin.y + caretPos->Y(), clientWide, delY), true);
    }
}

std::vector<std::string> CTextView::shownTexts() {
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

// The rest of the picture stays as a whole repaint would draw it.
void CTextView::repaintChanged(const std::vector<std::string>& before) {
    const std::vector<std::string> after = shownTexts();
    const int32_t caretRow = caretPos->Y() / std::max(delY, 1);
    int32_t first = caretRow;
    int32_t last = caretRow;
    for (size_t row = 0; row < std::max(before.size(), after.size()); ++row) {
        if (row < before.size() && row < after.size() && before[row] == after[row]) continue;
        first = std::min(first, int32_t(row));
        last = std::max(last, int32_t(row));
    }
    const aPixel origin = textOrigin();
    repaint(new CRect(origin.x, origin.y + delY * first, clientWide, (last - first + 1) * delY + 1),
            false);
}

void CTextView::onBlock() {
    const int32_t oldBeg = begMarkLine;
    const int32_t oldBegChar = begMarkChar;
    const int32_t oldEnd = endMarkLine;
    const int32_t oldEndChar = endMarkChar;
    if (!theEditor || !readBlock()) return;
    const int32_t newBeg = begMarkLine;
    const int32_t newEnd = endMarkLine;
    const bool same = newBeg == oldBeg && begMarkChar == oldBegChar && newEnd == oldEnd &&
                      endMarkChar == oldEndChar;
    // The fields are the painted mark: the next paint refreshes them.
    setMark(oldBeg, oldBegChar, oldEnd, oldEndChar);
    if (same) return;
    const int32_t first = std::max(std::min(oldBeg, newBeg) - topLine(), 0);
    if (first > page()) return;
    const int32_t last = std::min(std::max(oldEnd, newEnd) - topLine(), page());
    if (last < 0) return;
    const aPixel origin = textOrigin();
    repaint(new CRect(origin.x, origin.y + delY * first, clientWide, (last - first + 1) * delY + 1),
            false);
}

// ---- find, word wrap, macros and saving ----

bool CTextView::findWith(uint8_t command) {
    if (setFindArg(kFindLimit)) Edit(char(command));
    return true;
}

bool CTextView::onFind(CEvent*) { return findWith(ED_FINDSTRING); }

bool CTextView::onReplace(CEvent*) { return findWith(ED_REPLACESTRING); }

bool CTextView::onAgain(CEvent*) {
    if (wrapText && theEditor) Edit(char(ED_REPEATFIND));
    return true;
}

void CTextView::toggleWrap() {
    if (!wrapText) return;
    wrapText->Wrap(!wrapText->GetWrap());
    statusNote.clear();
    showStatus(true);
    repaint(TPtr<CRect>(), false);
}

bool CTextView::macroCommand(uint8_t command) {
    Edit(char(command));
    return true;
}

bool CTextView::onClearMacros(CEvent*) { return macroCommand(ED_CLEARMACROS); }
bool CTextView::onDefineMacro(CEvent*) { return macroCommand(ED_DEFINEMACRO); }
bool CTextView::onExecMacro(CEvent*) { return macroCommand(ED_EXECMACRO); }
bool CTextView::onLoadMacros(CEvent*) { return macroCommand(ED_LOADMACROS); }
bool CTextView::onPlayMacro(CEvent*) { return macroCommand(ED_PLAYMACRO); }
bool CTextView::onRecordMacro(CEvent*) { return macroCommand(ED_RECORDMACRO); }
bool CTextView::onSaveMacros(CEvent*) { return macroCommand(ED_SAVEMACROS); }

// A copy written elsewhere is no save of the text: the text stays changed for whoever saves it
// where it belongs (a host that asks before closing still asks). Only the status loses its
// mark, until the next edit.
void CTextView::saveFile() {
    if (!SaveLines(hostWindow(), GetList())) return;
    statusNote.clear();
    showStatus(false);
}

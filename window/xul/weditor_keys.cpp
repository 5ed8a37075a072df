// The editor widget's keys and command cycle (the key buffer translated into command bytes, the
// engine run over them, and the repaint of what changed), find, word wrap, the macro commands
// and saving the text to a file.
#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "window/editing/keybuffer.h"
#include "window/editing/textmeasure.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"
#include "window/xul/weditor.h"

namespace {

// The prefix bit of function keys.
constexpr uint8_t weFunctionKey = 16;

}  // namespace

// ---- keys ----

void CWEditor::translateKeys() {
    if (keybuffer::Translate(theCmd)) onEdit();
}

void CWEditor::onKeyDown(CDOMEvent* event) {
    if (active && editable && wrapText && takeKey(event, theCmd, false)) onEdit();
}

void CWEditor::onCmdKey(CDOMEvent* event) {
    if (active && editable && wrapText && takeKey(event, theCmd, true)) onEdit();
}

void CWEditor::onFunKey(CDOMEvent* event) {
    if (!active || !editable || !wrapText) return;
    notifyParent(event);
    auto* key = static_cast<CKeyboardEvent*>(event);
    const std::string identifier = key->KeyIdentifier().value_or("");
    if (identifier.empty()) return;
    uint8_t modifiers = weFunctionKey;
    if (key->AltKey()) modifiers |= 1;
    if (key->CtrlKey()) modifiers |= 2;
    if (key->MetaKey()) modifiers |= 4;
    if (key->ShiftKey()) modifiers |= 8;
    std::memset(theCmd, 0, sizeof theCmd);
    theCmd[0] = char(modifiers);
    theCmd[1] = char(CKey::TranslateCmdKey(uint8_t(identifier[0])));
    translateKeys();
}

// ---- the command cycle ----

void CWEditor::Edit(char command) {
    std::memset(theCmd, 0, sizeof theCmd);
    theCmd[0] = command;
    onEdit();
}

// The engine takes input of any length; the key buffer is only its carrier for keys.
void CWEditor::Edit(const char* commands) {
    if (!commands || !*commands || !wrapText || !theEditor) return;
    std::string input = commands;
    runEditor(input);
    std::memset(theCmd, 0, sizeof theCmd);
}

std::string CWEditor::NewLine() { return std::string(1, char(ED_SPLIT)); }

void CWEditor::onEdit() {
    if (!wrapText || !theCmd[0]) return;
    if (theEditor) {
        std::string input = theCmd;
        runEditor(input);
    }
    std::memset(theCmd, 0, sizeof theCmd);
}

void CWEditor::runEditor(std::string& input) {
    const int32_t first = topLine();
    const TPtr<CPoint> before = theEditor->Where();
    const int32_t count = wrapText->GetLineNr();
    theEditor->TopLine(first);
    theEditor->Where(where->X(), where->Y() - first);
    bool repaint = theEditor->Edit(input.data(), first, page());
    setStatus(true);
    onBlock();
    if (const char* found = theEditor->FoundText(); found && !std::strchr(found, ' ')) {
        hiliteWord = found;
        invalidate(false);
    }
    if (theEditor->TopLine() != first) {
        repaint = true;
        topLine(theEditor->TopLine());
    }
    if (PlaceCaret()) repaint = true;
    if (!repaint) return;
    if (theEditor->NeedsRepaint() || Wrap() || wrapText->GetLineNr() != count ||
        topLine() != first || before->Y() + first != where->Y()) {
        invalidate(true);
    } else if (imOpen) {
        window->Invalidate(new CRect(left, top + kTopMargin + caretPixel->Y(), pageWide, delY),
                           true);
        window->UpdateWindow();
    }
}

void CWEditor::setStatus(bool dirty) {
    std::string letters;
    if (Wrap()) letters += 'W';
    if (theEditor && theEditor->IsRecording()) letters += 'R';
    if (dirty && IsDirty()) letters += '*';
    statusText = letters.empty() ? statusTitle : letters + " " + statusTitle;
}

void CWEditor::onBlock() {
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
    if (same || !imOpen) return;
    const int32_t first = std::max(std::min(oldBeg, newBeg) - topLine(), 0);
    if (first > page()) return;
    const int32_t last = std::min(std::max(oldEnd, newEnd) - topLine(), page());
    if (last < 0) return;
    window->Invalidate(
        new CRect(left, top + kTopMargin + first * delY, pageWide, (last - first + 1) * delY + 1),
        true);
}

// ---- find, wrap and macros ----

bool CWEditor::findWith(uint8_t command) {
    if (setFindArg(kFindLimit)) Edit(char(command));
    return true;
}

bool CWEditor::onFind(CDOMEvent*) { return findWith(ED_FINDSTRING); }

bool CWEditor::onReplace(CDOMEvent*) { return findWith(ED_REPLACESTRING); }

bool CWEditor::onAgain(CDOMEvent*) {
    if (wrapText && theEditor) Edit(char(ED_REPEATFIND));
    return true;
}

bool CWEditor::onToggleWrap(CDOMEvent*) {
    if (!wrapText) return true;
    wrapText->Wrap(!wrapText->GetWrap());
    setStatus(true);
    invalidate(false);
    return true;
}

bool CWEditor::onClearMacros(CEvent*) {
    Edit(char(ED_CLEARMACROS));
    return true;
}

bool CWEditor::onDefineMacro(CEvent*) {
    Edit(char(ED_DEFINEMACRO));
    return true;
}

bool CWEditor::onLoadMacros(CEvent*) {
    Edit(char(ED_LOADMACROS));
    return true;
}

bool CWEditor::onSaveMacros(CEvent*) {
    Edit(char(ED_SAVEMACROS));
    return true;
}

bool CWEditor::onExecMacro(CEvent*) {
    Edit(char(ED_EXECMACRO));
    return true;
}

bool CWEditor::onRecordMacro(CEvent*) {
    Edit(char(ED_RECORDMACRO));
    return true;
}

bool CWEditor::onPlayMacro(CEvent*) {
    Edit(char(ED_PLAYMACRO));
    return true;
}

// ---- saving ----

bool CWEditor::onSaveFile(CDOMEvent*) {
    // Only a text that reached the disk whole is clean.
    if (SaveLines(window, GetList())) {
        wrapText->SetDirty(false);
        setStatus(false);
    }
    return false;
}

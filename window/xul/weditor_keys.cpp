// The editor widget's keys and command cycle (the key buffer translated into command bytes, the
// engine run over them, and the repaint of what changed), find, word wrap, the macro commands
// and saving the text to a file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"
#include "window/system/controls/dialogs.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"
#include "window/xul/weditor.h"
#include "window/xul/wmeasure.h"

namespace {

// The prefix bit of function keys.
constexpr uint8_t weFunctionKey = 16;
constexpr const char* weSaveTitle = "Write to file";
constexpr const char* weBoxTitle = "Writing File";
constexpr uint32_t weExistsBox = 0x20000001;
constexpr uint32_t weFailBox = 0x00400001;

std::string weFormat(const char* format, const char* name) {
    const int n = std::snprintf(nullptr, 0, format, name);
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name);
    text.resize(size_t(n));
    return text;
}

// Letters and digits stay in a find argument; bytes of 0x80 and above are letters.
bool weSearchChar(char c) {
    const auto u = uint8_t(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

}  // namespace

// ---- keys ----

void CWEditor::notifyParent(CDOMEvent* event) {
    CNode* parent = ParentPtr();
    if (!parent) return;
    TPtr<CCustomEvent> notice = new CCustomEvent;
    notice->InitCustomEventNS("", evtWidgetNotify, true, true, event);
    parent->DispatchEvent(notice.Ptr());
}

// A sequence longer than the buffer holds matches no binding: it is dropped, and the key
// begins a new one.
void CWEditor::appendKey(const std::string& key, uint8_t modifiers) {
    size_t used = std::strlen(theCmd);
    const size_t needed = (used == 0 && modifiers ? 1 : 0) + key.size();
    if (used + needed >= sizeof theCmd) {
        std::memset(theCmd, 0, sizeof theCmd);
        used = 0;
    }
    if (used == 0 && modifiers) theCmd[used++] = char(modifiers);
    for (char c : key) {
        if (used > 0) CapChr(c);
        theCmd[used++] = c;
    }
}

void CWEditor::translateKeys() {
    CApplication* app = CApplication::App();
    TPtr<CTranslate> translator = app ? app->Translator() : TPtr<CTranslate>();
    const int16_t result =
        translator ? translator->TranslateString(theCmd, int16_t(sizeof theCmd)) : trNone;
    if (result == trFound) {
        onEdit();
    } else if (result == trNone) {
        std::memset(theCmd, 0, sizeof theCmd);
    }
}

void CWEditor::onKeyDown(CDOMEvent* event) {
    if (!active || !editable || !wrapText) return;
    notifyParent(event);
    auto* key = static_cast<CKeyboardEvent*>(event);
    const std::string identifier = key->KeyIdentifier().value_or("");
    if (wmeasure::OneWideChar(identifier)) {
        // A character beyond ASCII binds to nothing: it is typed, ending any pending sequence.
        std::memset(theCmd, 0, sizeof theCmd);
        theCmd[0] = char(ED_UTF8);
        std::memcpy(theCmd + 1, identifier.data(), identifier.size());
        onEdit();
        return;
    }
    // A key is one byte, or one character: any other identifier is no key.
    if (identifier.size() != 1) return;
    uint8_t modifiers = 0;
    if (key->AltKey() || key->MetaKey()) modifiers |= 1;
    if (key->CtrlKey()) modifiers |= 2;
    if (key->MetaKey()) modifiers |= 4;
    if (key->ShiftKey() && modifiers) modifiers |= 8;
    appendKey(identifier, theCmd[0] ? 0 : modifiers);
    translateKeys();
}

void CWEditor::onCmdKey(CDOMEvent* event) {
    if (!active || !editable || !wrapText) return;
    notifyParent(event);
    auto* key = static_cast<CKeyboardEvent*>(event);
    const std::string identifier = key->KeyIdentifier().value_or("");
    if (identifier.empty()) return;
    uint8_t modifiers = 0;
    if (key->AltKey()) modifiers |= 1;
    if (key->CtrlKey()) modifiers |= 2;
    if (key->MetaKey()) modifiers |= 4;
    if (key->ShiftKey()) modifiers |= 8;
    const auto code = char(CKey::TranslateCmdKey(uint8_t(identifier[0])));
    appendKey(std::string(1, code), theCmd[0] ? 0 : modifiers);
    translateKeys();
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
    theEditor->Where(caretPlace->X(), caretPlace->Y() - first);
    bool repaint = theEditor->Edit(input.data(), first, page());
    setStatus(true);
    onBlock();
    if (const char* found = theEditor->FoundText(); found && !std::strchr(found, ' ')) {
        hlitWord = found;
        invalidate(false);
    }
    if (theEditor->TopLine() != first) {
        repaint = true;
        topLine(theEditor->TopLine());
    }
    if (PlaceCaret()) repaint = true;
    if (!repaint) return;
    if (theEditor->NeedsRepaint() || Wrap() || wrapText->GetLineNr() != count ||
        topLine() != first || before->Y() + first != caretPlace->Y()) {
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

std::string CWEditor::GetMarkedString(int32_t max) {
    TPtr<CStrList> lines = GetMarkedList();
    if (!lines || !lines->GotoHead() || max <= 0) return std::string();
    std::string text = lines->StrItem();
    while (int32_t(text.size()) < max && lines->GotoNext()) text += " " + lines->StrItem();
    std::string words;
    for (char c : text) {
        if (weSearchChar(c)) {
            words += c;
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    while (int32_t(words.size()) > max) {
        const size_t blank = words.rfind(' ');
        // A first word longer than the limit has no blank to cut at: it is cut at the limit,
        // never inside a character.
        words.resize(blank != std::string::npos && blank > 0
                         ? blank
                         : size_t(wmeasure::CharStart(words, max)));
    }
    return words;
}

bool CWEditor::findWith(uint8_t command) {
    if (!wrapText || !theEditor) return true;
    theEditor->SetFindArg(GetMarkedString(kFindLimit).c_str());
    Edit(char(command));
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
    TPtr<CStrList> filters = new CStrList();
    filters->StrInsert("|Text file {*.txt}|*.txt", atTail);
    filters->StrInsert("|All files {*.*}|*.*", atTail);
    CDialogs dialogs;
    std::unique_ptr<char[]> path = dialogs.GetSaveFileNameA(window, weSaveTitle, filters);
    if (!path || !*path.get()) return false;
    uint32_t action = WDE_OK;
    uint32_t error = 0;
    if (FileExists(path.get(), error)) action = askReplaceOrAppend(path.get());
    if (action != WDE_OK && action != WDE_YES) return false;
    if (!writeFile(path.get(), action == WDE_YES)) {
        TPtr<CMessageBox> box =
            new CMessageBox(weBoxTitle, weFormat("Can't write %s.", path.get()).c_str(), weFailBox);
        box->Run();
        return false;
    }
    // Only a text that reached the disk whole is clean.
    wrapText->SetDirty(false);
    setStatus(false);
    return false;
}

uint32_t CWEditor::askReplaceOrAppend(const char* path) {
    TPtr<CMessageBox> box =
        new CMessageBox(weBoxTitle, weFormat("%s exists.", path).c_str(), weExistsBox);
    TPtr<CButton> cancel =
        new CButton(box.Ptr(), new CRect(-8, -8, 0, 0), WDW_RELATIVE, "Cancel", WDE_CANCEL, 0);
    TPtr<CButton> replace =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Replace", WDE_OK, 0);
    replace->SetRelative(TPtr<CWindow>(cancel.Ptr()));
    TPtr<CButton> append =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Append", WDE_YES, 0);
    append->SetRelative(TPtr<CWindow>(replace.Ptr()));
    return uint32_t(box->Run());
}

// Every line and the close must succeed; a file left half written is reported by the caller.
bool CWEditor::writeFile(const char* path, bool append) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CFile> file = system ? system->NewFile(path) : TPtr<CFile>(new CFile(path));
    TPtr<CStrList> lines = GetList();
    if (!file || !lines) return false;
    if (!(append ? file->OpenAppend() : file->OpenOutput())) return false;
    bool written = true;
    for (bool more = lines->GotoHead(); more && written; more = lines->GotoNext()) {
        written = file->WriteString(lines->StrItemPtr());
    }
    const bool closed = file->Close();
    return written && closed;
}

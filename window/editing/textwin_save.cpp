// The text window's own commands: writing the text to a file, find, replace and find again with
// the marked text as the search argument, switching word wrap, and the keystroke-macro commands,
// which the editor carries out.
#include <cstdio>

#include "base/core/file.h"
#include "base/core/paths.h"
#include "window/editing/textwin.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"
#include "window/system/controls/dialogs.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"

namespace {

constexpr const char* textSaveTitle = "Write to file";
constexpr const char* textBoxTitle = "Writing File";
constexpr uint32_t textExistsBox = 0x20000001;
constexpr uint32_t textFailBox = 0x00400001;
// The answers to an existing file; a queued IDOK, IDCANCEL or IDYES stands for each.
constexpr uint32_t textReplace = WDE_OK;
constexpr uint32_t textCancel = WDE_CANCEL;
constexpr uint32_t textAppend = WDE_YES;

std::string textFormat(const char* format, const char* name) {
    const int n = std::snprintf(nullptr, 0, format, name);
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name);
    text.resize(size_t(n));
    return text;
}

// Letters and digits stay; bytes of 0x80 and above are letters.
bool textSearchChar(char c) {
    const auto u = uint8_t(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The start of the character that holds byte n, so that a cut never leaves half a character.
size_t textCharStart(const std::string& text, size_t n) {
    while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

bool CTextWindow::OnEvent(CEvent* event) {
    bool handled = false;
    switch (event->What()) {
        case WDE_FILESAVEAS: handled = onSaveFile(event); break;
        case WDE_FIND: handled = onFind(event); break;
        case WDE_REPLACE: handled = onReplace(event); break;
        case WDE_AGAIN: handled = onAgain(event); break;
        case WDE_TEXTMOUSETIME: handled = onMouseTime(event); break;
        case WDE_TOGGLEWRAP: handled = onToggleWrap(event); break;
        case WDE_CLEARMACROS: handled = onClearMacros(event); break;
        case WDE_DEFINEMACRO: handled = onDefineMacro(event); break;
        case WDE_EXECMACRO: handled = onExecMacro(event); break;
        case WDE_LOADMACROS: handled = onLoadMacros(event); break;
        case WDE_PLAYMACRO: handled = onPlayMacro(event); break;
        case WDE_RECORDMACRO: handled = onRecordMacro(event); break;
        case WDE_SAVEMACROS: handled = onSaveMacros(event); break;
        default: break;
    }
    return handled || CWindow::OnEvent(event);
}

// Find and replace.

std::string CTextWindow::GetMarkedString(int32_t limit) {
    TPtr<CStrList> lines = GetMarkedList();
    if (!lines || !lines->GotoHead() || limit <= 0) return std::string();
    std::string text = lines->StrItem();
    while (int32_t(text.size()) < limit && lines->GotoNext()) text += " " + lines->StrItem();
    std::string words;
    for (char c : text) {
        if (textSearchChar(c)) {
            words += c;
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    while (int32_t(words.size()) > limit) {
        const size_t blank = words.rfind(' ');
        // A first word longer than the limit has no blank to cut at: it is cut at the limit.
        words.resize(blank != std::string::npos && blank > 0 ? blank
                                                             : textCharStart(words, size_t(limit)));
    }
    return words;
}

bool CTextWindow::onFind(CEvent*) { return findWith(ED_FINDSTRING); }

bool CTextWindow::onReplace(CEvent*) { return findWith(ED_REPLACESTRING); }

bool CTextWindow::onAgain(CEvent*) {
    if (wrapText && theEditor) Edit(char(ED_REPEATFIND));
    return true;
}

bool CTextWindow::findWith(uint8_t command) {
    if (!wrapText || !theEditor) return true;
    theEditor->SetFindArg(GetMarkedString(kFindLimit).c_str());
    Edit(char(command));
    return true;
}

// Word wrap and macros.

bool CTextWindow::onToggleWrap(CEvent*) {
    if (!wrapText) return true;
    wrapText->Wrap(!wrapText->GetWrap());
    if (TPtr<CMenus> menus = GetMenus()) {
        menus->Check(WDE_TOGGLEWRAP, wrapText->GetWrap() ? cfChecked : cfUnchecked);
    }
    setCaption(theEditor && theEditor->IsRecording(), IsDirty());
    repaintAll();
    return true;
}

bool CTextWindow::onClearMacros(CEvent*) { return macroCommand(ED_CLEARMACROS); }
bool CTextWindow::onDefineMacro(CEvent*) { return macroCommand(ED_DEFINEMACRO); }
bool CTextWindow::onExecMacro(CEvent*) { return macroCommand(ED_EXECMACRO); }
bool CTextWindow::onLoadMacros(CEvent*) { return macroCommand(ED_LOADMACROS); }
bool CTextWindow::onPlayMacro(CEvent*) { return macroCommand(ED_PLAYMACRO); }
bool CTextWindow::onRecordMacro(CEvent*) { return macroCommand(ED_RECORDMACRO); }
bool CTextWindow::onSaveMacros(CEvent*) { return macroCommand(ED_SAVEMACROS); }

bool CTextWindow::macroCommand(uint8_t command) {
    Edit(char(command));
    return true;
}

// Saving.

bool CTextWindow::onSaveFile(CEvent*) {
    TPtr<CStrList> filters = new CStrList();
    filters->StrInsert("|Text file {*.txt}|*.txt", atTail);
    filters->StrInsert("|All files {*.*}|*.*", atTail);
    CDialogs dialogs;
    std::unique_ptr<char[]> path = dialogs.GetSaveFileNameA(this, textSaveTitle, filters);
    if (!path || !*path.get()) return true;
    uint32_t action = textReplace;
    uint32_t error = 0;
    if (FileExists(path.get(), error)) action = askReplaceOrAppend(path.get());
    if (action != textReplace && action != textAppend) return true;
    if (!writeFile(path.get(), action == textAppend)) {
        TPtr<CMessageBox> box = new CMessageBox(
            textBoxTitle, textFormat("Can't write %s.", path.get()).c_str(), textFailBox);
        box->Run();
        return true;
    }
    // Only a text that reached the disk whole is clean.
    if (wrapText) wrapText->SetDirty(false);
    setCaption(theEditor && theEditor->IsRecording(), false);
    return true;
}

uint32_t CTextWindow::askReplaceOrAppend(const char* path) {
    TPtr<CMessageBox> box =
        new CMessageBox(textBoxTitle, textFormat("%s exists.", path).c_str(), textExistsBox);
    TPtr<CButton> cancel =
        new CButton(box.Ptr(), new CRect(-8, -8, 0, 0), WDW_RELATIVE, "Cancel", textCancel, 0);
    TPtr<CButton> replace =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Replace", textReplace, 0);
    replace->SetRelative(TPtr<CWindow>(cancel.Ptr()));
    TPtr<CButton> append =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Append", textAppend, 0);
    append->SetRelative(TPtr<CWindow>(replace.Ptr()));
    return uint32_t(box->Run());
}

// Every line and the close must succeed; a file left half written is reported by the caller.
bool CTextWindow::writeFile(const char* path, bool append) {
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

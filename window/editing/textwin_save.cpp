// The text window's own commands: writing the text to a file, find, replace and find again with
// the marked text as the search argument, switching word wrap, and the keystroke-macro commands,
// which the editor carries out.
#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"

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

bool CTextWindow::onFind(CEvent*) { return findWith(ED_FINDSTRING); }

bool CTextWindow::onReplace(CEvent*) { return findWith(ED_REPLACESTRING); }

bool CTextWindow::onAgain(CEvent*) {
    if (wrapText && theEditor) Edit(char(ED_REPEATFIND));
    return true;
}

bool CTextWindow::findWith(uint8_t command) {
    if (setFindArg(kFindLimit)) Edit(char(command));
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
    // Only a text that reached the disk whole is clean.
    if (SaveLines(this, GetList()) && wrapText) {
        wrapText->SetDirty(false);
        setCaption(theEditor && theEditor->IsRecording(), false);
    }
    return true;
}

// The text window's commands: the dispatch of the view's find, replace, find again and
// keystroke-macro commands, its mouse timer, switching word wrap with the menu item's check, the
// edit items brought up to date as a menu opens, and writing the text to a file.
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
        case WDE_INITMENUPOPUP: handled = onInitMenuPopup(event); break;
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

// Word wrap and saving.

bool CTextWindow::onToggleWrap(CEvent*) {
    toggleWrap();
    if (TPtr<CMenus> menus = GetMenus()) {
        menus->Check(WDE_TOGGLEWRAP, Wrap() ? cfChecked : cfUnchecked);
    }
    return true;
}

bool CTextWindow::onInitMenuPopup(CEvent*) {
    updateMenus(MarkSelected());
    return true;
}

bool CTextWindow::onSaveFile(CEvent*) {
    saveFile();
    return true;
}

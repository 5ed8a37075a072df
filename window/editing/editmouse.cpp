// The edit field's own events: clear, cut, copy, paste, delete and select all, the right-button
// menu that raises them, the volume-name conversion of path fields, and marking with the mouse
// (click, drag with a 30 ms timer, double click).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/core/paths.h"
#include "base/core/prefixb.h"
#include "base/core/syslog.h"
#include "base/core/volmap.h"
#include "window/editing/caret.h"
#include "window/editing/editwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/menus/menu.h"
#include "window/system/windows/app.h"

namespace {

// The marking timer's period.
constexpr uint32_t editMouseTick = 30;

// A character in front of a path (a quote) that the conversion keeps in front.
bool editIsPathPrefix(char c) {
    return c && !std::isalnum(uint8_t(c)) && uint8_t(c) < 0x80 && c != ':' && c != '/' && c != '\\';
}

// Events that come and go while a menu is up.
bool editPassing(uint32_t code) {
    return code == WDE_PAINT || code == WDE_MOUSEMOVE || code == WDE_MOUSEENTER ||
           code == WDE_MOUSELEAVE || code == WDE_MOUSETIME;
}

}  // namespace

bool CEditWindow::OnEvent(CEvent* event) {
    bool handled = false;
    bool own = true;
    switch (event->What()) {
        case WDE_VOL2DRIVE: handled = onVol2Drive(event); break;
        case WDE_EDITCUT: handled = onEditCut(event); break;
        case WDE_EDITCOPY: handled = onEditCopy(event); break;
        case WDE_EDITPASTE: handled = onEditPaste(event); break;
        case WDE_EDITDELETE: handled = onEditDelete(event); break;
        case WDE_SELECTALL: handled = onSelectAll(event); break;
        case WDE_MOUSETIME: handled = onMouseTime(event); break;
        default: own = false; break;
    }
    // The right-button menu's set lives until the next event reaches the field after the
    // menu closed; painting and pointer moves are no such event.
    if (!menuTracking_ && !editPassing(event->What())) SetMenus(TPtr<CMenus>());
    if (own && handled) return true;
    return CWindow::OnEvent(event);
}

// Edit events.

bool CEditWindow::onEditClear(CEvent*) {
    CWindow::SetText("");
    curCol_ = newCol_ = 0;
    clearMark();
    iChar_ = 0;
    caretX_ = 4;
    if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretX_), 4);
    }
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
    return true;
}

bool CEditWindow::onEditCopy(CEvent*) {
    copyMark();
    return true;
}

bool CEditWindow::onEditCut(CEvent* event) {
    if (!onEditCopy(event)) return false;
    return onEditDelete(event);
}

bool CEditWindow::onEditDelete(CEvent*) {
    if (!markValid()) return true;
    removeMark(curCol_);
    newCol_ = curCol_;
    placeCaretX();
    clearMark();
    repaintNow();
    return true;
}

bool CEditWindow::onEditPaste(CEvent*) {
    if (pasteLine()) repaintNow();
    return true;
}

bool CEditWindow::onSelectAll(CEvent*) {
    if (textLength() == 0) return true;
    begMarkChar_ = 0;
    endMarkChar_ = int16_t(textLength());
    repaintNow();
    return true;
}

// A path "volume:rest" becomes the path under the volume's mount point; a path under a labelled
// mount point (or with a one-letter drive) becomes "volume:rest". A leading quote stays.
bool CEditWindow::onVol2Drive(CEvent*) {
    std::string copy = GetText();
    std::string prefix;
    if (!copy.empty() && editIsPathPrefix(copy[0])) {
        prefix = copy.substr(0, 1);
        copy.erase(0, 1);
    }
    char drive[sizeLine];
    GetDrive(drive, copy.c_str(), int16_t(sizeof drive));
    TPtr<CVolMap> map = TheVolMap();
    if (copy.empty() || !map) return false;
    std::string result;
    if (std::strlen(drive) > 1) {
        result = map->Vol2Drive(copy.c_str());
        if (result == copy) result.clear();
    } else {
        result = map->Drive2Vol(copy.c_str());
    }
    if (result.empty()) return false;
    const std::string text = prefix + result;
    if (text.size() > size_t(maxText)) return false;
    CWindow::SetText(text.c_str());
    repaintNow();
    return true;
}

// The right-button menu.

bool CEditWindow::onRMBDown(CEvent* event) {
    if (IsOpen() && editable_) CWindow::onRMBDown(event);
    return true;
}

bool CEditWindow::onRMBUp(CEvent* event) {
    if (!IsOpen() || !editable_) return true;
    CWindow::onRMBUp(event);
    const bool text = textLength() > 0;
    const bool block = markNonEmpty();
    CSystem* system = CSystem::GetInstance();
    const bool clip = system && !system->Clipboard()->ClipboardEmpty();
    TPtr<CMenu> popup = new CMenu("RMBMenu", WDM_POPUP, 0);
    auto add = [&](const char* name, uint32_t code, bool enabled) {
        popup->Append(
            new CMenuItem(this, code, name, 0, enabled ? efEnabled : efGrayed, cfUnchecked));
    };
    add("Clear", WDE_EDITCLEAR, text);
    add("-", 0, true);
    add("Cut", WDE_EDITCUT, block);
    add("Copy", WDE_EDITCOPY, block);
    add("Paste", WDE_EDITPASTE, clip);
    add("Delete", WDE_EDITDELETE, block);
    add("-", 0, true);
    add("Select All", WDE_SELECTALL, text);
    if (GetAttributes() & WDW_VOLUMEMENU) {
        add("-", 0, true);
        add("Volume <-> Drive", WDE_VOL2DRIVE, text);
    }
    TPtr<CMenus> menus = new CMenus();
    SetMenus(menus);
    TPtr<CPoint> place = event->GetPlace();
    menuTracking_ = true;
    menus->Open(this, popup, int16_t(place->X()), int16_t(place->Y()));
    menuTracking_ = false;
    return true;
}

// Mouse marking.

int16_t CEditWindow::whereMouseChar(int16_t x) {
    if (x < 0) return 0;
    const std::string text = GetText();
    const auto length = int32_t(text.size());
    for (int32_t at = iChar_; at < length;) {
        const int32_t next = charAfter(text, at);
        if (x <= widthBetween(iChar_, next) + 2) return int16_t(at);
        at = next;
    }
    return int16_t(length);
}

// The column under the point, the x held inside the field: marking does not scroll.
void CEditWindow::markBlock(TPtr<CPoint> point) {
    if (textLength() == 0) return;
    const int32_t wide = GetRect()->Wide();
    const auto x = int16_t(std::clamp<int32_t>(point->X(), 0, std::max(wide - 1, 0)));
    curCol_ = newCol_ = whereMouseChar(x);
    if (!anchorSet_) {
        anchorSet_ = true;
        anchorChar_ = curCol_;
        begMarkChar_ = endMarkChar_ = curCol_;
    } else if (curCol_ < anchorChar_) {
        begMarkChar_ = curCol_;
        endMarkChar_ = anchorChar_;
    } else if (curCol_ > anchorChar_) {
        begMarkChar_ = anchorChar_;
        endMarkChar_ = curCol_;
    }
    SysLog::Log('W', "CEditWindow::markBlock: <%s> %d,%d", GetTextPtr(), begMarkChar_,
                endMarkChar_);
    repaintNow();
}

bool CEditWindow::onLMBDown(CEvent* event) {
    if (!IsOpen() || !editable_) return true;
    mouseDown_ = true;
    anchorSet_ = false;
    const bool wasActive = IsActive();
    CWindow::onLMBDown(event);
    // The first click only activates the field.
    if (!wasActive) return true;
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    const int32_t wide = GetRect()->Wide();
    const auto x = int16_t(std::clamp<int32_t>(point->X(), 0, std::max(wide - 1, 0)));
    curCol_ = newCol_ = whereMouseChar(x);
    placeCaretX();
    if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretX_), 4);
    }
    clearMark();
    // Marking starts where the press was, however far the pointer has gone by the first tick.
    anchorSet_ = true;
    anchorChar_ = curCol_;
    Invalidate(TPtr<CRect>(), true);
    // A press while a timer runs (its release was lost) re-arms it.
    stopMarking();
    mouseDown_ = true;
    mouseTimer_ = new CTimer(this, WDE_MOUSETIME, 0, editMouseTick, timerEndless, 0, efEnabled);
    CApplication* app = CApplication::App();
    if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>())
        timers->InsertTimer(mouseTimer_);
    if (app) SetOldMouseFocus(app->SetMouseFocus(this));
    return true;
}

bool CEditWindow::onMouseTime(CEvent* event) {
    if (!editable_ || !mouseDown_) return true;
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    markBlock(point);
    placeCaretX();
    if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretX_), 4);
    }
    return true;
}

bool CEditWindow::onLMBUp(CEvent* event) {
    if (!IsOpen() || !editable_) return true;
    CWindow::onLMBUp(event);
    mouseDown_ = false;
    if (!mouseTimer_) return true;
    SysLog::Log('W', "CEditWindow::onLMBUp: <%s> %d, %d", GetTextPtr(), begMarkChar_, endMarkChar_);
    if (begMarkChar_ == endMarkChar_) clearMark();
    stopMarking();
    return true;
}

void CEditWindow::stopMarking() {
    mouseDown_ = false;
    if (!mouseTimer_) return;
    CApplication* app = CApplication::App();
    if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>()) {
        timers->RemoveTimer(mouseTimer_, true);
    }
    mouseTimer_ = nullptr;
    if (app && app->GetMouseFocus() == this) app->SetMouseFocus(GetOldMouseFocus());
}

bool CEditWindow::onLMBDblClk(CEvent*) {
    if (!IsOpen() || !editable_) return true;
    const int32_t length = textLength();
    if (begMarkChar_ != 0) {
        begMarkChar_ = 0;
        endMarkChar_ = int16_t(length);
    } else if (endMarkChar_ == length) {
        clearMark();
    }
    curCol_ = newCol_ = int16_t(length);
    followCaret();
    if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretX_), 4);
    }
    repaintNow();
    return true;
}

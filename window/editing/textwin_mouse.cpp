// The text window's mouse: the buttons and the double click with the notifications they send,
// the mark type, marking on a 30 ms application timer that holds the mouse and also scrolls at
// the top and bottom edges, the pointer's notifications, and the window's part in drags: the
// drag of its marked lines, and its coming up and scrolling under a drag that rests over it.
#include <cstdlib>

#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"

namespace {

constexpr uint32_t textMouseTick = 30;
// How far the pointer moves from the press before a mark begins.
constexpr int32_t textMarkSlop = 3;
// Under a resting drag the window scrolls at every step within textDragEdge pixels of an edge,
// at every third within textDragBand.
constexpr int32_t textDragEdge = 10;
constexpr int32_t textDragBand = 40;

void* textWord(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

// ---- marking ----

bool CTextWindow::CmMarkType() {
    markByWord = !markByWord;
    if (TPtr<CMenus> menus = GetMenus()) {
        menus->Check(WDE_MARKTYPE, markByWord ? cfChecked : cfUnchecked);
    }
    return markByWord;
}

bool CTextWindow::onLMBDown(CEvent* event) {
    CWindow::onLMBDown(event);
    return pressButton(event, false);
}

bool CTextWindow::onRMBDown(CEvent* event) {
    CWindow::onRMBDown(event);
    return pressButton(event, true);
}

// A right press, or one with the right button held, drags without data.
bool CTextWindow::pressButton(CEvent* event, bool right) {
    if (!wrapText) return true;
    (right ? rmbDown : lmbDown) = true;
    const TPtr<CPoint> screen = event->GetPlace();
    pressAt(textPoint(screen), screen, right, right || (event->GetMods() & WDK_RBUTTON));
    return true;
}

void CTextWindow::startMouseTimer() {
    // A press whose release never came (the pointer left during a capture) leaves a timer:
    // it goes before a new one comes.
    stopMouseTimer();
    CApplication* app = CApplication::App();
    mouseTimer = new CTimer(this, WDE_TEXTMOUSETIME, 0, textMouseTick, timerEndless, 0, efEnabled);
    if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>()) {
        timers->InsertTimer(mouseTimer);
    }
    if (app) SetOldMouseFocus(app->SetMouseFocus(this));
}

void CTextWindow::stopMouseTimer() {
    CApplication* app = CApplication::App();
    if (mouseTimer) {
        if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>()) {
            timers->RemoveTimer(mouseTimer, true);
        }
        mouseTimer = nullptr;
    }
    if (app && app->GetMouseFocus() == this) app->SetMouseFocus(GetOldMouseFocus());
}

// The marking step scrolls by a line while the pointer is in the band at the top or bottom edge.
bool CTextWindow::onMouseTime(CEvent* event) {
    if (!wrapText || !theEditor) return true;
    if (!lmbDown && !rmbDown) return false;
    TPtr<CPoint> point = textPoint(event->GetPlace());
    markTick(point, textMarkSlop);
    if (point->Y() > scrollBand && point->Y() >= clientHigh - scrollBand) {
        scrollVertical(1);
    } else if (point->Y() <= scrollBand) {
        scrollVertical(-1);
    }
    return true;
}

bool CTextWindow::onLMBUp(CEvent* event) { return releaseButton(event, false); }

bool CTextWindow::onRMBUp(CEvent* event) { return releaseButton(event, true); }

bool CTextWindow::releaseButton(CEvent* event, bool right) {
    if (CApplication* app = CApplication::App()) app->StopDrag(dsCancel);
    if (!wrapText) return true;
    releaseAt(textPoint(event->GetPlace()), right);
    CNotify notice(this, event->GetPlace(), wrapText.Ptr(), textWord(GetUserWord()), 0);
    CEvent::Send(Owner(), this, right ? WDE_NRMBUP : WDE_NLMBUP, &notice, uintptr_t(&notice));
    return true;
}

bool CTextWindow::onLMBDblClk(CEvent* event) {
    if (!wrapText || !theEditor) return true;
    markWordAt(textPoint(event->GetPlace()));
    notify(WDS_LMBDBLCLK, WDE_NDBLCLK, nullptr, nullptr);
    repaint(TPtr<CRect>(), false);
    return true;
}

bool CTextWindow::onMouseEnter(CEvent*) {
    notify(WDS_MOUSEENTER, WDE_NMOUSEENTER, textWord(GetUserWord()), nullptr);
    return true;
}

bool CTextWindow::onMouseLeave(CEvent*) {
    notify(WDS_MOUSELEAVE, WDE_NMOUSELEAVE, textWord(GetUserWord()), nullptr);
    return true;
}

// ---- drags ----

void CTextWindow::beginDrag(TPtr<CPoint> screen, bool right) {
    TPtr<CStrList> data;
    if (!right) {
        data = new CStrList();
        data->StrInsert("T", atTail);
        if (TPtr<CStrList> marked = GetMarkedList()) {
            for (bool more = marked->GotoHead(); more; more = marked->GotoNext()) {
                data->StrInsert(marked->StrItemPtr(), atTail);
            }
        }
    }
    CApplication* app = CApplication::App();
    if (!app) return;
    app->BeginDrag(this, Parent(), screen, TPtr<CAtom>(data.Ptr()), aDropTarget::dropKind, right,
                   TPtr<CImage>(), dragLabel().c_str(), GetFont());
}

void CTextWindow::dragRests(TPtr<CDragInfo> info, int32_t y, int32_t line) {
    if (!IsActive()) raiseHost(info);
    const bool third = hoverTicks % 3 == 0;
    const int32_t last = wrapText->GetLineNr();
    int32_t lines = 0;
    if (line > 1 && (y <= textDragEdge || (y <= textDragBand && third))) {
        lines = -1;
    } else if (line < last &&
               (y >= clientHigh - textDragEdge || (y >= clientHigh - textDragBand && third))) {
        lines = 1;
    }
    if (!lines) return;
    aDragCursor* cursor = info->GetCursor();
    cursor->Hide();
    scrollVertical(lines);
    cursor->Show(info->GetPoint());
}

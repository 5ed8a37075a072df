// The editor widget's mouse: the first click that only focuses it, the buttons, marking on the
// widget timer's ticks with scrolling past the text's top and bottom, the double click, the
// cursor, and the widget's part in drags: the drag of its marked display lines, and its window
// brought up under a drag that rests over it.
#include <algorithm>

#include "base/core/assert.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/droptarget.h"
#include "window/xul/formwind.h"
#include "window/xul/weditor.h"

namespace {

constexpr uint32_t weMouseTick = 30;

}  // namespace

bool CWEditor::mouseInOpen(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return true;
    const std::string text = wrapText->StrItem();
    const int32_t column = whereMouseChar(line, x);
    return column >= int32_t(text.size()) || uint8_t(text[size_t(column)]) <= 32;
}

CWEditor* CWEditor::CmMarkType() {
    markByWord = !markByWord;
    return this;
}

// ---- the buttons ----

void CWEditor::onLMBDown(CMouseEvent* event) { pressButton(event, false); }

void CWEditor::onRMBDown(CMouseEvent* event) {
    if (debugOn()) return CWidget::onRMBDown(event);
    pressButton(event, true);
}

bool CWEditor::pressButton(CMouseEvent* event, bool right) {
    if (!editable || !wrapText || !theEditor) return false;
    (right ? rmbDown : lmbDown) = true;
    if (!right && !active) {
        // The first click only focuses the editor.
        focusPress = true;
        if (CFormWindow* form = FormWindow()) form->SetKeyFocus(this);
        return true;
    }
    focusPress = false;
    const TPtr<CPoint> screen = new CPoint(event->ScreenX(), event->ScreenY());
    pressAt(textPoint(screen), screen, right, right);
    return true;
}

// The anchor's press repaints the editor.
void CWEditor::holdMouse() {
    repaint(TPtr<CRect>(), false);
    if (CFormWindow* form = FormWindow()) form->HoldMouse(this);
    startMouseTimer();
}

void CWEditor::releaseMouse() {
    stopMouseTimer();
    if (CFormWindow* form = FormWindow()) form->ReleaseMouse(this);
}

void CWEditor::startMouseTimer() {
    stopMouseTimer();
    CWTimers* timers = CWTimers::TheWTimers();
    if (!timers) return;
    mouseTimer =
        new CWTimer(this, evtWidgetTimer, nullptr, weMouseTick, wtimerEndless, 0, efEnabled);
    timers->InsertTimer(mouseTimer);
}

void CWEditor::stopMouseTimer() {
    if (mouseTimer) {
        if (CWTimers* timers = CWTimers::TheWTimers()) timers->RemoveTimer(mouseTimer, false);
        mouseTimer = nullptr;
    }
}

void CWEditor::scrollLines(int32_t lines) {
    const int32_t first = topLine();
    const int32_t wanted = std::clamp(first + lines, 1, std::max(wrapText->GetLineNr(), 1));
    if (wanted == first) return;
    topLine(wanted);
    repaint(TPtr<CRect>(), false);
}

// The mark begins once the mouse has moved scrollBand pixels from the press; the mouse above or
// below the text scrolls it a line at every tick while something is marked.
void CWEditor::onMouseTime(CDOMEvent*) {
    if (!wrapText || !theEditor || (!lmbDown && !rmbDown)) return;
    TPtr<CPoint> point = textPoint(System::GetMousePos());
    const int32_t scroll = point->Y() < 0 ? -1 : point->Y() >= clientHigh ? 1 : 0;
    markTick(point, scrollBand - 1);
    if (scroll != 0 && MarkSelected()) scrollLines(scroll);
}

void CWEditor::onLMBUp(CMouseEvent* event) { releaseButton(event, false); }

void CWEditor::onRMBUp(CMouseEvent* event) {
    if (debugOn()) return CWidget::onRMBUp(event);
    releaseButton(event, true);
}

void CWEditor::releaseButton(CMouseEvent* event, bool right) {
    if (CApplication* app = CApplication::App()) app->StopDrag(dsCancel);
    if (!editable || !wrapText) return;
    if (!right && focusPress) {
        focusPress = false;
        lmbDown = false;
        return;
    }
    releaseAt(textPoint(new CPoint(event->ScreenX(), event->ScreenY())), right);
}

void CWEditor::onLMBDblClk(CDOMEvent*) {
    if (!editable || !wrapText || !theEditor) return;
    markWordAt(textPoint(System::GetMousePos()));
    repaint(TPtr<CRect>(), false);
}

void CWEditor::onClick(CDOMEvent* event) {
    if (static_cast<CUIEvent*>(event)->Detail() != 2) return;
    if (editable && active) repaint(TPtr<CRect>(), false);
}

void CWEditor::onMouseMove(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}

void CWEditor::onMouseOver(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}

// ---- drags ----

void CWEditor::beginDrag(TPtr<CPoint> screen, bool right) {
    TPtr<CStrList> data;
    if (!right) {
        data = new CStrList();
        data->StrInsert("T", atTail);
        for (int32_t line = begMarkLine; line <= endMarkLine; ++line) {
            if (!wrapText->GotoItem(line)) break;
            const std::string text = wrapText->StrItem();
            const auto size = int32_t(text.size());
            const int32_t from = line == begMarkLine ? std::clamp(begMarkChar, 0, size) : 0;
            const int32_t to = line == endMarkLine ? std::clamp(endMarkChar, from, size) : size;
            data->StrInsert(text.substr(size_t(from), size_t(to - from)).c_str(), atTail);
        }
    }
    dragData = data.Ptr();
    CApplication* app = CApplication::App();
    if (!app) return;
    TPtr<CPoint> start = new CPoint(screen);
    window->ScreenToClient(start);
    app->BeginDrag(window, window, start, TPtr<CAtom>(data.Ptr()), aDropTarget::dropKind, right,
                   TPtr<CImage>(), dragLabel().c_str(), font);
}

void CWEditor::dragRests(TPtr<CDragInfo> info, int32_t, int32_t) {
    if (!active) raiseHost(info);
}

// The editor widget's mouse: hit tests, marking by characters or words on the widget timer's
// ticks with scrolling past the text's top and bottom, the marked text out (lists, strings,
// blocks, cuts, the clipboard, drags) and in (paste, drops).
#include <algorithm>
#include <cstdio>

#include "base/core/assert.h"
#include "base/core/console.h"
#include "platform/gui/input.h"
#include "platform/os/debugout.h"
#include "window/editing/caret.h"
#include "window/editing/textmeasure.h"
#include "window/editing/textwin.h"
#include "window/system/controls/dialog.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"
#include "window/xul/formwind.h"
#include "window/xul/weditor.h"

namespace {

constexpr uint32_t weMouseTick = 30;
// Cursor kinds of the drag picture.
constexpr int16_t weDropText = 3;
constexpr int16_t weDropRefused = 4;
// A drag that rests this many steps over an inactive editor brings its window up.
constexpr int16_t weDragRest = 5;
// Hit tests look no further than this many bytes past the first shown column: no widget is
// wide enough to show more, and the font's widths stay within their 16 bits.
constexpr int32_t weHitReach = 4096;

// The drag picture while it is shown; a drag from another program has none.
aDragCursor* weDragPicture(const TPtr<CDragInfo>& info) {
    aDragCursor* cursor = info->GetCursor();
    return cursor && cursor->IsShown() ? cursor : nullptr;
}

}  // namespace

// ---- hit tests ----

TPtr<CPoint> CWEditor::textPoint(TPtr<CPoint> screen) {
    TPtr<CPoint> point = new CPoint(screen);
    window->ScreenToClient(point);
    point->Set(point->X() - left, point->Y() - top - kTopMargin);
    return point;
}

int32_t CWEditor::whereMouseLine(int32_t y) {
    TL_ASSERT_AS(wrapText, "wrapText");
    const int32_t first = topLine();
    if (delY <= 0 || y <= 0) return first;
    return std::max(first, std::min(first + y / delY, wrapText->GetLineNr()));
}

// Measured from the first shown column, where painting starts the text.
int32_t CWEditor::whereMouseChar(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (x <= 0 || line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return 0;
    const std::string text = wrapText->StrItem();
    const auto size = int32_t(text.size());
    if (firstChar >= size) return size;
    const int32_t reach = std::min(size, firstChar + weHitReach);
    const std::vector<int32_t> starts = textmeasure::CharStarts(text, firstChar, reach);
    const size_t k = textmeasure::FirstPassing(starts.size(), [&](size_t i) {
        const int32_t end = textmeasure::CharAfter(text, starts[i]);
        return textmeasure::Width(font, text, firstChar, end) -
                   textmeasure::Width(font, text, starts[i], end) / 2 + kMargin >=
               x;
    });
    return k < starts.size() ? starts[k] : reach;
}

bool CWEditor::mouseInOpen(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return true;
    const std::string text = wrapText->StrItem();
    const int32_t column = whereMouseChar(line, x);
    return column >= int32_t(text.size()) || uint8_t(text[size_t(column)]) <= 32;
}

// ---- the mark ----

bool CWEditor::ClearMark() {
    markAnchor = new CPoint(-1, -1);
    return clearMarkFields();
}

CWEditor* CWEditor::CmMarkType() {
    markByWord = !markByWord;
    return this;
}

void CWEditor::markBlock(TPtr<CPoint> point, bool byWord, bool fresh) {
    TL_ASSERT_AS(wrapText, "wrapText");
    window->UpdateWindow();
    markAt(point, byWord, fresh, wide, pageHigh);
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
    CFormWindow* form = FormWindow();
    if (!right && !active) {
        // The first click only focuses the editor.
        focusPress = true;
        if (form) form->SetKeyFocus(this);
        return true;
    }
    focusPress = false;
    if (imOpen && editOk() && ownsCaret()) CCaret::GetInstance()->HideCaret();
    TPtr<CPoint> point = textPoint(new CPoint(event->ScreenX(), event->ScreenY()));
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    if (InBlock(line, column)) {
        // This press began no mark: its release clears the mark unless a drop happens.
        if (!right) markStarted = false;
        if (!MouseDragAllowed()) return true;
        beginDrag(event, right);
        return true;
    }
    if (MarkSelected()) {
        ClearMark();
        invalidate(true);
    }
    markStarted = true;
    markAnchor = new CPoint(point);
    invalidate(false);
    if (form) form->HoldMouse(this);
    startMouseTimer();
    return true;
}

// The marked display lines as drag data, tagged "T"; a right-button drag carries none.
void CWEditor::beginDrag(CMouseEvent* event, bool right) {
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
    TPtr<CPoint> start = new CPoint(event->ScreenX(), event->ScreenY());
    window->ScreenToClient(start);
    app->BeginDrag(window, window, start, TPtr<CAtom>(data.Ptr()), aDropTarget::dropKind, right,
                   TPtr<CImage>(), dragLabel().c_str(), font);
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
    invalidate(false);
}

void CWEditor::onMouseTime(CDOMEvent*) {
    if (!wrapText || !theEditor || (!lmbDown && !rmbDown)) return;
    TPtr<CPoint> point = textPoint(System::GetMousePos());
    // The mouse above or below the text scrolls it a line at every tick.
    const int32_t scroll = point->Y() < 0 ? -1 : point->Y() >= pageHigh ? 1 : 0;
    if (MarkSelected()) {
        markBlock(new CPoint(point), markByWord, false);
        doMarkedWord();
        invalidate(false);
    } else if (markAnchor->X() >= 0 && markAnchor->Y() >= 0 &&
               (std::abs(point->X() - markAnchor->X()) >= scrollBand ||
                std::abs(point->Y() - markAnchor->Y()) >= scrollBand)) {
        // The mark begins where the press was, and reaches the mouse at once.
        markBlock(new CPoint(markAnchor), markByWord, true);
        markBlock(new CPoint(point), markByWord, false);
        doMarkedWord();
        invalidate(false);
    }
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
    TPtr<CPoint> point = textPoint(new CPoint(event->ScreenX(), event->ScreenY()));
    if (!markStarted) {
        ClearMark();
        invalidate(true);
    }
    if (theEditor) {
        const int32_t line = whereMouseLine(point->Y());
        where->SetPoint(whereMouseChar(line, point->X()), line - topLine());
        theEditor->Where(where);
        PlaceCaret();
        caretPixel->SetPoint(caretX(where->Y(), where->X()), (where->Y() - topLine()) * delY);
        moveCaret();
        if (imOpen && editOk() && ownsCaret()) CCaret::GetInstance()->ShowCaret();
    }
    (right ? rmbDown : lmbDown) = false;
    stopMouseTimer();
    if (CFormWindow* form = FormWindow()) form->ReleaseMouse(this);
}

void CWEditor::onLMBDblClk(CDOMEvent*) {
    if (!editable || !wrapText || !theEditor) return;
    ClearMark();
    markBlock(textPoint(System::GetMousePos()), true, true);
    if (!hiliteWord.empty()) theEditor->SetFindArg(hiliteWord.c_str());
    invalidate(false);
}

void CWEditor::onClick(CDOMEvent* event) {
    if (static_cast<CUIEvent*>(event)->Detail() != 2) return;
    if (editable && active) invalidate(false);
}

void CWEditor::onMouseMove(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}

void CWEditor::onMouseOver(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}

// The caret's x at a column of a display line, the text shown from the first shown column.
int32_t CWEditor::caretX(int32_t line, int32_t column) {
    if (column <= firstChar || !wrapText->GotoItem(line)) return kMargin;
    const std::string text = wrapText->StrItem();
    const int32_t end = std::min(column, std::min(int32_t(text.size()), firstChar + weHitReach));
    return kMargin + textmeasure::Width(font, text, firstChar, end);
}

// ---- the clipboard ----

bool CWEditor::onEditCut(CEvent*) {
    if (cutToClipboard()) invalidate(true);
    return true;
}

bool CWEditor::onEditCopy(CEvent*) {
    copyToClipboard();
    return true;
}

bool CWEditor::onEditPaste(CEvent*) {
    if (pasteFromClipboard()) invalidate(true);
    return true;
}

bool CWEditor::onEditClear(CEvent*) { return true; }

bool CWEditor::onEditUndo(CEvent*) {
    undoBox();
    return true;
}

// ---- drag and drop ----

bool CWEditor::Dragging(TPtr<CDragInfo> info, DragState state) {
    if (!info || !info->GetPoint() || !wrapText || delY <= 0) return false;
    TPtr<CPoint> point = textPoint(info->GetPoint());
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    switch (state) {
        case dsBegin: dragOverCount = 0; return true;
        case dsOver: return dragEnterItem(info, point, line, column);
        case dsLeave:
            if (info->GetTarget() == window) return true;
            dragOverCount = 0;
            return true;
        case dsDrop: return dragEnd(info, point, line, column);
        case dsCancel: return true;
        default: return false;
    }
}

bool CWEditor::dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint>, int32_t line, int32_t column) {
    aDragCursor* cursor = weDragPicture(info);
    if (!cursor) return false;
    if (!editOk()) {
        cursor->SetCursor(weDropRefused);
        return false;
    }
    if (info->GetTarget() != window) dragOverCount = 0;
    if (dragOverCount > weDragRest && !active) {
        cursor->Hide();
        System::PullWindowToTop(window->GetWindowPtr());
        window->UpdateWindow();
        cursor->Show(info->GetPoint());
    }
    ++dragOverCount;
    if (InBlock(line, column)) {
        cursor->SetCursor(weDropRefused);
        return false;
    }
    cursor->SetCursor(weDropText);
    return true;
}

bool CWEditor::dragEnd(TPtr<CDragInfo> info, TPtr<CPoint>, int32_t line, int32_t column) {
    if (!editOk() || InBlock(line, column)) return false;
    // Data from another program that is no list of lines is refused before anything moves.
    TPtr<CAtom> data = info->GetData();
    if (info->GetSender() == dragFromOutside && (!data || !data->Isa(iStrList))) return false;
    where->SetPoint(column, line);
    caretPixel->SetPoint(caretX(line, column), (line - topLine()) * delY);
    moveCaret();
    // The editor's own drag is known by its data, as its sender is the form window.
    TPtr<CStrList> lines = droppedLines(info, dragData && info->GetData() == dragData);
    if (!lines || lines->IsEmpty()) return false;
    insertList(*lines);
    invalidate(true);
    return true;
}

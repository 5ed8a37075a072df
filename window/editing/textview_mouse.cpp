// The view's mouse: hit tests of text points, a press that anchors a mark or begins a drag, the
// marking ticks while a button is held, the release that places the caret, double-click word
// marking, and a drag over the view and its drop.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/core/assert.h"
#include "window/editing/caret.h"
#include "window/editing/textmeasure.h"
#include "window/editing/textview.h"
#include "window/system/events/system.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"
#include "window/system/windows/window.h"

namespace {

// Cursor kinds of the drag picture.
constexpr int16_t mouseDropText = 3;
constexpr int16_t mouseDropRefused = 4;
// A drag that rests more than this many steps over the view gives the host its say.
constexpr int16_t mouseDragRest = 5;

// The drag picture while it is shown; a drag from another program has none.
aDragCursor* mouseDragPicture(const TPtr<CDragInfo>& info) {
    aDragCursor* cursor = info->GetCursor();
    return cursor && cursor->IsShown() ? cursor : nullptr;
}

}  // namespace

// ---- hit tests ----

int32_t CTextView::whereMouseLine(int32_t y) {
    TL_ASSERT_AS(wrapText, "wrapText");
    const int32_t first = topLine();
    if (delY <= 0 || y <= 0) return first;
    return std::max(first, std::min(first + y / delY, wrapText->GetLineNr()));
}

// Measured from the first shown column, where painting starts the text.
int32_t CTextView::whereMouseChar(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (x <= 0 || line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return 0;
    const std::string text = wrapText->StrItem();
    const auto size = int32_t(text.size());
    if (leftCol >= size) return size;
    const int32_t reach = std::min(size, leftCol + kHitReach);
    const TPtr<CFont> font = textFont();
    const std::vector<int32_t> starts = textmeasure::CharStarts(text, leftCol, reach);
    // The test grows with the column: the first character that passes it is found by halves.
    const size_t k = textmeasure::FirstPassing(starts.size(), [&](size_t i) {
        const int32_t end = textmeasure::CharAfter(text, starts[i]);
        return textmeasure::Width(font, text, leftCol, end) -
                   textmeasure::Width(font, text, starts[i], end) / 2 + kMargin >=
               x;
    });
    return k < starts.size() ? starts[k] : reach;
}

// ---- marking ----

void CTextView::pressAt(TPtr<CPoint> point, TPtr<CPoint> screen, bool right, bool dragRight) {
    if (caretOurs()) CCaret::GetInstance()->HideCaret();
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    if (InBlock(line, column)) {
        // This press began no mark: its release clears the mark unless a drop happens.
        if (!right) marking = false;
        if (MouseDragAllowed()) beginDrag(screen, dragRight);
        return;
    }
    if (MarkSelected()) {
        ClearMark();
        repaint(TPtr<CRect>(), true);
    }
    marking = true;
    anchor = new CPoint(point);
    holdMouse();
}

void CTextView::markTick(TPtr<CPoint> point, int32_t slop) {
    if (MarkSelected()) {
        markBlock(point, markByWord, false);
    } else if (anchor->X() >= 0 && anchor->Y() >= 0 &&
               (std::abs(point->X() - anchor->X()) > slop ||
                std::abs(point->Y() - anchor->Y()) > slop)) {
        // The mark begins where the press was, and reaches the pointer at once.
        markBlock(new CPoint(anchor), markByWord, true);
        markBlock(new CPoint(point), markByWord, false);
    } else {
        return;
    }
    doMarkedWord();
    repaint(TPtr<CRect>(), false);
}

void CTextView::releaseAt(TPtr<CPoint> point, bool right) {
    if (!marking) {
        ClearMark();
        repaint(TPtr<CRect>(), true);
    }
    if (theEditor) {
        const int32_t line = whereMouseLine(point->Y());
        where->SetPoint(whereMouseChar(line, point->X()), line - topLine());
        theEditor->Where(where);
        PlaceCaret();
        showCaret();
    }
    (right ? rmbDown : lmbDown) = false;
    releaseMouse();
}

void CTextView::endMarking() {
    lmbDown = rmbDown = false;
    releaseMouse();
}

void CTextView::markWordAt(TPtr<CPoint> point) {
    ClearMark();
    markBlock(point, true, true);
    if (!hiliteWord.empty()) theEditor->SetFindArg(hiliteWord.c_str());
}

// ---- drag and drop ----

bool CTextView::Dragging(TPtr<CDragInfo> info, DragState state) {
    if (!info) return false;
    TL_ASSERT_AS(info->GetPoint(), "where");
    if (!wrapText || delY <= 0) return false;
    TPtr<CPoint> point = textPoint(info->GetPoint());
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    switch (state) {
        case dsBegin: hoverTicks = 0; return true;
        case dsOver: return dragEnterItem(info, point, line, column);
        case dsLeave:
            if (info->GetTarget() == hostWindow()) return true;
            hoverTicks = 0;
            return true;
        case dsDrop: return dragEnd(info, line, column);
        case dsCancel: return true;
        default: return false;
    }
}

bool CTextView::dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line,
                              int32_t column) {
    aDragCursor* cursor = mouseDragPicture(info);
    if (!cursor) return false;
    if (!editOk()) {
        cursor->SetCursor(mouseDropRefused);
        return false;
    }
    if (info->GetTarget() != hostWindow()) hoverTicks = 0;
    if (hoverTicks > mouseDragRest) dragRests(info, point->Y(), line);
    ++hoverTicks;
    if (InBlock(line, column)) {
        cursor->SetCursor(mouseDropRefused);
        return false;
    }
    cursor->SetCursor(mouseDropText);
    return true;
}

void CTextView::raiseHost(TPtr<CDragInfo> info) {
    aDragCursor* cursor = mouseDragPicture(info);
    CWindow* host = hostWindow();
    cursor->Hide();
    System::PullWindowToTop(host->GetWindowPtr());
    host->UpdateWindow();
    cursor->Show(info->GetPoint());
}

bool CTextView::dragEnd(TPtr<CDragInfo> info, int32_t line, int32_t column) {
    if (!editOk() || InBlock(line, column)) return false;
    // Data from another program that is no list of lines is refused before anything moves.
    TPtr<CAtom> data = info->GetData();
    if (info->GetSender() == dragFromOutside && (!data || !data->Isa(iStrList))) return false;
    where->SetPoint(column, line);
    caretPos->SetPoint(caretX(line, column), (line - topLine()) * delY);
    moveCaret();
    TPtr<CStrList> lines = droppedLines(info, ownDrag(info));
    if (!lines || lines->IsEmpty()) return false;
    insertList(*lines);
    showStatus(true);
    repaint(TPtr<CRect>(), true);
    return true;
}

// The text window's mouse: hit tests of pointer positions, marking with either button by
// characters or by whole words on a 30 ms timer that also scrolls at the top and bottom edges,
// double-click word marking and the highlight word, the pointer notifications, and drag and
// drop of marked text within a window, between text windows and from other programs.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/core/assert.h"
#include "base/core/console.h"
#include "platform/gui/input.h"
#include "platform/os/debugout.h"
#include "window/editing/caret.h"
#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/windows/app.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/draginfo.h"
#include "window/system/windows/droptarget.h"

namespace {

constexpr uint32_t textMouseTick = 30;
// How far the pointer moves from the press before a mark begins.
constexpr int32_t textMarkSlop = 3;
// Cursor kinds of the drag picture.
constexpr int16_t textDropText = 3;
constexpr int16_t textDropRefused = 4;
// A drag that rests this many steps over the window brings it up and scrolls at its edges:
// every step within textDragEdge pixels of an edge, every third within textDragBand.
constexpr int16_t textDragRest = 5;
constexpr int32_t textDragEdge = 10;
constexpr int32_t textDragBand = 40;
// Hit tests look no further than this many bytes past the first shown column: no window is
// wide enough to show more, and the font's widths stay within their 16 bits.
constexpr int32_t textHitReach = 4096;

bool textFollowByte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// The end of the character that begins at byte at.
int32_t textCharEnd(const std::string& text, int32_t at) {
    const auto size = int32_t(text.size());
    int32_t end = at + 1;
    while (end < size && textFollowByte(text[size_t(end)])) ++end;
    return end;
}

// The drag picture while it is shown; a drag from another program has none.
aDragCursor* textDragPicture(const TPtr<CDragInfo>& info) {
    aDragCursor* cursor = info->GetCursor();
    return cursor && cursor->IsShown() ? cursor : nullptr;
}

void* textWord(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

// Hit tests.

int32_t CTextWindow::whereMouseLine(int32_t y) {
    TL_ASSERT_AS(wrapText, "wrapText");
    TL_ASSERT_AS(delY, "delY");
    const int32_t top = topLine();
    const int32_t line = std::min(top + y / delY, wrapText->GetLineNr());
    return std::max(line, top);
}

// The column before the character whose right half holds x. Measured from the first shown
// column, where painting starts the text.
int32_t CTextWindow::whereMouseChar(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (x <= 0 || line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return 0;
    const std::string text = wrapText->StrItem();
    const auto size = int32_t(text.size());
    if (leftCol >= size) return size;
    const int32_t reach = std::min(size, leftCol + textHitReach);
    std::vector<int32_t> starts;
    for (int32_t at = leftCol; at < reach; at = textCharEnd(text, at)) starts.push_back(at);
    TPtr<CFont> font = GetFont();
    const char* shown = text.c_str() + leftCol;
    auto width = [&](int32_t from, int32_t to) {
        return int32_t(font->GetTextWide(shown + (from - leftCol), int16_t(to - from)));
    };
    // The test grows with the column: the first character that passes it is found by halves.
    auto passes = [&](size_t k) {
        const int32_t end = textCharEnd(text, starts[k]);
        return width(leftCol, end) - width(starts[k], end) / 2 + kMargin >= x;
    };
    size_t low = 0;
    size_t high = starts.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (passes(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low < starts.size() ? starts[low] : reach;
}

// The mark.

bool CTextWindow::CmMarkType() {
    markByWord = !markByWord;
    if (TPtr<CMenus> menus = GetMenus()) {
        menus->Check(WDE_MARKTYPE, markByWord ? cfChecked : cfUnchecked);
    }
    return markByWord;
}

void CTextWindow::markBlock(TPtr<CPoint> point, bool byWord, bool start) {
    TL_ASSERT_AS(wrapText, "wrapText");
    UpdateWindow();
    markAt(point, byWord, start, clientWide, clientHigh);
}

// Buttons.

bool CTextWindow::onLMBDown(CEvent* event) {
    CWindow::onLMBDown(event);
    return pressButton(event, false);
}

bool CTextWindow::onRMBDown(CEvent* event) {
    CWindow::onRMBDown(event);
    return pressButton(event, true);
}

bool CTextWindow::pressButton(CEvent* event, bool right) {
    if (!wrapText) return true;
    (right ? rmbDown : lmbDown) = true;
    if (IsOpen() && editOk()) {
        if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
            caret->HideCaret();
        }
    }
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    if (InBlock(line, column)) {
        // This press began no mark: its release clears the mark unless a drop happens.
        if (!right) marking = false;
        if (!MouseDragAllowed()) return true;
        return beginDrag(event, point, right || (event->GetMods() & WDK_RBUTTON));
    }
    if (MarkSelected()) {
        ClearMark();
        repaintNow();
    }
    marking = true;
    anchor = new CPoint(point);
    startMouseTimer();
    return true;
}

// The marked text as drag data: "T" and the raw lines, so that wrapped text keeps its lines.
bool CTextWindow::beginDrag(CEvent* event, TPtr<CPoint> point, bool right) {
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
    dragStart = new CPoint(point);
    CApplication* app = CApplication::App();
    if (!app) return true;
    app->BeginDrag(this, Parent(), event->GetPlace(), TPtr<CAtom>(data.Ptr()),
                   aDropTarget::dropKind, right, TPtr<CImage>(), dragLabel().c_str(), GetFont());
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

bool CTextWindow::onMouseTime(CEvent* event) {
    if (!wrapText || !theEditor) return true;
    if (!lmbDown && !rmbDown) return false;
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    if (MarkSelected()) {
        markBlock(point, markByWord, false);
        doMarkedWord();
        repaintAll();
    } else if (anchor && anchor->X() >= 0 && anchor->Y() >= 0 &&
               (std::abs(point->X() - anchor->X()) > textMarkSlop ||
                std::abs(point->Y() - anchor->Y()) > textMarkSlop)) {
        // The mark begins where the press was, and reaches the pointer at once.
        markBlock(new CPoint(anchor), markByWord, true);
        markBlock(new CPoint(point), markByWord, false);
        doMarkedWord();
        repaintAll();
    }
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
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    if (!marking) {
        ClearMark();
        repaintNow();
    }
    CCaret* caret = CCaret::GetInstance();
    const bool showing = IsOpen() && editOk() && caret && caret->GetUser() == this;
    if (theEditor) {
        const int32_t line = whereMouseLine(point->Y());
        where->SetPoint(whereMouseChar(line, point->X()), line - topLine());
        theEditor->Where(where);
        PlaceCaret();
        if (showing) caret->SetPos(uint16_t(caretPos->X()), uint16_t(caretPos->Y()));
        if (showing && !right) caret->ShowCaret();
    }
    if (showing && right) caret->ShowCaret();
    (right ? rmbDown : lmbDown) = false;
    stopMouseTimer();
    CNotify notice(this, event->GetPlace(), wrapText.Ptr(), textWord(GetUserWord()), 0);
    CEvent::Send(Owner(), this, right ? WDE_NRMBUP : WDE_NLMBUP, &notice, uintptr_t(&notice));
    return true;
}

bool CTextWindow::onLMBDblClk(CEvent* event) {
    if (!wrapText || !theEditor) return true;
    ClearMark();
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    markBlock(point, true, true);
    if (!hiliteWord.empty()) theEditor->SetFindArg(hiliteWord.c_str());
    notify(WDS_LMBDBLCLK, WDE_NDBLCLK, nullptr, nullptr);
    repaintAll();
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

// Drag and drop.

bool CTextWindow::Dragging(TPtr<CDragInfo> info, DragState state) {
    if (!info) return false;
    TL_ASSERT_AS(info->GetPoint(), "where");
    if (!wrapText || delY <= 0) return false;
    TPtr<CPoint> point = new CPoint(info->GetPoint());
    ScreenToClient(point);
    const int32_t line = whereMouseLine(point->Y());
    const int32_t column = whereMouseChar(line, point->X());
    switch (state) {
        case dsOver: return dragEnterItem(info, point, line, column);
        case dsLeave:
            if (info->GetTarget() == this) return true;
            hoverTicks = 0;
            return true;
        case dsBegin: hoverTicks = 0; return true;
        case dsDrop: return dragEnd(info, point, line, column);
        case dsCancel: return true;
        default: return false;
    }
}

bool CTextWindow::dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line,
                                int32_t column) {
    aDragCursor* cursor = textDragPicture(info);
    if (!cursor) return false;
    if (!editOk()) {
        cursor->SetCursor(textDropRefused);
        return false;
    }
    if (info->GetTarget() != this) hoverTicks = 0;
    if (hoverTicks > textDragRest) dragScroll(info, point->Y(), line);
    ++hoverTicks;
    if (InBlock(line, column)) {
        cursor->SetCursor(textDropRefused);
        return false;
    }
    cursor->SetCursor(textDropText);
    return true;
}

// The window comes up when it is not active, and scrolls by a line near its top or bottom.
void CTextWindow::dragScroll(TPtr<CDragInfo> info, int32_t y, int32_t line) {
    aDragCursor* cursor = textDragPicture(info);
    if (!IsActive()) {
        cursor->Hide();
        System::PullWindowToTop(GetWindowPtr());
        UpdateWindow();
        cursor->Show(info->GetPoint());
    }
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
    cursor->Hide();
    scrollVertical(lines);
    cursor->Show(info->GetPoint());
}

bool CTextWindow::dragEnd(TPtr<CDragInfo> info, TPtr<CPoint>, int32_t line, int32_t column) {
    if (!editOk() || InBlock(line, column)) return false;
    CReceiver* sender = info->GetSender();
    // Data from another program that is no list of lines is refused before anything moves.
    TPtr<CAtom> data = info->GetData();
    if (sender == dragFromOutside && (!data || !data->Isa(iStrList))) return false;
    where->SetPoint(column, line);
    caretPos->SetPoint(caretX(line, column), (line - topLine()) * delY);
    CCaret* caret = CCaret::GetInstance();
    if (IsOpen() && caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretPos->X()), uint16_t(caretPos->Y()));
    }
    TPtr<CStrList> lines = droppedLines(info, info->GetSender() == this);
    if (!lines || lines->IsEmpty()) return false;
    insertList(*lines);
    repaintNow();
    return true;
}

// The caret's x at a column of a display line, the text shown from leftCol.
int32_t CTextWindow::caretX(int32_t line, int32_t column) {
    if (column <= leftCol || !wrapText->GotoItem(line)) return kMargin;
    const std::string text = wrapText->StrItem();
    const int32_t end = std::min(column, std::min(int32_t(text.size()), leftCol + textHitReach));
    return kMargin + GetFont()->GetTextWide(text.c_str() + leftCol, int16_t(end - leftCol));
}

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
#include "window/xul/wmeasure.h"

namespace {

constexpr uint32_t weMouseTick = 30;
// Cursor kinds of the drag picture.
constexpr int16_t weDropText = 3;
constexpr int16_t weDropRefused = 4;
// The longest drag label, in bytes.
constexpr size_t weLabelSize = 32;
// A drag that rests this many steps over an inactive editor brings its window up.
constexpr int16_t weDragRest = 5;
// Hit tests look no further than this many bytes past the first shown column: no widget is
// wide enough to show more, and the font's widths stay within their 16 bits.
constexpr int32_t weHitReach = 4096;

// Letters, digits and "_" make words; bytes of 0x80 and above are letters.
bool weLetterOrDigit(char c) {
    const auto u = uint8_t(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool weWordChar(char c) { return c == '_' || weLetterOrDigit(c); }

bool weFollowByte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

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
    const std::vector<int32_t> starts = wmeasure::CharStarts(text, firstChar, reach);
    const size_t k = wmeasure::FirstPassing(starts.size(), [&](size_t i) {
        const int32_t end = wmeasure::CharAfter(text, starts[i]);
        return wmeasure::Width(font, text, firstChar, end) -
                   wmeasure::Width(font, text, starts[i], end) / 2 + kMargin >=
               x;
    });
    return k < starts.size() ? starts[k] : reach;
}

TPtr<CPoint> CWEditor::whereMouseWord(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    const int32_t column = whereMouseChar(line, x);
    std::string text;
    if (wrapText->GotoItem(line)) text = wrapText->StrItem();
    int32_t begin = std::min(column, int32_t(text.size()));
    int32_t end = begin;
    while (begin > 0 && weWordChar(text[size_t(begin - 1)])) --begin;
    while (end < int32_t(text.size()) && weWordChar(text[size_t(end)])) ++end;
    hlitWord = text.substr(size_t(begin), size_t(end - begin));
    return new CPoint(begin, end);
}

bool CWEditor::mouseInOpen(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (line < 1 || line > wrapText->GetLineNr() || !wrapText->GotoItem(line)) return true;
    const std::string text = wrapText->StrItem();
    const int32_t column = whereMouseChar(line, x);
    return column >= int32_t(text.size()) || uint8_t(text[size_t(column)]) <= 32;
}

// ---- the mark ----

bool CWEditor::readBlock() {
    int32_t begLine = 0;
    int16_t begCol = 0;
    int32_t endLine = 0;
    int16_t endCol = 0;
    theEditor->GetBlock(begLine, begCol, endLine, endCol);
    if (begLine <= 0 && endLine <= 0) {
        begMarkLine = begMarkChar = endMarkLine = endMarkChar = 0;
        return false;
    }
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kRaw, begLine, begCol);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kRaw, endLine, endCol);
    const int32_t current = wrapText->CurrentLine();
    wrapText->RawToWrap(begin);
    wrapText->RawToWrap(end);
    wrapText->GotoItem(current);
    setMark(begin->line, begin->col, end->line, end->col);
    return begMarkLine > 0 || endMarkLine > 0;
}

void CWEditor::writeBlock() {
    if (!theEditor) return;
    if (begMarkLine <= 0 && endMarkLine <= 0) {
        theEditor->SetBlock(0, 0, 0, 0);
        return;
    }
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(begin);
    wrapText->WrapToRaw(end);
    theEditor->SetBlock(begin->line, begin->col, end->line, end->col);
}

void CWEditor::setMark(int32_t begLine, int32_t begChar, int32_t endLine, int32_t endChar) {
    begMarkLine = begLine;
    begMarkChar = begChar;
    endMarkLine = endLine;
    endMarkChar = endChar;
}

bool CWEditor::MarkSelected() {
    TL_ASSERT_AS(theEditor, "theEditor");
    return readBlock();
}

bool CWEditor::InBlock(int32_t line, int32_t column) {
    if (!theEditor || !MarkSelected()) return false;
    if (line < begMarkLine || line > endMarkLine) return false;
    if (begMarkLine != endMarkLine) {
        if (line > begMarkLine && line < endMarkLine) return true;
        if (line == begMarkLine && column > begMarkChar) return true;
        if (line == endMarkLine && column < endMarkChar) return true;
    }
    return line == begMarkLine && column >= begMarkChar && column <= endMarkChar;
}

bool CWEditor::ClearMark() {
    const bool was = begMarkLine > 0 || begMarkChar > 0 || endMarkLine > 0 || endMarkChar > 0;
    markAnchor = new CPoint(-1, -1);
    anchorLine = anchorBegChar = anchorEndChar = 0;
    setMark(0, 0, 0, 0);
    lastMouseLine = lastMouseBegChar = lastMouseEndChar = 0;
    if (theEditor) theEditor->SetBlock(0, 0, 0, 0);
    return was;
}

CWEditor* CWEditor::CmMarkType() {
    markByWord = !markByWord;
    return this;
}

void CWEditor::markBlock(TPtr<CPoint> point, bool byWord, bool fresh) {
    TL_ASSERT_AS(wrapText, "wrapText");
    window->UpdateWindow();
    if (wrapText->GetLineNr() < 1) return;
    point->SetPoint(std::clamp<int32_t>(point->X(), 0, std::max(wide - 1, 0)),
                    std::clamp<int32_t>(point->Y(), 0, std::max(pageHigh - 1, 0)));
    const int32_t line = whereMouseLine(point->Y());
    int32_t begin = 0;
    int32_t end = 0;
    if (byWord) {
        const TPtr<CPoint> word = whereMouseWord(line, point->X());
        begin = word->X();
        end = word->Y();
    } else {
        begin = end = whereMouseChar(line, point->X());
    }
    if (!fresh && line == lastMouseLine && begin == lastMouseBegChar && end == lastMouseEndChar) {
        return;
    }
    lastMouseLine = line;
    lastMouseBegChar = begin;
    lastMouseEndChar = end;
    if (fresh) {
        anchorLine = line;
        anchorBegChar = begin;
        anchorEndChar = end;
        setMark(line, begin, line, end);
    } else if (line < anchorLine) {
        setMark(line, begin, anchorLine, anchorEndChar);
    } else if (line > anchorLine) {
        setMark(anchorLine, anchorBegChar, line, end);
    } else if (begin < anchorBegChar) {
        setMark(line, begin, line, anchorEndChar);
    } else if (end > anchorEndChar) {
        setMark(line, anchorBegChar, line, end);
    }
    char trace[96];
    std::snprintf(trace, sizeof trace, "markBlock: %d, %d, %d, %d\n", begMarkLine, begMarkChar,
                  endMarkLine, endMarkChar);
    os::DebugOutput(trace);
    writeBlock();
}

// A one-line mark that ends at a word's end highlights the marked characters; a mark that ends
// inside a word, or spans lines, highlights nothing.
void CWEditor::doMarkedWord() {
    hlitWord.clear();
    if (begMarkLine != endMarkLine || !wrapText->GotoItem(begMarkLine)) return;
    const std::string text = wrapText->StrItem();
    const auto size = int32_t(text.size());
    if (endMarkChar < size && weLetterOrDigit(text[size_t(endMarkChar)])) return;
    const int32_t begin = std::clamp(begMarkChar, 0, size);
    const int32_t end = std::clamp(endMarkChar, begin, size);
    hlitWord = text.substr(size_t(begin), size_t(end - begin));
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

// The marked text from its first column, at most 32 bytes and, on one line, the mark's width.
std::string CWEditor::dragLabel() {
    if (!wrapText->GotoItem(begMarkLine)) return std::string();
    const std::string text = wrapText->StrItem();
    const auto begin = size_t(std::clamp(begMarkChar, 0, int32_t(text.size())));
    size_t length = std::min(text.size() - begin, weLabelSize);
    if (begMarkLine == endMarkLine) {
        length = std::min(length, size_t(std::max(endMarkChar - begMarkChar, 0)));
    }
    size_t end = begin + length;
    while (end > begin && end < text.size() && weFollowByte(text[end])) --end;
    return text.substr(begin, end - begin);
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
        caretPlace->SetPoint(whereMouseChar(line, point->X()), line - topLine());
        theEditor->Where(caretPlace);
        PlaceCaret();
        caretPixel->SetPoint(caretX(caretPlace->Y(), caretPlace->X()),
                             (caretPlace->Y() - topLine()) * delY);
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
    if (!hlitWord.empty()) theEditor->SetFindArg(hlitWord.c_str());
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
    return kMargin + wmeasure::Width(font, text, firstChar, end);
}

// ---- marked text out and in ----

std::string CWEditor::rawItem(TPtr<CStrList> list) {
    TPtr<CItem> item = list->Item();
    TL_ASSERT_AS(item && item->Isa(iWrapItem), "WrapItem");
    return list->StrItem();
}

void CWEditor::rawReplace(TPtr<CStrList> list, const std::string& text) {
    TPtr<CItem> item = list->Item();
    TL_ASSERT_AS(item && item->Isa(iWrapItem), "WrapItem");
    list->StrReplace(text.c_str());
    wrapText->SetDirty(true);
    if (theList) theList->SetDirty(true);
}

TPtr<CStrList> CWEditor::GetMarkedList() {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (!theEditor || !MarkSelected()) return TPtr<CStrList>();
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(begin);
    wrapText->WrapToRaw(end);
    TPtr<CStrList> marked = new CStrList();
    CStrList* raw = wrapText->TheList();
    for (int32_t line = begin->line; line <= end->line; ++line) {
        if (!raw->GotoItem(line)) break;
        const std::string text = raw->StrItem();
        const auto length = int32_t(text.size());
        const int32_t from = line == begin->line ? std::clamp(begin->col, 0, length) : 0;
        const int32_t to = line == end->line ? std::clamp(end->col, from, length) : length;
        marked->StrInsert(text.substr(size_t(from), size_t(to - from)).c_str(), atTail);
    }
    return marked;
}

TPtr<CStrList> CWEditor::copyMarkedBlock() {
    TL_ASSERT_AS(wrapText, "wrapText");
    return GetMarkedList();
}

TPtr<CBlock> CWEditor::MarkedBlock() {
    TPtr<CBlock> block = new CBlock();
    if (TPtr<CStrList> marked = GetMarkedList()) marked->ToBlock(block);
    return block;
}

TPtr<CStrList> CWEditor::cutMarkedBlock() {
    TL_ASSERT_AS(wrapText, "wrapText");
    TPtr<CStrList> marked = GetMarkedList();
    if (!marked) return marked;
    TPtr<CWrapCaret> p = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> q = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(p);
    wrapText->WrapToRaw(q);
    TPtr<CStrList> raw = wrapText->TheList();
    raw->GotoItem(p->line);
    const std::string first = rawItem(raw);
    const auto firstLength = int32_t(first.size());
    const int32_t head = std::clamp(p->col, 0, firstLength);
    if (p->line == q->line) {
        const int32_t tail = std::clamp(q->col, head, firstLength);
        rawReplace(raw, first.substr(0, size_t(head)) + first.substr(size_t(tail)));
    } else {
        for (int32_t line = p->line; line < q->line; ++line) raw->Remove(atAfter, true);
        const std::string last = rawItem(raw);
        const int32_t tail = std::clamp(q->col, 0, int32_t(last.size()));
        rawReplace(raw, first.substr(0, size_t(head)) + last.substr(size_t(tail)));
    }
    wrapText->WrapLines(std::max(p->line - 1, 1));
    const int32_t lines = endMarkLine - begMarkLine;
    if (caretPlace->Y() > endMarkLine) {
        caretPlace->SetPoint(caretPlace->X(), caretPlace->Y() - lines);
    } else if (caretPlace->Y() > begMarkLine) {
        caretPlace->SetPoint(begMarkChar, begMarkLine);
    } else if (caretPlace->Y() == begMarkLine) {
        if (lines == 0 && caretPlace->X() > endMarkChar) {
            caretPlace->SetPoint(caretPlace->X() - (endMarkChar - begMarkChar), caretPlace->Y());
        } else if (caretPlace->X() > begMarkChar) {
            caretPlace->SetPoint(begMarkChar, caretPlace->Y());
        }
    }
    wrapText->GotoItem(caretPlace->Y());
    adjustCaret(wrapText->StrItem());
    return marked;
}

void CWEditor::insertList(CStrList& lines) {
    const int32_t count = lines.Number();
    if (count == 0 || !theEditor) return;
    TPtr<CWrapCaret> pos = new CWrapCaret(CWrapCaret::kDisplay, caretPlace->Y(), caretPlace->X());
    wrapText->WrapToRaw(pos);
    if (pos->kind != CWrapCaret::kRaw) pos = new CWrapCaret(CWrapCaret::kRaw, 1, 0);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kRaw, pos->line, pos->col);
    CStrList* raw = wrapText->TheList();
    std::string last;
    if (raw->Number() > 0) {
        raw->GotoItem(pos->line);
        const std::string orig = raw->StrItem();
        const auto cut = size_t(std::clamp<int32_t>(pos->col, 0, int32_t(orig.size())));
        int32_t n = 0;
        for (bool more = lines.GotoHead(); more; more = lines.GotoNext(), ++n) {
            const std::string line = lines.StrItem();
            if (n == 0 && count == 1) {
                raw->StrReplace((orig.substr(0, cut) + line + orig.substr(cut)).c_str());
                end->col = int32_t(cut + line.size());
            } else if (n == 0) {
                raw->StrReplace((orig.substr(0, cut) + line).c_str());
            } else if (n < count - 1) {
                raw->Insert(new CWrapItem(line.c_str()), atAfter);
            } else {
                raw->Insert(new CWrapItem((line + orig.substr(cut)).c_str()), atAfter);
                end->line = pos->line + count - 1;
                end->col = int32_t(line.size());
            }
            last = line;
            wrapText->SetDirty(true);
        }
    } else {
        for (bool more = lines.GotoHead(); more; more = lines.GotoNext()) {
            last = lines.StrItem();
            raw->Insert(new CWrapItem(last.c_str()), atTail);
        }
        end->line = pos->line + count - 1;
        end->col = int32_t(last.size());
        wrapText->SetDirty(true);
    }
    wrapText->WrapLines(std::max(pos->line - 1, 1));
    wrapText->RawToWrap(pos);
    wrapText->RawToWrap(end);
    setMark(pos->line, pos->col, end->line, end->col);
    caretPlace->SetPoint(end->col, end->line);
    wrapText->GotoItem(end->line);
    adjustCaret(wrapText->StrItem());
    theEditor->Where(caretPlace->X(), caretPlace->Y() - topLine());
    writeBlock();
}

// ---- the clipboard ----

bool CWEditor::onEditCut(CEvent*) {
    if (!wrapText || !editOk() || !MarkSelected()) return true;
    TPtr<CStrList> lines = cutMarkedBlock();
    if (CSystem* system = CSystem::GetInstance(); system && lines) {
        system->Clipboard()->PutClipboard(lines);
    }
    ClearMark();
    invalidate(true);
    return true;
}

bool CWEditor::onEditCopy(CEvent*) {
    if (!wrapText || !theEditor || !MarkSelected()) return true;
    if (CSystem* system = CSystem::GetInstance()) {
        system->Clipboard()->PutClipboard(GetMarkedList());
    }
    return true;
}

bool CWEditor::onEditPaste(CEvent*) {
    if (!wrapText || !editOk()) return true;
    CSystem* system = CSystem::GetInstance();
    if (!system) return true;
    TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
    const TPtr<CPoint> at = theEditor->Where();
    caretPlace->SetPoint(at->X(), at->Y() + topLine());
    if (lines) insertList(*lines);
    invalidate(true);
    return true;
}

bool CWEditor::onEditClear(CEvent*) { return true; }

bool CWEditor::onEditUndo(CEvent*) {
    if (wrapText && editOk()) {
        TPtr<CMessageBox> box = new CMessageBox("Text Edit", "This Function not yet Implemented");
        box->Run();
    }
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
    caretPlace->SetPoint(column, line);
    caretPixel->SetPoint(caretX(line, column), (line - topLine()) * delY);
    moveCaret();
    TPtr<CStrList> lines = droppedLines(info);
    if (!lines || lines->IsEmpty()) return false;
    insertList(*lines);
    invalidate(true);
    return true;
}

// What a drop inserts, by where it comes from; an empty handle for nothing. The editor's own
// drag is known by its data, as its sender is the form window.
TPtr<CStrList> CWEditor::droppedLines(TPtr<CDragInfo> info) {
    CReceiver* sender = info->GetSender();
    TPtr<CStrList> lines;
    int32_t kind = 6;
    if (dragData && info->GetData() == dragData) {
        kind = 2;
        lines = (gui::GetKeyState(gui::VK_CONTROL) & 0x8000) ? GetMarkedList() : cutMarkedBlock();
    } else if (sender == dragFromOutside) {
        kind = 3;
        lines = new CStrList();
        auto* dropped = static_cast<CStrList*>(info->GetData().Ptr());
        // The first line is the drop's tag.
        for (bool more = dropped->GotoHead() && dropped->GotoNext(); more;
             more = dropped->GotoNext()) {
            lines->StrInsert(dropped->StrItemPtr(), atTail);
        }
    } else if (sender && sender->Isa(iTextWindow)) {
        kind = 4;
        lines = static_cast<CTextWindow*>(sender)->GetMarkedList();
    } else if (sender && sender->Isa(iTreeWindow)) {
        kind = 5;
    }
    if (CConsole* console = CConsole::GetInstance()) {
        char text[32];
        std::snprintf(text, sizeof text, "TextWindow End Drag %d", kind);
        console->WriteString(text);
    }
    return lines;
}

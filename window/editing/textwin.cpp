/*
 * Keeps a text window's caption, scroll bars and caret in step with the text held by its CTextView
 * base. Opening measures the client area first, because wrapping, paging and the bars are computed
 * from that size. Bar and wheel events end in scrollVertical or scrollHorizontal, which limit the
 * step, move the top line or leftCol, then redraw and set the bar. barsWrapped and barsLines
 * remember what the bars were last shown for, so showStatus can tell when they must follow. The
 * caret is created on activation and released on deactivation or close.
 */
#include "window/editing/textwin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "window/editing/caret.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/droptarget.h"

namespace {

// The value the window's drop target reports with its drops.
constexpr int16_t textDropValue = 11;
// Scroll-bar codes of the scroll events.
constexpr uint32_t textLineUp = 0;
constexpr uint32_t textLineDown = 1;
constexpr uint32_t textPageUp = 2;
constexpr uint32_t textPageDown = 3;
constexpr uint32_t textThumbMoved = 4;
constexpr uint32_t textThumbReleased = 5;
// Columns one step of the horizontal bar scrolls.
constexpr int32_t textColumnStep = 20;
constexpr int32_t textColumnPage = 80;
// One notch of the wheel.
constexpr int32_t textWheelNotch = 120;

}  // namespace

CTextWindow::CTextWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         const char* title)
    : CWindow(parent, place, attributes | WDW_TEXTWINDOW, title), CTextView(kHostRule) {
    construct();
    this->title = title ? title : "";
    newEditor(true);
    ClearMark();
}

CTextWindow::CTextWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         TPtr<CStrList> lines, const char* title, bool editable)
    : CWindow(parent, place, attributes | WDW_TEXTWINDOW, title), CTextView(kHostRule) {
    construct();
    this->title = title ? title : "";
    lineList = lines;
    // The model gets its list before newEditor runs, so the editor is created over the text it
    // will edit. A null list leaves the model as it was built.
    if (lines) wrapText->SetList(lines);
    newEditor(editable);
    topPlace = new CWrapCaret(CWrapCaret::kDisplay, 1, 0);
    measureLongest(lines);
    ClearMark();
}

void CTextWindow::construct() {
    SetTypeCode(kType);
    SetCursorKind(System::cursorIBeam);
    wrapText->SetFont(GetFont());
    const TPtr<CColor> fore = GetForeground();
    const TPtr<CColor> back = GetBackground();
    findColors = new CColorPair(fore, back);
    markColors = new CColorPair(fore, back);
    slctColors = new CColorPair(fore, back);
    hlitColors = new CColorPair(fore, back);
    if (CSystem* system = CSystem::GetInstance()) wheelLines = system->WheelScroll();
}

CTextWindow::~CTextWindow() {
    // A press whose release never arrived can leave the timer in the application's list and the
    // mouse captured, both referring to this window, so they are given up here as well as in
    // Close.
    stopMouseTimer();
    releaseCaret();
}

void CTextWindow::measureLongest(TPtr<CStrList> lines) {
    // The length starts at 1, so the horizontal range of 1 to maxLineLen holds at least one
    // position even for an empty or wrapped text.
    maxLineLen = 1;
    if (!lines || lines->GetWrap() || lines->Number() == 0) {
        if (lines) lines->GotoHead();
        return;
    }
    // This walk moves the list's own cursor and leaves it where the walk ends. followWrap measures
    // through raw links instead, to keep the cursor in place.
    for (bool more = lines->GotoHead(); more; more = lines->GotoNext()) {
        maxLineLen = std::max(maxLineLen, lines->StrSize());
    }
}

// Identity and accessors.

void CTextWindow::SetDirty(bool dirty, depth) { wrapText->SetDirty(dirty); }

bool CTextWindow::IsDirty(depth) { return wrapText && wrapText->IsDirty(); }

std::string CTextWindow::StatusText() {
    const TPtr<CPoint> size = GetSize();
    char buffer[96];
    // The column shown is leftCol, the 0-based horizontal scroll position, not the caret's column.
    // The pair in brackets is the window's size.
    std::snprintf(buffer, sizeof buffer, "Line %d, Col %d (%d,%d)", wrapText->CurrentLine(),
                  leftCol, size->X(), size->Y());
    std::string text = buffer;
    if (IsDirty()) text += "*";
    return text;
}

// Text and view.

void CTextWindow::SetList(TPtr<CStrList> lines) {
    TL_ASSERT_AS(lines, "lines");
    takeList(lines);
    setCaption(false, false);
    measureLongest(lines);
    // Without a character cell size neither the rows of a page nor the columns of the window can
    // be worked out, so bars and repaint wait for a measured font.
    if (delX != 0 && delY != 0) {
        showScrolls(1, 1);
        repaint(TPtr<CRect>(), false);
    }
}

void CTextWindow::SetFont(TPtr<CFont> font, bool redraw) {
    if (!font) return;
    CWindow::SetFont(font, redraw);
    wrapText->SetFont(font);
    // Measuring reads the window's current font, so it follows CWindow::SetFont. A closed window
    // stops after this, and Open measures again and shows the bars.
    measure();
    if (!IsOpen()) return;
    ResizeCaret();
    if (lineList) PlaceCaret();
    showScrolls(wrapText->CurrentLine(), leftCol + 1);
    repaint(TPtr<CRect>(), false);
}

bool CTextWindow::Open() {
    if (!CWindow::Open()) return false;
    measure();
    // The wrap width is set before the bars are shown, since wrapping decides how many display
    // lines the vertical bar covers.
    if (clientWide > 0) wrapText->SetWide(clientWide);
    showScrolls(topLine(), leftCol + 1);
    try {
        SetDropTarget(aDropTarget::Register(this, textDropValue));
    } catch (uint32_t error) {
        // A failed registration is only logged: the window opens without a drop target, and Close
        // then finds none to revoke.
        SysLog::Log('X', "CTextWindow::Open: error %ld", long(error));
    }
    setCaption(false, false);
    repaint(TPtr<CRect>(), false);
    return true;
}

bool CTextWindow::Close() {
    // Marking ends before the open check, so a closed window also gives up a mark in progress.
    endMarking();
    if (!IsOpen()) return true;
    if (aDropTarget* target = GetDropTarget()) {
        try {
            aDropTarget::Revoke(target);
        } catch (uint32_t error) {
            SysLog::Log('X', "CTextWindow::Close: error %ld", long(error));
        }
        // The pointer is cleared even when Revoke threw, so a second Close does not revoke the
        // same target again.
        SetDropTarget(nullptr);
    }
    releaseCaret();
    return CWindow::Close();
}

void CTextWindow::setCaption(bool recording, bool dirty) {
    // Wrapped, recording and dirty text titled "notes" with the note "saved" gives "WR* notes -
    // saved". The recording and dirty marks appear only when the caller asks for them, while W
    // follows the wrap state alone.
    std::string prefix;
    if (Wrap()) prefix += 'W';
    if (recording && theEditor && theEditor->IsRecording()) prefix += 'R';
    if (dirty && IsDirty()) prefix += '*';
    if (!prefix.empty()) prefix += ' ';
    // The caption is the window's status line: a command's note follows the title.
    std::string caption = prefix + title;
    if (!statusNote.empty()) caption += " - " + statusNote;
    // A new caption repaints the window: only a change is set.
    if (caption != GetText()) SetText(caption.c_str());
    // What the engine prints is named after the text the caption names.
    if (theEditor) theEditor->SetTitle(title);
}

void CTextWindow::dropNote() {
    if (statusNote.empty()) return;
    statusNote.clear();
    setCaption(true, true);
}

// Metrics and scroll bars.

void CTextWindow::measure() {
    if (TPtr<CFont> font = GetFont()) measureFont(font);
    if (!GetWindowPtr()) return;
    const TPtr<CRect> client = GetClientRect();
    clientWide = client->Wide();
    clientHigh = client->High();
}

void CTextWindow::setScrolls(int32_t vPos, int32_t vMin, int32_t vMax, int32_t hPos, int32_t hMin,
                             int32_t hMax, bool redraw) {
    // The page is capped before the cast because a larger value would not fit 16 bits: 40000 would
    // turn negative.
    SetScrollRange(WDW_VSCROLL, vMin, vMax, int16_t(std::min(page(), 32767)), redraw);
    SetScrollPos(WDW_VSCROLL, vPos, redraw);
    SetScrollRange(WDW_HSCROLL, hMin, hMax, 0, redraw);
    SetScrollPos(WDW_HSCROLL, hPos, redraw);
}

void CTextWindow::showScrolls(int32_t vPos, int32_t hPos) {
    const int32_t count = wrapText->GetLineNr();
    // Both remembered values are stored before the bars change, because showing or hiding a bar
    // can resize the text and lead back here.
    barsWrapped = Wrap();
    barsLines = count;
    ShowVScroll(count >= page());
    ShowHScroll(wantsHScroll());
    setScrolls(vPos, 1, count, hPos, 1, maxLineLen, true);
}

bool CTextWindow::wantsHScroll() const {
    // With clientWide 640 and delX 8 the window holds 80 columns, so the bar appears from a
    // longest line of 80. The delX test also guards the division.
    return !Wrap() && delX > 0 && maxLineLen >= clientWide / delX;
}

void CTextWindow::showStatus(bool dirty) {
    setCaption(true, dirty);
    followWrap();
    followLines();
}

void CTextWindow::followLines() {
    // The top line and left column are kept, so a paste or cut changes the bars' range without
    // moving the view.
    if (!IsOpen() || wrapText->GetLineNr() == barsLines) return;
    showScrolls(topLine(), leftCol + 1);
}

// Only the horizontal bar follows, and only when it comes or goes: showing or hiding a bar
// resizes the text, which rewraps it.
void CTextWindow::followWrap() {
    if (!IsOpen() || Wrap() == barsWrapped) return;
    barsWrapped = Wrap();
    if (!Wrap()) {
        maxLineLen = 1;
        // The model's own cursor is its state: its lines are walked without it.
        for (CItem* line = wrapText->TheList()->HeadRaw(); line; line = line->NextRaw()) {
            maxLineLen = std::max(maxLineLen, static_cast<CStrItem*>(line)->StrSize());
        }
    }
    if (wantsHScroll() != HScrollShown()) ShowHScroll(wantsHScroll());
    setScrolls(-1, -1, -1, leftCol + 1, 1, maxLineLen, true);
}

bool CTextWindow::resized(bool wrapWidth) {
    measure();
    if (wrapWidth && clientWide > 0) rewrapTo(clientWide);
    // The bars are put at 1 here whatever is shown. The top line and leftCol do not change, and
    // paint sets the bars to them again.
    showScrolls(1, 1);
    return true;
}

bool CTextWindow::onSize(CEvent* event) {
    CWindow::onSize(event);
    return resized(true);
}

bool CTextWindow::onMaximize(CEvent* event) {
    CWindow::onMaximize(event);
    // Unlike onSize, maximizing and restoring only measure and show the bars, without rewrapping
    // the text.
    resized(false);
    return false;
}

bool CTextWindow::onRestore(CEvent* event) {
    CWindow::onRestore(event);
    resized(false);
    return false;
}

// Scrolling.

void CTextWindow::scrollVertical(int32_t lines) {
    if (!wrapText || delY <= 0) return;
    const int32_t top = topLine();
    lines = std::max(lines, 1 - top);
    const int32_t half = ((clientHigh + delY) / delY) / 2;
    lines = std::min(lines, std::max(0, wrapText->GetLineNr() - top - half));
    if (lines == 0) return;
    topLine(top + lines);
    // A scroll by a page or more repaints everything: nothing of the old picture stays.
    const int32_t pixels = lines * delY;
    if (std::abs(pixels) < clientHigh) {
        ScrollVertical(int16_t(-pixels), true);
    } else {
        repaint(TPtr<CRect>(), true);
    }
    setScrolls(topLine(), -1, -1, -1, -1, -1, true);
}

void CTextWindow::scrollHorizontal(int32_t columns) {
    TL_ASSERT_AS(wrapText, "wrapText");
    // The limit is two window widths: 640 pixels at 8 per column allow 160 columns, so a step of
    // 20 from column 150 shrinks to 10. A zero delX allows only column 0.
    const int32_t most = delX > 0 ? clientWide * 2 / delX : 0;
    columns = std::clamp(leftCol + columns, 0, std::max(most, 0)) - leftCol;
    if (columns == 0) return;
    leftCol += columns;
    SetScrollPos(WDW_HSCROLL, leftCol + 1, true);
    repaint(TPtr<CRect>(), false);
}

bool CTextWindow::onVScroll(CEvent* event) {
    const int32_t position = int32_t(event->GetArg());
    switch (event->GetMods()) {
        case textLineUp: scrollVertical(-1); break;
        case textLineDown: scrollVertical(1); break;
        case textPageUp: scrollVertical(-page()); break;
        case textPageDown: scrollVertical(page()); break;
        case textThumbMoved:
        case textThumbReleased:
            // The bar's position is the 1-based top line, so its difference from topLine() is the
            // step to scroll.
            if (System::IdentProcessor() > 4) scrollVertical(position - topLine());
            break;
        default: break;
    }
    PlaceCaret();
    return true;
}

bool CTextWindow::onHScroll(CEvent* event) {
    const int32_t position = int32_t(event->GetArg());
    switch (event->GetMods()) {
        case textLineUp: scrollHorizontal(-textColumnStep); break;
        case textLineDown: scrollHorizontal(textColumnStep); break;
        case textPageUp: scrollHorizontal(-textColumnPage); break;
        case textPageDown: scrollHorizontal(textColumnPage); break;
        case textThumbMoved:
        case textThumbReleased:
            // The horizontal bar counts from 1 and leftCol from 0, hence the extra 1: position 21
            // with leftCol 0 scrolls 20 columns.
            if (System::IdentProcessor() > 4) scrollHorizontal(position - leftCol - 1);
            break;
        default: break;
    }
    PlaceCaret();
    return true;
}

// The wheel's delta is a signed 16-bit word; whole notches scroll, the rest waits.
bool CTextWindow::onMouseWheel(CEvent* event) {
    // Three deltas of 50 add up to 150, which scrolls one notch up and keeps 30. The word 0xFF88
    // reads as -120, one notch down.
    wheelDelta += int16_t(uint16_t(event->GetArg()));
    if (wheelDelta < 0) {
        while (wheelDelta < -(textWheelNotch - 1)) {
            scrollVertical(wheelLines);
            wheelDelta += textWheelNotch;
        }
    } else {
        while (wheelDelta > textWheelNotch - 1) {
            scrollVertical(-wheelLines);
            wheelDelta -= textWheelNotch;
        }
    }
    // The wheel only scrolls: the caret stays on its line, wherever that is shown now.
    followCaretLine();
    return true;
}

// The caret.

void CTextWindow::takeCaret() {
    createCaret(3);
    showCaret();
}

void CTextWindow::ResizeCaret() {
    if (!editOk()) return;
    // The caret is released and created again, so that it takes its size from the newly measured
    // font.
    releaseCaret();
    takeCaret();
}

bool CTextWindow::onActivate(CEvent* event) {
    if (CApplication* app = CApplication::App()) app->SetKeyFocus(this);
    // The test precedes CWindow::onActivate, so a window already active takes the key focus again
    // but does not create a second caret.
    if (IsActive()) return true;
    const bool answer = CWindow::onActivate(event);
    if (IsOpen() && editOk()) takeCaret();
    return answer;
}

bool CTextWindow::onDeactivate(CEvent* event) {
    if (!IsActive()) return true;
    // The shared caret is given up before the base class handles the deactivation, while this
    // window still counts as active.
    if (IsOpen() && editOk()) releaseCaret();
    return CWindow::onDeactivate(event);
}

// ---- the view's host ----

void CTextWindow::repaint(TPtr<CRect> part, bool now) {
    // An immediate repaint of a closed window is dropped entirely, while a deferred one still
    // marks the part invalid.
    if (now && !IsOpen()) return;
    Invalidate(part, true);
    if (now) UpdateWindow();
}

int32_t CTextWindow::caretRoom() { return GetWindowRect()->Wide(); }

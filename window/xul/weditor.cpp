// The editor widget's life, set-up, focus and caret, its part as the view's host, and painting.
#include "window/xul/weditor.h"

#include <algorithm>

#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "window/editing/caret.h"
#include "window/editing/keybuffer.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/xul/formwind.h"

namespace {

// System colours of an editable editor: window and window text.
constexpr uint32_t weWindowColor = 0x80000005;
constexpr uint32_t weWindowText = 0x80000008;

}  // namespace

CWEditor::CWEditor(CWindow* window, const char* tag) : CWidget(window, tag), CTextView(kHostRule) {
    // CWidget's constructor has already stored its own type code; this later call replaces it with
    // the editor's.
    SetTypeCode(kType);
}

CWEditor::~CWEditor() {
    // The timer was made with this editor as its target, so it has to leave the timer list before
    // the object goes.
    stopMouseTimer();
    releaseCaret();
}

// ---- life ----

bool CWEditor::Open() {
    // The base refuses a second opening. Returning here keeps the text, undo state and mark of an
    // open editor, which newEditor and ClearMark below would otherwise reset.
    if (!CWidget::Open()) return false;
    statusTitle.clear();
    clientHigh = clientWide = delY = delX = 0;
    wheelLines = 6;
    lmbDown = rmbDown = marking = markByWord = focusPress = false;
    leftCol = 0;
    hiliteWord.clear();
    hoverTicks = 0;
    newEditor(true);
    keybuffer::Clear(keyBuffer);
    const TPtr<CColor> fore = window->GetForeground();
    const TPtr<CColor> back = window->GetBackground();
    // Inverse video until other pairs are set.
    findColors = new CColorPair(back, fore);
    markColors = new CColorPair(back, fore);
    slctColors = new CColorPair(back, fore);
    hlitColors = new CColorPair(back, fore);
    scrollBand = 8;
    where = new CPoint(0, 1);
    caretPos = new CPoint(kMargin, 0);
    // CWidget::Open has already set imOpen, so this call goes all the way through SetFont: it also
    // sets clientWide and clientHigh and wraps the text at the widget's width.
    SetFont(font, false);
    ClearMark();
    // Without a system object the 6 lines set above stay in force.
    if (CSystem* system = CSystem::GetInstance()) wheelLines = int16_t(system->WheelScroll());
    // The base's type list holds neither timer event, so the editor registers both itself. Close
    // must remove them with the same listener and flag.
    AddEventListener(evtWidgetTimer, listener(), false);
    AddEventListener(evtWidgetMouseTime, listener(), false);
    return true;
}

bool CWEditor::Close() {
    endMarking();
    // Has to run while active is still true: releaseCaret does nothing for an inactive editor.
    releaseCaret();
    active = false;
    RemoveEventListener(evtWidgetTimer, listener(), false);
    RemoveEventListener(evtWidgetMouseTime, listener(), false);
    return CWidget::Close();
}

void CWEditor::ValidateForm() {
    CWidget::ValidateForm();
    editable = getEditableAttribute();
    // The base has just filled both colour fields from the attributes; either branch replaces
    // them, with system colours for an editable editor and the window's colours for a read-only
    // one.
    if (editable) {
        background = new CColor(weWindowColor);
        foreground = new CColor(weWindowText);
    } else {
        background = window->GetBackground();
        foreground = window->GetForeground();
    }
}

int32_t CWEditor::getMinWide() { return textMinWide(); }

int32_t CWEditor::getMinHigh() { return textMinHigh(); }

void CWEditor::SetDirty(bool dirty, depth) {
    if (wrapText) wrapText->SetDirty(dirty);
}

bool CWEditor::IsDirty(depth) { return wrapText && wrapText->IsDirty(); }

void CWEditor::HandleEvent(CAtom* atom) {
    if (atom && atom->Isa(iDOMEvent)) {
        const char* type = static_cast<CDOMEvent*>(atom)->TypePtr();
        // The mouse timer's own ticks mark too; a script may still answer them.
        if (type && (EqualNoCase(type, evtWidgetTimer) || EqualNoCase(type, evtWidgetMouseTime))) {
            // The base's route table has no row for these two types, so the marking step is called
            // from here; the base call below then hands the event to the form.
            onMouseTime(static_cast<CDOMEvent*>(atom));
        }
    }
    CWidget::HandleEvent(atom);
}

// ---- set-up ----

void CWEditor::SetFont(TPtr<CFont> newFont, bool) {
    if (!newFont) return;
    font = newFont;
    wrapText->SetFont(font);
    measureFont(font);
    // Before Open only the font and its measures are kept; the caret, the wrap width and the
    // repaint wait until the widget is open.
    if (!imOpen) return;
    ResizeCaret();
    // Recording the size here spares the next paint from wrapping again, as it compares these two
    // with wide and high.
    clientWide = wide;
    clientHigh = high;
    wrapText->SetWide(wide);
    if (lineList) PlaceCaret();
    repaint(TPtr<CRect>(), true);
}

void CWEditor::SetList(TPtr<CStrList> lines) {
    if (!lines) return;
    takeList(lines);
    caretPos->SetPoint(kMargin, 0);
    if (delX != 0 && delY != 0) repaint(TPtr<CRect>(), true);
}

bool CWEditor::Wrap(bool wrap) {
    wrapText->Wrap(wrap);
    return wrapText->GetWrap();
}

// ---- the view's host ----

void CWEditor::repaint(TPtr<CRect> part, bool now) {
    if (!imOpen) return;
    // An empty part stands for the whole widget. Without now the area is only marked, and painting
    // waits for the window system.
    window->Invalidate(part ? part : GetRect(), true);
    if (now) window->UpdateWindow();
}

void CWEditor::showStatus(bool dirty) {
    std::string letters;
    if (Wrap()) letters += 'W';
    if (theEditor && theEditor->IsRecording()) letters += 'R';
    if (dirty && IsDirty()) letters += '*';
    // With wrapping and recording on, a changed text, dirty true, the title "a.txt" and the note
    // "saved", the result is "WR* a.txt - saved". The star needs both the caller's flag and a
    // changed model.
    statusText = letters.empty() ? statusTitle : letters + " " + statusTitle;
    if (!statusNote.empty()) statusText += (statusText.empty() ? "" : " - ") + statusNote;
}

// ---- focus and the caret ----

void CWEditor::releaseCaret() {
    if (active) dropCaret();
}

// The caret of another widget stays where it is: only an active editor takes it anew.
void CWEditor::ResizeCaret() {
    if (!editOk() || !active) return;
    // The old caret is given up before another is made, and the new one is placed before ShowCaret
    // is called.
    releaseCaret();
    createCaret(3);
    moveCaret();
    if (ownsCaret()) CCaret::GetInstance()->ShowCaret();
}

void CWEditor::onFocus(CDOMEvent*) {
    if (active) return;
    // Set before the test for editable: a read-only editor counts as active too, but gets no
    // caret.
    active = true;
    if (!editable) return;
    createCaret(1);
    repaint(TPtr<CRect>(), true);
}

void CWEditor::onBlur(CDOMEvent*) {
    if (!active) return;
    // The caret goes first, since releaseCaret looks at active, which the next line clears.
    if (editable) releaseCaret();
    active = false;
}

// ---- painting ----

bool CWEditor::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    // This outer pair restores the caller's styles at the end; the inner pair in the debug branch
    // keeps the blue outline colour from reaching the text.
    canvas->PushStyles();
    if (debugOn()) {
        canvas->PushStyles();
        canvas->SetForeColor(uint16_t(0), uint16_t(0), uint16_t(255));
        canvas->Rectangle(GetRect(), fillHollow);
        canvas->PopStyles();
    } else {
        drawEdge(canvas, getEdgeAttribute());
    }
    canvas->SetFont(font);
    // A form laid out anew gives the editor another size: the text wraps at the new width.
    if (imOpen && (clientWide != wide || clientHigh != high)) {
        clientWide = wide;
        clientHigh = high;
        wrapText->SetWide(wide);
    }
    const aPaintMark mark = paintMark();
    // Painting lines moves the model's current line. It is noted here and restored after the loop,
    // so that a repaint does not shift the line being edited.
    const int32_t current = wrapText->CurrentLine();
    const int32_t count = wrapText->GetLineNr();
    // Lines outside the paint's clip only advance y: the model is not touched for them.
    const TPtr<CRect> clip = canvas->GetClipRect();
    // A line above the clip is still drawn if it reaches into it. With delY 16, a clip top of 100
    // and the widget's top at 10, first is 82: the line at y 82 has its text area start at 84 and
    // run 17 pixels, to 100.
    const int32_t first = std::max(clip->Top() - delY - kTopMargin, top - delY);
    const int32_t bottom = std::min(top + high - 1, clip->Top() + clip->High());
    int32_t y = top;
    // The test of delY matters when no line height is known: y would never advance, and every line
    // would be painted at the same place.
    for (int32_t line = topLine(); line <= count && delY > 0 && y <= bottom; ++line, y += delY) {
        if (y >= first) paintLine(canvas, line, y, mark);
    }
    wrapText->GotoItem(current);
    showCaret();
    CWidget::paint(canvas);
    canvas->PopStyles();
    return true;
}

// The line's rectangle is cut at the widget's bottom edge: a line shown in part is clipped.
void CWEditor::paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, const aPaintMark& mark) {
    const int32_t lineTop = y + kTopMargin;
    // With top 0, high 100 and delY 16, a line at y 96 starts at 98 and gets 2 pixels instead of
    // 17; one at y 98 gets none and is left out.
    const int32_t lineHigh = std::min(delY + 1, top + high - lineTop);
    if (lineHigh <= 0) return;
    TPtr<CRect> rect = new CRect(left + kMargin, lineTop, std::max(wide - 7, 0), lineHigh);
    const TPtr<CColor> back = window->GetBackground();
    canvas->SetForeColor(back);
    canvas->SetBackColor(back);
    canvas->SetLineStyle(gui::PS_NULL, 0);
    // Without an outline the rectangle fills one pixel less to the right and below, which the
    // added 1 makes up for.
    canvas->Rectangle(new CRect(rect->Left(), rect->Top(), rect->Wide() + 1, rect->High() + 1),
                      fillSolid);
    canvas->MoveTo(left + kMargin, lineTop);
    paintText(canvas, line, wide, mark, false, rect);
}

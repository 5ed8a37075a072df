// The editor widget's life, set-up, caret and scrolling arithmetic, and painting.
#include "window/xul/weditor.h"

#include <algorithm>
#include <cstring>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "window/editing/caret.h"
#include "window/editing/textmeasure.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/xul/formwind.h"

namespace {

// The text whose width, divided by its length, is the average character width.
constexpr const char weAlphabet[] = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";
constexpr int32_t weAlphabetLength = sizeof weAlphabet - 1;
// System colours of an editable editor: window and window text.
constexpr uint32_t weWindowColor = 0x80000005;
constexpr uint32_t weWindowText = 0x80000008;

}  // namespace

CWEditor::CWEditor(CWindow* window, const char* tag) : CWidget(window, tag) {
    SetTypeCode(kType);
    wrapText = new CWrapText();
    where = new CPoint(0, 1);
    caretPixel = new CPoint(kMargin, 0);
    markAnchor = new CPoint(-1, -1);
}

CWEditor::~CWEditor() {
    stopMouseTimer();
    releaseCaret();
}

void CWEditor::newEditor() {
    theEditor = new CEditor(window, wrapText, true);
    theEditor->Reset();
}

// ---- life ----

bool CWEditor::Open() {
    if (!CWidget::Open()) return false;
    statusTitle.clear();
    pageHigh = pageWide = delY = charWide = 0;
    wheelScroll = 6;
    lmbDown = rmbDown = markStarted = markByWord = focusPress = false;
    firstChar = 0;
    hiliteWord.clear();
    dragOverCount = 0;
    newEditor();
    std::memset(theCmd, 0, sizeof theCmd);
    const TPtr<CColor> fore = window->GetForeground();
    const TPtr<CColor> back = window->GetBackground();
    // Inverse video until other pairs are set.
    findColors = new CColorPair(back, fore);
    markColors = new CColorPair(back, fore);
    slctColors = new CColorPair(back, fore);
    hlitColors = new CColorPair(back, fore);
    scrollBand = 8;
    where = new CPoint(0, 1);
    caretPixel = new CPoint(kMargin, 0);
    SetFont(font, false);
    ClearMark();
    if (CSystem* system = CSystem::GetInstance()) wheelScroll = int16_t(system->WheelScroll());
    AddEventListener(evtWidgetTimer, listener(), false);
    AddEventListener(evtWidgetMouseTime, listener(), false);
    return true;
}

bool CWEditor::Close() {
    lmbDown = rmbDown = false;
    stopMouseTimer();
    if (CFormWindow* form = FormWindow()) form->ReleaseMouse(this);
    releaseCaret();
    active = false;
    RemoveEventListener(evtWidgetTimer, listener(), false);
    RemoveEventListener(evtWidgetMouseTime, listener(), false);
    return CWidget::Close();
}

void CWEditor::ValidateForm() {
    CWidget::ValidateForm();
    editable = getEditableAttribute();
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
    charWide = font->GetTextWide(weAlphabet, weAlphabetLength) / weAlphabetLength;
    delY = font->GetTextHigh();
    if (!imOpen) return;
    ResizeCaret();
    pageWide = wide;
    pageHigh = high;
    wrapText->SetWide(wide);
    if (lineList) PlaceCaret();
    invalidate(true);
}

void CWEditor::SetFindColors(TPtr<CColorPair> colors) {
    if (colors) findColors = new CColorPair(colors);
}

void CWEditor::SetList(TPtr<CStrList> lines) {
    if (!lines) return;
    lineList = lines;
    wrapText->SetList(lines);
    topLine(1);
    where->SetPoint(0, 1);
    caretPixel->SetPoint(kMargin, 0);
    newEditor();
    topLine(1);
    firstChar = 0;
    ClearMark();
    if (charWide != 0 && delY != 0) invalidate(true);
}

TPtr<CStrList> CWEditor::GetList() { return wrapText->GetList(); }

void CWEditor::Where(TPtr<CPoint> place) {
    if (place) where->SetPoint(place->X(), place->Y());
}

bool CWEditor::Wrap(bool wrap) {
    wrapText->Wrap(wrap);
    return wrapText->GetWrap();
}

// The top line is kept as the raw position of its first character.
void CWEditor::topLine(int32_t line) { topPlace = wrapText->SetPlace(line, 0); }

int32_t CWEditor::topLine() {
    if (!topPlace) topLine(1);
    int32_t col = 0;
    return wrapText->GetPlace(topPlace, col);
}

void CWEditor::invalidate(bool now) {
    if (!imOpen) return;
    window->Invalidate(GetRect(), true);
    if (now) window->UpdateWindow();
}

// ---- the caret ----

bool CWEditor::ownsCaret() const {
    CCaret* caret = CCaret::GetInstance();
    return active && caret && caret->GetUser() == window;
}

void CWEditor::takeCaret(uint16_t width) {
    CCaret* caret = CCaret::GetInstance();
    // Made on first use where the program has not made it.
    if (!caret) {
        CCaret::CreateInstance();
        caret = CCaret::GetInstance();
    }
    caret->CreateCaret(window, width, uint16_t(std::max(delY, 1)));
}

void CWEditor::releaseCaret() {
    if (!ownsCaret()) return;
    CCaret* caret = CCaret::GetInstance();
    caret->HideCaret();
    caret->DestroyCaret();
}

void CWEditor::moveCaret() {
    if (!imOpen || !editOk() || !ownsCaret()) return;
    CCaret::GetInstance()->SetPos(uint16_t(std::max(left + caretPixel->X(), 0)),
                                  uint16_t(std::max(top + kTopMargin + caretPixel->Y(), 0)));
}

// The caret of another widget stays where it is: only an active editor takes it anew.
void CWEditor::ResizeCaret() {
    if (!editOk() || !active) return;
    releaseCaret();
    takeCaret(3);
    moveCaret();
    if (ownsCaret()) CCaret::GetInstance()->ShowCaret();
}

void CWEditor::onFocus(CDOMEvent*) {
    if (active) return;
    active = true;
    if (!editable) return;
    takeCaret(1);
    invalidate(true);
}

void CWEditor::onBlur(CDOMEvent*) {
    if (!active) return;
    if (editable) releaseCaret();
    active = false;
}

// Finds, by halving, the smallest first column from which the text up to the caret's column
// fits in the widget, and places the caret's x after it. Never a column inside a character.
bool CWEditor::fitCaretX(const std::string& padded) {
    const int32_t column = std::min<int32_t>(where->X(), int32_t(padded.size()));
    const std::vector<int32_t> starts = textmeasure::CharStarts(padded, 0, column);
    const auto xFrom = [&](int32_t from) {
        return textmeasure::Width(font, padded, from, column) + kMargin;
    };
    const size_t k =
        textmeasure::FirstPassing(starts.size(), [&](size_t i) { return xFrom(starts[i]) < wide; });
    const int32_t first = k < starts.size() ? starts[k] : column;
    caretPixel->SetPoint(xFrom(first), caretPixel->Y());
    if (first == firstChar) return false;
    firstChar = first;
    return true;
}

bool CWEditor::PlaceCaret() {
    if (!theEditor) return false;
    const TPtr<CPoint> at = theEditor->Where();
    where->SetPoint(at->X(), at->Y());
    bool scrolled = false;
    if (where->X() < firstChar) {
        firstChar = where->X();
        scrolled = true;
    }
    caretPixel->SetPoint(kMargin, caretPixel->Y());
    if (where->X() > 0) {
        // An empty line measures the caret's column on the nearest line above that has text.
        std::string text;
        const int32_t current = wrapText->CurrentLine();
        for (int32_t line = topLine() + where->Y(); line >= 0 && text.empty(); --line) {
            if (wrapText->GotoItem(line) && wrapText->Size() > 0) text = wrapText->StrItem();
        }
        wrapText->GotoItem(current);
        if (!text.empty()) {
            if (int32_t(text.size()) < where->X()) text.resize(size_t(where->X()), 'm');
            if (fitCaretX(text)) scrolled = true;
        }
    }
    if (scrolled) invalidate(false);
    caretPixel->SetPoint(caretPixel->X(), where->Y() * delY);
    where->SetPoint(where->X(), where->Y() + topLine());
    moveCaret();
    return scrolled;
}

// Lines of a file can be longer than the engine's limit: such a line is measured as it is.
void CWEditor::adjustCaret(const std::string& line) {
    if (where->X() < firstChar) firstChar = where->X();
    caretPixel->SetPoint(kMargin, caretPixel->Y());
    if (where->X() > 0) {
        std::string padded = line;
        if (padded.size() < size_t(CEditor::kLongestLine)) {
            padded.resize(size_t(CEditor::kLongestLine), 'M');
        }
        where->SetPoint(std::min<int32_t>(where->X(), int32_t(padded.size())), where->Y());
        fitCaretX(padded);
    }
    const int32_t rows = page() - (theEditor ? theEditor->GetVerticalBorder() : 0);
    if (topLine() + rows < where->Y()) topLine(where->Y() - rows);
    caretPixel->SetPoint(caretPixel->X(), (where->Y() - topLine()) * delY);
    moveCaret();
}

// ---- painting ----

bool CWEditor::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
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
    if (imOpen && (pageWide != wide || pageHigh != high)) {
        pageWide = wide;
        pageHigh = high;
        wrapText->SetWide(wide);
    }
    const aPaintMark mark = paintMark();
    const int32_t current = wrapText->CurrentLine();
    const int32_t count = wrapText->GetLineNr();
    // Lines outside the paint's clip only advance y: the model is not touched for them.
    const TPtr<CRect> clip = canvas->GetClipRect();
    const int32_t first = std::max(clip->Top() - delY - kTopMargin, top - delY);
    const int32_t bottom = std::min(top + high - 1, clip->Top() + clip->High());
    int32_t y = top;
    for (int32_t line = topLine(); line <= count && delY > 0 && y <= bottom; ++line, y += delY) {
        if (y >= first) paintLine(canvas, line, y, mark);
    }
    wrapText->GotoItem(current);
    if (imOpen && editOk() && ownsCaret()) {
        moveCaret();
        CCaret::GetInstance()->ShowCaret();
    }
    CWidget::paint(canvas);
    canvas->PopStyles();
    return true;
}

// The line's rectangle is cut at the widget's bottom edge: a line shown in part is clipped.
void CWEditor::paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, const aPaintMark& mark) {
    const int32_t lineTop = y + kTopMargin;
    const int32_t lineHigh = std::min(delY + 1, top + high - lineTop);
    if (lineHigh <= 0) return;
    TPtr<CRect> rect = new CRect(left + kMargin, lineTop, std::max(wide - 7, 0), lineHigh);
    const TPtr<CColor> back = window->GetBackground();
    canvas->SetForeColor(back);
    canvas->SetBackColor(back);
    canvas->SetLineStyle(gui::PS_NULL, 0);
    canvas->Rectangle(new CRect(rect->Left(), rect->Top(), rect->Wide() + 1, rect->High() + 1),
                      fillSolid);
    canvas->MoveTo(left + kMargin, lineTop);
    wrapText->GotoItem(line);
    std::string text = wrapText->StrItem();
    // Only what can reach the right edge is drawn: every byte is at least a pixel wide, and a
    // highlight match cut at the edge still needs its whole word.
    const size_t shown = size_t(firstChar) + size_t(std::max(wide, 0)) * 2 + hiliteWord.size();
    if (text.size() > shown) text.resize(shown);
    paintRuns(text, line, firstChar, mark, false,
              [&](int32_t from, int32_t count, TPtr<CColorPair> colors) {
                  run(canvas, text, from, count, colors, rect);
              });
}

// Plain text takes the host window's colours.
void CWEditor::run(TPtr<CCanvas> canvas, const std::string& text, int32_t from, int32_t count,
                   TPtr<CColorPair> colors, TPtr<CRect> rect) {
    const auto length = int32_t(text.size());
    if (from >= length || count == 0) return;
    const int32_t n = count < 0 ? length - from : std::min(count, length - from);
    canvas->SetForeColor(colors ? colors->GetForeground() : window->GetForeground());
    canvas->SetBackColor(colors ? colors->GetBackground() : window->GetBackground());
    canvas->ClippedText(text.c_str() + from, n, rect, false);
}

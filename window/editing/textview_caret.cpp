// The view and its caret: the text and the engine, the top line, the font's metrics and text
// coordinates, and the caret's pixel position with the horizontal scroll that keeps it in the
// caret's room.
#include <algorithm>
#include <vector>

#include "base/core/assert.h"
#include "window/editing/caret.h"
#include "window/editing/textmeasure.h"
#include "window/editing/textview.h"
#include "window/system/windows/window.h"

namespace {

// The text whose width, divided by its length, is the average character width.
constexpr const char caretAlphabet[] = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";
constexpr int32_t caretAlphabetLength = sizeof caretAlphabet - 1;

}  // namespace

CTextView::CTextView(aHostRule rule) : hostRule(rule) {
    wrapText = new CWrapText();
    where = new CPoint(0, 1);
    caretPos = new CPoint(kMargin, 0);
    anchor = new CPoint(-1, -1);
}

// ---- text and view ----

TPtr<CStrList> CTextView::GetList() { return wrapText->GetList(); }

void CTextView::Where(TPtr<CPoint> place) {
    if (place) where->SetPoint(place->X(), place->Y());
}

void CTextView::newEditor(bool editable) {
    theEditor = new CEditor(hostWindow(), wrapText, editable);
    theEditor->Reset();
}

void CTextView::takeList(TPtr<CStrList> lines) {
    lineList = lines;
    wrapText->SetList(lines);
    topLine(1);
    where->SetPoint(0, 1);
    newEditor(true);
    topLine(1);
    leftCol = 0;
    statusNote.clear();
    ClearMark();
}

// The top line is kept as the raw position of its first character.
void CTextView::topLine(int32_t line) { topPlace = wrapText->SetPlace(line, 0); }

int32_t CTextView::topLine() {
    if (!topPlace) return 1;
    int32_t col = 0;
    return wrapText->GetPlace(topPlace, col);
}

void CTextView::measureFont(TPtr<CFont> font) {
    delX = font->GetTextWide(caretAlphabet, caretAlphabetLength) / caretAlphabetLength;
    delY = font->GetTextHigh();
}

TPtr<CPoint> CTextView::textPoint(TPtr<CPoint> screen) {
    TPtr<CPoint> point = new CPoint(screen);
    hostWindow()->ScreenToClient(point);
    const aPixel origin = textOrigin();
    point->SetPoint(point->X() - origin.x, point->Y() - origin.y);
    return point;
}

// ---- the caret ----

bool CTextView::hostHasCaret() {
    CCaret* caret = CCaret::GetInstance();
    return caret && caret->GetUser() == hostWindow();
}

CCaret* CTextView::createCaret(uint16_t width) {
    CCaret* caret = CCaret::GetInstance();
    // Made on first use where the program has not made it.
    if (!caret) {
        CCaret::CreateInstance();
        caret = CCaret::GetInstance();
    }
    TL_ASSERT_AS(caret, "theCaret");
    caret->CreateCaret(hostWindow(), width, uint16_t(std::max(delY, 1)));
    caretAway = false;
    return caret;
}

void CTextView::dropCaret() {
    if (!hostHasCaret()) return;
    CCaret* caret = CCaret::GetInstance();
    caret->HideCaret();
    caret->DestroyCaret();
    caretAway = false;
}

void CTextView::moveCaret() {
    if (!caretOurs()) return;
    const aPixel origin = textOrigin();
    int32_t x = origin.x + caretPos->X();
    int32_t y = origin.y + caretPos->Y();
    if (hostRule.caretClamped) {
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    CCaret* caret = CCaret::GetInstance();
    caret->SetPos(uint16_t(x), uint16_t(y));
    // The caret counts its hides: the view hides it once when its line leaves the view, and
    // shows it once when the line comes back.
    const bool away = clientHigh > 0 && (caretPos->Y() < 0 || caretPos->Y() >= clientHigh);
    if (away == caretAway) return;
    caretAway = away;
    if (away) {
        caret->HideCaret();
    } else {
        caret->ShowCaret();
    }
}

// The view's own hide is taken back first, so that the caret is shown as asked and then hidden
// again only while its line is out of view.
void CTextView::showCaret() {
    if (!caretOurs()) return;
    CCaret* caret = CCaret::GetInstance();
    if (caretAway) {
        caretAway = false;
        caret->ShowCaret();
    }
    caret->ShowCaret();
    moveCaret();
}

void CTextView::followCaretLine() {
    if (!theEditor) return;
    const int32_t top = topLine();
    caretPos->SetPoint(caretPos->X(), (where->Y() - top) * delY);
    theEditor->TopLine(top);
    theEditor->Where(where->X(), where->Y() - top);
    moveCaret();
}

// Finds, by halving, the smallest first column from which the text up to the caret's column
// fits in the caret's room, and places the caret's x after it. Never a column inside a
// character.
bool CTextView::fitCaretX(const std::string& padded) {
    const int32_t column = std::min<int32_t>(where->X(), int32_t(padded.size()));
    const TPtr<CFont> font = textFont();
    const int32_t room = caretRoom();
    const std::vector<int32_t> starts = textmeasure::CharStarts(padded, 0, column);
    const auto xFrom = [&](int32_t from) {
        return textmeasure::Width(font, padded, from, column) + kMargin;
    };
    const size_t k =
        textmeasure::FirstPassing(starts.size(), [&](size_t i) { return xFrom(starts[i]) < room; });
    const int32_t first = k < starts.size() ? starts[k] : column;
    caretPos->SetPoint(xFrom(first), caretPos->Y());
    if (first == leftCol) return false;
    leftCol = first;
    return true;
}

bool CTextView::PlaceCaret() {
    if (!theEditor) return false;
    const TPtr<CPoint> at = theEditor->Where();
    where->SetPoint(at->X(), at->Y());
    bool changed = false;
    if (where->X() < leftCol) {
        leftCol = where->X();
        changed = true;
    }
    caretPos->SetPoint(kMargin, caretPos->Y());
    if (where->X() > 0 && textFont()) {
        // An empty line measures the caret's column on the nearest line above that has text.
        std::string text;
        const int32_t current = wrapText->CurrentLine();
        for (int32_t line = topLine() + where->Y(); line >= 0 && text.empty(); --line) {
            if (wrapText->GotoItem(line) && wrapText->Size() > 0) text = wrapText->StrItem();
        }
        if (hostRule.keepsCurrentLine) wrapText->GotoItem(current);
        if (!text.empty()) {
            if (int32_t(text.size()) < where->X()) text.resize(size_t(where->X()), 'm');
            if (fitCaretX(text)) changed = true;
        }
    }
    if (changed) repaint(TPtr<CRect>(), false);
    caretPos->SetPoint(caretPos->X(), where->Y() * delY);
    where->SetPoint(where->X(), where->Y() + topLine());
    moveCaret();
    return changed;
}

void CTextView::adjustCaret(const std::string& line) {
    if (where->X() < leftCol) leftCol = where->X();
    caretPos->SetPoint(kMargin, caretPos->Y());
    if (where->X() > 0 && textFont()) {
        std::string padded = line;
        if (padded.size() < size_t(CEditor::kLongestLine)) {
            padded.resize(size_t(CEditor::kLongestLine), 'M');
        }
        where->SetPoint(std::min<int32_t>(where->X(), int32_t(padded.size())), where->Y());
        fitCaretX(padded);
    }
    const int32_t rows = page() - (theEditor ? theEditor->GetVerticalBorder() : 0);
    if (topLine() + rows < where->Y()) topLine(where->Y() - rows);
    caretPos->SetPoint(caretPos->X(), (where->Y() - topLine()) * delY);
    moveCaret();
}

void CTextView::rewrapTo(int32_t wide) {
    // Only a wrapped text changes its lines with the width; a caret on no line stays as it is.
    const bool moves = wrapText->GetWrap() && wide != wrapText->GetWide() && where->Y() >= 1;
    TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kDisplay, where->Y(), where->X());
    const bool placed = moves && wrapText->WrapToRaw(caret);
    wrapText->SetWide(wide);
    if (!placed || !theEditor) return;
    wrapText->RawToWrap(caret);
    if (caret->line == where->Y() && caret->col == where->X()) return;
    where->SetPoint(caret->col, caret->line);
    wrapText->GotoItem(caret->line);
    adjustCaret(wrapText->StrItem());
    theEditor->TopLine(topLine());
    theEditor->Where(where->X(), where->Y() - topLine());
}

int32_t CTextView::caretX(int32_t line, int32_t column) {
    if (column <= leftCol || !wrapText->GotoItem(line)) return kMargin;
    const std::string text = wrapText->StrItem();
    const int32_t end = std::min(column, std::min(int32_t(text.size()), leftCol + kHitReach));
    return kMargin + textmeasure::Width(textFont(), text, leftCol, end);
}

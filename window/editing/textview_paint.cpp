// The view's painting: the colour pairs, what a paint reads of the engine, and a display line's
// text in runs of plain, marked and highlighted text.
#include <algorithm>

#include "base/core/strings.h"
#include "window/editing/textview.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/window.h"

// Draws a display line as a series of runs, each plain or in one of the colour pairs kept here.
// paintMark takes the caret and block state from the engine, paintText fetches and shortens the
// line, and paintRuns splits it and hands each run to a drawer callback. The block's bounds travel
// in the view's own mark fields, which paintMark refreshes, so it has to run before the lines are
// drawn.
void CTextView::SetFindColors(TPtr<CColorPair> colors) {
    if (colors) findColors = new CColorPair(colors);
}

void CTextView::SetMarkColors(TPtr<CColorPair> colors) {
    if (colors) markColors = new CColorPair(colors);
}

void CTextView::SetSlctColors(TPtr<CColorPair> colors) {
    if (colors) slctColors = new CColorPair(colors);
}

void CTextView::SetHlitColors(TPtr<CColorPair> colors) {
    if (colors) hlitColors = new CColorPair(colors);
}

CTextView::aPaintMark CTextView::paintMark() {
    aPaintMark mark;
    if (!theEditor) return mark;
    mark.blockMarked = readBlock();
    const TPtr<CPoint> at = theEditor->Where();
    mark.caretLine = at->Y() + theEditor->TopLine();
    mark.caretCol = at->X();
    return mark;
}

// A count of -1 runs to the end of the text, and a null pair means the host's colours. While a
// word is highlighted the block is not drawn as a range: it only changes the colours of matches.
void CTextView::paintRuns(const std::string& text, int32_t line, int32_t first,
                          const aPaintMark& mark, bool touching, const aRunDrawer& draw) {
    const auto length = int32_t(text.size());
    if (hiliteWord.empty() && !mark.blockMarked) return draw(first, -1, TPtr<CColorPair>());
    if (first > length) return;
    if (hiliteWord.empty()) {
        // The line's part of the block is [from, to).
        int32_t from = length;
        int32_t to = length;
        if (line >= begMarkLine && line <= endMarkLine) {
            from = line == begMarkLine ? begMarkChar : 0;
            to = line == endMarkLine ? endMarkChar : length;
        }
        // With first 5 and a block from 2 to 8, the runs are 5 to 5, 5 to 8 and the rest. The
        // early return above keeps first within length, which std::clamp needs.
        from = std::clamp(from, first, length);
        to = std::clamp(to, from, length);
        draw(first, from - first, TPtr<CColorPair>());
        draw(from, to - from, markColors);
        return draw(to, -1, TPtr<CColorPair>());
    }
    const auto n = int32_t(hiliteWord.size());
    // With touching, a three-byte match at column 4 meets a block that begins at 7; without it,
    // the block must begin by 6.
    const int32_t reach = touching ? n : n - 1;
    int32_t at = first;
    for (int32_t off = WrdPos(hiliteWord.c_str(), text.c_str() + at, true); off >= 0;
         off = WrdPos(hiliteWord.c_str(), text.c_str() + at, true)) {
        const int32_t col = at + off;
        draw(at, off, TPtr<CColorPair>());
        const bool inBlock = mark.blockMarked && line >= begMarkLine && line <= endMarkLine &&
                             col <= endMarkChar && col + reach >= begMarkChar;
        const bool touched =
            line == mark.caretLine && col <= mark.caretCol && mark.caretCol <= col + n;
        draw(col, n, inBlock || touched ? markColors : hlitColors);
        // The word is not empty here, so each pass moves on and the loop ends.
        at = col + n;
    }
    draw(at, -1, TPtr<CColorPair>());
}

void CTextView::paintText(TPtr<CCanvas> canvas, int32_t line, int32_t wide, const aPaintMark& mark,
                          bool touching, TPtr<CRect> clip) {
    wrapText->GotoItem(line);
    std::string text = wrapText->StrItem();
    // Only what can reach the right edge is drawn: every byte is at least a pixel wide, and a
    // highlight match cut at the edge still needs its whole word.
    const size_t shown = size_t(leftCol) + size_t(std::max(wide, 0)) * 2 + hiliteWord.size();
    if (text.size() > shown) text.resize(shown);
    CWindow* host = hostWindow();
    paintRuns(text, line, leftCol, mark, touching,
              [&](int32_t from, int32_t count, TPtr<CColorPair> colors) {
                  const auto length = int32_t(text.size());
                  // A line scrolled wholly out to the left arrives here with from past its end.
                  if (from >= length || count == 0) return;
                  const int32_t n = count < 0 ? length - from : std::min(count, length - from);
                  canvas->SetForeColor(colors ? colors->GetForeground() : host->GetForeground());
                  canvas->SetBackColor(colors ? colors->GetBackground() : host->GetBackground());
                  if (clip) {
                      canvas->ClippedText(text.c_str() + from, n, clip, false);
                  } else {
                      canvas->Text(text.c_str() + from, n, false);
                  }
              });
}

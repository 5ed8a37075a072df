// The editor's cursor movement and scrolling: moves by display line and page work on the
// display position and convert it to raw; the others move the raw position directly.
#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "window/editing/editor.h"

// Vertical moves by display line.

void CEditor::upALine() {
    pushPosition();
    row_ = std::max(row_ - 1, 0);
    while (topLine_ > 1 && row_ < verticalBorder_) {
        --topLine_;
        ++row_;
    }
    toRaw();
}

void CEditor::downALine() {
    pushPosition();
    const int32_t n = text_->GetLineNr();
    // Display lines count from 1 and rows from 0, so n - topLine_ is the row of the last line. The
    // outer max keeps the row from going negative.
    row_ = std::max(std::min(row_ + 1, n - topLine_), 0);
    // The sum topLine_ + row_ does not change in the loop, so its test settles once whether to
    // scroll at all: on the last line the view stays put, even with the cursor below the border.
    while (topLine_ + row_ < n && row_ > page_ - verticalBorder_) {
        ++topLine_;
        --row_;
    }
    toRaw();
}

// The cursor goes to the border row and not to row 0, so a following upALine scrolls at once; a
// text that ends above that row gives its last line.
void CEditor::topOfPage() {
    pushPosition();
    const int32_t n = text_->GetLineNr();
    row_ = std::max(std::min(verticalBorder_, n - topLine_), 0);
    toRaw();
    lines_->SetOffset(uint32_t(rawCol_));
}

void CEditor::bottomOfPage() {
    pushPosition();
    const int32_t n = text_->GetLineNr();
    // The lowest row that downALine allows before it scrolls, cut to the last line for a short
    // text.
    row_ = page_ - verticalBorder_;
    if (n < topLine_ + row_) row_ = n - topLine_;
    row_ = std::max(row_, 0);
    toRaw();
}

// Moves by page and buffer.

void CEditor::topOfBuffer() {
    pushPosition();
    // The raw position is set directly, without toRaw. The top line counts from 1, the row and the
    // columns from 0.
    topRaw_ = 1;
    topRawCol_ = rawRow_ = rawCol_ = 0;
    lines_->GotoHead();
    lines_->SetOffset(0);
}

// The last display line at its start, on the page's last row when the text is longer than the
// page; without word wrap that is column 0 of the last line.
void CEditor::bottomOfBuffer() {
    pushPosition();
    const int32_t n = text_->GetLineNr();
    if (topLine_ + page_ <= n) topLine_ = n - std::max(page_, 1) + 1;
    row_ = std::max(n - topLine_, 0);
    col_ = 0;
    toRaw();
}

void CEditor::upAPage() {
    pushPosition();
    if (page_ < topRaw_) {
        topRaw_ -= page_;
    } else {
        topOfBuffer();
    }
}

// The cursor keeps its row and column, or goes to the start of the last line when the text
// ends above its row.
void CEditor::downAPage() {
    pushPosition();
    const int32_t n = text_->GetLineNr();
    if (topLine_ + page_ >= n) {
        bottomOfBuffer();
        return;
    }
    topLine_ += page_;
    if (topLine_ + row_ >= n) {
        row_ = n - topLine_;
        col_ = 0;
    }
    toRaw();
}

void CEditor::scrollUp() {
    pushPosition();
    // rawRow_ is kept, so the cursor moves up a line together with the view. Once the view is at
    // the top, only the cursor moves.
    if (topRaw_ > 1) {
        --topRaw_;
    } else if (rawRow_ > 0) {
        --rawRow_;
    }
}

void CEditor::scrollDown() {
    pushPosition();
    const int32_t count = rawCount();
    // With 100 lines and a page of 20 the view scrolls until topRaw_ is 80. After that each call
    // moves the cursor one row down, until topRaw_ + rawRow_ is the last line. For a text shorter
    // than the page topRaw_ stays 1.
    if (topRaw_ + page_ < count) {
        ++topRaw_;
        return;
    }
    topRaw_ = std::max(count - page_, 1);
    if (rawRow_ < count - topRaw_) ++rawRow_;
}

void CEditor::gotoEdLine() {
    if (text_->GetWrap()) {
        message("Go to Line", "Function not available for wrapped text", 0);
        return;
    }
    pushPosition();
    std::string value;
    if (!askLineNumber(value)) return;
    const int32_t line = StrToLong(value.c_str());
    // The number comes from the user, so it is checked against the raw line count before the list
    // cursor moves; a refused number leaves the cursor where it was.
    if (line < 1 || line > rawCount() || !lines_->GotoItem(line)) return;
    lines_->SetOffset(0);
    calcLoc(0);
}

// The cursor onto the list cursor's line, at the match offset plus the length; the view
// scrolls down when the line is below the border, never up.
void CEditor::calcLoc(int32_t length) {
    const int32_t line = lines_->Where();
    if (line > topRaw_ + page_ - verticalBorder_) {
        topRaw_ = std::clamp(line - page_ / 2 + 1, 1, line);
    }
    rawRow_ = line - topRaw_;
    rawCol_ = lines_->GetOffset() + length;
    lines_->SetOffset(uint32_t(rawCol_));
}

// Horizontal moves.

void CEditor::leftAChar() {
    const char* line = gotoCursorLine() ? rawItem() : nullptr;
    rawCol_ = prevChar(line, rawCol_);
}

void CEditor::leftACharWrap() {
    if (rawCol_ == 0 && rawRow_ > 1) {
        toEndOfPreviousLine();
    } else {
        leftAChar();
    }
}

// Past the end of the text the line is padded with spaces up to the cursor.
void CEditor::riteAChar() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    const int32_t col = std::min(nextChar(line.c_str(), rawCol_), kLongestLine);
    // Only a target beyond the line's end changes the text; a move inside the line leaves changed_
    // alone.
    if (int32_t(line.size()) < col) {
        line.append(size_t(col) - line.size(), ' ');
        rawReplace(line);
        changed_ = true;
        rewrap(cursorLine());
    }
    rawCol_ = col;
}

void CEditor::riteACharWrap() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    // trimEnd shortens the copy only. Its length is the limit for the cursor, so what trimEnd
    // drops is skipped and the cursor goes on to the next display line, or on the last one back to
    // the trimmed end.
    const int32_t length = int32_t(trimEnd(line).size());
    const int32_t col = nextChar(rawItem(), rawCol_);
    if (col <= length) {
        rawCol_ = col;
    } else if (topLine_ + row_ < text_->GetLineNr()) {
        col_ = 0;
        downALine();
    } else {
        rawCol_ = length;
    }
}

void CEditor::firstInLine() {
    pushPosition();
    // The start of the display line as a raw column: in wrapped text that need not be column 0.
    rawCol_ = text_->SetPlace(topLine_ + row_, 0)->col;
}

void CEditor::lastInLine() {
    pushPosition();
    int32_t offset = 0;
    int32_t length = 0;
    if (!text_->getLineInfo(topLine_ + row_, offset, length)) {
        rawCol_ = text_->SetPlace(topLine_ + row_, 0)->col;
        return;
    }
    // Only this display line's part of the raw line is trimmed, and its offset is added back:
    // offset 40 and 28 bytes left after trimming give column 68.
    std::string segment = rawText().substr(size_t(offset), size_t(length));
    rawCol_ = offset + int32_t(trimEnd(segment).size());
}

void CEditor::firstWord() {
    if (!gotoCursorLine()) return;
    const std::string line = rawText();
    // Makes repeated calls alternate: in a line with two leading spaces the first call goes to
    // column 2, the next finds a space before the cursor and goes to 0, the next goes to 2 again.
    if (rawCol_ > 0 && rawCol_ < int32_t(line.size()) && line[size_t(rawCol_) - 1] == ' ') {
        rawCol_ = 0;
        return;
    }
    int32_t col = 0;
    while (col < int32_t(line.size()) && isBlank(line[size_t(col)])) ++col;
    rawCol_ = col;
}

// Word moves.

void CEditor::toEndOfPreviousLine() {
    if (cursorLine() <= 1) return;
    if (rawRow_ > 0) {
        --rawRow_;
    } else {
        --topRaw_;
    }
    // The list cursor has to follow the new row before rawText reads the line.
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    rawCol_ = int32_t(trimEnd(line).size());
}

void CEditor::scrollToBorder() {
    // Both loops keep topRaw_ + rawRow_, so the cursor stays on its line. The second row test in
    // each stops the loops from undoing each other on a page too small for two borders.
    while (topRaw_ > 1 && rawRow_ < verticalBorder_ && rawRow_ < page_ - verticalBorder_) {
        --topRaw_;
        ++rawRow_;
    }
    while (rawRow_ > page_ - verticalBorder_ && rawRow_ > verticalBorder_ &&
           topRaw_ + page_ <= rawCount()) {
        ++topRaw_;
        --rawRow_;
    }
}

namespace {

enum EditorClass { edStart, edSpace, edWord, edOther };

// The index may be -1, which stands for the line's start, but must not exceed the line's length.
// Bytes from 0x80 count as word bytes, so a UTF-8 letter is not split.
EditorClass editorClassOf(const std::string& line, int32_t at, bool underscore) {
    if (at < 0) return edStart;
    const char c = line[size_t(at)];
    if (uint8_t(c) <= 32) return edSpace;
    if ((uint8_t(c) >= 0x80 || std::isalnum(uint8_t(c))) || (underscore && c == '_')) {
        return edWord;
    }
    return edOther;
}

}  // namespace

bool CEditor::isWord(char c) { return uint8_t(c) >= 0x80 || std::isalnum(uint8_t(c)); }

void CEditor::leftAWord() {
    if (rawCol_ == 0 && rawRow_ > 1) {
        toEndOfPreviousLine();
        return;
    }
    if (!gotoCursorLine()) return;
    if (rawCol_ == 0) {
        if (cursorLine() > 1 && rawRow_ > 0) {
            toEndOfPreviousLine();
            scrollToBorder();
        }
        return;
    }
    const std::string line = rawText();
    int32_t col = std::clamp(rawCol_, 0, int32_t(line.size()));
    EditorClass passed = editorClassOf(line, col - 1, false);
    col = prevChar(line.c_str(), col);
    while (col > 0) {
        const EditorClass before = editorClassOf(line, col - 1, false);
        // A change of class ends the move, except from blanks to the text before them. From the
        // end of "ab cd  " the two blanks are passed, then "cd", and the cursor stops at column 3.
        if (before != passed && !(passed == edSpace && before != edSpace)) break;
        passed = before;
        col = prevChar(line.c_str(), col);
    }
    rawCol_ = col;
}

void CEditor::riteAWord() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    int32_t col = rawCol_;
    // The underscore joins words here but not in leftAWord: "foo_bar" is passed to the right in
    // one move and to the left in three.
    const auto word = [&](int32_t at) { return editorClassOf(line, at, true) == edWord; };
    const int32_t length = int32_t(line.size());
    if (col < length) {
        if (word(col)) {
            while (col < length && word(col)) ++col;
        }
        while (col < length && !word(col)) ++col;
        rawCol_ = col;
        return;
    }
    if (cursorLine() < rawCount()) {
        ++rawRow_;
        scrollToBorder();
    }
    gotoCursorLine();
    line = rawText();
    col = 0;
    while (col < int32_t(line.size()) && !word(col)) ++col;
    rawCol_ = col;
}

// Tabs.

void CEditor::tabAlign() {
    // Mode 1 uses the fixed tab stops; mode 0 aligns with the words of the lines above.
    tabMode_ = tabMode_ ? 0 : 1;
    stateChanged_ = true;
}

// A null or empty text gives -1, a text of spaces alone its length.
int32_t CEditor::firstChar(const char* text) {
    if (!text || !*text) return -1;
    int32_t at = 0;
    while (text[at] == ' ') ++at;
    return at;
}

void CEditor::leftATab() {
    if (tabMode_ == 1) {
        while (rawCol_ > 1) {
            --rawCol_;
            if (rawCol_ == 1 || isTabStop(rawCol_)) break;
        }
        return;
    }
    if (cursorLine() <= 1 || rawCol_ < 2) return;
    for (int32_t n = cursorLine() - 1; n >= 1; --n) {
        std::string line = lines_->StrItem(n);
        trimEnd(line);
        const int32_t first = firstChar(line.c_str());
        // Skips empty lines and those that have no text left of the cursor.
        if (first < 0 || first >= rawCol_) continue;
        // Columns past the line's end count as spaces, so a cursor far to the right starts just
        // behind the text. With "ab  cdef" above and the cursor at 6, the second loop goes back to
        // 4, where "cdef" begins.
        int32_t col = std::min(rawCol_, int32_t(line.size()) + 1);
        const auto space = [&](int32_t at) {
            return at >= int32_t(line.size()) || line[size_t(at)] == ' ';
        };
        while (col > 1 && space(col - 1)) --col;
        while (col > 1 && !space(col - 1)) --col;
        rawCol_ = col;
        return;
    }
}

void CEditor::riteATab() {
    if (tabMode_ == 1) {
        if (rawCol_ >= margin_ - 1) return;
        int32_t p = rawCol_;
        // Moves at least one column. The start is below margin_ - 1, so the test for equality
        // cannot be stepped over.
        do {
            ++p;
        } while (p != margin_ - 1 && !isTabStop(p));
        if (overwrite_) {
            rawCol_ = p;
        } else {
            insertSpacesTo(p);
        }
        return;
    }
    if (cursorLine() <= 1) return;
    std::string above;
    for (int32_t n = cursorLine() - 1; n >= 1; --n) {
        above = lines_->StrItem(n);
        trimEnd(above);
        if (int32_t(above.size()) > rawCol_) break;
    }
    if (overwrite_ && int32_t(above.size()) < rawCol_) {
        rawCol_ = 0;
        return;
    }
    // Over the rest of the word above, then the spaces behind it: with "ab  cdef" above, column 1
    // goes to 2 and then to 4.
    int32_t p = rawCol_;
    while (p < int32_t(above.size()) && above[size_t(p)] != ' ') ++p;
    while (p < int32_t(above.size()) && above[size_t(p)] == ' ') ++p;
    if (overwrite_) {
        rawCol_ = p;
    } else {
        insertSpacesTo(p);
    }
}

// Insert mode's right tab: spaces from the cursor up to the target; the block's columns at or
// after the cursor on this line move with the text.
void CEditor::insertSpacesTo(int32_t target) {
    if (target <= rawCol_ || !gotoCursorLine()) return;
    std::string line = rawText();
    if (int32_t(line.size()) < rawCol_) line.append(size_t(rawCol_) - line.size(), ' ');
    const std::string before = rawText();
    const int32_t count = target - rawCol_;
    line.insert(size_t(rawCol_), size_t(count), ' ');
    trimEnd(line);
    if (!fits(line.size())) return;
    // Spaces put in at the end of the text are trimmed off again. The line is then unchanged and
    // only the cursor moves; a later riteAChar pads the line when it needs to.
    if (line != before) {
        rawReplace(line);
        changed_ = true;
        rewrap(cursorLine());
        const int32_t at = cursorLine();
        // With the cursor at 3 and the target at 8, a block from 5 to 9 on this line goes to 10 to
        // 14.
        if (blkBegLine_ == at && blkBegCol_ >= rawCol_) {
            blkBegCol_ += count;
            blockChanged_ = true;
        }
        if (blkEndLine_ == at && blkEndCol_ >= rawCol_) {
            blkEndCol_ += count;
            blockChanged_ = true;
        }
    }
    rawCol_ = target;
}

void CEditor::toggleWrap() {
    text_->Wrap(!text_->GetWrap());
    stateChanged_ = true;
}

void CEditor::toLine(int32_t line, int32_t col) {
    // Scrolls up only: a line below the page keeps topRaw_ and gets a row beyond the page.
    if (line < topRaw_) topRaw_ = std::max(line, 1);
    rawRow_ = line - topRaw_;
    rawCol_ = col;
}

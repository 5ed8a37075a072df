// The editor's line editing: typing, splitting and joining lines, deletions and justification.
// Each works on the cursor's raw line, rewraps from it and keeps the marked block on the same
// text.
#include <algorithm>

#include "window/editing/editor.h"
#include "window/system/events/event.h"
#include "window/system/windows/window.h"

std::string& CEditor::trimEnd(std::string& text) {
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    text.resize(end);
    return text;
}

std::string& CEditor::trimBoth(std::string& text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    text.erase(0, start);
    return trimEnd(text);
}

// The column of the first character that is not a space. Three spaces and "x" give 3; an empty or
// all-space line gives 0, and a tab counts as text.
int32_t CEditor::lhe(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? 0 : int32_t(first);
}

// An empty line counts as blank, since all_of holds for an empty range.
bool CEditor::blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isBlank(c); });
}

// Typing: the line loses its trailing blanks and is padded up to the cursor; the character
// goes in there (over the one at the cursor in overwrite mode).
void CEditor::putChar(const std::string& character) {
    if (lines_->IsEmpty()) rawInsert("", atTail);
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    trimEnd(line);
    // After this the line reaches at least to the cursor, which the insert and replace below need.
    // With "ab" and the cursor at column 4, two blanks are added and the character lands at column
    // 4.
    if (int32_t(line.size()) < rawCol_) line.append(size_t(rawCol_) - line.size(), ' ');
    const size_t at = size_t(rawCol_);
    const int32_t n = int32_t(character.size());
    if (overwrite_) {
        // nextChar makes the replaced range a whole character, however many bytes it has. At the
        // end of the line nothing is left to replace, so the character is appended.
        line.replace(at, size_t(nextChar(line.c_str(), rawCol_)) - at, character);
    } else {
        line.insert(at, character);
    }
    if (!fits(line.size())) return;
    changed_ = true;
    const int32_t here = cursorLine();
    if (!overwrite_) {
        // The begin mark moves when it is at the cursor, the end mark only when it is beyond it.
        // Text typed at either edge therefore stays outside the block: with both the cursor and
        // the begin mark at column 5, one byte moves the mark to 6.
        if (blkBegLine_ == here && blkBegCol_ >= rawCol_) {
            blkBegCol_ += n;
            blockChanged_ = true;
        }
        if (blkEndLine_ == here && blkEndCol_ > rawCol_) {
            blkEndCol_ += n;
            blockChanged_ = true;
        }
    }
    rawReplace(line);
    rawCol_ += n;
    rewrap(here);
}

void CEditor::overWrite() {
    overwrite_ = !overwrite_;
    stateChanged_ = true;
}

void CEditor::split() {
    const int32_t here = cursorLine();
    // In overwrite mode with a line below, the text is not split: the cursor just goes down, at
    // least as far right as that line's indent. On the last line the cut is put at the line's end,
    // so an empty line is added.
    if (overwrite_ && here < rawCount()) {
        lines_->GotoItem(here + 1);
        rawCol_ = std::max(rawCol_, lhe(rawText()));
    } else {
        if (lines_->IsEmpty()) rawInsert("", atTail);
        if (!gotoCursorLine()) return;
        std::string line = rawText();
        if (overwrite_) rawCol_ = int32_t(line.size());
        const size_t cut = std::min(size_t(rawCol_), line.size());
        std::string left = line.substr(0, cut);
        std::string right = line.substr(cut);
        trimEnd(left);
        trimEnd(right);
        int32_t indent = 0;
        if (tabMode_ == 0 && !text_->GetWrap()) {
            // The new line takes the indent of the nearest line with text, going upwards from the
            // part left of the cut. That part is used for the current line because the list still
            // holds the unsplit one.
            for (int32_t n = here; n >= 1; --n) {
                const std::string above = n == here ? left : lines_->StrItem(n);
                if (!blank(above)) {
                    indent = lhe(above);
                    break;
                }
            }
        }
        right.insert(0, size_t(indent), ' ');
        // Trimming again removes the indent if nothing followed the cut, so no line of blanks is
        // stored; the cursor still goes to the indent column.
        trimEnd(right);
        // The left part is no longer than the old line, so only the right part is checked.
        if (!fits(right.size())) return;
        changed_ = true;
        saveChange(here, rawCol_, 1, 0);
        lines_->GotoItem(here);
        rawReplace(left);
        rawInsert(right, atAfter);
        rewrap(here);
        if (blkBegLine_ > here || (blkBegLine_ == here && blkBegCol_ >= int32_t(cut))) {
            // The column is worked out before the line number changes, because it tests that
            // number. With cut 4 and indent 2, a mark at column 7 goes to column 5 of the new
            // line. An end mark exactly at the cut stays on the left part.
            blkBegCol_ = blkBegLine_ == here ? blkBegCol_ - int32_t(cut) + indent : blkBegCol_;
            ++blkBegLine_;
            blockChanged_ = true;
        }
        if (blkEndLine_ > here || (blkEndLine_ == here && blkEndCol_ > int32_t(cut))) {
            blkEndCol_ = blkEndLine_ == here ? blkEndCol_ - int32_t(cut) + indent : blkEndCol_;
            ++blkEndLine_;
            blockChanged_ = true;
        }
        rawCol_ = indent;
    }
    if (here < rawCount()) ++rawRow_;
    // Scrolls without changing the cursor's line: the top line goes up by one for each row taken
    // off.
    while (rawRow_ > page_ - verticalBorder_ && rawRow_ > 0) {
        ++topRaw_;
        --rawRow_;
    }
}

void CEditor::insertALine() {
    const int32_t here = std::max(cursorLine(), 1);
    changed_ = true;
    if (lines_->IsEmpty() || here > rawCount()) {
        rawInsert("", atTail);
    } else {
        lines_->GotoItem(here);
        rawInsert("", atBefore);
    }
    saveChange(here, 1, 1, 0);
    rewrap(here);
    if (blkBegLine_ >= here) {
        ++blkBegLine_;
        blockChanged_ = true;
    }
    if (blkEndLine_ >= here) {
        ++blkEndLine_;
        blockChanged_ = true;
    }
}

// The next line, without blanks at its ends, after this one without trailing blanks and one
// space. Block marks on the next line stay on its text.
void CEditor::joinLines() {
    const int32_t here = cursorLine();
    if (here < 1 || here >= rawCount()) return;
    std::string line = lines_->StrItem(here);
    std::string next = lines_->StrItem(here + 1);
    trimEnd(line);
    // The number of leading blanks that trimBoth is about to remove, needed later for the marks.
    // For a line of blanks alone find_first_not_of gives npos, and min turns that into the whole
    // length.
    const size_t lead = std::min(next.size(), next.find_first_not_of(" \t"));
    trimBoth(next);
    const std::string joined = line + " " + next;
    if (!fits(joined.size())) return;
    changed_ = true;
    lines_->GotoItem(here + 1);
    lines_->Remove(atBefore, true);
    lines_->GotoItem(here);
    rawReplace(joined);
    rewrap(here);
    const int32_t shift = int32_t(line.size()) + 1;
    const auto moved = [&](int32_t& markLine, int32_t& markCol) {
        if (markLine == here + 1) {
            markLine = here;
            // For "foo" and "  bar" shift is 4 and lead is 2, so a mark at column 3, on the "a",
            // goes to 4 + 1 = 5, where the "a" is in "foo bar". A mark within the removed blanks
            // goes to the start of the joined text.
            markCol = shift + std::max(markCol - int32_t(lead), 0);
            blockChanged_ = true;
        } else if (markLine > here + 1) {
            --markLine;
            blockChanged_ = true;
        }
    };
    moved(blkBegLine_, blkBegCol_);
    moved(blkEndLine_, blkEndCol_);
}

// Deletions remove whole characters: a character beyond ASCII goes with all its bytes.

void CEditor::deleteAChar() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    if (rawCol_ >= int32_t(line.size())) return;
    const int32_t n = nextChar(line.c_str(), rawCol_) - rawCol_;
    changed_ = true;
    saveChange(cursorLine(), rawCol_ + 1, 0, -n);
    line.erase(size_t(rawCol_), size_t(n));
    rawReplace(line);
    rewrap(cursorLine());
    const auto moved = [&](int32_t markLine, int32_t& markCol) {
        if (markLine == cursorLine() && markCol > rawCol_) {
            // A mark inside the removed character is held at the cursor: with the cursor at 4, two
            // bytes removed and a mark at 5, the result is 4 and not 3.
            markCol = std::max(markCol - n, rawCol_);
            blockChanged_ = true;
        }
    };
    moved(blkBegLine_, blkBegCol_);
    moved(blkEndLine_, blkEndCol_);
}

void CEditor::backSpace() {
    if (lines_->IsEmpty() || !gotoCursorLine()) return;
    if (rawCol_ == 0) {
        // At column 0 only wrapped text goes on, from the end of the previous line; backSpaceJoin
        // handles unwrapped text.
        if (!lines_->GetWrap() || cursorLine() <= 1) return;
        toEndOfPreviousLine();
        if (!gotoCursorLine()) return;
    }
    std::string line = rawText();
    const int32_t old = rawCol_;
    changed_ = true;
    // A cursor beyond the text is first brought back to its end: in "abc" with the cursor at
    // column 10 it goes to 2 and the "c" is removed.
    rawCol_ = prevChar(line.c_str(), std::min(rawCol_, int32_t(line.size())));
    saveChange(cursorLine(), rawCol_, 0, -1);
    if (rawCol_ >= int32_t(line.size())) return;
    const int32_t n = nextChar(line.c_str(), rawCol_) - rawCol_;
    line.erase(size_t(rawCol_), size_t(n));
    rawReplace(line);
    rewrap(cursorLine());
    const auto moved = [&](int32_t markLine, int32_t& markCol) {
        if (markLine == cursorLine() && markCol >= old) {
            markCol = std::max(markCol - n, 0);
            blockChanged_ = true;
        }
    };
    moved(blkBegLine_, blkBegCol_);
    moved(blkEndLine_, blkEndCol_);
}

// At column 0 the line joins the one above; the cursor stays before the text it was on.
void CEditor::backSpaceJoin() {
    if (rawCol_ != 0 || lines_->GetWrap() || cursorLine() <= 1) {
        backSpace();
        return;
    }
    // Read before the cursor moves up, since cursorLine names the line above from then on.
    const bool hadText = !blank(lines_->StrItem(cursorLine()));
    if (rawRow_ > 0) {
        --rawRow_;
    } else {
        --topRaw_;
    }
    std::string above = lines_->StrItem(cursorLine());
    const int32_t count = rawCount();
    joinLines();
    // An unchanged count means joinLines refused the join, so the cursor goes back down to its
    // line.
    if (rawCount() == count) {
        ++rawRow_;
        return;
    }
    // The column just after the trimmed upper line and the joining space: "foo" above "bar" gives
    // 4, on the "b". If the lower line was blank the cursor stops at 3.
    rawCol_ = int32_t(trimEnd(above).size()) + (hadText ? 1 : 0);
}

void CEditor::deleteAndJoin() {
    // A marked block takes precedence over the character at the cursor.
    if (blkEndLine_ > 0) {
        deleteBlock();
        return;
    }
    if (!gotoCursorLine()) return;
    if (rawCol_ < int32_t(rawText().size())) {
        deleteAChar();
    } else {
        joinLines();
    }
}

// One character that is not a letter or digit, or a run of letters and digits, and the spaces
// after it; the cursor stays.
void CEditor::deleteAWord() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    const int32_t length = int32_t(line.size());
    if (rawCol_ >= length) return;
    int32_t end = rawCol_;
    // From the middle of a word only its remainder goes. In "foo  bar" with the cursor at column
    // 1, end stops at 5 and "fbar" is left.
    if (isWord(line[size_t(end)])) {
        while (end < length && isWord(line[size_t(end)])) ++end;
    } else {
        end = nextChar(line.c_str(), end);
    }
    while (end < length && line[size_t(end)] == ' ') ++end;
    const int32_t count = end - rawCol_;
    changed_ = true;
    saveChange(cursorLine(), end - 1, 0, count);
    line.erase(size_t(rawCol_), size_t(count));
    rawReplace(line);
    rewrap(cursorLine());
    const auto moved = [&](int32_t markLine, int32_t& markCol) {
        if (markLine != cursorLine() || markCol <= rawCol_) return;
        // With the cursor at 2 and end at 5, a mark at 4 falls back to 2 and a mark at 8 goes to
        // 5.
        markCol = markCol < end ? rawCol_ : markCol - count;
        blockChanged_ = true;
    };
    moved(blkBegLine_, blkBegCol_);
    moved(blkEndLine_, blkEndCol_);
}

void CEditor::deleteLeftWord() {
    // Moves to the word on the left first, then deletes forward from there, so the spaces after
    // that word go too.
    leftAWord();
    if (gotoCursorLine() && rawCol_ < int32_t(rawText().size())) deleteAWord();
}

void CEditor::deleteRestOfLine() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    changed_ = true;
    if (rawCol_ < int32_t(line.size())) {
        line.resize(size_t(rawCol_));
        rawReplace(line);
        rewrap(cursorLine());
    }
    const auto moved = [&](int32_t markLine, int32_t& markCol) {
        if (markLine == cursorLine() && markCol > rawCol_) {
            // Marks right of the cursor are pulled back to it; a block lying wholly there becomes
            // empty.
            markCol = rawCol_;
            blockChanged_ = true;
        }
    };
    moved(blkBegLine_, blkBegCol_);
    moved(blkEndLine_, blkEndCol_);
}

void CEditor::deleteALine() {
    const int32_t here = cursorLine();
    if (!gotoCursorLine()) return;
    changed_ = true;
    saveChange(here + 1, 1, -1, 0);
    rawCol_ = 0;
    lines_->Remove(atAfter, true);
    lines_->SetDirty(true);
    // The removed line no longer exists, so rewrapping starts at the one above it, or at the first
    // line.
    rewrap(std::max(here - 1, 1));
    if (here > rawCount() && rawRow_ > 0) --rawRow_;
    if (blkBegLine_ == 0 && blkEndLine_ == 0) return;
    blockChanged_ = true;
    // Taken before the marks move, because both tests below depend on the block as it was.
    const bool oneLine = blkBegLine_ == blkEndLine_;
    if (here == blkBegLine_) {
        blkBegCol_ = 0;
        if (oneLine) blkEndCol_ = 0;
    } else if (here < blkBegLine_) {
        --blkBegLine_;
    }
    if (here == blkEndLine_ && !oneLine) {
        blkEndLine_ = std::max(blkEndLine_ - 1, blkBegLine_);
        blkEndCol_ = int32_t(lines_->StrItem(blkEndLine_).size());
    } else if (here < blkEndLine_) {
        --blkEndLine_;
    }
}

// Justification.

void CEditor::leftJust() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    trimEnd(line);
    if (!line.empty() && rawCol_ > 0) {
        if (int32_t(line.size()) < rawCol_) line.append(size_t(rawCol_) - line.size(), ' ');
        // Each pass moves one leading space to the cursor column, so the text before the cursor
        // slides left and the rest keeps its place. With "    abc def" and the cursor on the "d"
        // at column 8, four passes give "abc     def". The padding above makes the insert position
        // valid.
        for (int32_t times = 0; times < rawCol_ - 2 && line[0] == ' '; ++times) {
            line.insert(size_t(rawCol_), 1, ' ');
            line.erase(0, 1);
        }
        trimEnd(line);
    }
    changed_ = true;
    rawReplace(line);
    rewrap(cursorLine());
}

void CEditor::centerJust() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    trimBoth(line);
    // Here margin_ is the centre of the text. With margin_ 40 and six bytes k is 37, so 36 blanks
    // go in front; a k of 1 or less adds none.
    const int32_t k = margin_ - int32_t(line.size()) / 2;
    if (k > 1) line.insert(0, size_t(k - 1), ' ');
    if (!fits(line.size())) return;
    changed_ = true;
    saveChange(cursorLine(), 1, 0, k);
    rawReplace(line);
    rewrap(cursorLine());
}

void CEditor::rightJust() {
    if (!gotoCursorLine()) return;
    std::string line = rawText();
    trimEnd(line);
    // Here margin_ is the column where the text ends. The line keeps its own indent: "  abc" with
    // margin_ 10 gets five more blanks, and a line already that long gets none.
    const int32_t k = margin_ - int32_t(line.size());
    if (k >= 1) line.insert(0, size_t(k), ' ');
    if (!fits(line.size())) return;
    changed_ = true;
    saveChange(cursorLine(), rawCol_, 0, k);
    rawReplace(line);
    rewrap(cursorLine());
}

// The host's Save menu command.
void CEditor::saveList() {
    // Saving is left to the owner, which receives the command; without an owner nothing happens.
    if (owner_) CEvent::Send(owner_, this, kSaveCommand, nullptr, 0);
}

// The editor's marked block: marks and jumps, sliding, the clipboard and deletion.
#include <algorithm>
#include <string>
#include <vector>

#include "window/editing/caret.h"
#include "window/editing/editor.h"
#include "window/editing/splice.h"
#include "window/system/events/system.h"

// Only reads the marks, so callers that must not move the edges can use it. Equal columns on one
// line pass, so an empty block counts as valid. On a block of several lines the columns are not
// compared, since each belongs to a different line, and either may lie beyond its line's end.
bool CEditor::okMarks() {
    if (blkBegLine_ <= 0 || blkEndLine_ <= 0) return false;
    if (blkBegLine_ == blkEndLine_) {
        return blkEndLine_ <= rawCount() && blkEndCol_ >= blkBegCol_;
    }
    return blkEndLine_ > blkBegLine_ && blkEndLine_ <= rawCount();
}

bool CEditor::cutMarks() {
    // Snapping comes first because it may move the edges, and the check has to judge the edges
    // that the cut will use.
    snapMarks();
    return okMarks();
}

// The part of a block line inside the block; columns beyond the line's end count as its end.
std::string CEditor::blockPart(int32_t line) {
    const std::string text = lines_->StrItem(line);
    const int32_t length = int32_t(text.size());
    const int32_t from = line == blkBegLine_ ? std::min(blkBegCol_, length) : 0;
    const int32_t to = line == blkEndLine_ ? std::min(blkEndCol_, length) : length;
    return to > from ? text.substr(size_t(from), size_t(to - from)) : std::string();
}

void CEditor::markBlockBegin() {
    changed_ = blockChanged_ = true;
    blkBegLine_ = cursorLine();
    blkBegCol_ = rawCol_;
    // An end before the new begin collapses onto it. This also covers the first mark, when the end
    // line is still 0: the result is an empty block at the cursor.
    if (blkEndLine_ < blkBegLine_ || (blkEndLine_ == blkBegLine_ && blkEndCol_ < blkBegCol_)) {
        blkEndLine_ = blkBegLine_;
        blkEndCol_ = blkBegCol_;
    }
}

void CEditor::markBlockEnd() {
    changed_ = blockChanged_ = true;
    blkEndLine_ = cursorLine();
    blkEndCol_ = rawCol_;
    // A begin line of 0 is not after the end, so it stays 0, and okMarks refuses the block until a
    // begin is marked.
    if (blkBegLine_ > blkEndLine_ || (blkBegLine_ == blkEndLine_ && blkBegCol_ > blkEndCol_)) {
        blkBegLine_ = blkEndLine_;
        blkBegCol_ = blkEndCol_;
    }
}

void CEditor::jumpBlockBegin() {
    if (blkBegLine_ <= 0) return;
    if (blkBegLine_ < topRaw_ || blkBegLine_ > topRaw_ + page_) {
        topRaw_ = std::max(blkBegLine_ - verticalBorder_, 1);
    }
    toLine(blkBegLine_, blkBegCol_);
}

void CEditor::jumpBlockEnd() {
    if (blkEndLine_ <= 0) return;
    if (blkEndLine_ < topRaw_ || blkEndLine_ > topRaw_ + page_) {
        topRaw_ = std::max(blkEndLine_ - (page_ - verticalBorder_), 1);
    }
    toLine(blkEndLine_, blkEndCol_);
}

// Keyboard marking.

bool CEditor::marksAlong(uint8_t byte) {
    switch (byte) {
        case ED_TOPOFBUFFER:
        case ED_BOTTOMOFBUFFER:
        case ED_UPPAGE:
        case ED_DOWNPAGE:
        case ED_TOPOFPAGE:
        case ED_BOTTOMOFPAGE:
        case ED_UPLINE:
        case ED_DOWNLINE:
        case ED_SCROLLUP:
        case ED_SCROLLDOWN:
        case ED_FIRSTINLINE:
        case ED_LASTINLINE:
        case ED_LEFTTAB:
        case ED_LEFTWORD:
        case ED_RIGHTWORD:
        case ED_LEFTCHAR:
        case ED_FIRSTWORD:
        case ED_LEFTCHARWRAP:
        case ED_RIGHTCHARWRAP: return true;
        default: return false;
    }
}

void CEditor::markWith(Command move) {
    int32_t anchorLine = cursorLine();
    int32_t anchorCol = rawCol_;
    const bool empty = blkBegLine_ == blkEndLine_ && blkBegCol_ == blkEndCol_;
    // The anchor has to be settled before the move changes the cursor. With a block from column 2
    // to 8 of one line and the cursor at 8, the anchor is 2, and a step left leaves 2 to 7.
    if (okMarks() && !empty) {
        if (anchorLine == blkEndLine_ && anchorCol == blkEndCol_) {
            anchorLine = blkBegLine_;
            anchorCol = blkBegCol_;
        } else if (anchorLine == blkBegLine_ && anchorCol == blkBegCol_) {
            anchorLine = blkEndLine_;
            anchorCol = blkEndCol_;
        }
    }
    (this->*move)();
    const int32_t line = cursorLine();
    const int32_t col = rawCol_;
    if (line == anchorLine && col == anchorCol) {
        SetBlock(0, 0, 0, 0);
    } else if (line < anchorLine || (line == anchorLine && col < anchorCol)) {
        SetBlock(line, col, anchorLine, anchorCol);
    } else {
        SetBlock(anchorLine, anchorCol, line, col);
    }
    changed_ = blockChanged_ = true;
}

// Across the start of a line to the end of the one before, wherever the cursor's row is.
void CEditor::markLeftChar() {
    markWith(rawCol_ == 0 && cursorLine() > 1 ? &CEditor::toEndOfPreviousLine
                                               : &CEditor::leftAChar);
}

void CEditor::markRightChar() { markWith(&CEditor::riteACharWrap); }

// Sliding moves every block line by one leading space; it is meant for unwrapped text.
void CEditor::slideBlockLeft() {
    if (!okMarks() || text_->GetWrap()) return;
    bool any = false;
    for (int32_t n = blkBegLine_; n <= blkEndLine_ && lines_->GotoItem(n); ++n) {
        std::string line = rawText();
        // A line without a leading space stays as it is while the others still move.
        if (line.empty() || line[0] != ' ') continue;
        line.erase(0, 1);
        rawReplace(line);
        any = true;
        // An edge follows its text only when its own line lost a space, and never drops below
        // column 0. In a one-line block both edges move: 2 and 6 become 1 and 5.
        if (n == blkBegLine_ && blkBegCol_ > 0) --blkBegCol_;
        if (n == blkEndLine_ && blkEndCol_ > 0) --blkEndCol_;
    }
    if (!any) return;
    changed_ = blockChanged_ = blockSlid_ = needsRepaint_ = true;
    rewrap(std::min(blkBegLine_, cursorLine()));
}

void CEditor::slideBlockRight() {
    if (!okMarks() || text_->GetWrap()) return;
    // Every line is measured before any is changed, so a refusal leaves the whole block untouched
    // rather than half slid.
    for (int32_t n = blkBegLine_; n <= blkEndLine_; ++n) {
        if (!fits(lines_->StrItem(n).size() + 1)) return;
    }
    for (int32_t n = blkBegLine_; n <= blkEndLine_ && lines_->GotoItem(n); ++n) {
        rawReplace(" " + rawText());
    }
    ++blkBegCol_;
    ++blkEndCol_;
    changed_ = needsRepaint_ = blockChanged_ = blockSlid_ = true;
    rewrap(std::min(blkBegLine_, cursorLine()));
}

// The clipboard.

TPtr<CStrList> CEditor::copyMarkedBlock() {
    TPtr<CStrList> copy = new CStrList();
    for (int32_t n = blkBegLine_; n <= blkEndLine_; ++n) {
        copy->StrInsert(blockPart(n).c_str(), atTail);
    }
    return copy;
}

void CEditor::copyBlock() {
    if (!cutMarks()) return;
    blockCopied_ = changed_ = true;
    if (CSystem* system = CSystem::GetInstance()) {
        system->Clipboard()->PutClipboard(copyMarkedBlock());
    }
}

void CEditor::pasteBlock() {
    CSystem* system = CSystem::GetInstance();
    TPtr<CStrList> clip = system ? system->Clipboard()->GetClipboard() : TPtr<CStrList>();
    if (!clip || clip->IsEmpty()) return;
    spliceLines(clip);
}

// The lines go in at the cursor: the cursor's line is cut there (padded up to it), the first
// line follows its head and its tail follows the last. The lines become the block; the cursor
// stays at their start. A joined line too long for a line is cut as the clipboard cuts its own
// (window/editing/splice.h).
bool CEditor::spliceLines(TPtr<CStrList> added) {
    // An empty text has no line for the cursor to stand on, so it gets one first.
    if (lines_->IsEmpty()) rawInsert("", atTail);
    if (!gotoCursorLine()) return false;
    std::string line = rawText();
    // With the cursor at column 7 of a four-byte line, three spaces are added. Without them the
    // substr calls below would start past the end and throw.
    if (int32_t(line.size()) < rawCol_) line.append(size_t(rawCol_) - line.size(), ' ');
    std::vector<std::string> texts;
    for (CItem* item = added->HeadRaw(); item; item = item->NextRaw())
        texts.push_back(static_cast<CStrItem*>(item)->GetStringPtr());
    const splicing::aSpliced spliced =
        splicing::Join(line.substr(0, size_t(rawCol_)), texts, line.substr(size_t(rawCol_)));
    changed_ = true;
    const int32_t here = cursorLine();
    rawReplace(spliced.lines.front());
    for (size_t n = 1; n < spliced.lines.size(); ++n) rawInsert(spliced.lines[n], atAfter);
    SetBlock(here + spliced.begLine, spliced.begCol, here + spliced.endLine, spliced.endCol);
    if (spliced.begLine != 0) toLine(here + spliced.begLine, spliced.begCol);
    rewrap(here);
    return true;
}

// Deletion.

void CEditor::deleteBlock() {
    if (!cutMarks()) return;
    const std::string headLine = lines_->StrItem(blkBegLine_);
    const std::string endLine = lines_->StrItem(blkEndLine_);
    const std::string head = headLine.substr(0, std::min(size_t(blkBegCol_), headLine.size()));
    const std::string tail = endLine.substr(std::min(size_t(blkEndCol_), endLine.size()));
    // The joined line is checked before anything is touched, so a refused deletion leaves text,
    // cursor and marks alone.
    if (!fits(head.size() + tail.size())) return;
    saveDelete(blkEndLine_, blkEndCol_, blkBegLine_ - blkEndLine_, blkEndCol_ - blkBegCol_);
    // This must run while the marks still describe the text as it was.
    adjustCursor();
    lines_->GotoItem(blkBegLine_);
    for (int32_t n = blkBegLine_; n < blkEndLine_; ++n) lines_->Remove(atAfter, true);
    rawReplace(head + tail);
    changed_ = true;
    rewrap(std::max(blkBegLine_ - 1, 1));
    SetBlock(0, 0, 0, 0);
}

// The cursor out of the block that is about to go, onto the same text.
void CEditor::adjustCursor() {
    const int32_t line = cursorLine();
    const int32_t col = rawCol_;
    if (line < blkBegLine_) return;
    if (line < blkEndLine_) {
        toLine(blkBegLine_, blkBegCol_);
    } else if (line == blkEndLine_) {
        if (blkBegLine_ == blkEndLine_) {
            // For a block from column 4 to 9, a cursor at 12 moves to 7, one at 6 moves to 4, and
            // one at 2 stays.
            if (col > blkEndCol_) {
                rawCol_ = col - (blkEndCol_ - blkBegCol_);
            } else if (col > blkBegCol_) {
                rawCol_ = blkBegCol_;
            }
        } else {
            toLine(blkBegLine_, col < blkEndCol_ ? blkBegCol_ : col - blkEndCol_ + blkBegCol_);
        }
    } else {
        toLine(line - (blkEndLine_ - blkBegLine_), col);
    }
}

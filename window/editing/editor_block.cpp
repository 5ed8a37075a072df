// The editor's marked block: marks and jumps, sliding, the clipboard and deletion.
#include <algorithm>

#include "window/editing/caret.h"
#include "window/editing/editor.h"
#include "window/system/events/system.h"

bool CEditor::okMarks() {
    if (blkBegLine_ <= 0 || blkEndLine_ <= 0) return false;
    if (blkBegLine_ == blkEndLine_) {
        return blkEndLine_ <= rawCount() && blkEndCol_ >= blkBegCol_;
    }
    return blkEndLine_ > blkBegLine_ && blkEndLine_ <= rawCount();
}

bool CEditor::cutMarks() {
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
    if (blkEndLine_ < blkBegLine_ || (blkEndLine_ == blkBegLine_ && blkEndCol_ < blkBegCol_)) {
        blkEndLine_ = blkBegLine_;
        blkEndCol_ = blkBegCol_;
    }
}

void CEditor::markBlockEnd() {
    changed_ = blockChanged_ = true;
    blkEndLine_ = cursorLine();
    blkEndCol_ = rawCol_;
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

// Sliding moves every block line by one leading space; it is meant for unwrapped text.
void CEditor::slideBlockLeft() {
    if (!okMarks() || text_->GetWrap()) return;
    bool any = false;
    for (int32_t n = blkBegLine_; n <= blkEndLine_ && lines_->GotoItem(n); ++n) {
        std::string line = rawText();
        if (line.empty() || line[0] != ' ') continue;
        line.erase(0, 1);
        rawReplace(line);
        any = true;
        if (n == blkBegLine_ && blkBegCol_ > 0) --blkBegCol_;
        if (n == blkEndLine_ && blkEndCol_ > 0) --blkEndCol_;
    }
    if (!any) return;
    changed_ = blockChanged_ = blockSlid_ = needsRepaint_ = true;
    rewrap(std::min(blkBegLine_, cursorLine()));
}

void CEditor::slideBlockRight() {
    if (!okMarks() || text_->GetWrap()) return;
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
// stays at their start. Refused, with a beep, when a joined line would be too long.
bool CEditor::spliceLines(TPtr<CStrList> added) {
    if (lines_->IsEmpty()) rawInsert("", atTail);
    if (!gotoCursorLine()) return false;
    std::string line = rawText();
    if (int32_t(line.size()) < rawCol_) line.append(size_t(rawCol_) - line.size(), ' ');
    const std::string head = line.substr(0, size_t(rawCol_));
    const std::string tail = line.substr(size_t(rawCol_));
    const int32_t count = added->Number();
    const std::string firstAdded = added->StrItem(1);
    const std::string lastAdded = added->StrItem(count);
    const std::string first = head + firstAdded;
    const std::string last = (count == 1 ? first : lastAdded) + tail;
    if (!fits(first.size()) || !fits(last.size())) return false;
    changed_ = true;
    const int32_t here = cursorLine();
    rawReplace(count == 1 ? last : first);
    if (count > 1) {
        CItem* item = added->HeadRaw()->NextRaw();
        for (int32_t n = 2; n < count; ++n, item = item->NextRaw()) {
            rawInsert(static_cast<CStrItem*>(item)->GetStringPtr(), atAfter);
        }
        rawInsert(last, atAfter);
    }
    SetBlock(here, rawCol_, here + count - 1,
             count == 1 ? rawCol_ + int32_t(firstAdded.size()) : int32_t(lastAdded.size()));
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
    if (!fits(head.size() + tail.size())) return;
    saveDelete(blkEndLine_, blkEndCol_, blkBegLine_ - blkEndLine_, blkEndCol_ - blkBegCol_);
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

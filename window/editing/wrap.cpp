/*
 * Breaks raw text lines into display lines that fit a pixel width and keeps one numbering over
 * them. The list counts lines that need wrapping and notes removals, which tells WrapLines how far
 * a rewrap must run. wrapLine stores segment lengths found by segmentEnd and cutWord; navigation
 * and caret conversion work from those lengths and each item's first display line number. Two
 * positions are kept, the list cursor on a raw line and curLine_ on a display line, and GotoItem
 * brings them together. Edits change the list first and rewrap after, because wrapping reads the
 * new text.
 */
#include "window/editing/wrap.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/core/assert.h"
#include "base/core/strings.h"

namespace {

// The end of the character that begins at p.
const char* wrapCharEnd(const char* p, const char* end) {
    // The first step is unconditional, so p must be before end; it also guarantees progress when p
    // itself is a continuation byte.
    ++p;
    while (p < end && IsUtf8Continuation(*p)) ++p;
    return p;
}

// The start of the character that p is in, not before from.
const char* wrapCharStart(const char* p, const char* from) {
    while (p > from && IsUtf8Continuation(*p)) --p;
    return p;
}

// Length of the text without its trailing blanks: 2 for "ab  ", 0 for a text that is empty or all
// blanks.
size_t wrapTrimmedEnd(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return n;
}

}  // namespace

CWrapItem::CWrapItem() = default;

CWrapItem::CWrapItem(const char* text) : CStrItem(text) {}

CWrapItem::CWrapItem(CStrItem* other) : CStrItem(other) {}

// stale_ is left alone on purpose: the list holds a count of stale items, so the mark may change
// only together with that count, as in CWrapList::Wrapped.
void CWrapItem::Clear() {
    flag_ = false;
    lineNr_ = 0;
    segs_.clear();
}

int32_t CWrapItem::SegLen(int32_t k) const {
    return k >= 0 && size_t(k) < segs_.size() ? segs_[size_t(k)] : 0;
}

// k is clamped at both ends. With segments of 6 and 5 bytes, k = 1 gives 6, a negative k gives 0,
// and any k past the last gives 11, the end of the text.
int32_t CWrapItem::SegOffset(int32_t k) const {
    const size_t n = std::min(size_t(std::max(k, 0)), segs_.size());
    return std::accumulate(segs_.begin(), segs_.begin() + ptrdiff_t(n), int32_t(0));
}

bool CWrapList::Insert(TPtr<CItem> item, AtWhere where) {
    if (item && !dynamic_cast<CWrapItem*>(item.Ptr())) {
        auto* line = dynamic_cast<CStrItem*>(item.Ptr());
        if (!line) return false;
        // The list links this new item, not the one passed in, so a caller's handle to a plain
        // string item does not refer to the line in the list.
        item = new CWrapItem(line);
    }
    return CStrList::Insert(std::move(item), where);
}

// The early return keeps the count right when a line that is not stale is wrapped again, as
// wrapLines does for the whole text.
void CWrapList::Wrapped(CWrapItem& item) {
    if (!item.stale_) return;
    item.stale_ = false;
    --stale_;
}

// A new item starts out stale, so linking it is what brings it into the count; an item that was
// already wrapped adds nothing.
void CWrapList::itemLinked(CItem* item, int32_t index) {
    CStrList::itemLinked(item, index);
    if (item->Isa(iWrapItem) && static_cast<CWrapItem*>(item)->stale_) ++stale_;
}

void CWrapList::itemUnlinked(CItem* item, int32_t index) {
    CStrList::itemUnlinked(item, index);
    // A removal leaves no stale line behind to show that later numbers have shifted, so it is
    // recorded apart from the count.
    removed_ = true;
    if (item->Isa(iWrapItem) && static_cast<CWrapItem*>(item)->stale_) --stale_;
}

void CWrapList::itemsReleased() {
    CStrList::itemsReleased();
    stale_ = 0;
    removed_ = true;
}

// Only the first change since the last wrap counts; without the check on stale_, two edits of one
// line would add 2 and Wrapped would take off just 1.
void CWrapList::lineTextChanged(CStrItem* item) {
    if (!item->Isa(iWrapItem)) return;
    auto* line = static_cast<CWrapItem*>(item);
    if (line->stale_) return;
    line->stale_ = true;
    ++stale_;
}

CWrapText::CWrapText() : list_(new CWrapList) {}

CWrapText::~CWrapText() = default;

void CWrapText::SetDirty(bool dirty, depth scope) { list_->SetDirty(dirty, scope); }

bool CWrapText::IsDirty(depth scope) { return list_->IsDirty(scope); }

void CWrapText::SetFont(TPtr<CFont> font) {
    font_ = font;
    if (wrap_) wrapLines();
}

void CWrapText::SetWide(int32_t wide) {
    if (wide == wide_) return;
    wide_ = wide;
    if (wrap_) wrapLines();
}

void CWrapText::SetMeasure(Measure measure) {
    measure_ = std::move(measure);
    if (wrap_) wrapLines();
}

void CWrapText::Wrap(bool wrap) {
    wrap_ = wrap;
    // Runs when wrap is turned off too, since the segments of each line must then collapse into
    // one.
    wrapLines();
}

void CWrapText::SetList(TPtr<CStrList> lines) {
    TL_ASSERT_AS(lines && lines->Isa(iList), "lines->Isa(iList)");
    // Set directly and not through Wrap, so that the text is wrapped once, at the end, when the
    // new lines are in. Items that are not string items are left out of the copy.
    wrap_ = lines->GetWrap();
    list_->Flush();
    for (CItem* p = lines->HeadRaw(); p; p = p->NextRaw()) {
        if (p->Isa(iStrItem)) list_->Insert(new CWrapItem(static_cast<CStrItem*>(p)), atTail);
    }
    list_->SetDirty(false);
    list_->GotoHead();
    // wrapLines returns to curLine_, so setting it here makes the new text open on its first line
    // and not at the old place.
    curLine_ = 1;
    wrapLines();
}

TPtr<CStrList> CWrapText::GetList() {
    TPtr<CStrList> out = new CStrList;
    for (CItem* p = list_->HeadRaw(); p; p = p->NextRaw())
        out->StrInsert(static_cast<CStrItem*>(p)->GetStringPtr(), atAfter);
    out->SetWrap(wrap_);
    out->SetDirty(list_->IsDirty());
    return out;
}

int32_t CWrapText::measure(const char* text, int32_t n) {
    if (measure_) return measure_(text, n);
    // The font takes a 16-bit count, so a longer stretch is measured by its first 32767 bytes;
    // without the clamp the conversion could give a wrong or negative count.
    return font_->GetTextWide(text, int16_t(std::min<int32_t>(n, INT16_MAX)));
}

void CWrapText::wrapLines() {
    int32_t n = 1;
    int32_t index = 0;
    for (CItem* p = list_->HeadRaw(); p; p = p->NextRaw()) {
        TL_ASSERT_AS(p->Isa(iWrapItem), "WrapItem");
        n = wrapLine(*static_cast<CWrapItem*>(p), n);
        ++index;
    }
    list_->Renumbered();
    lineCount_ = n - 1;
    // Gives the cursor a valid item and index before GotoItem, which may walk from there. If the
    // text now has fewer display lines than curLine_, the last one becomes current.
    if (index) list_->Place(static_cast<CWrapItem*>(list_->TailRaw()), index);
    if (!GotoItem(curLine_) && lineCount_ > 0) GotoItem(lineCount_);
}

// Wraps regardless of the stale mark and returns the number for the next raw line: a line that
// starts at 4 and takes 3 segments returns 7. Clear also drops the item's flag.
int32_t CWrapText::wrapLine(CWrapItem& item, int32_t f) {
    f = std::max(f, 1);
    item.Clear();
    item.lineNr_ = f;
    list_->Wrapped(item);
    const char* text = item.GetStringPtr();
    const char* end = text + item.StrSize();
    if (!wrapping() || text == end) {
        // An empty text still gets one segment, of length 0, so that it takes up a display line
        // and can be navigated to.
        item.segs_.push_back(int32_t(end - text));
        return f + 1;
    }
    for (const char* scan = text; scan < end;) {
        const char* next = segmentEnd(scan, end);
        item.segs_.push_back(int32_t(next - scan));
        scan = next;
    }
    return f + int32_t(item.segs_.size());
}

// One segment from scan: the words that fit (measured with the space after each, which must
// measure less than the width), or a cut inside a word too wide alone; then the spaces at the
// break, so that the next segment starts at a word.
const char* CWrapText::segmentEnd(const char* scan, const char* end) {
    // Example with one unit per byte and a width of 8: in "hello world foo", "hello " measures 6
    // and fits, "hello world " measures 12 and stops the loop, so the segment is 6 bytes. The next
    // is "world ", as "world foo" measures 9, and then "foo" ends the text: lengths 6, 6, 3.
    const char* fitted = scan;
    // Starting one past scan means that a space at scan itself is no break, so a recorded break
    // lies beyond scan.
    const char* p = scan + 1;
    for (;; ++p) {
        if (p < end && *p != ' ') continue;
        const char* upTo = p < end ? p + 1 : end;
        if (measure(scan, int32_t(upTo - scan)) >= wide_) break;
        if (p == end) return end;
        fitted = p;
    }
    // With no break recorded, the first word alone was too wide and is cut inside. The spaces
    // skipped next are not measured, so a segment may be wider than the width by its trailing
    // spaces.
    const char* cut = fitted > scan ? fitted + 1 : cutWord(scan, p, end);
    while (cut < end && *cut == ' ') ++cut;
    return cut;
}

// Steps back a character at a time from stop until the characters up to and including the one
// at p measure at most the width; the segment is those before p. At least one character, so
// that a character wider than the width still moves the text on.
const char* CWrapText::cutWord(const char* scan, const char* stop, const char* end) {
    // Example with one unit per byte and a width of 8: for the 10 bytes "abcdefghij", p goes from
    // 10 back to 7, where the 8 bytes through 'h' measure 8, and the segment is "abcdefg". A word
    // that measures exactly 8 passes at once with p at end and stays whole.
    const char* p = stop;
    while (p > scan) {
        const char* upTo = p < end ? wrapCharEnd(p, end) : end;
        if (measure(scan, int32_t(upTo - scan)) <= wide_) break;
        p = wrapCharStart(p - 1, scan);
    }
    return p > scan ? p : wrapCharEnd(scan, end);
}

// Moves only the list cursor; curLine_ keeps its value, so the two may disagree until a GotoItem
// on a display line.
CWrapItem* CWrapText::seekRaw(int32_t r) {
    if (r < 1 || r > list_->Number()) return nullptr;
    list_->GotoItem(r);
    return current();
}

// Rewraps stale or unnumbered lines from r on and gives the others a new number where needed.
// curLine_ is not touched.
void CWrapText::WrapLines(int32_t r) {
    r = std::max(r, 1);
    CWrapItem* item = seekRaw(r);
    if (!item) return;
    int32_t index = r;
    // Lines that came in before r are not numbered yet: start at the first of them.
    while (index > 1 && static_cast<CWrapItem*>(item->PrevRaw())->lineNr_ == 0) {
        item = static_cast<CWrapItem*>(item->PrevRaw());
        --index;
    }
    const auto* before = static_cast<CWrapItem*>(item->PrevRaw());
    // The line before must already be numbered, which the walk back above ensures. If it starts at
    // 4 and has 3 segments, numbering goes on from 7.
    int32_t n = before ? before->lineNr_ + before->LastSeg() + 1 : 1;
    // A matching number proves the numbering only up to that item. After a removal, lines further
    // down may still be off, so the loop must then run to the end.
    const bool trustOld = !list_->Removed();
    for (CWrapItem* last = item;; ++index) {
        TL_ASSERT_AS(item->Isa(iWrapItem), "WrapItem");
        if (item->stale_ || item->lineNr_ == 0) {
            n = wrapLine(*item, n);
        } else if (item->lineNr_ == n && trustOld && list_->Stale() == 0) {
            // From here on the old numbering holds, and with it the old count.
            list_->Place(item, index);
            return;
        } else {
            // The text is unchanged, so the segments stay valid and only the number moves; a new
            // width, font or measure is handled by wrapLines instead.
            item->lineNr_ = n;
            n += item->LastSeg() + 1;
        }
        last = item;
        item = static_cast<CWrapItem*>(item->NextRaw());
        if (!item) {
            list_->Place(last, index);
            break;
        }
    }
    list_->Renumbered();
    lineCount_ = n - 1;
}

bool CWrapText::GotoHead() {
    if (!list_->GotoHead()) return false;
    curLine_ = 1;
    return true;
}

bool CWrapText::GotoTail() {
    if (!list_->GotoTail()) return false;
    curLine_ = lineCount_;
    return true;
}

bool CWrapText::GotoNext() {
    // The number moves before the test, so a failed step leaves curLine_ past the last line, where
    // getWrapLine returns an empty string.
    if (++curLine_ > lineCount_) return false;
    const CWrapItem* item = current();
    // The list cursor moves only when the step leaves the raw line: one that covers 4 to 6 keeps
    // the cursor from 5 to 6 and gives it up at 7.
    if (item && item->lineNr_ + item->LastSeg() >= curLine_) return true;
    return list_->GotoNext();
}

bool CWrapText::GotoPrev() {
    if (--curLine_ < 1) {
        curLine_ = 0;
        return false;
    }
    const CWrapItem* item = current();
    if (item && item->lineNr_ <= curLine_) return true;
    return list_->GotoPrev();
}

// Walks from whichever of the head, the cursor or the tail is nearer the line.
bool CWrapText::GotoItem(int32_t n) {
    if (list_->IsEmpty() || n > lineCount_) return false;
    CWrapItem* item = current();
    int32_t index = list_->Where();
    if (!item) {
        item = static_cast<CWrapItem*>(list_->HeadRaw());
        index = 1;
    }
    // When n lies within the item's own segments, no branch below walks and the item stays.
    const int32_t a = item->lineNr_;
    auto forward = [&] {
        while (item->lineNr_ + item->LastSeg() < n && item->NextRaw()) {
            item = static_cast<CWrapItem*>(item->NextRaw());
            ++index;
        }
    };
    auto backward = [&] {
        while (item->lineNr_ > n && item->PrevRaw()) {
            item = static_cast<CWrapItem*>(item->PrevRaw());
            --index;
        }
    };
    if (n <= 1) {
        n = 1;
        item = static_cast<CWrapItem*>(list_->HeadRaw());
        index = 1;
    } else if (n < a) {
        if (2 * n < a) {
            item = static_cast<CWrapItem*>(list_->HeadRaw());
            index = 1;
            forward();
        } else {
            backward();
        }
    } else if (n > a && a + item->LastSeg() < n) {
        if (lineCount_ - a > 2 * (n - a)) {
            forward();
        } else {
            item = static_cast<CWrapItem*>(list_->TailRaw());
            index = list_->Number();
            backward();
        }
    }
    list_->Place(item, index);
    curLine_ = n;
    return true;
}

// A successful lookup also moves: n becomes the current display line and its raw line the list
// cursor, which callers rely on when they use current() afterwards.
bool CWrapText::getLineInfo(int32_t n, int32_t& offset, int32_t& length) {
    offset = 0;
    length = 0;
    // GotoItem takes a line before the first as the first.
    if (n < 1 || !GotoItem(n)) return false;
    const CWrapItem* item = current();
    TL_ASSERT_AS(item && item->Isa(iWrapItem), "WrapItem");
    TL_ASSERT_AS(n >= item->lineNr_, "_iLine >= wrap->lineNr");
    const int32_t k = n - item->lineNr_;
    offset = item->SegOffset(k);
    length = item->SegLen(k);
    if (length == 0) offset = 0;
    return length != 0;
}

std::string CWrapText::getWrapLine() {
    int32_t offset = 0;
    int32_t length = 0;
    if (!getLineInfo(curLine_, offset, length)) return std::string();
    return std::string(current()->GetStringPtr() + offset, size_t(length));
}

std::string CWrapText::StrItem() { return getWrapLine(); }

int32_t CWrapText::Size() {
    if (!GotoItem(curLine_)) return -1;
    return int32_t(getWrapLine().size());
}

bool CWrapText::StrItem(char* buffer, int16_t size) {
    if (!GotoItem(curLine_)) return false;
    const std::string text = getWrapLine();
    // Strictly less, because the copy below includes the terminating zero: a line of 10 bytes
    // needs a buffer of at least 11.
    TL_ASSERT_AS(size > 0 && text.size() < size_t(size), "strlen((const Pchar)p)<size_t(_size)");
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Adds the segment's offset to the column: column 2 in a second segment that follows one of 6
// bytes is raw column 8. The column is not checked against the segment's length.
TPtr<CWrapCaret> CWrapText::SetPlace(int32_t line, int32_t col) {
    if (!GotoItem(line)) return new CWrapCaret(CWrapCaret::kRaw, 1, 0);
    const CWrapItem* item = current();
    return new CWrapCaret(CWrapCaret::kRaw, list_->Where(),
                          col + item->SegOffset(line - item->lineNr_));
}

int32_t CWrapText::GetPlace(TPtr<CWrapCaret> caret, int32_t& col) {
    const CWrapItem* item = seekRaw(caret->line);
    if (!item) {
        col = 1;
        return 1;
    }
    int32_t k = 0;
    // With segments 6, 6, 3, raw column 8 gives the second segment, column 2. Column 6 belongs to
    // the start of the second segment, not the end of the first. The last segment takes whatever
    // remains, so the end of the text has a place.
    int32_t c = caret->col;
    while (k < item->LastSeg() && item->SegLen(k) <= c) c -= item->SegLen(k++);
    col = c;
    return item->lineNr_ + k;
}

bool CWrapText::WrapToRaw(TPtr<CWrapCaret> caret) {
    if (caret->kind != CWrapCaret::kDisplay || !GotoItem(caret->line)) return false;
    const CWrapItem* item = current();
    caret->kind = CWrapCaret::kRaw;
    // Must come before caret->line is overwritten, since the offset is looked up by display line.
    caret->col += item->SegOffset(caret->line - item->lineNr_);
    caret->line = list_->Where();
    return true;
}

bool CWrapText::RawToWrap(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kDisplay) return GotoItem(caret->line);
    if (!seekRaw(caret->line)) {
        caret->kind = CWrapCaret::kDisplay;
        caret->col = 0;
        return false;
    }
    int32_t col = 0;
    caret->line = GetPlace(caret, col);
    caret->col = col;
    caret->kind = CWrapCaret::kDisplay;
    return true;
}

void CWrapText::Where(TPtr<CWrapCaret> caret) {
    caret->line = caret->kind == CWrapCaret::kDisplay ? curLine_ : list_->Where();
}

bool CWrapText::GotoHead(TPtr<CWrapCaret> caret) {
    if (!GotoHead()) return false;
    caret->line = 1;
    caret->col = 0;
    return true;
}

bool CWrapText::GotoTail(TPtr<CWrapCaret> caret) {
    if (!GotoTail()) return false;
    // The column is kept as it was, unlike in GotoHead, which sets it to 0.
    caret->line = caret->kind == CWrapCaret::kDisplay ? lineCount_ : list_->Number();
    return true;
}

bool CWrapText::GotoNext(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kRaw) {
        if (!list_->GotoNext()) return false;
        caret->line = list_->Where();
        return true;
    }
    const CWrapItem* item = current();
    if (!item) return false;
    // The list moves only if the next display line lies beyond this raw line's last segment; a
    // failure there leaves the caret as it was.
    if (caret->line + 1 > item->lineNr_ + item->LastSeg() && !list_->GotoNext()) return false;
    ++caret->line;
    return true;
}

bool CWrapText::GotoPrev(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kRaw) {
        if (!list_->GotoPrev()) return false;
        caret->line = list_->Where();
        return true;
    }
    const CWrapItem* item = current();
    if (!item) return false;
    if (caret->line - 1 < item->lineNr_ && !list_->GotoPrev()) return false;
    --caret->line;
    return true;
}

bool CWrapText::GotoItem(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kDisplay) return GotoItem(caret->line);
    return list_->GotoItem(caret->line);
}

// raw must be no later than the first raw line touched, as WrapLines goes back only over
// unnumbered lines.
void CWrapText::edited(int32_t raw) {
    WrapLines(raw);
    list_->SetDirty(true);
}

bool CWrapText::Insert(const char* text, AtWhere where) {
    if (wrap_) return false;
    if (std::strlen(text) > size_t(kLongestLine)) return false;
    const bool done = list_->Insert(new CWrapItem(text), where);
    wrapLines();
    list_->SetDirty(true);
    return done;
}

bool CWrapText::Replace(const char* text) {
    TL_ASSERT_AS(text, "_chars");
    if (!GotoItem(curLine_)) return false;
    CWrapItem* item = current();
    const int32_t k = curLine_ - item->lineNr_;
    const std::string old = item->GetString();
    const size_t from = size_t(item->SegOffset(k));
    const size_t length = size_t(item->SegLen(k));
    // The replaced segment includes the spaces at its break, so a text without a trailing space
    // runs into the next word. In "hello world foo", replacing "world " with "there" gives "hello
    // therefoo".
    const std::string joined = old.substr(0, from) + text + old.substr(from + length);
    if (joined.size() > size_t(kLongestLine)) return false;
    item->SetString(joined.c_str());
    edited(list_->Where());
    return true;
}

bool CWrapText::Split(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kDisplay) WrapToRaw(caret);
    CWrapItem* item = seekRaw(caret->line);
    if (!item) return false;
    const std::string text = item->GetString();
    // A column past the end cuts at the end, which makes the next line empty; a negative one cuts
    // at 0 and moves the whole text down.
    const size_t at = std::min(size_t(std::max(caret->col, 0)), text.size());
    const std::string rest = text.substr(at);
    item->SetString(text.substr(0, at).c_str());
    list_->Insert(new CWrapItem(rest.substr(0, wrapTrimmedEnd(rest)).c_str()), atAfter);
    list_->GotoPrev();
    edited(caret->line);
    return false;
}

bool CWrapText::Join(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kRaw) RawToWrap(caret);
    if (!GotoItem(caret->line)) return false;
    CWrapItem* item = current();
    const auto* next = static_cast<CWrapItem*>(item->NextRaw());
    if (!next) return false;
    const std::string first = item->GetString();
    const std::string joined =
        first.substr(0, wrapTrimmedEnd(first)) + ' ' + Trimmed(next->GetString());
    // Checked before anything is removed, so a refused join leaves both lines intact.
    if (joined.size() > size_t(kLongestLine)) return false;
    const int32_t raw = list_->Where();
    // The joined line may wrap into different segments, but its first display line keeps its
    // number, since nothing before it changes.
    curLine_ = item->lineNr_;
    list_->GotoNext();
    list_->Remove(atAfter, true);
    list_->GotoItem(raw);
    item->SetString(joined.c_str());
    edited(raw);
    return true;
}

bool CWrapText::Remove(TPtr<CWrapCaret> caret) {
    if (caret->kind == CWrapCaret::kRaw) RawToWrap(caret);
    int32_t offset = 0;
    int32_t length = 0;
    if (!getLineInfo(caret->line, offset, length)) return false;
    CWrapItem* item = current();
    const int32_t raw = list_->Where();
    if (item->LastSeg() > 0) {
        std::string text = item->GetString();
        text.erase(size_t(offset), size_t(length));
        item->SetString(text.c_str());
        edited(raw);
    } else {
        list_->Remove(atAfter, true);
        // Starts one line earlier because the removed line may have been the last, and WrapLines
        // does nothing for a raw line that is not there. The noted removal then makes it run to
        // the end and set the new count.
        edited(std::max(raw - 1, 1));
    }
    return true;
}

// Takes the kind the caret had on entry, since the search may have turned it raw. A match moves
// the list cursor but not curLine_; calling GotoItem with the caret brings a display position into
// step.
bool CWrapText::foundAt(TPtr<CWrapCaret> caret, int32_t kind, bool found) {
    if (!found) return false;
    caret->kind = CWrapCaret::kRaw;
    caret->line = list_->Where();
    caret->col = list_->GetOffset();
    if (kind == CWrapCaret::kDisplay) RawToWrap(caret);
    return true;
}

bool CWrapText::FindString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase,
                           matchPart mode) {
    const int32_t kind = caret->kind;
    if (kind == CWrapCaret::kDisplay) WrapToRaw(caret);
    if (!seekRaw(caret->line)) return false;
    // Starts the search at the caret's column in the raw line, which is why a display caret is
    // converted first.
    list_->SetOffset(uint32_t(std::max(caret->col, 0)));
    return foundAt(caret, kind, list_->FindNextSubString(text, ignoreCase, mode));
}

bool CWrapText::FindFirstString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase,
                                matchPart mode) {
    const int32_t kind = caret->kind;
    GotoHead();
    return foundAt(caret, kind, list_->FindFirstString(text, ignoreCase, mode));
}

bool CWrapText::FindNextString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase,
                               matchPart mode) {
    const int32_t kind = caret->kind;
    // Steps on before searching, so the search sets out from the line after the caret's; at the
    // end of the text the step fails and the cursor is used where it is.
    GotoNext(caret);
    return foundAt(caret, kind, list_->FindNextString(text, ignoreCase, mode));
}

bool CWrapText::FindNextSubString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase,
                                  matchPart mode) {
    const int32_t kind = caret->kind;
    return foundAt(caret, kind, list_->FindNextString(text, ignoreCase, mode));
}

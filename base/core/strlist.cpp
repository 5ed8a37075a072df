/*
 * Keeps a list of text lines with a cursor, and sorts lines in, searches them, selects ranges by
 * path and moves them to and from blocks and files. A sorted insertion into a long enough list
 * builds a side index of line pointers; the link, unlink and text-change hooks keep it in step and
 * mark when its order must be checked again. Searches pack their request into one argument that
 * each line tests itself against, and they carry the place reached in offset_ from call to call.
 * Many methods that look like plain reads move the cursor, so a caller that needs its place must
 * keep it.
 */
#include "base/core/strlist.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/record.h"
#include "base/core/strings.h"

namespace {

// The text upper-cased in place, as CapStr does it, eight characters at a time.
void upperText(std::string& text) {
    // Whole words first, then the rest singly: 19 characters are two words and three single steps.
    // The copies through memcpy are needed because the text need not be aligned for a 64-bit read.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        word = AsciiUpper8(word);
        std::memcpy(text.data() + i, &word, 8);
    }
    for (; i < text.size(); ++i) text[i] = AsciiUpper(text[i]);
}

// Whether the text upper-cased equals the upper-cased key, both of the same length.
bool equalUpper(std::string_view text, std::string_view upperKey) {
    // Both loops are bounded by the text alone, so a shorter key would be read past its end;
    // matchField compares the lengths before it calls this.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, text.data() + i, 8);
        std::memcpy(&b, upperKey.data() + i, 8);
        if (AsciiUpper8(a) != b) return false;
    }
    for (; i < text.size(); ++i) {
        if (AsciiUpper(text[i]) != upperKey[i]) return false;
    }
    return true;
}

CStrItem* asStr(CItem* item) {
    TL_ASSERT_AS(item->Isa(iStrItem), "StrItem");
    return static_cast<CStrItem*>(item);
}

// Field n of a line read as a record (its first character the delimiter); the empty text
// when the record has no such field. Field numbers come from scripts and sort keys, so those
// a record cannot have are simply missing fields.
std::string_view lineFieldView(std::string_view line, int32_t n) {
    // The range is tested before the number is narrowed to 16 bits: 65537 would otherwise become 1
    // and name a real field.
    if (n == 0 || n > maxNrFields || n < -maxNrFields) return {};
    return RecordField(line, int16_t(n));
}

std::string lineField(const char* line, int32_t n) { return std::string(lineFieldView(line, n)); }

// Whole-word occurrence of the argument's text from a position on: delimiters, or the line's
// ends, on both sides. An occurrence that does not count is skipped as a whole.
bool findWord(const char* line, size_t from, anArg& arg) {
    // The text must not be empty, or the search would never move on; prepare refuses empty texts.
    // Skipping a whole occurrence means that "aa" in "aaaa" is tried at 0 and 2, not at 1.
    const char* what = arg.text.c_str();
    for (const char* hit = std::strstr(line + from, what); hit;
         hit = std::strstr(hit + arg.length, what)) {
        // At worst this is the line's terminating zero, since the whole text matched before it.
        // The byte before the hit is read only when the hit is not at the line's start.
        const char after = hit[arg.length];
        if ((hit == line || IsDlm(hit[-1])) && (after == '\0' || IsDlm(after))) {
            arg.position = int32_t(hit - line);
            return true;
        }
    }
    return false;
}

// This and decodeLine give the conversions the exact signature that rewriteLines takes as a
// function pointer.
std::string encodeLine(const std::string& line) { return EncodedXML(line); }

std::string decodeLine(const std::string& line) { return DecodedXML(line); }

// Every buffer form answers with a zero-filled buffer when it has nothing to give.
void clearBuffer(char* buffer, int16_t size) {
    // The copies that follow a clear take at most size - 1 bytes, so the last zero set here stays
    // as their terminator.
    TL_ASSERT_AS(buffer, "_chars");
    TL_ASSERT(size > 0);
    std::memset(buffer, 0, size_t(size));
}

// Lines that the change leaves alone are not set again, so the sort order and the dirty mark are
// touched only when some text really differs.
bool rewriteLines(CStrList& list, std::string (*change)(const std::string&)) {
    bool changed = false;
    for (TPtr<CItem> p = list.GetHeadItem(); p; p = p->NextSibItem()) {
        CStrItem* item = asStr(p);
        std::string text = change(item->GetString());
        if (text == item->GetStringPtr()) continue;
        item->SetString(text.c_str());
        changed = true;
    }
    if (changed) list.SetDirty(true);
    return changed;
}

}  // namespace

// ---- CStrList: the line index ----

// The lines in list order, in chunks so that an insertion or removal moves at most a chunk's
// pointers; a position is found by counting chunk sizes. Costs a pointer per line, plus the
// chunks' spare room.
class CStrList::LineIndex {
public:
    enum class Order { unknown, inOrder, outOfOrder };

    // The index does not maintain this itself: the list sets it after each insertion, removal,
    // text change or new sort specification.
    Order order = Order::unknown;

    int32_t size() const { return count_; }

    // The position must lie within 1 to size(); find does not check it.
    CItem* at(int32_t pos) const {
        const auto [chunk, offset] = find(pos);
        return chunks_[chunk][offset];
    }

    // Any position past the end appends to the last chunk, which is why an empty index gets its
    // first chunk beforehand.
    void insert(int32_t pos, CItem* item) {
        if (chunks_.empty()) chunks_.emplace_back();
        auto [chunk, offset] =
            pos > count_ ? std::pair(chunks_.size() - 1, chunks_.back().size()) : find(pos);
        std::vector<CItem*>& lines = chunks_[chunk];
        lines.insert(lines.begin() + std::ptrdiff_t(offset), item);
        ++count_;
        // A chunk that reaches 512 lines keeps the first 256 and hands the other 256 to a new
        // chunk right behind it. That last insertion can move the chunks in memory, so the
        // reference lines must not be used after it.
        if (lines.size() < 2 * kChunk) return;
        std::vector<CItem*> upper(lines.begin() + kChunk, lines.end());
        lines.resize(kChunk);
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(chunk) + 1, std::move(upper));
    }

    void erase(int32_t pos) {
        const auto [chunk, offset] = find(pos);
        std::vector<CItem*>& lines = chunks_[chunk];
        lines.erase(lines.begin() + std::ptrdiff_t(offset));
        --count_;
        // No chunk may stay empty: partition takes the last line of the chunks it looks at and
        // counts down from their size.
        if (lines.empty()) chunks_.erase(chunks_.begin() + std::ptrdiff_t(chunk));
    }

    template <class Visit>
    void each(Visit visit) const {
        // Positions start at 1, and the walk cannot be stopped early; a visitor that has what it
        // wants must ignore the rest.
        int32_t pos = 0;
        for (const auto& lines : chunks_) {
            for (CItem* item : lines) visit(item, ++pos);
        }
    }

    // The first position whose line the test holds for, or size() + 1. The test must be false
    // for a leading run of lines and true for the rest.
    template <class Test>
    int32_t partition(Test test) const {
        // Halves twice, first over the chunks by their last lines, then within one chunk. With two
        // chunks of 256 and the first passing line at 300, the last line of chunk 0 (256) fails
        // and that of chunk 1 (512) passes; offset 43 in chunk 1 then gives 256 + 43 + 1 = 300.
        size_t lo = 0;
        size_t hi = chunks_.size();
        int32_t before = 0;
        // The first chunk whose last line passes; the chunks before it fail throughout.
        std::vector<int32_t> starts;
        // The number of lines before each chunk, so that the test can be told a line's position in
        // the whole list.
        starts.reserve(chunks_.size());
        for (const auto& lines : chunks_) {
            starts.push_back(before);
            before += int32_t(lines.size());
        }
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const std::vector<CItem*>& lines = chunks_[mid];
            if (test(lines.back(), starts[mid] + int32_t(lines.size()))) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        // No chunk ends in a passing line, so no line passes; an empty index comes out here too.
        if (lo == chunks_.size()) return count_ + 1;
        const std::vector<CItem*>& lines = chunks_[lo];
        size_t first = 0;
        // The chunk's last line is already known to pass, so the search can close in on it without
        // testing it again.
        size_t last = lines.size() - 1;
        while (first < last) {
            const size_t mid = (first + last) / 2;
            if (test(lines[mid], starts[lo] + int32_t(mid) + 1)) {
                last = mid;
            } else {
                first = mid + 1;
            }
        }
        return starts[lo] + int32_t(first) + 1;
    }

private:
    static constexpr size_t kChunk = 256;

    // The chunk and offset of position pos (1-based, within the index).
    std::pair<size_t, size_t> find(int32_t pos) const {
        // With chunks of 256 and 300 lines, position 257 leaves a rest of 256, which uses up chunk
        // 0 and gives chunk 1, offset 0.
        size_t rest = size_t(pos - 1);
        size_t chunk = 0;
        while (rest >= chunks_[chunk].size()) rest -= chunks_[chunk++].size();
        return {chunk, rest};
    }

    std::vector<std::vector<CItem*>> chunks_;
    // The sum of the chunk sizes, kept so that size() need not add them up.
    int32_t count_ = 0;
};

// ---- CStrItem ----

CStrItem::CStrItem() { SetTypeCode(kType); }

CStrItem::CStrItem(const char* text) : CStrItem() {
    TL_ASSERT_AS(text, "_chars");
    text_ = text;
}

// Only the text is copied; the copy has no owner until a list links it. A null source gives an
// empty line.
CStrItem::CStrItem(TPtr<CStrItem> other) : CStrItem() {
    if (other) text_ = other->text_;
}

CStrItem::CStrItem(CStrItem* other) : CStrItem() {
    if (other) text_ = other->text_;
}

// Null leaves the line as it is. The owner is told after the text has changed, so that it sees the
// new text.
void CStrItem::SetString(const char* text) {
    if (!text) return;
    text_ = text;
    changed();
}

// A line has an owner only while its list keeps an index or watches its lines; otherwise a change
// costs nothing more.
void CStrItem::changed() {
    if (owner_) owner_->lineChanged(this);
}

TPtr<CStrItem> CStrItem::CopyItem() { return new CStrItem(this); }

// A null item is neither equal nor unequal: both operators answer false for it.
bool CStrItem::operator==(TPtr<CItem> other) {
    if (!other) return false;
    return tlCast<CStrItem>(other)->text_ == text_;
}

bool CStrItem::operator!=(TPtr<CItem> other) {
    if (!other) return false;
    return tlCast<CStrItem>(other)->text_ != text_;
}

// The key is the anArg that prepare filled. In record mode its position is a field number that
// must hold for every line, so that branch returns before the reset below.
bool CStrItem::match(void* key) {
    auto& arg = *static_cast<anArg*>(key);
    if (arg.recordMode == 1) return matchField(arg);
    const bool found = matchText(arg);
    // The next line is searched from its start.
    if (!found) arg.position = 0;
    return found;
}

bool CStrItem::matchText(anArg& arg) const {
    if (text_.empty()) return false;
    // Keeps the start within the line: a position of -3 becomes 0, and 50 in a line of 10
    // characters becomes 10, where only the empty rest is left.
    const size_t base = std::min(size_t(std::max(arg.position, 0)), text_.size());
    if (arg.mode == mpRegX) {
        TL_ASSERT_AS(arg.pattern, "arg->regX");
        // The pattern sees only the rest of the line, so its answer is relative to base: a match
        // at 3 from base 4 is position 7.
        if (arg.pattern->Match(text_.c_str() + base, 0)) {
            arg.position = int32_t(base) + arg.pattern->LeftChar(0);
            return true;
        }
        // A line holding the pattern's text literally matches too.
    }
    const char* line = text_.c_str();
    // Works on an upper-cased copy, as prepare has upper-cased the searched text. Folding keeps
    // the length, so a position in the copy holds for the line itself.
    if (arg.ignoreCase) {
        arg.work = text_;
        line = CapStr(arg.work.data());
    }
    // Compares everything from base to the line's end, so it means the whole line only when base
    // is 0.
    if (arg.mode == mpLine) {
        if (std::strcmp(line + base, arg.text.c_str()) != 0) return false;
        arg.position = int32_t(base);
        return true;
    }
    if (arg.mode == mpWord) return findWord(line, base, arg);
    const char* hit = std::strstr(line + base, arg.text.c_str());
    if (!hit) return false;
    arg.position = int32_t(hit - line);
    return true;
}

// A field matches only as a whole, whatever the mode. A missing field has length 0 and can't
// match, because prepare refuses an empty text; the length test also gives equalUpper the equal
// lengths it needs.
bool CStrItem::matchField(const anArg& arg) const {
    const std::string_view field = lineFieldView(text_, arg.position);
    if (int32_t(field.size()) != arg.length) return false;
    return arg.ignoreCase ? equalUpper(field, arg.text) : field == arg.text;
}

// ---- CStrItem: file forms ----

bool CStrItem::FitsLine() const {
    // A longer line, or one with a line end inside, would not come back from a file as the same
    // single line.
    return text_.size() <= kLongestFileLine && text_.find_first_of("\r\n") == std::string::npos;
}

bool CStrItem::ReadFile(TPtr<CAtom> source, bool) {
    SetError(0);
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "input");
    char line[sizeString];
    // On a failed read the line keeps its former text.
    if (!file->ReadString(line, sizeof line)) return Fail(file->Error());
    text_ = line;
    changed();
    return true;
}

bool CStrItem::WriteFile(TPtr<CAtom> target, bool) {
    SetError(0);
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    if (!FitsLine()) return Fail(errRecordLineEnd);
    return file->WriteString(text_.c_str()) || Fail(file->Error());
}

bool CStrItem::Load(const char* name) {
    SetError(0);
    TL_ASSERT(name);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenInput()) return Fail(file->Error());
    // The outcome is kept over the Close, so the file is closed whether or not the read succeeded.
    const bool read = ReadFile(file, false);
    file->Close();
    return read;
}

bool CStrItem::Save(const char* name) {
    SetError(0);
    TL_ASSERT(name);
    // Refused before the file is opened, so an existing file stays as it was.
    if (!FitsLine()) return Fail(errRecordLineEnd);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenOutput()) return Fail(file->Error());
    const bool written = WriteFile(file, false);
    // Close stands first so that it runs in either case; its error is reported only when the write
    // succeeded, so that it doesn't replace the earlier one.
    if (!file->Close() && written) return Fail(file->Error());
    return written;
}

// ---- CStrList: lines ----

CStrList::CStrList() { SetTypeCode(kType); }

// Takes over the lines, each as a new item, and the search offset; the sort specification is not
// copied.
CStrList::CStrList(TPtr<CStrList> other) : CStrList() {
    if (!other) return;
    for (TPtr<CItem> p = other->GetHeadItem(); p; p = p->NextSibItem())
        Insert(new CStrItem(asStr(p)), atTail);
    offset_ = other->offset_;
}

// Has to happen here, while the lines are still linked, because forgetOwners walks them from the
// head.
CStrList::~CStrList() { forgetOwners(); }

CStrItem* CStrList::cursorItem() const { return Cur() ? asStr(Cur()) : nullptr; }

// Moves the cursor to the line. A number out of range gives the empty text and leaves the cursor
// alone.
const char* CStrList::lineAt(int32_t n) {
    if (n < 1 || n > Number() || !GotoItem(n)) return "";
    return cursorItem()->GetStringPtr();
}

// One byte for the terminator and two per line for a line end: "ab" and "c" give 1 + 4 + 3 = 8.
int32_t CStrList::ListSize() {
    int32_t size = 1;
    for (TPtr<CItem> p = GetHeadItem(); p; p = p->NextSibItem()) size += asStr(p)->StrSize() + 2;
    return size;
}

void CStrList::ListInsert(TPtr<CStrList> other, AtWhere where) {
    if (!other) return;
    // Inserting a list into itself works on a copy, or it would meet its own new lines.
    if (other.Ptr() == this) {
        ListInsert(new CStrList(other), where);
        return;
    }
    for (TPtr<CItem> p = other->GetHeadItem(); p; p = p->NextSibItem()) {
        StrInsert(asStr(p)->GetStringPtr(), where);
        // Only the first line goes to the head or before the cursor; the others follow it. Putting
        // each at the head would turn a, b into b, a.
        if (where == atHead || where == atBefore) where = atAfter;
    }
}

// Sets how later insertions compare and does not rearrange the lines already there. They may be
// out of order under the new rule, so an index has to check them again. Without a key whole lines
// are compared.
void CStrList::SortSpec(bool descending, bool byLength, bool ignoreCase, const char* key) {
    descending_ = descending;
    byLength_ = byLength;
    ignoreCase_ = ignoreCase;
    sortKey_ = key ? key : "";
    if (lines_) lines_->order = LineIndex::Order::unknown;
}

void CStrList::Trim(whichEnd end) {
    // Only lines of length 0 go; a line of blanks stays. When all lines are empty the first loop
    // clears the list, and the second finds no tail.
    if (end == weStart || end == weBoth) {
        while (GotoHead() && cursorItem()->StrSize() == 0) Remove(atHead, true);
    }
    if (end == weEnd || end == weBoth) {
        while (GotoTail() && cursorItem()->StrSize() == 0) Remove(atTail, true);
    }
}

bool CStrList::EncodeXML() { return rewriteLines(*this, encodeLine); }

bool CStrList::DecodeXML() { return rewriteLines(*this, decodeLine); }

bool CStrList::NextWord(char* buffer, int16_t size) {
    clearBuffer(buffer, size);
    if (!Cur()) return false;
    // Only an empty line makes the cursor move, and only by one line; on any other line a repeated
    // call gives the same word.
    if (cursorItem()->StrSize() == 0 && !GotoNext()) return false;
    const char* text = cursorItem()->GetStringPtr();
    // Counts the leading blanks along with the word, and both are copied: "  ab cd" gives "  ab",
    // or "  a" when the size is 4.
    size_t n = 0;
    while (text[n] == ' ') ++n;
    while (text[n] && text[n] != ' ') ++n;
    std::memcpy(buffer, text, std::min(n, size_t(size - 1)));
    return true;
}

// ---- CStrList: sorted insertion ----

int32_t CStrList::compare(const char* a, const char* b) const {
    // Length takes precedence over the case option, and different texts of the same length count
    // as equal.
    if (byLength_) {
        const size_t la = std::strlen(a);
        const size_t lb = std::strlen(b);
        return la < lb ? -1 : la > lb ? 1 : 0;
    }
    return ignoreCase_ ? CompareNoCase(a, b) : std::strcmp(a, b);
}

// Compares with the line under the cursor, so callers have to place the cursor first.
bool CStrList::smaller(const char* text) {
    const char* line = StrItemPtr();
    if (!line) return false;
    int32_t order = 0;
    if (sortKey_.empty()) {
        order = compare(text, line);
    } else {
        // Each character of the key is one field number, the most important first: "31" compares
        // field 3, and field 1 only when the third fields are equal. A missing field compares as
        // empty text.
        for (const char k : sortKey_) {
            order = compare(lineField(text, k - '0').c_str(), lineField(line, k - '0').c_str());
            if (order) break;
        }
    }
    // Strict both ways, so an equal line is never one to insert before; this is what puts a new
    // line behind its equals.
    return descending_ ? order > 0 : order < 0;
}

// Walks from the head: the new line goes before the first line it sorts before, so after all
// lines equal to it. A duplicate is only seen among the lines before that place.
bool CStrList::walkInsert(const char* text, bool unique) {
    // The list must not be empty, as the first line is read without a check. A duplicate answers
    // true with the cursor on the line found and nothing inserted; it is recognised ignoring case
    // even when the order heeds case.
    GotoHead();
    do {
        if (unique && CompareNoCase(text, cursorItem()->GetStringPtr()) == 0) return true;
        if (smaller(text)) return Insert(new CStrItem(text), atBefore);
    } while (GotoNext());
    return Insert(new CStrItem(text), atTail);
}

// The same place and the same duplicate as the walk, found by halving: in ordered lines the
// lines the text sorts before are the tail of the list.
bool CStrList::halveInsert(const char* text, bool unique) {
    const int32_t count = Number();
    // The cursor is placed for each probe because smaller reads its line there. The result is
    // count + 1 when the text sorts before no line.
    const int32_t at = lines_->partition([&](CItem* item, int32_t pos) {
        PlaceCursor(item, pos);
        return smaller(text);
    });
    if (unique) {
        // Lines equal to the text ignoring case: under an order that ignores case they are the
        // run just before the place; otherwise any line up to the place may be one.
        const int32_t last = std::min(at, count);
        if (sortKey_.empty() && ignoreCase_ && !byLength_) {
            const auto line = [](CItem* item) { return asStr(item)->GetStringPtr(); };
            if (at > 1 && CompareNoCase(text, line(lines_->at(at - 1))) == 0) {
                const int32_t first = lines_->partition([&](CItem* item, int32_t) {
                    const int32_t order = CompareNoCase(line(item), text);
                    return descending_ ? order <= 0 : order >= 0;
                });
                PlaceCursor(lines_->at(first), first);
                return true;
            }
        } else {
            // The line at the place itself is included, because the walk tests a line for a
            // duplicate before it asks whether the text sorts before it. The first hit is kept and
            // later ones ignored.
            int32_t found = 0;
            lines_->each([&](CItem* item, int32_t pos) {
                if (!found && pos <= last &&
                    CompareNoCase(text, asStr(item)->GetStringPtr()) == 0) {
                    found = pos;
                }
            });
            if (found) {
                PlaceCursor(lines_->at(found), found);
                return true;
            }
        }
    }
    // The probes left the cursor anywhere, so it is set again before the insertion. Linking the
    // new line marks the order as unknown, which is why it is restored only afterwards.
    if (at <= count) {
        PlaceCursor(lines_->at(at), at);
        Insert(new CStrItem(text), atBefore);
    } else {
        Insert(new CStrItem(text), atTail);
    }
    // A line put at its place keeps the lines in order.
    lines_->order = LineIndex::Order::inOrder;
    return true;
}

// Whether every line sorts no earlier than the one before it, seen once after any change
// that may have broken the order.
bool CStrList::inOrder() {
    // The answer is kept until a change makes it unknown again, so a run of sorted insertions pays
    // for one full check.
    if (lines_->order == LineIndex::Order::unknown) {
        bool ordered = true;
        CItem* previous = nullptr;
        lines_->each([&](CItem* item, int32_t pos) {
            // Places the cursor on the earlier line and asks whether the later one sorts before
            // it; equal neighbours pass. After the first break no more lines are compared.
            if (ordered && previous) {
                PlaceCursor(previous, pos - 1);
                ordered = !smaller(asStr(item)->GetStringPtr());
            }
            previous = item;
        });
        lines_->order = ordered ? LineIndex::Order::inOrder : LineIndex::Order::outOfOrder;
    }
    return lines_->order == LineIndex::Order::inOrder;
}

bool CStrList::sortedInsert(const char* text, bool unique) {
    // Short lists are simply walked. Once built, the index stays until the items are released,
    // even if the list shrinks. Filling it through itemLinked also gives the lines their owner.
    if (!lines_ && Number() >= kIndexFrom) {
        lines_ = std::make_unique<LineIndex>();
        int32_t pos = 0;
        for (CItem* p = HeadRaw(); p; p = p->NextRaw()) itemLinked(p, ++pos);
    }
    // Halving needs ordered lines; a list filled in some other order falls back to the walk, which
    // takes lines in any order.
    if (lines_ && inOrder()) return halveInsert(text, unique);
    return walkInsert(text, unique);
}

// Without an index or a watch there is nothing to keep. An item that is not a CStrItem still takes
// its position in the index, but has no owner to set.
void CStrList::itemLinked(CItem* item, int32_t index) {
    if (!lines_ && !watch_) return;
    if (item->Isa(iStrItem)) static_cast<CStrItem*>(item)->owner_ = this;
    if (!lines_) return;
    lines_->insert(index, item);
    // The place of the new line has not been checked. An order already broken stays so, since an
    // added line cannot mend it.
    if (lines_->order == LineIndex::Order::inOrder) lines_->order = LineIndex::Order::unknown;
}

// The index given is the position the item had in the list; the erasure relies on it.
void CStrList::itemUnlinked(CItem* item, int32_t index) {
    if (item->Isa(iStrItem) && static_cast<CStrItem*>(item)->owner_ == this)
        static_cast<CStrItem*>(item)->owner_ = nullptr;
    if (!lines_) return;
    lines_->erase(index);
    // Taking a line out keeps ordered lines in order, and may put others in order.
    if (lines_->order == LineIndex::Order::outOfOrder) lines_->order = LineIndex::Order::unknown;
}

void CStrList::itemsReleased() {
    // Must come before the reset: without an index forgetOwners returns at once unless the list is
    // watched, and the lines would keep pointing here.
    forgetOwners();
    lines_.reset();
}

void CStrList::lineChanged(CStrItem* item) {
    // New text may break the order or mend it, so neither earlier answer can stand.
    if (lines_) lines_->order = LineIndex::Order::unknown;
    if (watch_) lineTextChanged(item);
}

// Lines that outlive their place in this list must not tell it of changes.
void CStrList::forgetOwners() {
    if (!lines_ && !watch_) return;
    for (CItem* p = HeadRaw(); p; p = p->NextRaw()) {
        if (p->Isa(iStrItem) && static_cast<CStrItem*>(p)->owner_ == this)
            static_cast<CStrItem*>(p)->owner_ = nullptr;
    }
}

// An empty list has nothing to compare with, and walkInsert needs a first line, so such an
// insertion goes straight in.
bool CStrList::StrInsert(const char* text, AtWhere where) {
    if ((where == atSorted || where == atSortedUnique) && !IsEmpty())
        return sortedInsert(text, where == atSortedUnique);
    return Insert(new CStrItem(text), where);
}

bool CStrList::RecInsert(TPtr<CRecord> record, AtWhere where) {
    return record && StrInsert(record->GetDelimStrDPtr(), where);
}

// ---- CStrList: line access ----

std::string CStrList::StrItem() { return Cur() ? cursorItem()->GetString() : std::string(); }

// Null means no current line, unlike an empty line's empty text. The pointer leads into the line's
// own text, so it does not outlast a change or removal of the line.
const char* CStrList::StrItemPtr() { return Cur() ? cursorItem()->GetStringPtr() : nullptr; }

int32_t CStrList::StrSize() { return Cur() ? cursorItem()->StrSize() : 0; }

bool CStrList::StrItem(char* buffer, int16_t size) {
    clearBuffer(buffer, size);
    if (!Cur()) return false;
    const CStrItem* item = cursorItem();
    // A text too long is cut: "abcdef" in a buffer of 4 gives "abc".
    std::memcpy(buffer, item->GetStringPtr(), std::min(size_t(item->StrSize()), size_t(size - 1)));
    return true;
}

bool CStrList::StrItem(int32_t n, char* buffer, int16_t size) {
    if (GotoItem(n)) return StrItem(buffer, size);
    // The buffer is cleared on this path too, so the caller never reads an old line from it.
    clearBuffer(buffer, size);
    return false;
}

std::string CStrList::StrItem(int32_t n) { return GotoItem(n) ? StrItem() : std::string(); }

const char* CStrList::StrItemPtr(int32_t n) { return GotoItem(n) ? StrItemPtr() : nullptr; }

TPtr<CRecord> CStrList::RecItem() {
    TPtr<CRecord> record = new CRecord;
    // An empty line makes an empty record, not one blank-delimited empty field.
    if (StrSize() > 0) record->NewRecord(StrItemPtr());
    return record;
}

TPtr<CRecord> CStrList::RecItem(const char* delimiter) {
    TPtr<CRecord> record = new CRecord;
    if (Cur() && !StrEmpty(delimiter)) record->NewRecord(StrItemPtr(), delimiter);
    return record;
}

bool CStrList::RecItem(TPtr<CRecord> record) {
    return record && Cur() && record->NewRecord(StrItemPtr());
}

bool CStrList::RecItem(TPtr<CRecord> record, const char* delimiter) {
    return record && Cur() && !StrEmpty(delimiter) && record->NewRecord(StrItemPtr(), delimiter);
}

bool CStrList::RecItem(int32_t n, TPtr<CRecord> record) { return GotoItem(n) && RecItem(record); }

bool CStrList::RecItem(int32_t n, TPtr<CRecord> record, const char* delimiter) {
    return GotoItem(n) && RecItem(record, delimiter);
}

bool CStrList::StrReplace(const char* text) {
    if (!Cur()) return false;
    SetDirty(true);
    // Goes through the item, so that an index learns of the changed text.
    cursorItem()->SetString(text);
    return true;
}

bool CStrList::RecReplace(TPtr<CRecord> record) {
    return record && StrReplace(record->GetDelimStrDPtr());
}

// ---- CStrList: searches ----

bool CStrList::prepare(anArg& arg, const char* text, bool ignoreCase, matchPart mode,
                       int32_t recordMode) {
    // The searches rely on this refusal: with an empty text findWord would not advance, and
    // missing fields would match.
    if (StrEmpty(text)) return false;
    arg.recordMode = recordMode;
    arg.text = text;
    if (ignoreCase) upperText(arg.text);
    arg.length = int32_t(arg.text.size());
    arg.ignoreCase = ignoreCase;
    arg.mode = mode;
    // The list holds the pattern because the argument has only a plain pointer to it; each
    // prepared search replaces the one before. Record searches compare whole fields and need no
    // pattern.
    pattern_ = nullptr;
    if (mode == mpRegX && recordMode == 0) {
        // Case is the pattern's option: upper-casing its text would turn \d into \D.
        pattern_ = new CRegX(text, ignoreCase ? CRegX::rxCaseless : 0);
        arg.pattern = pattern_.Ptr();
    }
    return true;
}

bool CStrList::FindString(const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    if (!prepare(arg, text, ignoreCase, mode, 0)) return false;
    // The search takes up at the offset the last one left; a search that fails leaves that offset
    // as it was.
    arg.position = offset_;
    if (!Find(&arg)) return false;
    offset_ = arg.position;
    return true;
}

bool CStrList::FindFirstString(const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    if (!prepare(arg, text, ignoreCase, mode, 0)) return false;
    if (!FindFirst(&arg)) return false;
    offset_ = arg.position;
    return true;
}

bool CStrList::FindNextString(const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    if (!prepare(arg, text, ignoreCase, mode, 0)) return false;
    if (sameLine_) {
        arg.position = offset_;
        if (!Find(&arg)) return false;
    } else {
        // Off the same line the offset starts afresh, and it stays 0 if nothing is found.
        offset_ = 0;
        if (!FindNext(&arg)) return false;
    }
    // Leaves the offset behind the match, so that the same text is not found again: two characters
    // found at 4 leave 6.
    offset_ = arg.position + arg.length;
    return true;
}

bool CStrList::FindNextSubString(const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    if (!prepare(arg, text, ignoreCase, mode, 0)) return false;
    // Steps on by one character only, so overlapping occurrences count: "aa" in "aaaa" is found at
    // 0, then at 1.
    arg.position = offset_ + 1;
    if (!Find(&arg)) return false;
    offset_ = arg.position;
    return true;
}

bool CStrList::prepareRecord(anArg& arg, int16_t field, const char* text, bool ignoreCase,
                             matchPart mode) {
    if (!prepare(arg, text, ignoreCase, mode, 1)) return false;
    // In record mode the position carries the field number, and offset_ is neither read nor
    // changed.
    arg.position = field;
    return true;
}

bool CStrList::FindRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    return prepareRecord(arg, field, text, ignoreCase, mode) && Find(&arg);
}

bool CStrList::FindFirstRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    return prepareRecord(arg, field, text, ignoreCase, mode) && FindFirst(&arg);
}

bool CStrList::FindNextRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode) {
    anArg arg;
    return prepareRecord(arg, field, text, ignoreCase, mode) && FindNext(&arg);
}

// ---- CStrList: path selection ----

bool CStrList::SubList(const char* path, int32_t& first, int32_t& last, char* buffer,
                       int16_t size) {
    // Starts with the whole list and lets each step of the path narrow the range first to last,
    // along with its text and the field level for the next name. The steps begin at field 2 of the
    // path.
    clearBuffer(buffer, size);
    first = 1;
    last = Number();
    std::string text = lineAt(1);
    int32_t level = 1;
    CRecord steps;
    bool ok = steps.NewRecord(path);
    for (int16_t i = 2; ok && i <= steps.Number(); ++i) {
        std::string step = steps.GetField(i);
        CapStr(step.data());
        ok = subListStep(step, first, last, level, text);
        // Puts the cursor on the start of the range, where the search for the next name has to
        // begin.
        GotoItem(first);
    }
    // The caller's buffer bounds the answer: a text that does not fit selects nothing.
    if (!ok || text.size() >= size_t(size)) {
        GotoItem(first);
        return false;
    }
    // Subscripts can carry both ends past the list: with 5 lines a first of 7 becomes 5.
    first = std::min(first, Number());
    last = std::min(last, Number());
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool CStrList::subListStep(const std::string& step, int32_t& first, int32_t& last, int32_t& level,
                           std::string& text) {
    // HEAD keeps the first line of the range and TAIL all the others: 3 to 7 becomes 3 to 3 or 4
    // to 7. A range of one line stays, but its text becomes empty. The names are compared in upper
    // case because SubList has folded the step.
    if (step == "HEAD" || step == "TAIL") {
        if (first < last) {
            if (step == "HEAD")
                last = first;
            else
                ++first;
            text = lineAt(first);
        } else {
            text.clear();
        }
        level = 1;
        return true;
    }
    // The step is itself a record of two numbers. The first counts from 1 within the range, so 2
    // on 4 to 10 makes first 5; the second moves last by its value less one. A 0 leaves its end
    // alone.
    if (step.empty() || IsDlm(step[0])) {
        CRecord subscript;
        subscript.NewRecord(step.c_str());
        const int32_t a = StrToLong(subscript.GetField(1).c_str());
        const int32_t b = StrToLong(subscript.GetField(2).c_str());
        if (a) {
            first += a - 1;
            text = lineAt(first);
        }
        if (b) last += b - 1;
        level = 1;
        return true;
    }
    // A number picks a field out of the current text rather than a line, and the range shrinks to
    // the line the text came from.
    if (IsNumber(step.c_str())) {
        if (last >= first) {
            last = first;
            text = lineField(text.c_str(), StrToLong(step.c_str()));
        }
        level = -1;
        return true;
    }
    if (!selectName(step, first, last, level, text)) return false;
    // After a name has matched, the next one is looked for one field further on.
    ++level;
    return true;
}

// The found line and the lines after it, up to last, whose fields 1 to level are empty or
// equal to the found line's.
bool CStrList::selectName(const std::string& name, int32_t& first, int32_t& last, int32_t level,
                          std::string& text) {
    // The search can run on past the range, so a line found beyond last is refused.
    if (!FindRecord(int16_t(level), name.c_str(), true, mpLine) || Where() > last) return false;
    first = Where();
    text = StrItem();
    for (int32_t j = first + 1; j <= last; ++j) {
        const char* line = lineAt(j);
        for (int32_t k = 1; k <= level; ++k) {
            const std::string field = lineField(line, k);
            if (!field.empty() &&
                CompareNoCase(field.c_str(), lineField(text.c_str(), k).c_str()) != 0) {
                last = j - 1;
                return true;
            }
        }
    }
    return true;
}

// ---- CStrList: offsets ----

int32_t CStrList::CharOffset(uint32_t line, uint32_t column) {
    int32_t offset = 0;
    uint32_t n = 1;
    for (TPtr<CItem> p = GetHeadItem(); p; p = p->NextSibItem(), ++n) {
        const int32_t length = asStr(p)->StrSize();
        if (n == line) {
            offset += int32_t(std::min<int64_t>(column, length));
            break;
        }
        offset += length;
    }
    offset_ = offset;
    return offset;
}

int32_t CStrList::LineOffset(uint32_t offset) {
    if (!GotoHead()) return 0;
    int64_t rest = offset;
    do {
        const int32_t length = StrSize();
        if (length >= rest) {
            offset_ = int32_t(rest);
            return Where();
        }
        rest -= length;
    } while (GotoNext());
    return Number();
}

// ---- CStrList: blocks and texts ----

bool CStrList::BlockTo(TPtr<CAtom> source) {
    if (!source || !source->Isa(iBlock)) return false;
    auto* block = static_cast<CBlock*>(source.Ptr());
    if (block->Empty()) return true;
    // The lines are views into the locked block, so all of them must be copied into items before
    // the Unlock.
    aBlockLines lines(std::string_view(block->Lock(), block->GetSize()));
    for (std::string_view line; lines.Next(line);)
        Insert(new CStrItem(std::string(line).c_str()), atTail);
    // A text ending in a line end yields one more empty line, which is dropped here. Empty lines
    // that already ended the list go only if no other line follows them.
    Trim(weEnd);
    GotoHead();
    block->Unlock();
    return true;
}

bool CStrList::ToBlock(TPtr<CAtom> target) {
    SetError(0);
    if (!target || !target->Isa(iBlock)) return false;
    auto* block = static_cast<CBlock*>(target.Ptr());
    const std::string text = ToString();
    // ListSize allows two bytes per line end where ToString writes one, so the text and a
    // terminator fit: "ab" and "c" get 8 bytes for 4 characters, and the rest stay zero.
    if (!block->Alloc(uint32_t(std::max(ListSize(), 1)))) return Fail(block->Error());
    char* bytes = block->Lock();
    block->Clear('\0');
    std::memcpy(bytes, text.data(), text.size());
    block->Unlock();
    return true;
}

std::string CStrList::ToString() {
    std::string text;
    for (TPtr<CItem> p = GetHeadItem(); p; p = p->NextSibItem()) {
        // Line ends stand between lines only, so none follows the last.
        if (p != GetHeadItem()) text += '\n';
        text += asStr(p)->GetStringPtr();
    }
    return text;
}

// ---- CStrList: file forms ----

bool CStrList::readItem(TPtr<CAtom> source, bool counted) {
    TPtr<CStrItem> item = new CStrItem;
    if (!item->ReadFile(source, counted)) return Fail(item->Error());
    // The line is inserted only once it has been read, so a failed read adds nothing.
    Insert(item, atAfter);
    return true;
}

bool CStrList::writeItem(TPtr<CAtom> target, bool counted) {
    CStrItem* item = cursorItem();
    if (!item) return false;
    return item->WriteFile(target, counted) || Fail(item->Error());
}

bool CStrList::WriteRemote(TPtr<CAtom> target) {
    SetError(0);
    // All lines are checked before the first is written, so an unfit line further down does not
    // leave half a list behind.
    for (CItem* p = HeadRaw(); p; p = p->NextRaw()) {
        if (!asStr(p)->FitsLine()) {
            FindWhere(p);
            return Fail(errRecordLineEnd);
        }
    }
    return CList::WriteRemote(target);
}

// ---- aBlockLines ----

bool aBlockLines::Next(std::string_view& line) {
    // Even empty input gives one empty line, and a line end at the very end of the bytes is
    // followed by one more.
    if (done_) return false;
    const auto ends = [](char c) { return c == '\n' || c == '\r' || c == '\0'; };
    size_t end = at_;
    while (end < bytes_.size() && end - at_ < CStrList::kMaxBlockLine && !ends(bytes_[end])) ++end;
    line = bytes_.substr(at_, end - at_);
    if (end == bytes_.size()) {
        done_ = true;
    } else if (ends(bytes_[end])) {
        // "\r\n" and "\n\r" are one line end, while "\n\n" is two; a zero byte has no partner. A
        // line of exactly the longest length still takes the line end behind it, so no empty line
        // comes of it.
        const char c = bytes_[end++];
        const char pair = c == '\n' ? '\r' : c == '\r' ? '\n' : '\0';
        if (pair != '\0' && end < bytes_.size() && bytes_[end] == pair) ++end;
    }
    // Else a line cut at its longest: the next one goes on from here.
    at_ = end;
    return true;
}

// ---- CStrReader ----

// A line as CStrItem reads it, handed on rather than kept.
bool CStrReader::readItem(TPtr<CAtom> source, bool) {
    // The cast comes before the check but uses nothing of the object, and a null stays null for
    // the assertion to catch.
    CFile* file = static_cast<CFile*>(source.Ptr());
    TL_ASSERT_AS(file && file->Isa(iFile), "input");
    char text[sizeString];
    if (!file->ReadString(text, sizeof text)) return Fail(file->Error());
    // The text lies in a local buffer, so line must copy whatever it wants to keep.
    return line(text);
}

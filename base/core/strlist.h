// CStrItem and CStrList: the list of text lines. Lines are found by cursor or number, inserted
// in order under a sort order, searched for texts, words, whole lines, regular
// expressions and record fields, and converted to and from byte blocks and texts. aBlockLines
// and CStrReader give the lines of a block and of a stored list without making the list.
#pragma once
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/list.h"
#include "base/core/regx.h"

class CRecord;
class CStrList;
struct anArg;

// One line: an owned text, never null.
class CStrItem : public CItem {
    TL_TYPE(StrItem, CItem)
public:
    static constexpr size_t kLongestFileLine = sizeString - 1;

    CStrItem();
    explicit CStrItem(const char* text);
    explicit CStrItem(TPtr<CStrItem> other);
    explicit CStrItem(CStrItem* other);

    // A null text is ignored.
    void SetString(const char* text);
    std::string GetString() const { return text_; }
    const char* GetStringPtr() const { return text_.c_str(); }
    int32_t StrSize() const { return int32_t(text_.size()); }
    virtual TPtr<CStrItem> CopyItem();

    // Texts equal byte for byte; the other must be a string item.
    bool operator==(TPtr<CItem> other) override;
    bool operator!=(TPtr<CItem> other) override;
    int32_t BookSize() override { return int32_t(text_.size() + 1); }
    // One line of an open CFile, read with a buffer of sizeString: at most kLongestFileLine
    // bytes, the rest of a longer line coming as the next line. Written with the file's line
    // end. A text that would not read back as this one line (a CR or LF in it, or longer than
    // kLongestFileLine) is refused with errRecordLineEnd before anything is written. File
    // failures leave the file's code here.
    bool ReadFile(TPtr<CAtom> source, bool) override;
    bool WriteFile(TPtr<CAtom> target, bool) override;
    // A file of this one line.
    bool Load(const char* name) override;
    bool Save(const char* name) override;
    // Whether the text reads back from a file as this one line.
    bool FitsLine() const;
    // The key is an anArg.
    bool match(void* key) override;

private:
    friend class CStrList;
    bool matchText(anArg& arg) const;
    bool matchField(const anArg& arg) const;
    void changed();

    std::string text_;
    // The list that keeps this line in an order index, told when the text changes; null
    // outside such a list.
    CStrList* owner_ = nullptr;
};

// The search key that the find operations hand to every line's match.
struct anArg {
    virtual ~anArg() = default;

    int32_t recordMode = 0;  // 0: text in the line; 1: one record field
    std::string text;        // upper-cased when case is ignored
    int32_t length = 0;
    // Text search: in, where the search starts in the line; out, where it matched (0 after a
    // line that did not). Record search: the field number.
    int32_t position = 0;
    bool ignoreCase = false;
    matchPart mode = mpAnywhere;
    CRegX* pattern = nullptr;  // mode mpRegX only; the list owns it
    std::string work;          // the upper-cased line, reused from line to line
};

class CStrList : public CList {
    TL_TYPE(StrList, CList)
public:
    CStrList();
    // Copies every line and the search offset, not the sort order.
    explicit CStrList(TPtr<CStrList> other);
    ~CStrList() override;

    // An upper bound of the joined text: each line with a two-byte line end, plus one.
    int32_t ListSize();
    // Inserts copies of the other list's lines in their order.
    void ListInsert(TPtr<CStrList> other, AtWhere where);
    // An empty or null key compares whole lines; else its digits name the record fields to
    // compare, most significant first.
    void SortSpec(bool descending, bool byLength, bool ignoreCase, const char* key);
    // Removes empty lines at the head, both ends or the tail.
    void Trim(whichEnd end);
    // XML escapes in every line; true when any line changed. The cursor stays.
    bool EncodeXML();
    bool DecodeXML();
    // True when the text sorts before the cursor line. A replacement must order lines (a
    // strict weak order, lines equal ignoring case alike when case is ignored): sorted
    // insertion halves a list whose lines are in that order instead of walking it.
    virtual bool smaller(const char* text);
    // The cursor line's leading spaces and first word, cut to the buffer. An empty cursor line
    // moves on to the next one first; false when there is none (or no cursor at all).
    bool NextWord(char* buffer, int16_t size);
    int16_t WhereChar() const { return int16_t(CharPos()); }

    // atSorted and atSortedUnique place the line by smaller(); atSortedUnique adds nothing when
    // an equal line (ignoring case) comes before that place.
    bool StrInsert(const char* text, AtWhere where);
    // The record's full text, leading delimiter included.
    bool RecInsert(TPtr<CRecord> record, AtWhere where);

    // The cursor line: a copy (empty with no cursor) or the stored text (null with no cursor).
    std::string StrItem();
    const char* StrItemPtr();
    int32_t StrSize();
    // Copies the cursor line into the buffer, cut to it; false with no cursor.
    bool StrItem(char* buffer, int16_t size);
    // The same for line n (negative counts from the end); false, empty or null without it.
    bool StrItem(int32_t n, char* buffer, int16_t size);
    std::string StrItem(int32_t n);
    const char* StrItemPtr(int32_t n);
    // A copy flag (written as in code for other versions of this list) would be read as a line
    // number and move the cursor: such a call does not compile. Use StrItem or StrItemPtr.
    template <std::same_as<bool> Flag>
    std::string StrItem(Flag) = delete;
    template <std::same_as<bool> Flag>
    std::string StrItem(int32_t n, Flag) = delete;

    // A new record of the cursor line (its first character the delimiter), or of the delimiter
    // followed by the line; an empty record with no cursor.
    TPtr<CRecord> RecItem();
    TPtr<CRecord> RecItem(const char* delimiter);
    // Load the cursor line, or line n, into the record; false without it.
    bool RecItem(TPtr<CRecord> record);
    bool RecItem(TPtr<CRecord> record, const char* delimiter);
    bool RecItem(int32_t n, TPtr<CRecord> record);
    bool RecItem(int32_t n, TPtr<CRecord> record, const char* delimiter);

    // Replace the cursor line; false with no cursor. A null text leaves the line.
    bool StrReplace(const char* text);
    bool RecReplace(TPtr<CRecord> record);

    // Text searches; on success the cursor is on the line and the search offset tells where.
    bool FindString(const char* text, bool ignoreCase, matchPart mode);
    bool FindFirstString(const char* text, bool ignoreCase, matchPart mode);
    bool FindNextString(const char* text, bool ignoreCase, matchPart mode);
    bool FindNextSubString(const char* text, bool ignoreCase, matchPart mode);
    // A line whose record field equals the text.
    bool FindRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode);
    bool FindFirstRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode);
    bool FindNextRecord(int16_t field, const char* text, bool ignoreCase, matchPart mode);
    // The pattern of the last regular-expression search.
    TPtr<CRegX> GetRegX() const { return pattern_; }

    // Selects lines of an outline of records by a path record of steps (HEAD, TAIL, a
    // subscript record, a field number or a name per level); gives the range and its text.
    bool SubList(const char* path, int32_t& first, int32_t& last, char* buffer, int16_t size);

    // Offsets in the lines laid end to end without line ends.
    int32_t CharOffset(uint32_t line, uint32_t column);
    int32_t LineOffset(uint32_t offset);
    int32_t GetOffset() const { return offset_; }
    void SetOffset(uint32_t offset) { offset_ = int32_t(offset); }
    // With the same-line flag on, FindNextString goes on in the cursor line after the last
    // match, then in the lines after it.
    void SetSameLine(bool sameLine) { sameLine_ = sameLine; }
    // The word-wrap flag that editors showing the lines take over.
    bool GetWrap() const { return wrap_; }
    void SetWrap(bool wrap) { wrap_ = wrap; }

    // Lines from a block (ended by LF, CR, CR LF, LF CR or NUL; at most kMaxBlockLine bytes)
    // appended at the tail; to a block, and to a text, joined by LF.
    bool BlockTo(TPtr<CAtom> source) override;
    bool ToBlock(TPtr<CAtom> target) override;
    std::string ToString() override;

    static constexpr size_t kMaxBlockLine = 1022;
    // Lists from this many lines on keep an index of their lines for sorted insertion.
    static constexpr int32_t kIndexFrom = 16;

    // The list file forms store a line per item (CStrItem's form), with no type codes; the
    // counted form puts the number of lines in front. Saving refuses a line that would not
    // read back as itself (errRecordLineEnd) before the file is opened, with the cursor on it.
    bool readItem(TPtr<CAtom> source, bool counted) override;
    bool writeItem(TPtr<CAtom> target, bool counted) override;
    bool WriteRemote(TPtr<CAtom> target) override;

protected:
    void itemLinked(CItem* item, int32_t index) override;
    void itemUnlinked(CItem* item, int32_t index) override;
    void itemsReleased() override;
    // A derived list that keeps something of each line's text beside the list asks to be told,
    // through lineTextChanged, whenever the text of one of its lines changes, however it is
    // changed.
    void WatchLines() { watch_ = true; }
    virtual void lineTextChanged(CStrItem*) {}
    // The search key of FindRecord and its siblings, made in a key the caller keeps so that
    // its room is reused; false for an empty text, as they answer.
    bool prepareRecord(anArg& arg, int16_t field, const char* text, bool ignoreCase,
                       matchPart mode);

private:
    friend class CStrItem;
    class LineIndex;

    CStrItem* cursorItem() const;
    // Line n, or the empty text when there is no such line; the cursor goes there.
    const char* lineAt(int32_t n);
    bool prepare(anArg& arg, const char* text, bool ignoreCase, matchPart mode, int32_t recordMode);
    int32_t compare(const char* a, const char* b) const;
    bool sortedInsert(const char* text, bool unique);
    bool walkInsert(const char* text, bool unique);
    bool halveInsert(const char* text, bool unique);
    bool inOrder();
    // A line's text changed: whether the lines are in order must be seen again.
    void lineChanged(CStrItem* item);
    void forgetOwners();
    bool subListStep(const std::string& step, int32_t& first, int32_t& last, int32_t& level,
                     std::string& text);
    bool selectName(const std::string& name, int32_t& first, int32_t& last, int32_t level,
                    std::string& text);

    int32_t offset_ = 0;
    bool sameLine_ = false;
    bool wrap_ = false;
    bool descending_ = false;
    bool byLength_ = false;
    bool ignoreCase_ = true;
    std::string sortKey_;
    TPtr<CRegX> pattern_;
    // Every line in list order, with whether they stand in sort order; made by the first
    // sorted insertion into a list of kIndexFrom lines or more, and kept in step from then on.
    std::unique_ptr<LineIndex> lines_;
    bool watch_ = false;
};

// The lines of bytes as CStrList::BlockTo splits them, one at a time, where they lie: ended by LF,
// CR, CR LF, LF CR or NUL, at most kMaxBlockLine bytes each (a longer line goes on as the next).
// Bytes holding n line ends give n + 1 lines, the last one possibly empty; no bytes give none.
// BlockTo then drops the empty lines at the end.
class aBlockLines {
public:
    explicit aBlockLines(std::string_view bytes) : bytes_(bytes), done_(bytes.empty()) {}
    // The next line, a view into the bytes; false after the last.
    bool Next(std::string_view& line);
    // Where the next line begins.
    size_t Offset() const { return at_; }

private:
    std::string_view bytes_;
    size_t at_ = 0;
    bool done_;
};

// A string list that keeps none of its lines: each line it reads in its file forms (ReadFile,
// Load) goes to line(), in order, as the list would have read it, and nothing else is made. For
// readers that hand a stored list's lines on, or pick out a few, without a line item for each
// (about a hundred bytes a line). Its list members see no lines.
class CStrReader : public CStrList {
public:
    // The type code of the list whose lines are read, when its reader (a book) tells it; 0
    // otherwise.
    int16_t StoredType() const { return storedType_; }
    void StoredType(int16_t type) { storedType_ = type; }

protected:
    // Takes one line; false, with the reason left in the object's code, stops the reading.
    virtual bool line(std::string_view text) = 0;
    bool readItem(TPtr<CAtom> source, bool counted) override;

private:
    int16_t storedType_ = 0;
};

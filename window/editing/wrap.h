// CWrapText: the lines of a text (raw lines, one CWrapItem each) shown as display lines. With
// word wrap on, a raw line is broken into as many segments as it needs to fit a width in pixels;
// with wrap off, or without a width or anything to measure with, a raw line is one display line.
// Display lines are numbered from 1 over the whole text. CWrapCaret is a position of either kind.
//
// The segments of a raw line tile its text: each segment ends with the spaces at its break, so
// a segment's offset is the sum of the lengths before it and no character is in no segment.
// Segments never split a UTF-8 character. The numbering is always valid after the model's own
// operations; a caller that edits the raw list directly (the editor) calls WrapLines from the
// first line it touched, which rewraps only lines whose text changed or that came in, and stops
// renumbering where the old numbering holds again.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "window/system/graphics/font.h"
#include "window/system/typecodes.h"

// A text position: a display position (kind 1: a display line and a column in its segment) or a
// raw position (kind 0: a raw line and a column in its text). Shared by handle: the converting
// operations change the caret itself.
class CWrapCaret : public CAtom {
    TL_TYPE(WrapCaret, CAtom)
public:
    static constexpr int32_t kRaw = 0;
    static constexpr int32_t kDisplay = 1;

    CWrapCaret(int32_t kind, int32_t line, int32_t col) : kind(kind), line(line), col(col) {}
    explicit CWrapCaret(const CWrapCaret* other)
        : kind(other->kind), line(other->line), col(other->col) {}

    bool IsRaw() const { return kind == kRaw; }
    int32_t GetLine() const { return line; }
    void SetLine(int32_t n) { line = n; }
    int32_t GetColumn() const { return col; }
    void SetColumn(int32_t n) { col = n; }

    int32_t kind;
    int32_t line;  // 1-based, of the kind's numbering
    int32_t col;   // 0 = first byte
};

// One raw line with its segments.
class CWrapItem : public CStrItem {
    TL_TYPE(WrapItem, CStrItem)
public:
    CWrapItem();
    explicit CWrapItem(const char* text);
    explicit CWrapItem(CStrItem* other);

    // Not numbered, no segments, the flag off.
    void Clear();
    // A flag of the line's users; the model never reads it.
    bool GetFlag() const { return flag_; }
    void SetFlag(bool flag) { flag_ = flag; }
    // The display line of the first segment; 0 until the line has been wrapped.
    int32_t LineNr() const { return lineNr_; }
    // Index of the last segment (segments minus 1).
    int32_t LastSeg() const { return segs_.empty() ? 0 : int32_t(segs_.size()) - 1; }
    // Length in bytes of segment k; 0 past the last.
    int32_t SegLen(int32_t k) const;
    // Where segment k begins in the text.
    int32_t SegOffset(int32_t k) const;

private:
    friend class CWrapText;
    friend class CWrapList;

    bool flag_ = false;
    int32_t lineNr_ = 0;
    std::vector<int32_t> segs_;
    // The text changed, or the line came in, since it was last wrapped.
    bool stale_ = true;
};

// The raw list: a string list that keeps count of its lines that need wrapping, and of lines
// taken out, so that a rewrap knows where the old numbering can be trusted again.
class CWrapList : public CStrList {
public:
    CWrapList() { WatchLines(); }

    // Every line is a CWrapItem: a plain string item comes in as one with its text, and an item
    // of another class is refused (false), whoever inserts it.
    bool Insert(TPtr<CItem> item, AtWhere where) override;
    CWrapItem* Cursor() const { return static_cast<CWrapItem*>(Cur()); }
    void Place(CWrapItem* item, int32_t index) { PlaceCursor(item, index); }
    int32_t Stale() const { return stale_; }
    bool Removed() const { return removed_; }
    void Wrapped(CWrapItem& item);
    void Renumbered() { removed_ = false; }

protected:
    void itemLinked(CItem* item, int32_t index) override;
    void itemUnlinked(CItem* item, int32_t index) override;
    void itemsReleased() override;
    void lineTextChanged(CStrItem* item) override;

private:
    int32_t stale_ = 0;
    bool removed_ = false;
};

class CWrapText : public CItem {
    TL_TYPE(WrapText, CItem)
public:
    // How wide the first n bytes of a text are drawn. The font measures unless a host puts in
    // another; tests use a fixed advance per byte so that layouts are exact.
    using Measure = std::function<int32_t(const char* text, int32_t n)>;

    // Wrap off, no font, width 0, an empty list.
    CWrapText();
    ~CWrapText() override;

    // The text is dirty exactly when its raw list is.
    void SetDirty(bool dirty, depth scope = depthSelf) override;
    bool IsDirty(depth scope = depthSelf) override;

    // Each rewraps the whole text when that can change the layout.
    void SetFont(TPtr<CFont> font);
    void SetWide(int32_t wide);
    void SetMeasure(Measure measure);
    void Wrap(bool wrap);
    TPtr<CFont> GetFont() const { return font_; }
    int32_t GetWide() const { return wide_; }
    bool GetWrap() const { return wrap_; }

    // Copies of the argument's lines, its wrap flag; the raw list clean, the first line current.
    void SetList(TPtr<CStrList> lines);
    // A new list of copies of the raw lines, with the wrap flag and the dirty state.
    TPtr<CStrList> GetList();
    // The raw list itself; the model keeps it. Every line put in must be a CWrapItem.
    CStrList* TheList() const { return list_.Ptr(); }
    int32_t GetLineNr() const { return lineCount_; }
    int32_t CurrentLine() const { return curLine_; }
    bool IsEmpty() const { return list_->IsEmpty(); }
    bool IsFirstLine() const { return curLine_ == 1; }
    bool IsLastLine() const { return curLine_ == lineCount_; }
    // Characters are bytes here: one each, and nothing to set.
    int32_t IChar() const { return 1; }
    void IChar(uint32_t) {}

    // Rewraps from raw line r (below 1: the first) and sets the display line count; the list
    // cursor ends on the last raw line rewrapped or renumbered.
    void WrapLines(int32_t r);

    // Navigation: the current display line and the list cursor move together.
    bool GotoHead();
    bool GotoTail();
    bool GotoNext();
    bool GotoPrev();
    bool GotoItem(int32_t n);

    // Goes to display line n and gives its segment's offset and length in the raw line; false
    // (0, 0) for a missing line or an empty segment.
    bool getLineInfo(int32_t n, int32_t& offset, int32_t& length);
    // The text of the current display line; empty when there is none.
    std::string getWrapLine();
    std::string StrItem();
    // -1 when the current display line does not exist.
    int32_t Size();
    // The text into the caller's buffer, which must be larger than it.
    bool StrItem(char* buffer, int16_t size);

    // Positions. SetPlace: the raw caret of a display line and column ((1, 0) without the line).
    TPtr<CWrapCaret> SetPlace(int32_t line, int32_t col);
    // The display line of a raw caret, and the column in it (1 and 1 without the raw line).
    int32_t GetPlace(TPtr<CWrapCaret> caret, int32_t& col);
    // Display caret to raw; false, the caret kept, for a raw caret or a missing display line.
    bool WrapToRaw(TPtr<CWrapCaret> caret);
    // Raw caret to display; false (kind 1, column 0) for a missing raw line. A display caret
    // only makes its line current.
    bool RawToWrap(TPtr<CWrapCaret> caret);
    // The caret's line becomes the current line of its kind.
    void Where(TPtr<CWrapCaret> caret);
    bool GotoHead(TPtr<CWrapCaret> caret);
    bool GotoTail(TPtr<CWrapCaret> caret);
    // These two expect the list cursor on the caret's raw line; they leave the current line.
    bool GotoNext(TPtr<CWrapCaret> caret);
    bool GotoPrev(TPtr<CWrapCaret> caret);
    bool GotoItem(TPtr<CWrapCaret> caret);

    // Editing for scripts; each rewraps from the edited raw line and marks the text dirty. A
    // raw line is never made longer than kLongestLine: such an edit is refused (false).
    static constexpr int32_t kLongestLine = CStrItem::kLongestFileLine;
    // Wrap off only.
    bool Insert(const char* text, AtWhere where);
    // Replaces the current display line's segment.
    bool Replace(const char* text);
    // Cuts the raw line at the caret; the rest, trailing blanks removed, becomes the next line.
    // Answers false.
    bool Split(TPtr<CWrapCaret> caret);
    // Joins the caret's raw line and the next with one space between.
    bool Join(TPtr<CWrapCaret> caret);
    // Removes the caret's display line: its segment, or the raw line when it has one segment.
    bool Remove(TPtr<CWrapCaret> caret);

    // Searches of the raw list (CStrList's); a match puts the caret on it, of its kind on entry.
    bool FindString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase, matchPart mode);
    bool FindFirstString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase, matchPart mode);
    bool FindNextString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase, matchPart mode);
    bool FindNextSubString(const char* text, TPtr<CWrapCaret> caret, bool ignoreCase,
                           matchPart mode);

private:
    bool wrapping() const { return wrap_ && wide_ > 0 && (measure_ || font_); }
    int32_t measure(const char* text, int32_t n);
    // Whole text, then the current display line again.
    void wrapLines();
    // Wraps one line so that its first segment is display line f; the line after it.
    int32_t wrapLine(CWrapItem& item, int32_t f);
    const char* segmentEnd(const char* scan, const char* end);
    const char* cutWord(const char* scan, const char* stop, const char* end);
    // Raw line r under the list cursor; null without it.
    CWrapItem* seekRaw(int32_t r);
    CWrapItem* current() const { return list_->Cursor(); }
    bool foundAt(TPtr<CWrapCaret> caret, int32_t kind, bool found);
    void edited(int32_t raw);

    bool wrap_ = false;
    TPtr<CFont> font_;
    Measure measure_;
    int32_t wide_ = 0;
    int32_t lineCount_ = 0;
    int32_t curLine_ = 0;
    TPtr<CWrapList> list_;
};

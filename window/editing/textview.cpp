/*
 * Keeps a text view's mark and carries marked text to and from the clipboard, drags, the find
 * argument and files. The text exists in two shapes, raw lines and the display lines wrapped from
 * them; the mark fields count display lines, the editor's block raw ones, and readBlock and
 * writeBlock convert between the two. Edits follow one order: convert the ends to raw places,
 * change the raw list, wrap again, then set the caret in display lines. Lines count from 1, with 0
 * for no mark, and columns are byte offsets.
 */
#include "window/editing/textview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/core/assert.h"
#include "base/core/console.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "platform/gui/input.h"
#include "platform/os/debugout.h"
#include "window/editing/editwin.h"
#include "window/editing/splice.h"
#include "window/editing/textwin.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"
#include "window/system/controls/dialogs.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/windows/draginfo.h"
#include "window/system/windows/droptarget.h"

namespace {

// The longest drag label, in bytes.
constexpr size_t viewLabelSize = 32;
constexpr const char* viewSaveTitle = "Write to file";
constexpr const char* viewBoxTitle = "Writing File";
constexpr uint32_t viewExistsBox = 0x20000001;
constexpr uint32_t viewFailBox = 0x00400001;
// The answers to an existing file; a queued IDOK, IDCANCEL or IDYES stands for each.
constexpr uint32_t viewReplace = WDE_OK;
constexpr uint32_t viewCancel = WDE_CANCEL;
constexpr uint32_t viewAppend = WDE_YES;

// Letters and digits; bytes of 0x80 and above are letters.
bool viewLetterOrDigit(char c) {
    // The byte is compared unsigned because char may be signed. A UTF-8 character beyond ASCII
    // consists of bytes from 0x80 up, so scans that step byte by byte run over it whole.
    const auto u = uint8_t(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Letters, digits and "_" make identifiers.
bool viewWordChar(char c) { return c == '_' || viewLetterOrDigit(c); }

// The first snprintf measures, the second writes. "%s exists." with "a.txt" needs 13 bytes, so 14
// are allotted for the terminating zero, which the final resize drops. The format must take
// exactly one string.
std::string viewFormat(const char* format, const char* name) {
    const int n = std::snprintf(nullptr, 0, format, name);
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name);
    text.resize(size_t(n));
    return text;
}

// The answer to an existing file: viewReplace, viewAppend or viewCancel.
uint32_t viewAskReplaceOrAppend(const char* path) {
    TPtr<CMessageBox> box =
        new CMessageBox(viewBoxTitle, viewFormat("%s exists.", path).c_str(), viewExistsBox);
    TPtr<CButton> cancel =
        new CButton(box.Ptr(), new CRect(-8, -8, 0, 0), WDW_RELATIVE, "Cancel", viewCancel, 0);
    TPtr<CButton> replace =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Replace", viewReplace, 0);
    // Each button is placed relative to the one made before it, Replace to Cancel and Append to
    // Replace, so the order of creation matters.
    replace->SetRelative(TPtr<CWindow>(cancel.Ptr()));
    TPtr<CButton> append =
        new CButton(box.Ptr(), new CRect(-8, 0, 0, 0), WDW_SAMETOP, "Append", viewAppend, 0);
    append->SetRelative(TPtr<CWindow>(replace.Ptr()));
    return uint32_t(box->Run());
}

// Every line and the close must succeed; a file left half written is reported by the caller.
bool viewWriteFile(const char* path, TPtr<CStrList> lines, bool append) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CFile> file = system ? system->NewFile(path) : TPtr<CFile>(new CFile(path));
    if (!file || !lines) return false;
    if (!(append ? file->OpenAppend() : file->OpenOutput())) return false;
    bool written = true;
    // The loop ends at the first line that fails. A list without lines leaves written true, so
    // saving an empty text succeeds with an empty file, or adds nothing when appending.
    for (bool more = lines->GotoHead(); more && written; more = lines->GotoNext()) {
        written = file->WriteString(lines->StrItemPtr());
    }
    // Closed in a statement of its own: inside the && below, a failed write would skip the close.
    const bool closed = file->Close();
    return written && closed;
}

}  // namespace

// ---- the mark ----

bool CTextView::readBlock() {
    // Fills the mark fields from the editor's block, turning its raw places into display places.
    // False, with the fields zeroed, when neither end has a line.
    int32_t begLine = 0;
    int16_t begCol = 0;
    int32_t endLine = 0;
    int16_t endCol = 0;
    theEditor->GetBlock(begLine, begCol, endLine, endCol);
    if (begLine <= 0 && endLine <= 0) {
        setMark(0, 0, 0, 0);
        return false;
    }
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kRaw, begLine, begCol);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kRaw, endLine, endCol);
    // The conversions may move the list's cursor, so the line is noted before and gone back to
    // after them; asking for the mark then leaves the caller's place alone.
    const int32_t current = wrapText->CurrentLine();
    wrapText->RawToWrap(begin);
    wrapText->RawToWrap(end);
    wrapText->GotoItem(current);
    setMark(begin->line, begin->col, end->line, end->col);
    return begMarkLine > 0 || endMarkLine > 0;
}

// The reverse of readBlock: the mark fields go to the editor as raw places, and a mark without
// lines clears its block. The list's cursor is not put back here.
void CTextView::writeBlock() {
    if (!theEditor) return;
    if (begMarkLine <= 0 && endMarkLine <= 0) {
        theEditor->SetBlock(0, 0, 0, 0);
        return;
    }
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(begin);
    wrapText->WrapToRaw(end);
    theEditor->SetBlock(begin->line, begin->col, end->line, end->col);
}

// Changes the view's fields alone. A new mark has to be passed on with writeBlock, since the next
// MarkSelected reads the fields back from the editor and would overwrite it.
void CTextView::setMark(int32_t begLine, int32_t begChar, int32_t endLine, int32_t endChar) {
    begMarkLine = begLine;
    begMarkChar = begChar;
    endMarkLine = endLine;
    endMarkChar = endChar;
}

// More than a query: the four mark fields are refreshed from the editor's block, so code that uses
// them after this call sees the current mark.
bool CTextView::MarkSelected() {
    TL_ASSERT_AS(theEditor, "theEditor");
    return readBlock();
}

bool CTextView::InBlock(int32_t line, int32_t column) {
    if (!theEditor || !MarkSelected()) return false;
    if (line < begMarkLine || line > endMarkLine) return false;
    if (begMarkLine != endMarkLine) {
        if (line > begMarkLine && line < endMarkLine) return true;
        if (line == begMarkLine && column > begMarkChar) return true;
        if (line == endMarkLine && column < endMarkChar) return true;
    }
    // Both ends count as inside a mark on one line: a mark from column 3 to 7 holds columns 3 and
    // 7.
    return line == begMarkLine && column >= begMarkChar && column <= endMarkChar;
}

// The point answered is no place on the screen: X is the word's first column and Y the column
// after its last byte. The word itself is left in hiliteWord.
TPtr<CPoint> CTextView::whereMouseWord(int32_t line, int32_t x) {
    TL_ASSERT_AS(wrapText, "wrapText");
    const int32_t column = whereMouseChar(line, x);
    std::string text;
    if (wrapText->GotoItem(line)) text = wrapText->StrItem();
    // A column beyond the text is taken back to its end, and from there the word grows both ways.
    // In "foo_bar baz" column 2 gives 0 and 7, and so does column 7, the blank, because the word
    // touches it on the left. Between two characters that belong to no word, begin and end stay
    // equal and the word is empty.
    int32_t begin = std::min(column, int32_t(text.size()));
    int32_t end = begin;
    while (begin > 0 && viewWordChar(text[size_t(begin - 1)])) --begin;
    while (end < int32_t(text.size()) && viewWordChar(text[size_t(end)])) ++end;
    hiliteWord = text.substr(size_t(begin), size_t(end - begin));
    return new CPoint(begin, end);
}

// Starts a mark (fresh) or stretches it from its anchor to the mouse. The unit under the mouse is
// a whole word or, without byWord, a single position with begin equal to end; the same comparisons
// serve both.
void CTextView::markBlock(TPtr<CPoint> point, bool byWord, bool fresh) {
    TL_ASSERT_AS(wrapText, "wrapText");
    hostWindow()->UpdateWindow();
    if (wrapText->GetLineNr() < 1) return;
    // The point is held inside the client area, so a drag beyond the edge marks up to that edge.
    // The caller's own point is changed. The inner max keeps the upper bound at 0 or more when the
    // area is empty, as std::clamp requires.
    point->SetPoint(std::clamp<int32_t>(point->X(), 0, std::max(markRoom() - 1, 0)),
                    std::clamp<int32_t>(point->Y(), 0, std::max(clientHigh - 1, 0)));
    const int32_t line = whereMouseLine(point->Y());
    int32_t begin = 0;
    int32_t end = 0;
    if (byWord) {
        const TPtr<CPoint> word = whereMouseWord(line, point->X());
        begin = word->X();
        end = word->Y();
    } else {
        begin = end = whereMouseChar(line, point->X());
    }
    // Mouse moves within the same word or position end here, before the mark is written again; a
    // fresh mark goes through even at the old place.
    if (!fresh && line == lastLine && begin == lastBegChar && end == lastEndChar) return;
    lastLine = line;
    lastBegChar = begin;
    lastEndChar = end;
    if (fresh) {
        anchorLine = line;
        anchorBegChar = begin;
        anchorEndChar = end;
        setMark(line, begin, line, end);
    } else if (line < anchorLine) {
        setMark(line, begin, anchorLine, anchorEndChar);
    } else if (line > anchorLine) {
        setMark(anchorLine, anchorBegChar, line, end);
    } else if (begin < anchorBegChar) {
        setMark(line, begin, line, anchorEndChar);
    } else if (end > anchorEndChar) {
        setMark(line, anchorBegChar, line, end);
    }
    char trace[96];
    std::snprintf(trace, sizeof trace, "markBlock: %d, %d, %d, %d\n", begMarkLine, begMarkChar,
                  endMarkLine, endMarkChar);
    os::DebugOutput(trace);
    // setMark changed the fields alone; this hands the new mark to the editor.
    writeBlock();
}

// Takes hiliteWord from a mark that lies on one line. It stays empty when the mark spans lines or
// its line is gone.
void CTextView::doMarkedWord() {
    hiliteWord.clear();
    if (begMarkLine != endMarkLine || !wrapText->GotoItem(begMarkLine)) return;
    const std::string text = wrapText->StrItem();
    const auto size = int32_t(text.size());
    // A letter or digit straight after the mark means that the word goes on: "foo" marked in
    // "foobar" gives nothing. An underscore does not count here, so "foo" in "foo_bar" is taken.
    if (endMarkChar < size && viewLetterOrDigit(text[size_t(endMarkChar)])) return;
    const int32_t begin = std::clamp(begMarkChar, 0, size);
    // Begin is the lower bound, so the length below cannot become negative.
    const int32_t end = std::clamp(endMarkChar, begin, size);
    hiliteWord = text.substr(size_t(begin), size_t(end - begin));
}

// Also resets the anchor point to (-1, -1), which clearMarkFields leaves as it is.
bool CTextView::ClearMark() {
    anchor = new CPoint(-1, -1);
    return clearMarkFields();
}

bool CTextView::clearMarkFields() {
    // Read before the fields are zeroed; the answer tells whether they held a mark, without asking
    // the editor.
    const bool was = begMarkLine > 0 || begMarkChar > 0 || endMarkLine > 0 || endMarkChar > 0;
    anchorLine = anchorBegChar = anchorEndChar = 0;
    setMark(0, 0, 0, 0);
    lastLine = lastBegChar = lastEndChar = 0;
    if (theEditor) theEditor->SetBlock(0, 0, 0, 0);
    return was;
}

// ---- the marked text out and in ----

std::string CTextView::rawItem(TPtr<CStrList> list) {
    // Works on the line under the list's cursor, so the caller must have moved the cursor there
    // first. The item has to be a WrapItem.
    TPtr<CItem> item = list->Item();
    TL_ASSERT_AS(item && item->Isa(iWrapItem), "WrapItem");
    return list->StrItem();
}

// Replaces the raw line under the cursor. The display lines are not touched: the caller must call
// WrapLines afterwards.
void CTextView::rawReplace(TPtr<CStrList> list, const std::string& text) {
    TPtr<CItem> item = list->Item();
    TL_ASSERT_AS(item && item->Isa(iWrapItem), "WrapItem");
    list->StrReplace(text.c_str());
    // The model's dirty state is what the status, the caption and the host's save read.
    wrapText->SetDirty(true);
    if (lineList) lineList->SetDirty(true);
}

// Copies the marked text as raw lines, so that a paragraph wrapped over several display lines
// comes out as one line. Empty handle when nothing is marked. The raw list's cursor is moved.
TPtr<CStrList> CTextView::GetMarkedList() {
    TL_ASSERT_AS(wrapText, "wrapText");
    if (!theEditor || !MarkSelected()) return TPtr<CStrList>();
    TPtr<CWrapCaret> begin = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(begin);
    wrapText->WrapToRaw(end);
    TPtr<CStrList> marked = new CStrList();
    CStrList* raw = wrapText->TheList();
    for (int32_t line = begin->line; line <= end->line; ++line) {
        if (!raw->GotoItem(line)) break;
        const std::string text = raw->StrItem();
        const auto length = int32_t(text.size());
        const int32_t from = line == begin->line ? std::clamp(begin->col, 0, length) : 0;
        const int32_t to = line == end->line ? std::clamp(end->col, from, length) : length;
        marked->StrInsert(text.substr(size_t(from), size_t(to - from)).c_str(), atTail);
    }
    return marked;
}

TPtr<CStrList> CTextView::copyMarkedBlock() {
    TL_ASSERT_AS(wrapText, "wrapText");
    return GetMarkedList();
}

TPtr<CBlock> CTextView::MarkedBlock() {
    // The block is made first, so callers get an empty one rather than an empty handle when
    // nothing is marked.
    TPtr<CBlock> block = new CBlock();
    if (TPtr<CStrList> marked = GetMarkedList()) marked->ToBlock(block);
    return block;
}

// Removes the marked text and answers a copy of it, taken before the first change. The mark fields
// still describe the old place afterwards; onEditCut clears them when it is done.
TPtr<CStrList> CTextView::cutMarkedBlock() {
    TL_ASSERT_AS(wrapText, "wrapText");
    TPtr<CStrList> marked = GetMarkedList();
    if (!marked) return marked;
    TPtr<CWrapCaret> p = new CWrapCaret(CWrapCaret::kDisplay, begMarkLine, begMarkChar);
    TPtr<CWrapCaret> q = new CWrapCaret(CWrapCaret::kDisplay, endMarkLine, endMarkChar);
    wrapText->WrapToRaw(p);
    wrapText->WrapToRaw(q);
    TPtr<CStrList> raw = wrapText->TheList();
    raw->GotoItem(p->line);
    const std::string first = rawItem(raw);
    const auto firstLength = int32_t(first.size());
    const int32_t head = std::clamp(p->col, 0, firstLength);
    if (p->line == q->line) {
        const int32_t tail = std::clamp(q->col, head, firstLength);
        // Cutting columns 2 to 5 of "abcdefg" joins "ab" and "fg" into "abfg".
        rawReplace(raw, first.substr(0, size_t(head)) + first.substr(size_t(tail)));
    } else {
        for (int32_t line = p->line; line < q->line; ++line) raw->Remove(atAfter, true);
        const std::string last = rawItem(raw);
        const int32_t tail = std::clamp(q->col, 0, int32_t(last.size()));
        rawReplace(raw, first.substr(0, size_t(head)) + last.substr(size_t(tail)));
    }
    wrapText->WrapLines(std::max(p->line - 1, 1));
    // The caret is moved by the mark's display places. Below the mark it goes up by the number of
    // lines between the two ends. On a one-line mark from column 4 to 9, a caret at 12 moves left
    // by 5 to 7, and one inside the mark goes to 4.
    const int32_t lines = endMarkLine - begMarkLine;
    if (where->Y() > endMarkLine) {
        where->SetPoint(where->X(), where->Y() - lines);
    } else if (where->Y() > begMarkLine) {
        where->SetPoint(begMarkChar, begMarkLine);
    } else if (where->Y() == begMarkLine) {
        if (lines == 0 && where->X() > endMarkChar) {
            where->SetPoint(where->X() - (endMarkChar - begMarkChar), where->Y());
        } else if (where->X() > begMarkChar) {
            where->SetPoint(begMarkChar, where->Y());
        }
    }
    wrapText->GotoItem(where->Y());
    adjustCaret(wrapText->StrItem());
    return marked;
}

// Puts the lines in at the caret, marks them and leaves the caret at their end. Text marked before
// is not removed; it merely loses its mark.
void CTextView::insertList(CStrList& lines) {
    const int32_t count = lines.Number();
    if (count == 0 || !theEditor) return;
    TPtr<CWrapCaret> pos = new CWrapCaret(CWrapCaret::kDisplay, where->Y(), where->X());
    wrapText->WrapToRaw(pos);
    // A place that could not be turned into a raw one falls back to the start of the first line.
    if (pos->kind != CWrapCaret::kRaw) pos = new CWrapCaret(CWrapCaret::kRaw, 1, 0);
    CStrList* raw = wrapText->TheList();
    // An empty text gets one empty line, so that there is a line to replace below.
    if (raw->Number() == 0) raw->Insert(new CWrapItem(""), atTail);
    const int32_t at = pos->line;
    raw->GotoItem(at);
    const std::string orig = raw->StrItem();
    const auto cut = size_t(std::clamp<int32_t>(pos->col, 0, int32_t(orig.size())));
    std::vector<std::string> added;
    for (bool more = lines.GotoHead(); more; more = lines.GotoNext())
        added.push_back(lines.StrItem());
    // A joined line too long for the book is cut as the clipboard cuts its own.
    const splicing::aSpliced spliced = splicing::Join(orig.substr(0, cut), added, orig.substr(cut));
    // The caret's line becomes the first joined line and the others follow it, each inserted after
    // the one before. Putting "x" and "y" into "abcd" at column 2 gives "abx" and "ycd", marked
    // from column 2 of the first to column 1 of the second.
    raw->StrReplace(spliced.lines.front().c_str());
    for (size_t n = 1; n < spliced.lines.size(); ++n)
        raw->Insert(new CWrapItem(spliced.lines[n].c_str()), atAfter);
    wrapText->SetDirty(true);
    // Both ends are noted as raw places because the display lines are out of date until WrapLines
    // has run; they are converted after it.
    TPtr<CWrapCaret> end = new CWrapCaret(CWrapCaret::kRaw, at + spliced.endLine, spliced.endCol);
    pos = new CWrapCaret(CWrapCaret::kRaw, at + spliced.begLine, spliced.begCol);
    wrapText->WrapLines(std::max(at - 1, 1));
    wrapText->RawToWrap(pos);
    wrapText->RawToWrap(end);
    setMark(pos->line, pos->col, end->line, end->col);
    where->SetPoint(end->col, end->line);
    // The caret is measured along the display line it ends on, which holds the text before it.
    wrapText->GotoItem(end->line);
    adjustCaret(wrapText->StrItem());
    // The editor counts rows from the top line shown, the caret here from the first display line.
    theEditor->Where(where->X(), where->Y() - topLine());
    writeBlock();
}

// Makes search words of the marked text: letters and digits stay, and each run of other characters
// becomes one blank, with none at either end. Thus "int a_b = 5;" gives "int a b 5".
std::string CTextView::GetMarkedString(int32_t limit) {
    TPtr<CStrList> lines = GetMarkedList();
    if (!lines || !lines->GotoHead() || limit <= 0) return std::string();
    std::string text = lines->StrItem();
    while (int32_t(text.size()) < limit && lines->GotoNext()) text += " " + lines->StrItem();
    std::string words;
    for (char c : text) {
        if (viewLetterOrDigit(c)) {
            words += c;
        } else if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    // Whole words are dropped from the end until the rest fits. With a limit of 6, "int a b 5" (9
    // bytes) becomes "int a b" (7) and then "int a" (5).
    while (int32_t(words.size()) > limit) {
        const size_t blank = words.rfind(' ');
        // A first word longer than the limit has no blank to cut at: it is cut at the limit,
        // never inside a character (a stray continuation byte is a character of its own).
        words.resize(blank != std::string::npos && blank > 0
                         ? blank
                         : size_t(CEditWindow::charStart(words, limit)));
    }
    return words;
}

bool CTextView::setFindArg(int32_t limit) {
    if (!wrapText || !theEditor) return false;
    // Without a mark the string is empty, and the editor's find argument is set to that.
    theEditor->SetFindArg(GetMarkedString(limit).c_str());
    return true;
}

// ---- the edit menu ----

bool CTextView::onEditClear(CEvent*) { return true; }

bool CTextView::onEditUndo(CEvent*) {
    if (!wrapText || !editOk()) return true;
    TPtr<CMessageBox> box = new CMessageBox("Text Edit", "This Function not yet Implemented");
    box->Run();
    return true;
}

bool CTextView::onEditCut(CEvent*) {
    if (!wrapText || !editOk() || !MarkSelected()) return true;
    TPtr<CStrList> lines = cutMarkedBlock();
    if (CSystem* system = CSystem::GetInstance(); system && lines) {
        system->Clipboard()->PutClipboard(lines);
    }
    // The cut leaves the mark fields and the editor's block at the old place, so they are cleared
    // before the status and the text are drawn again.
    ClearMark();
    showStatus(true);
    repaint(TPtr<CRect>(), true);
    return true;
}

// The text and its mark stay as they are, so nothing is repainted.
bool CTextView::onEditCopy(CEvent*) {
    if (!wrapText || !theEditor || !MarkSelected()) return true;
    if (CSystem* system = CSystem::GetInstance()) {
        system->Clipboard()->PutClipboard(GetMarkedList());
    }
    return true;
}

// The lines go in at the engine's caret.
bool CTextView::onEditPaste(CEvent*) {
    CSystem* system = CSystem::GetInstance();
    if (!wrapText || !editOk() || !system) return true;
    TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
    const TPtr<CPoint> at = theEditor->Where();
    where->SetPoint(at->X(), at->Y() + topLine());
    if (lines) insertList(*lines);
    showStatus(true);
    repaint(TPtr<CRect>(), true);
    return true;
}

// ---- drag and drop ----

std::string CTextView::dragLabel() {
    // The label is the start of the mark's first display line, 32 bytes at most; on a one-line
    // mark it also stops at the mark's end.
    if (!wrapText->GotoItem(begMarkLine)) return std::string();
    const std::string text = wrapText->StrItem();
    const auto begin = size_t(std::clamp(begMarkChar, 0, int32_t(text.size())));
    size_t length = std::min(text.size() - begin, viewLabelSize);
    if (begMarkLine == endMarkLine) {
        length = std::min(length, size_t(std::max(endMarkChar - begMarkChar, 0)));
    }
    // A cut inside a character moves back to its start: when byte 32 would be the second of a
    // two-byte character, the label ends after 31 bytes.
    size_t end = begin + length;
    while (end > begin && end < text.size() && IsUtf8Continuation(text[end])) --end;
    return text.substr(begin, end - begin);
}

// Finds the lines a drop brings, according to who sent it. The kind number goes into the console
// message and decides nothing else. The handle is empty for a tree window or an unknown sender.
TPtr<CStrList> CTextView::droppedLines(TPtr<CDragInfo> info, bool own) {
    CReceiver* sender = info->GetSender();
    TPtr<CStrList> lines;
    int32_t kind = 6;
    if (own) {
        kind = 2;
        // The high bit of the key state means that the key is down. With Ctrl held the marked text
        // is copied; otherwise it is cut here, so the returned lines are then what remains of it
        // and the caller must put them in.
        lines = (gui::GetKeyState(gui::VK_CONTROL) & 0x8000) ? GetMarkedList() : cutMarkedBlock();
    } else if (sender == dragFromOutside) {
        kind = 3;
        lines = new CStrList();
        // The cast is unchecked: a drop from outside must carry its data as a CStrList.
        auto* dropped = static_cast<CStrList*>(info->GetData().Ptr());
        // The first line is the drop's tag ("T" text, "H" a link).
        for (bool more = dropped->GotoHead() && dropped->GotoNext(); more;
             more = dropped->GotoNext()) {
            lines->StrInsert(dropped->StrItemPtr(), atTail);
        }
    } else if (sender && sender->Isa(iTextWindow)) {
        kind = 4;
        // Text from another text window is copied; its source keeps it.
        lines = static_cast<CTextWindow*>(sender)->GetMarkedList();
    } else if (sender && sender->Isa(iTreeWindow)) {
        kind = 5;
    }
    if (CConsole* console = CConsole::GetInstance()) {
        char text[32];
        std::snprintf(text, sizeof text, "TextWindow End Drag %d", kind);
        console->WriteString(text);
    }
    return lines;
}

// ---- saving ----

bool CTextView::SaveLines(CWindow* owner, TPtr<CStrList> lines) {
    // Asks for a path and writes the lines there. False covers a cancelled dialog as well as a
    // failed write, but the failure has already been shown to the user.
    TPtr<CStrList> filters = new CStrList();
    filters->StrInsert("|Text file {*.txt}|*.txt", atTail);
    filters->StrInsert("|All files {*.*}|*.*", atTail);
    CDialogs dialogs;
    std::unique_ptr<char[]> path = dialogs.GetSaveFileNameA(owner, viewSaveTitle, filters);
    if (!path || !*path.get()) return false;
    // A path with no file yet is written without a question; the answer matters when the file
    // exists.
    uint32_t action = viewReplace;
    uint32_t error = 0;
    if (FileExists(path.get(), error)) action = viewAskReplaceOrAppend(path.get());
    // Any answer other than Replace or Append leaves the existing file untouched.
    if (action != viewReplace && action != viewAppend) return false;
    if (viewWriteFile(path.get(), lines, action == viewAppend)) return true;
    TPtr<CMessageBox> box = new CMessageBox(
        viewBoxTitle, viewFormat("Can't write %s.", path.get()).c_str(), viewFailBox);
    box->Run();
    return false;
}

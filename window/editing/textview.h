// CTextView: what the text window and the XUL editor widget share over the editing engine: the
// word-wrap model and the engine, the caret's text position, the mark and what is done with the
// marked text (lists, cuts, inserts, the find argument, the highlight word, the drag label, what
// a drop brings), mouse marking in text positions, and writing the lines to a file. Each view
// keeps its own pixels: the top line, hit tests and the caret after an edit are its own.
//
// Display lines are numbered from 1 and columns are byte offsets. The mark fields hold display
// positions; the engine keeps its block in raw positions, and the two are converted wherever one
// is set from the other. GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "window/editing/editor.h"
#include "window/editing/wrap.h"
#include "window/system/graphics/color.h"

class CDragInfo;
class CWindow;

class CTextView {
public:
    // The mark from the engine's block; true when something is marked.
    bool MarkSelected();
    bool InBlock(int32_t line, int32_t column);
    // The marked text as raw lines (the mark's parts of the first and last); an empty handle
    // when nothing is marked.
    TPtr<CStrList> GetMarkedList();
    TPtr<CStrList> copyMarkedBlock();
    // The marked lines serialised into a block; empty when nothing is marked.
    TPtr<CBlock> MarkedBlock();
    // Removes the marked text and answers it; the mark stays for the caller to clear.
    TPtr<CStrList> cutMarkedBlock();
    // Inserts the lines at the caret; they are left marked with the caret after them.
    void insertList(CStrList& lines);
    // True when something was marked; the mark, the anchor and the engine's block cleared.
    virtual bool ClearMark() = 0;
    // The marked text's letters and digits as words, separated by single blanks, at most limit
    // bytes: cut at a blank, or at the limit (never inside a character) when the first word
    // alone is longer.
    std::string GetMarkedString(int32_t limit);
    // A one-line mark that ends at a word's end becomes the highlight word; any other mark
    // clears it.
    void doMarkedWord();
    // The display line under y (text pixels), held within the top line and the last line.
    virtual int32_t whereMouseLine(int32_t y) = 0;
    // The column before the character whose right half holds x (text pixels).
    virtual int32_t whereMouseChar(int32_t line, int32_t x) = 0;
    // The identifier under x as (begin, end); it becomes the highlight word.
    TPtr<CPoint> whereMouseWord(int32_t line, int32_t x);
    // Each takes a copy of the pair (its colours shared); an empty handle changes nothing.
    // Nothing is repainted.
    void SetMarkColors(TPtr<CColorPair> colors);
    void SetSlctColors(TPtr<CColorPair> colors);
    void SetHlitColors(TPtr<CColorPair> colors);

protected:
    CTextView() = default;
    virtual ~CTextView() = default;
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;

    bool editOk() const { return theEditor && theEditor->EditOk(); }
    // The mark fields, the anchor's and the last marking step's cleared with the engine's
    // block; true when something was marked.
    bool clearMarkFields();
    // The edit menu's commands on the clipboard. A cut clears the mark; a cut or a paste
    // answers true when the view has to repaint.
    bool cutToClipboard();
    void copyToClipboard();
    bool pasteFromClipboard();
    // Undo is not offered: an editable text says so in a box.
    void undoBox();
    // What a paint reads of the engine: the mark fields from its block, and the caret's line
    // and column (no caret, column -1, without an engine).
    struct aPaintMark {
        bool blockMarked = false;
        int32_t caretLine = 0;
        int32_t caretCol = -1;
    };
    aPaintMark paintMark();
    // Draws count bytes of the line's text (-1: to its end) from a column, in the pair's colours
    // or, for an empty pair, plain.
    using aRunDrawer = std::function<void(int32_t from, int32_t count, TPtr<CColorPair> colors)>;
    // The runs of one display line's text, shown from column first. With a highlight word,
    // each of its whole-word occurrences in hlitColors, or in markColors where the caret
    // touches it or it lies in the block: overlapping the block's columns, ends included, and
    // with touching also when it ends where the block begins. Without one, the line's part of
    // the block in markColors. Plain text between.
    void paintRuns(const std::string& text, int32_t line, int32_t first, const aPaintMark& mark,
                   bool touching, const aRunDrawer& draw);
    // The raw line position of the first shown display line.
    virtual int32_t topLine() = 0;
    // The caret after a block was cut or inserted, with where already absolute: line is the
    // display line it stands on.
    virtual void adjustCaret(const std::string& line) = 0;

    // The cursor item's text of a raw list, and its replacement (the text marked dirty).
    std::string rawItem(TPtr<CStrList> list);
    void rawReplace(TPtr<CStrList> list, const std::string& text);
    // The engine's block as display positions into the mark fields; true when one is marked.
    bool readBlock();
    // The mark fields as the engine's block.
    void writeBlock();
    void setMark(int32_t begLine, int32_t begChar, int32_t endLine, int32_t endChar);
    // One marking step at a point of the text area (wide by high pixels, held within it): a
    // fresh one anchors the mark, a later one extends it from the anchor by characters or by
    // words.
    void markAt(TPtr<CPoint> point, bool byWord, bool fresh, int32_t wide, int32_t high);
    // The marked text from its first column, at most 32 bytes and, on one line, the mark's width.
    std::string dragLabel();
    // What a drop inserts, by where it comes from; own for the view's own drag, which is moved
    // (copied with Control held). An empty handle for nothing.
    TPtr<CStrList> droppedLines(TPtr<CDragInfo> info, bool own);
    // The engine's find argument from the mark; false without a text or an engine.
    bool setFindArg(int32_t limit);
    // Asks the user for a file and writes the lines to it, an existing file replaced or
    // appended to after asking; a file that cannot be written whole is reported. True only
    // when the lines reached the disk.
    static bool SaveLines(CWindow* owner, TPtr<CStrList> lines);

    TPtr<CColorPair> findColors;
    TPtr<CColorPair> markColors;
    TPtr<CColorPair> slctColors;
    TPtr<CColorPair> hlitColors;
    TPtr<CStrList> lineList;
    TPtr<CWrapText> wrapText;
    TPtr<CEditor> theEditor;
    // The caret's text position: x the column, y the display line.
    TPtr<CPoint> where;
    bool markByWord = false;
    int32_t anchorLine = 0;
    int32_t anchorBegChar = 0;
    int32_t anchorEndChar = 0;
    int32_t begMarkLine = 0;
    int32_t begMarkChar = 0;
    int32_t endMarkLine = 0;
    int32_t endMarkChar = 0;
    int32_t lastLine = 0;
    int32_t lastBegChar = 0;
    int32_t lastEndChar = 0;
    std::string hiliteWord;
};

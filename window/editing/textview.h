// CTextView: the editable view of a list of text lines that the text window and the XUL editor
// widget share over the editing engine: the word-wrap model and the engine, the key buffer and
// the command cycle that runs it with the repaint of what changed, the caret's text and pixel
// position with the horizontal scroll that keeps it in sight, the mark and what is done with
// the marked text (lists, cuts, inserts, the clipboard, the find argument, the highlight word,
// drags and drops), mouse marking, find, word wrap, the macro commands and saving.
//
// A view lives in a host, which answers three calls: the window the text is shown in (it holds
// the caret, takes the repaints, owns the view's dialogs), where the text's origin stands in
// that window's client area, and how a repaint is asked for. The text window is its own host;
// the editor is drawn in its form window. What the hosts' own rules make differ (their fonts,
// the caret's room and focus, the caption or status text, the mouse timer, what a drag carries
// and where it rests) the view asks of the host through the calls below those three, and how a
// command's changes are repainted is the host's rule, given once.
//
// Display lines are numbered from 1 and columns are byte offsets on character starts. Text
// coordinates are pixels from the origin: line k of the view (0 for the top line) is drawn at
// y = k * delY, its text kMargin pixels in. The mark fields hold display positions; the engine
// keeps its block in raw positions, and the two are converted wherever one is set from the
// other. The top line is held as a raw position, so that rewrapping keeps the same text at the
// top. GUI thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "window/editing/editor.h"
#include "window/editing/wrap.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/rect.h"
#include "window/system/windows/draginfo.h"

class CCanvas;
class CCaret;
class CEvent;
class CWindow;

class CTextView {
public:
    // The left text margin in pixels.
    static constexpr int32_t kMargin = 4;
    // The longest find argument taken from the mark.
    static constexpr int32_t kFindLimit = 48;
    static constexpr size_t kKeyBufferSize = 128;
    // Hit tests look no further than this many bytes past the first shown column: no view is
    // wide enough to show more, and the font's widths stay within their 16 bits.
    static constexpr int32_t kHitReach = 4096;

    // ---- text and view ----
    // A new copy of the raw lines.
    TPtr<CStrList> GetList();
    TPtr<CEditor> Editor() const { return theEditor; }
    TPtr<CWrapText> WrapText() const { return wrapText; }
    // The caret's text position, shared: x the column, y the display line.
    TPtr<CPoint> Where() const { return where; }
    // Nothing is repainted and the engine is not told.
    void Where(TPtr<CPoint> place);
    int32_t TopLine() { return topLine(); }
    void TopLine(int32_t line) { topLine(line); }
    bool Wrap() const { return wrapText->GetWrap(); }
    int32_t GetScrollBand() const { return scrollBand; }
    const std::string& GetHiliteWord() const { return hiliteWord; }
    // The pending key and command bytes.
    const char* PendingKeys() const { return keyBuffer; }
    // Each takes a copy of the pair (its colours shared); an empty handle changes nothing.
    // Nothing is repainted.
    void SetFindColors(TPtr<CColorPair> colors);
    void SetMarkColors(TPtr<CColorPair> colors);
    void SetSlctColors(TPtr<CColorPair> colors);
    void SetHlitColors(TPtr<CColorPair> colors);
    // The caret from the engine's position; true when the first shown column changed.
    bool PlaceCaret();

    // ---- keys and commands ----
    // Runs one command byte or character, or a text of them of any length, as typed keys.
    void Edit(char command);
    void Edit(const char* commands);
    // The split-line command as a text, for scripts to pass to Edit.
    static std::string NewLine();
    // Find and replace take the marked text as the argument; find again keeps it.
    bool onFind(CEvent* event);
    bool onReplace(CEvent* event);
    bool onAgain(CEvent* event);
    // The keystroke-macro commands, which the engine carries out.
    bool onClearMacros(CEvent* event);
    bool onDefineMacro(CEvent* event);
    bool onExecMacro(CEvent* event);
    bool onLoadMacros(CEvent* event);
    bool onPlayMacro(CEvent* event);
    bool onRecordMacro(CEvent* event);
    bool onSaveMacros(CEvent* event);
    // The edit menu on the clipboard. Undo is not offered: an editable text says so in a box.
    bool onEditClear(CEvent* event);
    bool onEditUndo(CEvent* event);
    bool onEditCut(CEvent* event);
    bool onEditCopy(CEvent* event);
    bool onEditPaste(CEvent* event);

    // ---- the mark ----
    // The mark from the engine's block; true when something is marked.
    bool MarkSelected();
    bool InBlock(int32_t line, int32_t column);
    // True when something was marked; the mark, the anchor and the engine's block cleared.
    bool ClearMark();
    // The marked text as raw lines (the mark's parts of the first and last); an empty handle
    // when nothing is marked.
    TPtr<CStrList> GetMarkedList();
    TPtr<CStrList> copyMarkedBlock();
    // The marked lines serialised into a block; empty when nothing is marked.
    TPtr<CBlock> MarkedBlock();
    // Removes the marked text and answers it; the mark stays for the caller to clear.
    TPtr<CStrList> cutMarkedBlock();
    // Inserts the lines at the caret; they are left marked with the caret after them. A line
    // they would make longer than the editor's longest line is cut as the clipboard's lines
    // are (window/editing/splice.h).
    void insertList(CStrList& lines);
    // The marked text's letters and digits as words, separated by single blanks, at most limit
    // bytes: cut at a blank, or at the limit (never inside a character) when the first word
    // alone is longer.
    std::string GetMarkedString(int32_t limit);
    // A one-line mark that ends at a word's end becomes the highlight word; any other mark
    // clears it.
    void doMarkedWord();
    // One marking step at a text point (held within the text area): a fresh one anchors the
    // mark, a later one extends it from the anchor by characters or by words.
    void markBlock(TPtr<CPoint> point, bool byWord, bool fresh);

    // ---- hit tests (text coordinates) ----
    // The display line under y, held within the top line and the last line; the top line for
    // y above the text or before the font is measured.
    int32_t whereMouseLine(int32_t y);
    // The column before the character whose right half holds x, the text shown from the first
    // shown column.
    int32_t whereMouseChar(int32_t line, int32_t x);
    // The identifier under x as (begin, end); it becomes the highlight word.
    TPtr<CPoint> whereMouseWord(int32_t line, int32_t x);

    // ---- drags ----
    // A drag over, into or from the view. False for an empty handle and an unknown state.
    bool Dragging(TPtr<CDragInfo> info, DragState state);

protected:
    // Where the hosts' rules differ: how the changes of a command are repainted, and how the
    // caret is placed.
    struct aHostRule {
        // A command that changed more than the caret's line is painted at once, not with the
        // host's next paint.
        bool wholeAtOnce = false;
        // With word wrap only the shown lines whose text changed, and the caret's, are
        // repainted, not the whole view.
        bool wrappedByLine = false;
        // Placing the caret leaves the model's current line as it was; else the current line
        // is the one the caret was measured on, which the text window's status reports.
        bool keepsCurrentLine = false;
        // The caret's pixel is held at the host window's left and top edges; else a caret
        // left of or above them wraps far outside the window, where it is not seen.
        bool caretClamped = false;
    };
    // A pixel of the host window's client area.
    struct aPixel {
        int32_t x = 0;
        int32_t y = 0;
    };

    // A new word-wrap model without lines, and no engine yet.
    explicit CTextView(aHostRule rule);
    virtual ~CTextView() = default;
    CTextView(const CTextView&) = delete;
    CTextView& operator=(const CTextView&) = delete;

    // ---- the host ----
    // The window the text is shown in.
    virtual CWindow* hostWindow() = 0;
    // Where the text's origin stands in the host window's client area.
    virtual aPixel textOrigin() = 0;
    // Asks the host to paint a part of its client area again (an empty handle: the whole
    // view), at once or with its next paint; nothing while the view is closed.
    virtual void repaint(TPtr<CRect> part, bool now) = 0;

    // ---- the hosts' own rules ----
    // The font the text is drawn and measured in.
    virtual TPtr<CFont> textFont() = 0;
    // The caret is the view's: the host window holds it while the view is open (and, where
    // the host shows other views, has the focus).
    virtual bool caretHeld() = 0;
    // The width the caret's x stays below, and the width within which marking holds the
    // pointer, in pixels.
    virtual int32_t caretRoom() = 0;
    virtual int32_t markRoom() = 0;
    // Shows the wrap, recording and (with dirty) changed state after a command, and the
    // command's note.
    virtual void showStatus(bool dirty) = 0;
    // While a button marks, the mouse is held and a timer ticks the marking steps; and both end.
    virtual void holdMouse() = 0;
    virtual void releaseMouse() = 0;
    // The application's drag of the marked text, from a press at a screen point.
    virtual void beginDrag(TPtr<CPoint> screen, bool right) = 0;
    // A drag has rested over the view, at y over the line (text coordinates).
    virtual void dragRests(TPtr<CDragInfo> info, int32_t y, int32_t line) = 0;
    // Whether a drop comes from the view's own drag.
    virtual bool ownDrag(TPtr<CDragInfo> info) = 0;

    // ---- the view ----
    bool editOk() const { return theEditor && theEditor->EditOk(); }
    // The raw line position of the first shown display line; it is kept through rewraps.
    int32_t topLine();
    void topLine(int32_t line);
    // Rows of the page.
    int32_t page() const { return delY > 0 ? clientHigh / delY : 0; }
    // delX and delY from the font: its average character width and its line height.
    void measureFont(TPtr<CFont> font);
    // A screen point in text coordinates.
    TPtr<CPoint> textPoint(TPtr<CPoint> screen);
    // A new engine over the model, for the host window.
    void newEditor(bool editable);
    // The lines become the text, with a new editable engine (fresh find, macro and undo
    // state): line 1 at the top, the caret at its start, nothing marked.
    void takeList(TPtr<CStrList> lines);

    // ---- the caret ----
    // The caret is the view's, and editing is allowed.
    bool caretOurs() { return editOk() && caretHeld(); }
    // Whether the host window holds the caret.
    bool hostHasCaret();
    // The caret made for the host window, width by delY pixels (the singleton made on first
    // use).
    CCaret* createCaret(uint16_t width);
    // Hides and destroys the caret when the host window holds it.
    void dropCaret();
    // The caret moved to caretPos (from the origin), and shown, while it is the view's; while
    // caretPos lies above or below the text area (its line out of view) it is hidden.
    void moveCaret();
    void showCaret();
    // After a scroll that keeps the caret on its line (the wheel's): the caret drawn where its
    // line now is, or hidden while the line is out of view, and the engine's row made the
    // line's, so that keys and later scrolls find the caret where it is drawn.
    void followCaretLine();
    // The caret after a block was cut or inserted, with where already absolute: line is the
    // display line it stands on. Lines of a file can be longer than the engine's limit: such a
    // line is measured as it is.
    void adjustCaret(const std::string& line);
    // The text rewrapped to a new width (a bar that comes or goes narrows or widens it): the
    // caret stays before the character it stood before, on the page, and the engine follows.
    void rewrapTo(int32_t wide);
    // The smallest first column from which the text up to the caret's column stays within the
    // caret's room; the caret's x after it. True when the first shown column changed.
    bool fitCaretX(const std::string& padded);
    // The caret's x at a column of a display line, the text shown from the first shown column.
    int32_t caretX(int32_t line, int32_t column);

    // ---- keys and the command cycle ----
    // Runs keyBuffer through the engine when the keys make a binding.
    void translateKeys();
    // A function key: its number after the prefix byte of its modifiers.
    void typeFunKey(uint8_t modifiers, uint8_t number);
    // Runs keyBuffer through the engine.
    void onEdit();
    // The engine over the input, then the status, the mark, the highlight word, the top line
    // and the caret taken from it, and the repaint of what changed.
    void runEditor(std::string& input);
    // Repaints the strip of lines that the last command's block change touched.
    void onBlock();
    // The texts of the display lines shown, from the top one.
    std::vector<std::string> shownTexts();
    // Repaints the caret's line and the shown lines whose text differs from before.
    void repaintChanged(const std::vector<std::string>& before);
    bool findWith(uint8_t command);
    bool macroCommand(uint8_t command);
    // Word wrap switched over, the status shown and the view repainted.
    void toggleWrap();
    // The lines written to a file the user names. The text stays as changed as it was: only
    // the status loses its "*" when the copy reached the disk whole.
    void saveFile();

    // ---- the mouse ----
    // A press of a button at a text point (screen: the same point on the screen): in the mark
    // it may begin a drag, elsewhere it clears the mark and anchors a new one, the mouse held.
    void pressAt(TPtr<CPoint> point, TPtr<CPoint> screen, bool right, bool dragRight);
    // The release: a press that began no mark clears the mark, the caret goes to the point,
    // and the mouse is let go.
    void releaseAt(TPtr<CPoint> point, bool right);
    // Marking ends: both buttons up and the mouse let go.
    void endMarking();
    // One tick of mouse marking at a text point: the mark follows the pointer, or begins at
    // the anchor once the pointer is more than slop pixels away from it either way.
    void markTick(TPtr<CPoint> point, int32_t slop);
    // The word under the point marked and highlighted, and made the find argument.
    void markWordAt(TPtr<CPoint> point);
    bool dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line, int32_t column);
    bool dragEnd(TPtr<CDragInfo> info, int32_t line, int32_t column);
    // The host window brought to the top under a resting drag.
    void raiseHost(TPtr<CDragInfo> info);

    // ---- painting ----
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
    // A display line's text from the first shown column at the canvas's position, as far as
    // a text area wide pixels can show, plain in the host window's colours; clipped to the
    // rectangle when one is given.
    void paintText(TPtr<CCanvas> canvas, int32_t line, int32_t wide, const aPaintMark& mark,
                   bool touching, TPtr<CRect> clip);

    // ---- the mark and the marked text ----
    // The mark fields, the anchor's and the last marking step's cleared with the engine's
    // block; true when something was marked.
    bool clearMarkFields();
    // The cursor item's text of a raw list, and its replacement (the text marked dirty).
    std::string rawItem(TPtr<CStrList> list);
    void rawReplace(TPtr<CStrList> list, const std::string& text);
    // The engine's block as display positions into the mark fields; true when one is marked.
    bool readBlock();
    // The mark fields as the engine's block.
    void writeBlock();
    void setMark(int32_t begLine, int32_t begChar, int32_t endLine, int32_t endChar);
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

    const aHostRule hostRule;
    TPtr<CColorPair> findColors;
    TPtr<CColorPair> markColors;
    TPtr<CColorPair> slctColors;
    TPtr<CColorPair> hlitColors;
    TPtr<CStrList> lineList;
    TPtr<CWrapText> wrapText;
    TPtr<CEditor> theEditor;
    char keyBuffer[kKeyBufferSize] = {};
    // Text coordinates: in the text window the band at the top and bottom edge in which a
    // mouse mark scrolls; in the editor the distance the mouse moves before a mark begins.
    int32_t scrollBand = 8;
    // The caret's text position: x the column, y the display line.
    TPtr<CPoint> where;
    // The caret's pixel position in text coordinates.
    TPtr<CPoint> caretPos;
    // The view hid the caret (moveCaret): its line is out of view.
    bool caretAway = false;
    // The text area's size in pixels, the average character width and the line height.
    int32_t clientWide = 0;
    int32_t clientHigh = 0;
    int32_t delX = 0;
    int32_t delY = 0;
    TPtr<CWrapCaret> topPlace;
    int32_t wheelLines = 6;
    bool lmbDown = false;
    bool rmbDown = false;
    // Columns are 32-bit: a line read from a file can be far longer than 32767 bytes.
    int32_t leftCol = 0;
    // The last press began a mark (it was outside the mark).
    bool marking = false;
    bool markByWord = false;
    // The text point of the last press outside the mark; (-1, -1) when none.
    TPtr<CPoint> anchor;
    // Drag-over steps counted while a drag stays over the view.
    int16_t hoverTicks = 0;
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
    // What the last command has to tell beside the status letters (a search that found
    // nothing); empty after any other command and a save.
    std::string statusNote;
};

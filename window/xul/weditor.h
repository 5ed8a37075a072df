// CWEditor: the "xul:editor" widget, a multi-line text editor drawn by the widget itself in its
// form window. The lines live in the widget's own word-wrap model (CWrapText) at the widget's
// width and font; the editing engine (CEditor) interprets the command bytes over them. The
// widget adds the mapping between text positions and pixels, the shared caret, horizontal
// scrolling, painting with the marked block and the highlight word, mouse marking, drag and
// drop, the clipboard, key input, the command cycle, find and saving.
//
// Positions: display lines are numbered from 1, columns are byte offsets on character starts.
// The mark fields hold display positions; the engine keeps its block in raw positions and the
// two are converted wherever one is set from the other. The top line is held as a raw position,
// so that rewrapping keeps the same text at the top. Line k of the view (0 for the top line)
// is drawn from (left + 4, top + 2 + k * delY) in the form window's client coordinates, and the
// caret stands on the boundary of its character there.
//
// The first click into an editor only focuses it. A press outside the block starts marking:
// while the button is held the form window polls the widget timers, whose "widget.timer"
// ticks (like "widget.mouseTime") extend the mark once the mouse has left a band of
// scrollBand pixels around the press, and scroll by a line while the mouse rests above or
// below the text. A press in the block drags the marked text when the "mousedrag" preference
// allows it. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/strlist.h"
#include "window/editing/editor.h"
#include "window/editing/textview.h"
#include "window/editing/wrap.h"
#include "window/system/graphics/color.h"
#include "window/system/windows/draginfo.h"
#include "window/xul/widget.h"
#include "window/xul/wtimers.h"

class CEvent;

class CWEditor : public CWidget, public CTextView {
    TL_TYPE(WEditor, CWidget)
public:
    static constexpr size_t kKeyBufferSize = 128;
    // The left text margin and the top of the first line, in pixels from the widget's corner.
    static constexpr int32_t kMargin = 4;
    static constexpr int32_t kTopMargin = 2;
    // The longest find argument taken from the mark.
    static constexpr int32_t kFindLimit = 48;

    CWEditor(CWindow* window, const char* tag);
    // Gives the caret back when the editor holds it.
    ~CWEditor() override;

    // The wrap model's dirty state; the depth is not passed on.
    void SetDirty(bool dirty, depth scope = depthSelf) override;
    bool IsDirty(depth scope = depthSelf) override;
    // "widget.timer" and "widget.mouseTime" go to onMouseTime, then the widget's routing.
    void HandleEvent(CAtom* event) override;
    bool Open() override;
    bool Close() override;
    void ValidateForm() override;
    bool paint(TPtr<CCanvas> canvas) override;
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    void onFocus(CDOMEvent* event) override;
    void onBlur(CDOMEvent* event) override;
    void onKeyDown(CDOMEvent* event) override;
    void onCmdKey(CDOMEvent* event) override;
    void onFunKey(CDOMEvent* event) override;
    void onMouseMove(CDOMEvent* event) override;
    void onMouseOver(CDOMEvent* event) override;
    void onLMBDown(CMouseEvent* event) override;
    void onRMBDown(CMouseEvent* event) override;
    void onLMBUp(CMouseEvent* event) override;
    void onRMBUp(CMouseEvent* event) override;
    void onClick(CDOMEvent* event) override;

    // An empty handle changes nothing.
    virtual void SetFont(TPtr<CFont> font, bool repaint);
    // The font SetFont stored, else the one the widget got when it was made.
    TPtr<CFont> GetFont() const { return font; }
    // Each takes a copy of the pair; an empty handle changes nothing. Nothing is repainted.
    virtual void SetFindColors(TPtr<CColorPair> colors);
    // A drag over, into or from the editor. False for an empty handle and an unknown state.
    virtual bool Dragging(TPtr<CDragInfo> info, DragState state);

    // ---- set-up and queries ----
    int32_t SetScrollBand(int32_t band) { return scrollBand = band; }
    int32_t GetScrollBand() const { return scrollBand; }
    int16_t SetWheelScroll(int16_t lines) { return wheelScroll = lines; }
    // The editor has no scroll bars.
    void setScrolls(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, bool) {}
    // Replaces the text, the engine (with its find, macro and undo state) and the view.
    void SetList(TPtr<CStrList> lines);
    // A new list of copies of the raw lines.
    TPtr<CStrList> GetList();
    TPtr<CEditor> Editor() const { return theEditor; }
    TPtr<CWrapText> WrapText() const { return wrapText; }
    // The caret's text position, shared: x the column, y the display line.
    void Where(TPtr<CPoint> place);
    TPtr<CPoint> Where() const { return where; }
    void TopLine(int32_t line) { topLine(line); }
    int32_t TopLine() { return topLine(); }
    bool Wrap(bool wrap);
    bool Wrap() const { return wrapText->GetWrap(); }
    void ResizeCaret();
    // The caret from the engine's position; true when the horizontal scroll changed.
    bool PlaceCaret();
    // "W" wrapping, "R" recording, "*" changed, then a blank and the title; empty before the
    // first command.
    const std::string& StatusText() const { return statusText; }
    int32_t GetFirstChar() const { return firstChar; }
    // The caret's offset in the text area: x from the widget's left, y from the first line.
    TPtr<CPoint> GetCaretPixel() const { return caretPixel; }
    const std::string& GetHiliteWord() const { return hiliteWord; }
    const char* PendingKeys() const { return theCmd; }
    bool MarkByWord() const { return markByWord; }
    bool Active() const { return active; }

    // ---- mouse and the marked block (text coordinates: x from the widget's left, y from the
    // top of the first line) ----
    // The display line under y, held within the top line and the last line.
    int32_t whereMouseLine(int32_t y) override;
    // The column before the character whose right half holds x, the text shown from the first
    // shown column.
    int32_t whereMouseChar(int32_t line, int32_t x) override;
    // Whether x stands on a blank (or past the text, or below the last line).
    bool mouseInOpen(int32_t line, int32_t x);
    // True when something was marked; the mark, the anchor and the engine's block cleared.
    bool ClearMark() override;
    CWEditor* CmMarkType();
    void markBlock(TPtr<CPoint> point, bool byWord, bool fresh);
    // One marking step while a button is held.
    virtual void onMouseTime(CDOMEvent* event);
    void onLMBDblClk(CDOMEvent* event);

    // ---- the clipboard ----
    bool onEditCut(CEvent* event);
    bool onEditCopy(CEvent* event);
    bool onEditPaste(CEvent* event);
    bool onEditClear(CEvent* event);
    bool onEditUndo(CEvent* event);

    // ---- commands ----
    // Runs one command byte or character, or a text of them of any length, as typed keys.
    void Edit(char command);
    void Edit(const char* commands);
    // The split-line command as a text, for scripts to pass to Edit.
    static std::string NewLine();
    bool onFind(CDOMEvent* event);
    bool onReplace(CDOMEvent* event);
    bool onAgain(CDOMEvent* event);
    bool onToggleWrap(CDOMEvent* event);
    // Writes the lines to a file the user names; an existing file is replaced or appended to
    // after asking, and a file that cannot be written is reported.
    bool onSaveFile(CDOMEvent* event);
    bool onClearMacros(CEvent* event);
    bool onDefineMacro(CEvent* event);
    bool onLoadMacros(CEvent* event);
    bool onSaveMacros(CEvent* event);
    bool onExecMacro(CEvent* event);
    bool onRecordMacro(CEvent* event);
    bool onPlayMacro(CEvent* event);

protected:
    int32_t topLine() override;
    void topLine(int32_t line);
    void adjustCaret(const std::string& line) override;
    // Runs theCmd through the engine.
    void onEdit();
    // Repaints the strip of lines that the last command's block change touched.
    void onBlock();

    bool active = false;
    std::string statusTitle;
    std::string statusText;
    char theCmd[kKeyBufferSize] = {};
    int32_t scrollBand = 8;
    TPtr<CPoint> caretPixel;
    int32_t pageHigh = 0;
    int32_t pageWide = 0;
    int32_t delY = 0;
    int32_t charWide = 0;
    TPtr<CWrapCaret> topPlace;
    int16_t wheelScroll = 6;
    bool lmbDown = false;
    bool rmbDown = false;
    TPtr<CWTimer> mouseTimer;
    // Columns are 32-bit: a line read from a file can be far longer than 32767 bytes.
    int32_t firstChar = 0;
    bool markStarted = false;
    TPtr<CPoint> markAnchor;
    int16_t dragOverCount = 0;

    bool dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line, int32_t column);
    bool dragEnd(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line, int32_t column);

private:
    void newEditor();
    // The caret is this editor's: it is active and the host window holds the caret.
    bool ownsCaret() const;
    void takeCaret(uint16_t width);
    void releaseCaret();
    void moveCaret();
    // Rows of the page.
    int32_t page() const { return delY > 0 ? pageHigh / delY : 0; }
    void invalidate(bool now);
    // The smallest first column from which the text up to the caret's column fits the
    // widget; the caret's x after it. True when the first shown column changed.
    bool fitCaretX(const std::string& padded);
    // The event's place, or the mouse's, in text coordinates.
    TPtr<CPoint> textPoint(TPtr<CPoint> screen);
    // Painting.
    void paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, const aPaintMark& mark);
    // count -1: to the end of the text; an empty pair: plain, in the host window's colours.
    void run(TPtr<CCanvas> canvas, const std::string& text, int32_t from, int32_t count,
             TPtr<CColorPair> colors, TPtr<CRect> rect);
    // Mouse.
    bool pressButton(CMouseEvent* event, bool right);
    void releaseButton(CMouseEvent* event, bool right);
    void beginDrag(CMouseEvent* event, bool right);
    void startMouseTimer();
    void stopMouseTimer();
    void scrollLines(int32_t lines);
    int32_t caretX(int32_t line, int32_t column);
    // Keys.
    void translateKeys();
    void runEditor(std::string& input);
    void setStatus(bool dirty);
    bool findWith(uint8_t command);

    // The lines of the editor's own drag, to know its drop again.
    TPtr<CAtom> dragData;
    // The press only focused the editor: its release places no caret.
    bool focusPress = false;
};

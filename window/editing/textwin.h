// CTextWindow: the scrolling, word-wrapping, editable view of a list of text lines. The lines
// live in a CWrapText; a CEditor performs every editing command on it. The window turns keys
// and mouse actions into the editor's command bytes (commands.h), keeps its own view (top line,
// horizontal offset, caret pixel position, mark), paints the display lines and holds the shared
// caret while it is active and editable.
//
// Display lines are numbered from 1 and columns from 0 as in the model; the text starts 4
// pixels from the left edge. The mark fields hold display positions; the editor keeps its block
// in raw positions, and the two are converted wherever one is set from the other. The top line
// is held as a raw position, so that rewrapping keeps the same text at the top. GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/core/block.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "window/editing/editor.h"
#include "window/editing/textview.h"
#include "window/editing/wrap.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

// Attribute bits every text window has: both scroll bars and the backdrop.
constexpr uint32_t WDW_TEXTWINDOW = WDW_VSCROLL | WDW_HSCROLL | WDW_BACKDROP;

// Commands the text window handles itself: its mouse timer, the menu item of the mark type,
// word wrap and the keystroke macros.
constexpr uint32_t WDE_MARKTYPE = 0x900A;
constexpr uint32_t WDE_TEXTMOUSETIME = 0x900B;
constexpr uint32_t WDE_TOGGLEWRAP = 0x1001E;
constexpr uint32_t WDE_CLEARMACROS = 0x10064;
constexpr uint32_t WDE_DEFINEMACRO = 0x10065;
constexpr uint32_t WDE_EXECMACRO = 0x10066;
constexpr uint32_t WDE_LOADMACROS = 0x10067;
constexpr uint32_t WDE_PLAYMACRO = 0x10068;
constexpr uint32_t WDE_RECORDMACRO = 0x10069;
constexpr uint32_t WDE_SAVEMACROS = 0x1006A;

class CTextWindow : public CWindow, public CTextView {
    TL_TYPE(TextWindow, CWindow)
public:
    // Without lines: SetList must give them before the window is opened or painted.
    CTextWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    CTextWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, TPtr<CStrList> lines,
                const char* title, bool editable);
    ~CTextWindow() override;

    // The model's dirty state; the depth is not passed on.
    void SetDirty(bool dirty, depth scope = depthSelf) override;
    bool IsDirty(depth scope = depthSelf) override;
    bool Open() override;
    bool Close() override;
    void SetFont(TPtr<CFont> font, bool repaint) override;
    bool paint(TPtr<CCanvas> canvas) override;
    void eraseBack(TPtr<CCanvas> canvas) override;
    bool beginOwnDraw(TPtr<CCanvas> own) override;

    bool onActivate(CEvent* event) override;
    bool onDeactivate(CEvent* event) override;
    bool onSize(CEvent* event) override;
    bool onMaximize(CEvent* event) override;
    bool onRestore(CEvent* event) override;
    bool onKeyDown(CEvent* event) override;
    bool onCmdKey(CEvent* event) override;
    bool onFunKey(CEvent* event) override;
    bool onMouseWheel(CEvent* event) override;
    bool onHScroll(CEvent* event) override;
    bool onVScroll(CEvent* event) override;
    bool onEditClear(CEvent* event) override;
    bool onEditUndo(CEvent* event) override;
    bool onEditCut(CEvent* event) override;
    bool onEditCopy(CEvent* event) override;
    bool onEditPaste(CEvent* event) override;

    // Text and view.
    // A new copy of the text as lines.
    TPtr<CStrList> GetList();
    // Replaces the text, the editor and the view; the list must be given.
    void SetList(TPtr<CStrList> lines);
    TPtr<CEditor> Editor() const { return theEditor; }
    TPtr<CWrapText> WrapText() const { return wrapText; }
    // The caret's text position, shared: x the column, y the display line.
    TPtr<CPoint> Where() const { return where; }
    void Where(TPtr<CPoint> place);
    int32_t TopLine() { return topLine(); }
    void TopLine(int32_t line) { topLine(line); }
    bool Wrap() const { return wrapText->GetWrap(); }
    void Wrap(bool wrap) { wrapText->Wrap(wrap); }
    void SetScrollBand(int32_t band) { scrollBand = band; }
    int32_t GetScrollBand() const { return scrollBand; }
    void SetWheelScroll(int16_t lines) { wheelLines = lines; }
    // Each takes a copy of the pair (its colours shared); an empty handle changes nothing.
    void SetFindColors(TPtr<CColorPair> colors);
    // The word painting highlights wherever it stands whole; empty for none.
    void SetHiliteWord(const char* word) { hiliteWord = word ? word : ""; }
    const std::string& GetHiliteWord() const { return hiliteWord; }
    int32_t GetLeftCol() const { return leftCol; }
    TPtr<CPoint> GetCaretPos() const { return caretPos; }
    int32_t GetMaxLineLen() const { return maxLineLen; }
    // The pending key and command bytes.
    const char* PendingKeys() const { return keyBuffer; }
    // "Line %d, Col %d (%d,%d)", with "*" when the text is dirty.
    std::string StatusText();

    // Keys and editing.
    // Runs one command byte or character, or a text of them of any length, as typed keys.
    void Edit(char command);
    void Edit(const char* commands);
    // The split-line command as a text, for scripts to append to what they pass to Edit.
    static std::string NewLine();

    // Marked text.
    // True when something was marked; the mark, the anchor and the editor's block cleared.
    bool ClearMark() override;

    // Caret and scrolling.
    // The caret from the editor's position; true when the horizontal offset changed.
    bool PlaceCaret();
    void ResizeCaret();
    void scrollVertical(int32_t lines);
    void scrollHorizontal(int32_t columns);

    // Mouse, marking and drag and drop. Hit tests take client pixels; a press outside the mark
    // begins marking on a 30 ms timer that holds the mouse until the release (or Close).
    bool OnEvent(CEvent* event) override;
    bool Dragging(TPtr<CDragInfo> info, DragState state) override;
    bool onMouseEnter(CEvent* event) override;
    bool onMouseLeave(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onRMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onRMBUp(CEvent* event) override;
    bool onLMBDblClk(CEvent* event) override;
    virtual bool onMouseTime(CEvent* event);
    // The display line under y, held within the top line and the last line.
    int32_t whereMouseLine(int32_t y) override;
    // The column before the character under x (after it on its right half).
    int32_t whereMouseChar(int32_t line, int32_t x) override;
    // Switches between marking by characters and by words; answers the new state.
    bool CmMarkType();
    void markBlock(TPtr<CPoint> point, bool byWord, bool start);

    // Saving, find and macro commands.
    virtual bool onSaveFile(CEvent* event);
    virtual bool onFind(CEvent* event);
    virtual bool onReplace(CEvent* event);
    virtual bool onAgain(CEvent* event);
    virtual bool onToggleWrap(CEvent* event);
    virtual bool onClearMacros(CEvent* event);
    virtual bool onDefineMacro(CEvent* event);
    virtual bool onExecMacro(CEvent* event);
    virtual bool onLoadMacros(CEvent* event);
    virtual bool onPlayMacro(CEvent* event);
    virtual bool onRecordMacro(CEvent* event);
    virtual bool onSaveMacros(CEvent* event);

    // The left text margin in pixels.
    static constexpr int32_t kMargin = 4;
    // The longest find argument taken from the mark.
    static constexpr int32_t kFindLimit = 48;
    static constexpr int32_t kKeyBufferSize = 128;

protected:
    int32_t topLine() override;
    void topLine(int32_t line);
    void adjustCaret(const std::string& line) override;
    void setScrolls(int32_t vPos, int32_t vMin, int32_t vMax, int32_t hPos, int32_t hMin,
                    int32_t hMax, bool redraw);
    // Shows or hides the bars and sets them to the given positions.
    void showScrolls(int32_t vPos, int32_t hPos);
    void measure();
    int32_t page() const { return delY > 0 ? clientHigh / delY : 0; }
    // The caption: the prefix ("W" wrap, "R" recording, "*" dirty, then a blank) and the title.
    void setCaption(bool recording, bool dirty);
    // Runs keyBuffer through the editor and repaints what changed.
    void onEdit();
    // The editor over the input, then the caption, the mark, the highlight word, the top line
    // and the caret taken from it, and the repaint of what changed.
    void runEditor(std::string& input);
    bool onBlock();
    void repaintAll() { Invalidate(TPtr<CRect>(), true); }
    std::vector<std::string> shownTexts();
    void repaintChanged(const std::vector<std::string>& before);
    void repaintNow();

    std::string title;
    char keyBuffer[kKeyBufferSize] = {};
    int32_t scrollBand = 8;
    TPtr<CPoint> caretPos;
    int32_t clientHigh = 0;
    int32_t clientWide = 0;
    int32_t delY = 0;
    int32_t delX = 0;
    TPtr<CWrapCaret> topPlace;
    int32_t wheelDelta = 0;
    int32_t wheelLines = 6;
    bool lmbDown = false;
    bool rmbDown = false;
    TPtr<CTimer> mouseTimer;
    // Columns and lengths are 32-bit: a line read from a file can be far longer than 32767.
    int32_t maxLineLen = 1;
    int32_t leftCol = 0;
    bool marking = false;
    TPtr<CPoint> anchor;
    TPtr<CPoint> dragStart;
    int16_t hoverTicks = 0;

    // Mouse and drags.
    bool dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line, int32_t column);
    bool dragEnd(TPtr<CDragInfo> info, TPtr<CPoint> point, int32_t line, int32_t column);

private:
    void construct();
    void newEditor(bool editable);
    void measureLongest(TPtr<CStrList> lines);
    bool resized(bool wrapWidth);
    void takeCaret();
    // Hides and destroys the caret when this window holds it.
    void releaseCaret();
    uint8_t prefixOf(uint32_t modifiers, bool shiftAlways) const;
    bool notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode);
    void appendKey(uint8_t key, bool capital);
    void translateKeys();
    void clearKeys();
    // The caret's x for a text padded to at least its column: the smallest offset from
    // which the caret stays inside the window becomes leftCol; true when that changed it.
    bool fitCaretX(const std::string& padded);
    // Painting.
    std::pair<int32_t, int32_t> shownRows(TPtr<CRect> clip);
    void fillBack(TPtr<CCanvas> canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, bool last,
                   const aPaintMark& mark);
    // count -1: to the end of the text; an empty pair: plain.
    void run(TPtr<CCanvas> canvas, const std::string& text, int32_t from, int32_t count,
             TPtr<CColorPair> colors);
    void updateMenus(bool blockMarked);
    // Mouse.
    bool pressButton(CEvent* event, bool right);
    bool releaseButton(CEvent* event, bool right);
    bool beginDrag(CEvent* event, TPtr<CPoint> point, bool right);
    // The timer goes into the application's list and the mouse is captured; a timer still
    // running goes first.
    void startMouseTimer();
    // The timer leaves the list and the mouse goes back to whoever held it before.
    void stopMouseTimer();
    void dragScroll(TPtr<CDragInfo> info, int32_t y, int32_t line);
    int32_t caretX(int32_t line, int32_t column);
    // Saving and commands.
    bool findWith(uint8_t command);
    bool macroCommand(uint8_t command);
};

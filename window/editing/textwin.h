// CTextWindow: the scrolling, word-wrapping, editable view of a list of text lines, as a window
// of its own: the host of its CTextView (window/editing/textview.h), which holds the text, the
// editing engine, the caret's position, the mark and the handling of keys, mouse and commands.
// The window adds its scroll bars and the wheel, its caption, the key-down notices to scripts
// and the owner, the pointer's notifications, its application timer for mouse marking, the
// shared caret while it is active and editable, painting with its own background, and its drop
// target.
//
// Display lines are numbered from 1 and columns from 0 as in the model; the window's client
// origin is the text's origin, the text starting kMargin pixels from the left edge. GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "window/editing/textview.h"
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
    void SetFont(TPtr<CFont> font, bool redraw) override;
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
    // The edit menu is the view's.
    bool onEditClear(CEvent* event) override { return CTextView::onEditClear(event); }
    bool onEditUndo(CEvent* event) override { return CTextView::onEditUndo(event); }
    bool onEditCut(CEvent* event) override { return CTextView::onEditCut(event); }
    bool onEditCopy(CEvent* event) override { return CTextView::onEditCopy(event); }
    bool onEditPaste(CEvent* event) override { return CTextView::onEditPaste(event); }

    // Text and view.
    // The view's, not the window tree's.
    using CTextView::GetList;
    using CTextView::Where;
    // Replaces the text, the editor and the view; the list must be given.
    void SetList(TPtr<CStrList> lines);
    using CTextView::Wrap;
    void Wrap(bool wrap) { wrapText->Wrap(wrap); }
    void SetScrollBand(int32_t band) { scrollBand = band; }
    void SetWheelScroll(int16_t lines) { wheelLines = lines; }
    // The word painting highlights wherever it stands whole; empty for none.
    void SetHiliteWord(const char* word) { hiliteWord = word ? word : ""; }
    int32_t GetLeftCol() const { return leftCol; }
    TPtr<CPoint> GetCaretPos() const { return caretPos; }
    int32_t GetMaxLineLen() const { return maxLineLen; }
    // "Line %d, Col %d (%d,%d)", with "*" when the text is dirty.
    std::string StatusText();

    // Caret and scrolling.
    void ResizeCaret();
    void scrollVertical(int32_t lines);
    void scrollHorizontal(int32_t columns);

    // Mouse, marking and drag and drop. A press outside the mark begins marking on a 30 ms
    // timer that holds the mouse until the release (or Close).
    bool OnEvent(CEvent* event) override;
    bool Dragging(TPtr<CDragInfo> info, DragState state) override {
        return CTextView::Dragging(info, state);
    }
    bool onMouseEnter(CEvent* event) override;
    bool onMouseLeave(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onRMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onRMBUp(CEvent* event) override;
    bool onLMBDblClk(CEvent* event) override;
    virtual bool onMouseTime(CEvent* event);
    // Switches between marking by characters and by words; answers the new state.
    bool CmMarkType();

    // Saving and word wrap.
    virtual bool onSaveFile(CEvent* event);
    virtual bool onToggleWrap(CEvent* event);
    // A menu of the window opens: the edit items follow the mark and the clipboard, as a paint
    // leaves them (the clipboard changes without a paint).
    virtual bool onInitMenuPopup(CEvent* event);

protected:
    void setScrolls(int32_t vPos, int32_t vMin, int32_t vMax, int32_t hPos, int32_t hMin,
                    int32_t hMax, bool redraw);
    // Shows or hides the bars and sets them to the given positions.
    void showScrolls(int32_t vPos, int32_t hPos);
    void measure();
    // The caption: the prefix ("W" wrap, "R" recording, "*" dirty, then a blank), the title and
    // the last command's note.
    void setCaption(bool recording, bool dirty);
    // The last command's note goes from the caption, which then names only the text (a host
    // asking about the text quotes it).
    void dropNote();

    // A command that changed more than the caret's line is repainted with the next paint; under
    // word wrap only the lines whose text it changed.
    static constexpr aHostRule kHostRule{.wholeAtOnce = false, .wrappedByLine = true};

    // The view's host: this window, from its client origin.
    CWindow* hostWindow() override { return this; }
    aPixel textOrigin() override { return aPixel(); }
    void repaint(TPtr<CRect> part, bool now) override;
    TPtr<CFont> textFont() override { return GetFont(); }
    bool caretHeld() override { return IsOpen() && hostHasCaret(); }
    // The window rectangle's width, scroll bar and border included.
    int32_t caretRoom() override;
    int32_t markRoom() override { return clientWide; }
    // The caption, and the horizontal bar when word wrap switched.
    void showStatus(bool dirty) override;
    void holdMouse() override { startMouseTimer(); }
    void releaseMouse() override { stopMouseTimer(); }
    // The marked raw lines, so that wrapped text keeps its lines.
    void beginDrag(TPtr<CPoint> screen, bool right) override;
    // The window comes up when it is not active, and scrolls by a line near its top or bottom.
    void dragRests(TPtr<CDragInfo> info, int32_t y, int32_t line) override;
    bool ownDrag(TPtr<CDragInfo> info) override { return info->GetSender() == this; }

    std::string title;
    int32_t wheelDelta = 0;
    TPtr<CTimer> mouseTimer;
    int32_t maxLineLen = 1;
    // The word wrap and the number of lines the bars were last shown for.
    bool barsWrapped = false;
    int32_t barsLines = -1;

private:
    void construct();
    void measureLongest(TPtr<CStrList> lines);
    // A wrapped text fits the window's width: it has no horizontal bar.
    bool wantsHScroll() const;
    // Word wrap switched since the bars were shown: the bars follow, an unwrapped text
    // measured again for its longest line.
    void followWrap();
    // The text's number of lines changed since the bars were shown (a paste, a cut, Return):
    // the bars follow at once, not at the next command key.
    void followLines();
    bool resized(bool wrapWidth);
    void takeCaret();
    // Hides and destroys the caret when this window holds it.
    void releaseCaret() { dropCaret(); }
    uint8_t prefixOf(uint32_t modifiers, bool shiftAlways) const;
    bool notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode);
    // The key after the modifiers' prefix, when it begins a sequence.
    void typeKey(uint8_t key, uint8_t prefix);
    // Painting.
    std::pair<int32_t, int32_t> shownRows(TPtr<CRect> clip);
    void fillBack(TPtr<CCanvas> canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, bool last,
                   const aPaintMark& mark);
    void updateMenus(bool blockMarked);
    // Mouse.
    bool pressButton(CEvent* event, bool right);
    bool releaseButton(CEvent* event, bool right);
    // The timer goes into the application's list and the mouse is captured; a timer still
    // running goes first.
    void startMouseTimer();
    // The timer leaves the list and the mouse goes back to whoever held it before.
    void stopMouseTimer();
};

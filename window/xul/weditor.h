// CWEditor: the "xul:editor" widget, a multi-line text editor drawn by the widget itself in its
// form window: the host of its CTextView (window/editing/textview.h), which holds the lines in
// its own word-wrap model at the widget's width and font, the editing engine, the caret's
// position, the mark and the handling of keys, mouse and commands. The widget adds its place in
// the form (the text's origin), its focus and the shared caret, its edge and painting, the key
// input from the form with the parent's notice, its status text, the widget timer for mouse
// marking, and its drags.
//
// Positions: display lines are numbered from 1, columns are byte offsets on character starts.
// Line k of the view (0 for the top line) is drawn from (left + kMargin, top + kTopMargin + k *
// delY) in the form window's client coordinates, and the caret stands on the boundary of its
// character there.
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

#include "base/core/point.h"
#include "base/core/strlist.h"
#include "window/editing/textview.h"
#include "window/system/graphics/color.h"
#include "window/system/windows/draginfo.h"
#include "window/xul/widget.h"
#include "window/xul/wtimers.h"

class CEvent;

class CWEditor : public CWidget, public CTextView {
    TL_TYPE(WEditor, CWidget)
public:
    // The top of the first line, in pixels from the widget's corner.
    static constexpr int32_t kTopMargin = 2;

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

    // ---- set-up and queries ----
    // The view's, not the window tree's.
    using CTextView::GetList;
    using CTextView::Where;
    int32_t SetScrollBand(int32_t band) { return scrollBand = band; }
    int16_t SetWheelScroll(int16_t lines) { return int16_t(wheelLines = lines); }
    // The editor has no scroll bars.
    void setScrolls(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, bool) {}
    // Replaces the text, the engine (with its find, macro and undo state) and the view.
    void SetList(TPtr<CStrList> lines);
    using CTextView::Wrap;
    bool Wrap(bool wrap);
    void ResizeCaret();
    // "W" wrapping, "R" recording, "*" changed, then a blank and the title; empty before the
    // first command.
    const std::string& StatusText() const { return statusText; }
    int32_t GetFirstChar() const { return leftCol; }
    // The caret's offset in the text area: x from the widget's left, y from the first line.
    TPtr<CPoint> GetCaretPixel() const { return caretPos; }
    bool MarkByWord() const { return markByWord; }
    bool Active() const { return active; }

    // ---- mouse and the marked block (text coordinates: x from the widget's left, y from the
    // top of the first line) ----
    // Whether x stands on a blank (or past the text, or below the last line).
    bool mouseInOpen(int32_t line, int32_t x);
    CWEditor* CmMarkType();
    // One marking step while a button is held.
    virtual void onMouseTime(CDOMEvent* event);
    void onLMBDblClk(CDOMEvent* event);

    // ---- commands ----
    bool onFind(CDOMEvent* event);
    bool onReplace(CDOMEvent* event);
    bool onAgain(CDOMEvent* event);
    bool onToggleWrap(CDOMEvent* event);
    // Writes the lines to a file the user names; an existing file is replaced or appended to
    // after asking, and a file that cannot be written is reported.
    bool onSaveFile(CDOMEvent* event);

protected:
    // A command that changed more than the caret's line repaints the whole widget at once; the
    // caret stays within the form window, and placing it moves no line of the model.
    static constexpr aHostRule kHostRule{.wholeAtOnce = true,
                                         .wrappedByLine = false,
                                         .keepsCurrentLine = true,
                                         .caretClamped = true};

    // The view's host: the form window, the text's origin at the widget's corner.
    CWindow* hostWindow() override { return window; }
    aPixel textOrigin() override { return {left, top + kTopMargin}; }
    // The whole view is the widget's rectangle.
    void repaint(TPtr<CRect> part, bool now) override;
    TPtr<CFont> textFont() override { return font; }
    bool caretHeld() override { return imOpen && ownsCaret(); }
    int32_t caretRoom() override { return wide; }
    int32_t markRoom() override { return wide; }
    void showStatus(bool dirty) override;
    void holdMouse() override;
    void releaseMouse() override;
    // The marked display lines as drag data, tagged "T"; a right-button drag carries none.
    void beginDrag(TPtr<CPoint> screen, bool right) override;
    // An editor without the focus brings its window up.
    void dragRests(TPtr<CDragInfo> info, int32_t y, int32_t line) override;
    // The editor's own drag is known by its data, as its sender is the form window.
    bool ownDrag(TPtr<CDragInfo> info) override { return dragData && info->GetData() == dragData; }

    bool active = false;
    std::string statusTitle;
    std::string statusText;
    TPtr<CWTimer> mouseTimer;

private:
    // The caret is this editor's: it is active and the host window holds the caret.
    bool ownsCaret() { return active && hostHasCaret(); }
    void releaseCaret();
    // Painting.
    void paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, const aPaintMark& mark);
    // Mouse.
    bool pressButton(CMouseEvent* event, bool right);
    void releaseButton(CMouseEvent* event, bool right);
    void startMouseTimer();
    void stopMouseTimer();
    void scrollLines(int32_t lines);

    // The lines of the editor's own drag, to know its drop again.
    TPtr<CAtom> dragData;
    // The press only focused the editor: its release places no caret.
    bool focusPress = false;
};

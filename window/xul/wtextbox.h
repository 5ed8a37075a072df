// CWTextBox: the "xul:textbox" widget, a single-line text field drawn by the widget itself. It
// keeps no text of its own: the text is the element's "value" attribute, read afresh (resolved:
// "$name" gives the variable's text, "?expr" the expression's value) for every step, and every
// edit writes the result back into that attribute, or into the variable that a "$name" value
// names. Edits raise the attribute-modified event, which repaints the field.
//
// Keys go through the application's key translator into the editor's command bytes, of which
// the field executes the line-editing subset; a character beyond ASCII is typed whole. Columns
// are byte offsets on character starts, as in the edit field: moves, marks and deletions never
// split a character. The mark runs from begMarkChar up to, not including, endMarkChar; both are
// -1 when there is none. Typing and pasting stop at 1,023 bytes with a beep; a value a script
// set may be of any length. A "password" field shows one "*" per character and keeps its text
// off the clipboard.
//
// The left button places the caret and drags out a mark; while it is held the form window polls
// the widget timers, whose "widget.timer" ticks (like "widget.mouseTime") extend the mark and
// scroll at the field's ends. The custom events "widget.cut", "widget.copy", "widget.paste",
// "widget.delete" and "widget.selectAll" edit the mark for scripts and menus. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "window/xul/widget.h"
#include "window/xul/wtimers.h"

class CWTextBox : public CWidget {
    TL_TYPE(WTextBox, CWidget)
public:
    // The longest value typing and pasting make, in bytes.
    static constexpr int32_t kLongestValue = 1023;
    static constexpr size_t kKeyBufferSize = 128;

    CWTextBox(CWindow* window, const char* tag);
    // Gives the caret back when the field holds it.
    ~CWTextBox() override;

    // The custom events above (whole names, any case), else the widget's routing.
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
    void onMouseMove(CDOMEvent* event) override;
    void onMouseOver(CDOMEvent* event) override;
    void onLMBDown(CMouseEvent* event) override;
    void onRMBDown(CMouseEvent* event) override;
    void onLMBUp(CMouseEvent* event) override;
    void onRMBUp(CMouseEvent* event) override;
    // A double click marks everything; on a wholly marked value it unmarks.
    void onClick(CDOMEvent* event) override;
    void onAttrModified(CDOMEvent* event) override;

    // One step of mouse marking while the left button is held.
    virtual void onMouseTime(CDOMEvent* event);
    virtual void onEditClear(CDOMEvent* event);
    virtual void onEditCut(CDOMEvent* event);
    virtual void onEditCopy(CDOMEvent* event);
    virtual void onEditPaste(CDOMEvent* event);
    virtual void onEditDelete(CDOMEvent* event);
    virtual void onSelectAll(CDOMEvent* event);

    // Into the "value" attribute, or into the variable a "$name" value names.
    void setValueAttribute(const char* text);

    bool Active() const { return active; }
    bool Overwrite() const { return overwrite; }
    int32_t GetCaretChar() const { return caretChar; }
    int32_t GetFirstChar() const { return firstChar; }
    int32_t GetMarkBegin() const { return begMarkChar; }
    int32_t GetMarkEnd() const { return endMarkChar; }
    bool Selecting() const { return selecting; }
    const char* PendingKeys() const { return keyBuffer; }
    // The caret's x in the form window's client coordinates, as the last paint placed it.
    int32_t GetCaretX() const { return caretX; }

    // The character under x (client coordinates): the start of the character whose right edge
    // reaches x, the end of the visible text when none does.
    int32_t whereMouseChar(int32_t x);
    // One marking step at a point relative to the widget's left and top.
    void markBlock(TPtr<CPoint> point);
    // Scrolls by characters, the first shown one kept on the value.
    void scrollText(int32_t delta);

protected:
    // Executes the command bytes in keyBuffer.
    void onEdit();

    // The command operations: each works on newCaretChar, the mark and the value.
    void overWrite() { overwrite = !overwrite; }
    void firstInLine();
    void lastInLine();
    void leftAWord();
    void riteAWord();
    void leftAChar();
    void riteAChar();
    void markBlockBegin();
    void markBlockEnd();
    void jumpBlockBegin() { newCaretChar = begMarkChar; }
    void jumpBlockEnd() { newCaretChar = endMarkChar; }
    void copyBlock();
    void pasteBlock();
    void deleteBlock();
    void deleteRestOfLine();
    void deleteAWord();
    void backSpace();
    void deleteAChar();
    void putChar(const std::string& character);
    void clearMark();

    char keyBuffer[kKeyBufferSize] = {};
    bool active = false;
    bool overwrite = false;
    int32_t firstChar = 0;
    int32_t caretChar = 0;
    int32_t newCaretChar = 0;
    bool selecting = false;
    bool anchorPending = false;
    int32_t begMarkChar = -1;
    int32_t endMarkChar = -1;
    int32_t lastMouseChar = -1;
    int32_t anchorChar = 0;
    int32_t caretX = 0;
    TPtr<CColor> selTextColor;
    TPtr<CColor> selBackColor;
    TPtr<CWTimer> mouseTimer;

private:
    // The value with the edit written back: the widget's text, the dirty flag, the attribute.
    void store(const std::string& text);
    bool markValid(const std::string& value) const;
    // The mark kept within a text of n bytes.
    void fitMark(int32_t n);
    // Removes a valid mark from the text; a caret after it moves left by its length, one
    // inside it goes to its start.
    void removeMark(std::string& text, int32_t& caret);
    // The marked text on the clipboard; false (with a beep) for a password field.
    bool copyMark();
    // The first clipboard line in place of the mark (or at the caret); its length, or -1.
    int32_t pasteLine(int32_t& begin);
    bool password();
    // What the field shows of the value: the value, or (hidden) one "*" per character.
    static std::string shown(const std::string& value, bool hide);
    // A column of the value as a column of what is shown.
    static int32_t shownColumn(const std::string& value, int32_t column, bool hide);
    // The rectangle the text is drawn in: inside the edge, one pixel in on both sides.
    TPtr<CRect> textRect();
    void invalidateText(bool now);
    void takeCaret();
    void releaseCaret();
    void startTimer();
    void stopTimer();
    // The first visible character and the caret's x for what is shown, the caret in sight.
    int32_t scrollToCaret(const std::string& value, const std::string& text, bool hide,
                          int32_t wide);
};

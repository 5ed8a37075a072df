// CEditWindow: the owner-drawn single-line text field. It holds one line of at most 1023 bytes
// (its window text), a caret of its own while it is active, a marked block, insert and
// overwrite modes, right alignment and masked display. Typed keys go through the application's
// key translator into the editor's command bytes (commands.h), of which the field executes the
// line-editing subset; the right button opens an edit menu, the left button marks with the
// mouse.
//
// Columns are byte offsets into the text and always stand on a character's first byte: moves,
// marking and deletion step over whole UTF-8 characters. A block runs from begMarkChar up to,
// not including, endMarkChar; both are -1 when there is none. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "window/system/controls/validate.h"
#include "window/system/events/command.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

// Attribute bits the field reads besides WDW_RIGHT and WDW_CENTER (masked entry).
constexpr uint32_t WDW_CARETATEND = 0x00400000;
constexpr uint32_t WDW_VOLUMEMENU = 0x02000000;

// Events the field handles itself.
constexpr uint32_t WDE_VOL2DRIVE = 0x8226;
constexpr uint32_t WDE_EDITDELETE = 0x8246;
constexpr uint32_t WDE_MOUSETIME = 0x900A;

class CEditWindow : public CWindow {
    TL_TYPE(EditWindow, CWindow)
public:
    // Editable, up to 1024 characters, marked white on light grey.
    CEditWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text);
    // size is held within 1..1024; an editable field marks in the system highlight colours.
    CEditWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                int16_t size, bool editable);
    ~CEditWindow() override;

    void SetText(const char* text) override;
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override;
    bool paint(TPtr<CCanvas> canvas) override;

    bool onActivate(CEvent* event) override;
    bool onDeactivate(CEvent* event) override;
    bool onKeyDown(CEvent* event) override;
    bool onCmdKey(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onRMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onRMBUp(CEvent* event) override;
    bool onLMBDblClk(CEvent* event) override;
    bool onEditClear(CEvent* event) override;
    bool onEditCut(CEvent* event) override;
    bool onEditCopy(CEvent* event) override;
    bool onEditPaste(CEvent* event) override;

    virtual void SetValidator(TPtr<CValidate> validator) { validator_ = validator; }
    // The caret column.
    virtual int32_t GetCursor() { return curCol_; }
    virtual void SetCursor(int32_t column);
    // Sets the typing limit as given, then the text.
    virtual void SetText(const char* text, int16_t size);
    // Begin and end are swapped when reversed and a negative begin is 0; both at most 0
    // remove the block. Each is cut to the text length.
    virtual void Select(int32_t begin, int32_t end);
    virtual void SelectAll();
    virtual bool onMouseTime(CEvent* event);
    virtual bool onEditDelete(CEvent* event);
    virtual bool onSelectAll(CEvent* event);
    // Between "volume:path" and the path under the volume's mount point; false when there was
    // nothing to convert.
    virtual bool onVol2Drive(CEvent* event);

    bool IsModified() { return IsDirty(); }
    bool IsEditable() const { return editable_; }
    bool IsOverwrite() const { return overwrite_; }
    int16_t GetMaxSize() const { return mSize_; }
    int16_t GetFirstVisible() const { return iChar_; }
    int16_t GetCaretX() const { return caretX_; }
    int16_t GetMarkBegin() const { return begMarkChar_; }
    int16_t GetMarkEnd() const { return endMarkChar_; }
    // The key sequence waiting for the rest of a binding.
    const char* PendingKeys() const { return keys_; }
    TPtr<CValidate> GetValidator() const { return validator_; }
    bool IsMarking() const { return mouseTimer_; }

    // The column under x (client pixels).
    int16_t whereMouseChar(int16_t x);
    // One mouse marking step at the point (client coordinates).
    void markBlock(TPtr<CPoint> point);

    // Byte offset of the character before and after the column (UTF-8 where valid).
    static int32_t charBefore(const std::string& text, int32_t column);
    static int32_t charAfter(const std::string& text, int32_t column);
    // The first byte of the character that holds the byte at column; a column at or past the
    // end stays as it is.
    static int32_t charStart(const std::string& text, int32_t column);

    // The longest text the field holds.
    static constexpr int32_t maxText = 1023;

protected:
    // Executes the command bytes in keys.
    void onEdit();
    // Executes command bytes as if a key binding had produced them.
    void runCommands(const std::string& commands);
    // Runs one command byte; more bytes of a typed character are taken from keys.
    void execute(uint8_t command);

private:
    void construct(bool editable);
    // Ends mouse marking: the timer leaves the timer list and the mouse is released.
    void stopMarking();
    // Hides and destroys the caret when this field holds it.
    void releaseCaret();
    void takeCaret();
    void appendKey(uint32_t key, uint8_t prefix);
    void translateKeys();
    uint8_t prefixOf(uint32_t modifiers, bool shiftAlways) const;
    void typeCodePoint(uint32_t codePoint);
    int32_t textLength() const { return int32_t(GetText().size()); }
    int16_t widthBetween(int32_t from, int32_t to);
    void followCaret();
    void placeCaretX();
    void repaintNow();
    void replaceText(const std::string& text);
    void clearMark();
    bool hasMark() const { return begMarkChar_ >= 0; }
    bool markNonEmpty() const { return hasMark() && begMarkChar_ < endMarkChar_; }
    bool markValid() const;
    void removeMark(int16_t& column);
    void copyMark();
    // The text with the clipboard's first line in place of the block (or at the caret).
    bool pasteLine();
    void putChars(const std::string& chars);
    void insertChars(std::string& text, int32_t column, const std::string& chars);
    void moveTo(int32_t column);
    void markChar(bool right);
    void markBlockBegin();
    void markBlockEnd();
    void leftWord();
    void rightWord();
    void firstWord();
    void deleteWord();
    void deleteRestOfLine();
    void backSpace();
    void deleteChar();
    void deleteLeftWord();
    void trimMarkTo(int32_t length);
    void paintRuns(TPtr<CCanvas> canvas, const std::string& shown, int32_t x, int32_t y);

    bool editable_ = true;
    char keys_[128] = {};
    int16_t mSize_ = 1024;
    bool overwrite_ = false;
    int16_t iChar_ = 0;
    int16_t curCol_ = 0;
    int16_t newCol_ = 0;
    int16_t caretX_ = 4;
    bool mouseDown_ = false;
    int16_t begMarkChar_ = -1;
    int16_t endMarkChar_ = -1;
    int16_t anchorChar_ = 0;
    bool anchorSet_ = false;
    TPtr<CColor> markFore_;
    TPtr<CColor> markBack_;
    TPtr<CTimer> mouseTimer_;
    bool menuTracking_ = false;
    TPtr<CValidate> validator_;
};

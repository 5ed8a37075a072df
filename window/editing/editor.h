// CEditor: the editing engine of the multi-line text views. It owns no window and draws
// nothing: a host keeps the lines in a CWrapText, hands every typed or translated string to
// Edit, then reads the cursor, the top line, the block and the flags back and repaints.
//
// Input is a stream of bytes: 0x80 to 0xD7 are commands (window/editing/commands.h), 0x20 to
// 0x7E are typed, ED_UTF8 followed by one whole UTF-8 character types that character, and
// every other byte is ignored. Commands work on raw lines and raw byte columns; Edit converts
// the host's display rows to raw before each byte and back after it. After each byte the
// cursor's row is on the page (0 to page - 1): the view scrolls to keep it there. A command
// that cannot act beeps; no exception leaves Edit. Columns never stand inside a character:
// moves and deletions step over whole UTF-8 characters, and the block's edges are moved to
// character starts before a command cuts or copies the block and when Edit returns.
//
// A raw line never grows beyond kLongestLine bytes: an edit that would make it longer is
// refused with a beep and changes nothing, and the Edit call says so (LineFull) for the host
// to show. Lines that a paste or a block file puts in are cut as the clipboard cuts its own
// instead (window/editing/splice.h). Bytes up to 32 are blanks; 0x80 and above are letters.
//
// GUI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/core/point.h"
#include "base/core/strlist.h"
#include "window/editing/commands.h"
#include "window/editing/wrap.h"
#include "window/system/controls/accept.h"
#include "window/system/events/link.h"
#include "window/system/typecodes.h"

class CFile;
class CPrinter;
class CWindow;

// One undo record: its kind and four values. Only cursor positions are recorded (kind 254).
class CUndoCmd : public CItem {
    TL_TYPE(UndoCmd, CItem)
public:
    static constexpr uint8_t kPosition = 254;

    CUndoCmd() = default;
    explicit CUndoCmd(char) {}
    CUndoCmd(char cmd, int32_t a, int32_t b, int32_t c, int32_t d)
        : cmd(uint8_t(cmd)), a(a), b(b), c(c), d(d) {}

    uint8_t cmd = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
};

class CEditor : public CAtom {
    TL_TYPE(Editor, CAtom)
public:
    static constexpr int32_t kLongestLine = CWrapText::kLongestLine;
    // The find and replacement texts, and the keystroke record, hold one byte less.
    static constexpr int32_t kArgSize = 256;
    static constexpr int32_t kRecordSize = 512;
    // Nothing reads the undo records: the list keeps only the newest.
    static constexpr int32_t kUndoDepth = 64;
    // Bytes one Edit call takes from the pending input; a macro that queues itself forever
    // is dropped there.
    static constexpr int32_t kPendingBudget = 65536;

    // Where the editor's dialogs remember what was typed into them.
    static constexpr const char* kRecallKey = "editor";
    // The event that asks the host to save the text: its Save menu command.
    static constexpr uint32_t kSaveCommand = 0x10021;

    // Search option bits of findFlags.
    static constexpr uint8_t kFindCase = 0x01;
    static constexpr uint8_t kFindWhole = 0x02;
    static constexpr uint8_t kFindFromTop = 0x04;
    static constexpr uint8_t kFindRegX = 0x10;

    // The owner is not counted, and reads null once it went: it is the parent of the dialogs and
    // gets the save request.
    CEditor(CWindow* owner, TPtr<CWrapText> text, bool editOk);
    ~CEditor() override;

    // The editing state back to its start; the top line, the macros, the pending input and
    // the recording stay.
    void Reset();
    // Fixed tab stops at every fifth column below 64.
    void ResetTabs();

    // Interprets the input (which is emptied) and any pending input. A top line or page size
    // below 0 keeps the old one. Answers whether the text changed.
    bool Edit(char* input, int32_t topLine, int32_t page);

    // The cursor: x the column in its row, y the row of the page.
    TPtr<CPoint> Where() const;
    void Where(TPtr<CPoint> place);
    void Where(int32_t x, int32_t y);
    int32_t TopLine() const { return topLine_; }
    void TopLine(int32_t line);
    bool EditOk() const { return editOk_; }
    void EditOk(bool ok) { editOk_ = ok; }

    // Raw lines and columns of the block's first character and of the place after its last;
    // line 0: no block. Answers whether the block moved or changed in the last Edit call.
    bool GetBlock(int32_t& begLine, int16_t& begCol, int32_t& endLine, int16_t& endCol) const;
    void SetBlock(int32_t begLine, int32_t begCol, int32_t endLine, int32_t endCol);
    void SetVerticalBorder(int32_t rows) { verticalBorder_ = rows; }
    int32_t GetVerticalBorder() const { return verticalBorder_; }

    void Print() { printList(); }
    void PrintBlock() { printBlock(); }
    // The text's name: what it prints is named after it (else after what is printed, "Printing
    // the list"), and the user is told where it went.
    void SetTitle(const std::string& title) { title_ = title; }
    void SetFindArg(const char* text) { setFindArg(text); }

    bool IsRecording() const { return recording_; }
    // The find text while the last find matched, else null.
    const char* FoundText() const { return found_ ? findText_ : nullptr; }
    // The find text when the last Edit call ran a find, a find again or a replace that found
    // nothing, else null. A cancelled dialog is no search.
    const char* MissedText() const { return missed_ ? findText_ : nullptr; }
    // An edit of the last Edit call was refused: it would have made a line longer than
    // kLongestLine. What the host shows then.
    bool LineFull() const { return lineFull_; }
    static std::string LineFullNote();
    bool NeedsRepaint() const { return needsRepaint_; }
    // A status flag no command sets.
    bool SpareFlag() const { return false; }
    bool StateChanged() const { return stateChanged_; }
    bool BlockCopied() const { return blockCopied_; }
    bool Overwrite() const { return overwrite_; }
    int32_t UndoDepth() const { return undo_->Number(); }

private:
    using Command = void (CEditor::*)();
    static const std::array<Command, ED_LASTCOMMAND - 0x80 + 1> commands;

    // The interpreter's steps.
    bool nextByte(uint8_t& byte);
    void interpret(uint8_t byte);
    void toRaw();
    void rawPlace(TPtr<CWrapCaret> caret);
    void toDisplay();
    void keepOnPage();
    void snapMarks();
    void recordBytes(const std::string& bytes);
    // After ED_UTF8: the whole character that follows in the same source, taken; empty when
    // none follows (the marker is then ignored).
    std::string takeCharacter();
    // The rest of the source the running command came from, taken: the argument of the macro
    // commands.
    std::string takeArgument();
    void nothing() {}

    // Columns on whole characters: a continuation byte of UTF-8 is never a column of its own.
    // Past the end of the text every column counts.
    static int32_t charStart(const char* text, int32_t col);
    static int32_t nextChar(const char* text, int32_t col);
    static int32_t prevChar(const char* text, int32_t col);
    static bool isBlank(char c) { return uint8_t(c) <= 32; }
    static bool isWord(char c);
    static std::string& trimEnd(std::string& text);
    static std::string& trimBoth(std::string& text);
    // The column of the first character that is not a space; 0 for spaces only.
    static int32_t lhe(const std::string& text);
    static bool blank(const std::string& text);

    // Text access on the raw line under the list cursor.
    const char* rawItem();
    std::string rawText();
    void rawReplace(const std::string& text);
    bool rawInsert(const std::string& text, AtWhere where);
    // The list cursor to the cursor's raw line; false when the list has no such line.
    bool gotoCursorLine();
    int32_t cursorLine() const { return topRaw_ + rawRow_; }
    int32_t rawCount() const;
    // Refuses a line longer than kLongestLine with a beep, and notes it (LineFull).
    bool fits(size_t length);
    void rewrap(int32_t raw) {
        if (rewrapFrom_ < 0 || raw < rewrapFrom_) rewrapFrom_ = raw;
    }
    void saveChange(int32_t a, int32_t b, int32_t c, int32_t d);
    void saveDelete(int32_t a, int32_t b, int32_t c, int32_t d);
    void pushUndo(TPtr<CUndoCmd> record);
    void pushPosition();

    // Cursor movement and scrolling.
    void upALine();
    void downALine();
    void topOfPage();
    void bottomOfPage();
    void topOfBuffer();
    void bottomOfBuffer();
    void upAPage();
    void downAPage();
    void scrollUp();
    void scrollDown();
    void gotoEdLine();
    void calcLoc(int32_t length);
    void leftAChar();
    void leftACharWrap();
    void riteAChar();
    void riteACharWrap();
    void firstInLine();
    void lastInLine();
    void firstWord();
    void leftAWord();
    void riteAWord();
    void leftATab();
    void riteATab();
    void tabAlign();
    void toggleWrap();
    // Raw rows kept inside the border after a move by raw lines.
    void scrollToBorder();
    void toEndOfPreviousLine();
    void toLine(int32_t line, int32_t col);
    void insertSpacesTo(int32_t target);
    bool isTabStop(int32_t col) const { return col >= 0 && col < 64 && (tabs_ >> col) & 1; }
    int32_t firstChar(const char* text);

    // Line editing.
    void putChar(const std::string& character);
    void overWrite();
    void split();
    void insertALine();
    void joinLines();
    void deleteAChar();
    void backSpace();
    void backSpaceJoin();
    void deleteAndJoin();
    void deleteAWord();
    void deleteLeftWord();
    void deleteRestOfLine();
    void deleteALine();
    void leftJust();
    void centerJust();
    void rightJust();
    void saveList();

    // The marked block.
    bool okMarks();
    // okMarks, the edges first moved to character starts: for the commands that cut or copy.
    bool cutMarks();
    void markBlockBegin();
    void markBlockEnd();
    void jumpBlockBegin();
    void jumpBlockEnd();
    void slideBlockLeft();
    void slideBlockRight();
    // Keyboard marking: each moves the cursor as its plain move does (a character left and
    // right across line ends, a word left and right), and the block follows the cursor from
    // its anchor: the block's other end when the cursor stands on one of its ends, else where
    // the cursor stood. A move back onto the anchor leaves no block. markAlong marks so with
    // the next byte when it is a cursor move that changes no text (marksAlong).
    void markAlong() { markNext_ = true; }
    void markLeftChar();
    void markRightChar();
    void markLeftWord() { markWith(&CEditor::leftAWord); }
    void markRightWord() { markWith(&CEditor::riteAWord); }
    void markWith(Command move);
    static bool marksAlong(uint8_t byte);
    void copyBlock();
    TPtr<CStrList> copyMarkedBlock();
    void pasteBlock();
    void deleteBlock();
    void adjustCursor();
    bool spliceLines(TPtr<CStrList> added);
    std::string blockPart(int32_t line);

    // Block files and printing.
    void readBlock();
    bool loadBlock(const char* name);
    void writeBlock();
    bool storeBlock(CFile& file);
    bool verifyOverwrite(const char* name);
    std::string getFileName(bool open, const char* title, const char* filter);
    // An entry dialog over the owner whose entries remember their values under kRecallKey.
    TPtr<CAcceptDialog> newDialog();
    // The line number asked in the go-to-line dialog; false after Cancel.
    bool askLineNumber(std::string& value);
    // The answer to "exists": WDE_CANCEL, WDE_OK (replace) or WDE_YES (append).
    uint32_t askReplaceOrAppend(const char* name);
    void message(const char* title, const std::string& text, uint32_t attributes);
    void printBlock();
    void printList();
    // The printer of a document, named after the text; null after the print dialog's Cancel.
    TPtr<CPrinter> newPrinter(const char* progress);
    // Says where the printed document went, or that it went nowhere.
    void tellPrinted(const char* title, const CPrinter& printer);

    // Find and replace.
    void setFindArg(const char* text);
    void findString();
    void replaceString();
    void repeatFind();
    void findAgain();
    bool replaceFirst();
    bool replaceAgain();
    std::string buildRepStr(const char* replacement, const char* line);
    std::string buildOldStr(const char* find, const char* line);

    // Macros.
    void initMacro();
    void addMacro(const char* name, const char* body);
    void clearMacros();
    void defineMacro();
    void loadMacros();
    void saveMacros();
    void execMacro();
    void recordMacro();
    void playMacro();

    int32_t verticalBorder_ = 4;
    uint64_t tabs_ = 0;
    TLink<CWindow> owner_;
    TPtr<CWrapText> text_;
    CStrList* lines_;
    TPtr<CStrList> macros_;
    TPtr<CStrList> pending_;
    bool editOk_;
    int32_t tabMode_ = 0;
    bool overwrite_ = false;
    bool delValid_ = false;
    int32_t delRegion_[4] = {};
    bool chgValid_ = false;
    int32_t chgRegion_[4] = {};
    bool blockChanged_ = false;
    bool blockSlid_ = false;
    int32_t blkBegLine_ = 0;
    int32_t blkBegCol_ = 0;
    int32_t blkEndLine_ = 0;
    int32_t blkEndCol_ = 0;
    int32_t topLine_ = 1;
    int32_t rewrapFrom_ = -1;
    bool findActive_ = false;
    bool replaceActive_ = false;
    bool found_ = false;
    bool missed_ = false;
    bool lineFull_ = false;
    bool changed_ = false;
    // markAlong ran: the next byte's move marks.
    bool markNext_ = false;
    bool needsRepaint_ = false;
    bool blockCopied_ = false;
    bool stateChanged_ = false;
    int32_t page_ = 1;
    int32_t topRaw_ = 1;
    int32_t topRawCol_ = 0;
    int32_t col_ = 0;
    int32_t rawCol_ = 0;
    int32_t row_ = 0;
    int32_t rawRow_ = 0;
    int32_t margin_ = 1;
    uint8_t findFlags_ = 0;
    std::string fileName_;
    std::string title_;
    char findText_[kArgSize] = {};
    char replaceText_[kArgSize] = {};
    std::string macroFile_;
    bool recording_ = false;
    char record_[kRecordSize] = {};
    TPtr<CStrList> undo_;

    // The input of the running Edit call and where it has been read to; whether the byte
    // being interpreted came from the pending input.
    std::string input_;
    size_t inputAt_ = 0;
    bool fromPending_ = false;
    int32_t pendingTaken_ = 0;
};

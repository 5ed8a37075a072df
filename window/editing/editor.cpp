#include "window/editing/editor.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "base/core/assert.h"
#include "base/core/console.h"
#include "base/core/strings.h"
#include "platform/gui/msgbox.h"
#include "window/system/events/helpers.h"

namespace {

// The length of the whole UTF-8 character at the start of text (at most n bytes), 0 when
// none stands there: a lead byte, its continuation bytes, no overlong form, no surrogate.
size_t editorCharLength(const unsigned char* text, size_t n) {
    if (n == 0) return 0;
    const unsigned char lead = text[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!IsUtf8Continuation(char(text[i]))) return 0;
    }
    return length;
}

}  // namespace

// Every code from 0x80 to ED_LASTCOMMAND; codes without a command are accepted and do nothing.
const std::array<CEditor::Command, ED_LASTCOMMAND - 0x80 + 1> CEditor::commands = {
    &CEditor::nothing,           // 0x80 editState
    &CEditor::clearMacros,       // 0x81
    &CEditor::defineMacro,       // 0x82
    &CEditor::loadMacros,        // 0x83
    &CEditor::saveMacros,        // 0x84
    &CEditor::execMacro,         // 0x85
    &CEditor::tabAlign,          // 0x86
    &CEditor::overWrite,         // 0x87
    &CEditor::nothing,           // 0x88 toggleLine
    &CEditor::toggleWrap,        // 0x89
    &CEditor::nothing,           // 0x8A toggleRepeat
    &CEditor::printList,         // 0x8B
    &CEditor::gotoEdLine,        // 0x8C gotoLine
    &CEditor::nothing,           // 0x8D gotoColumn
    &CEditor::topOfBuffer,       // 0x8E
    &CEditor::bottomOfBuffer,    // 0x8F
    &CEditor::upAPage,           // 0x90
    &CEditor::downAPage,         // 0x91
    &CEditor::topOfPage,         // 0x92
    &CEditor::bottomOfPage,      // 0x93
    &CEditor::upALine,           // 0x94
    &CEditor::downALine,         // 0x95
    &CEditor::scrollUp,          // 0x96
    &CEditor::scrollDown,        // 0x97
    &CEditor::firstInLine,       // 0x98
    &CEditor::lastInLine,        // 0x99
    &CEditor::leftATab,          // 0x9A
    &CEditor::riteATab,          // 0x9B
    &CEditor::leftAWord,         // 0x9C
    &CEditor::riteAWord,         // 0x9D
    &CEditor::leftAChar,         // 0x9E
    &CEditor::riteAChar,         // 0x9F
    &CEditor::markBlockBegin,    // 0xA0
    &CEditor::markBlockEnd,      // 0xA1
    &CEditor::jumpBlockBegin,    // 0xA2
    &CEditor::jumpBlockEnd,      // 0xA3
    &CEditor::copyBlock,         // 0xA4
    &CEditor::pasteBlock,        // 0xA5
    &CEditor::deleteBlock,       // 0xA6
    &CEditor::readBlock,         // 0xA7
    &CEditor::writeBlock,        // 0xA8
    &CEditor::printBlock,        // 0xA9
    &CEditor::findString,        // 0xAA
    &CEditor::replaceString,     // 0xAB
    &CEditor::repeatFind,        // 0xAC
    &CEditor::joinLines,         // 0xAD
    &CEditor::deleteALine,       // 0xAE
    &CEditor::deleteRestOfLine,  // 0xAF
    &CEditor::deleteAWord,       // 0xB0
    &CEditor::backSpace,         // 0xB1
    &CEditor::deleteAChar,       // 0xB2
    &CEditor::insertALine,       // 0xB3
    &CEditor::split,             // 0xB4
    &CEditor::leftJust,          // 0xB5
    &CEditor::centerJust,        // 0xB6
    &CEditor::rightJust,         // 0xB7
    &CEditor::nothing,           // 0xB8 unDoDamage
    &CEditor::nothing,           // 0xB9 unDoDelete
    &CEditor::nothing,           // 0xBA
    &CEditor::nothing,           // 0xBB
    &CEditor::nothing,           // 0xBC
    &CEditor::nothing,           // 0xBD
    &CEditor::nothing,           // 0xBE
    &CEditor::nothing,           // 0xBF
    &CEditor::nothing,           // 0xC0
    &CEditor::nothing,           // 0xC1
    &CEditor::saveList,          // 0xC2
    &CEditor::nothing,           // 0xC3 pushPosition
    &CEditor::nothing,           // 0xC4 popPosition
    &CEditor::firstWord,         // 0xC5
    &CEditor::backSpaceJoin,     // 0xC6
    &CEditor::deleteAndJoin,     // 0xC7
    &CEditor::deleteLeftWord,    // 0xC8
    &CEditor::leftACharWrap,     // 0xC9
    &CEditor::riteACharWrap,     // 0xCA
    &CEditor::recordMacro,       // 0xCB
    &CEditor::playMacro,         // 0xCC
    &CEditor::markAlong,         // 0xCD
    &CEditor::nothing,           // 0xCE
    &CEditor::nothing,           // 0xCF
    &CEditor::nothing,           // 0xD0
    &CEditor::nothing,           // 0xD1
    &CEditor::markLeftWord,      // 0xD2
    &CEditor::markRightWord,     // 0xD3
    &CEditor::markLeftChar,      // 0xD4
    &CEditor::markRightChar,     // 0xD5
    &CEditor::slideBlockLeft,    // 0xD6
    &CEditor::slideBlockRight,   // 0xD7
};

CEditor::CEditor(CWindow* owner, TPtr<CWrapText> text, bool editOk)
    : owner_(owner),
      text_(text),
      lines_(text->TheList()),
      pending_(new CStrList()),
      editOk_(editOk),
      undo_(new CStrList()) {
    SetTypeCode(kType);
    ResetTabs();
    Reset();
}

CEditor::~CEditor() = default;

void CEditor::Reset() {
    tabMode_ = 0;
    overwrite_ = findActive_ = replaceActive_ = found_ = changed_ = false;
    blockCopied_ = stateChanged_ = blockSlid_ = false;
    page_ = 1;
    col_ = rawCol_ = row_ = rawRow_ = 0;
    margin_ = 1;
    findFlags_ = 0;
    blockChanged_ = false;
    blkBegLine_ = blkBegCol_ = blkEndLine_ = blkEndCol_ = 0;
    fileName_.clear();
    findText_[0] = replaceText_[0] = 0;
    macroFile_.clear();
    undo_->Flush();
}

void CEditor::ResetTabs() {
    tabs_ = 0;
    for (int32_t c = 0; c < 64; c += 5) tabs_ |= uint64_t(1) << c;
}

TPtr<CPoint> CEditor::Where() const { return new CPoint(col_, row_); }

void CEditor::Where(TPtr<CPoint> place) {
    if (place) Where(place->X(), place->Y());
}

void CEditor::Where(int32_t x, int32_t y) {
    col_ = x;
    row_ = y;
}

void CEditor::TopLine(int32_t line) { topLine_ = line; }

bool CEditor::GetBlock(int32_t& begLine, int16_t& begCol, int32_t& endLine, int16_t& endCol) const {
    begLine = blkBegLine_;
    begCol = int16_t(blkBegCol_);
    endLine = blkEndLine_;
    endCol = int16_t(blkEndCol_);
    return blockChanged_;
}

void CEditor::SetBlock(int32_t begLine, int32_t begCol, int32_t endLine, int32_t endCol) {
    blkBegLine_ = begLine;
    blkBegCol_ = begCol;
    blkEndLine_ = endLine;
    blkEndCol_ = endCol;
    blockChanged_ = begLine != 0 || endLine != 0;
}

// The interpreter.

bool CEditor::Edit(char* input, int32_t topLine, int32_t page) {
    if (topLine >= 0) topLine_ = topLine;
    if (page >= 0) page_ = page;
    changed_ = needsRepaint_ = chgValid_ = delValid_ = blockCopied_ = blockChanged_ = false;
    missed_ = lineFull_ = false;
    markNext_ = false;
    input_ = input ? input : "";
    if (input) input[0] = 0;
    inputAt_ = 0;
    pendingTaken_ = 0;
    uint8_t byte = 0;
    for (;;) {
        lines_ = text_->TheList();
        toRaw();
        rewrapFrom_ = -1;
        if (!nextByte(byte)) break;
        if (byte != ED_UTF8) recordBytes(std::string(1, char(byte)));
        try {
            interpret(byte);
        } catch (const std::exception&) {
            // The host's key handling is no place for an exception: a command that fails part
            // way beeps, and the lines it may have touched are rewrapped.
            System::Beep(gui::MB_ICONHAND);
            rewrap(1);
        }
        if (rewrapFrom_ >= 0) text_->WrapLines(rewrapFrom_);
        toDisplay();
    }
    input_.clear();
    snapMarks();
    if (CConsole* console = CConsole::GetInstance()) {
        const char* line = lines_->StrItemPtr(cursorLine());
        console->Printf("(%d,%d): %.1023s", row_, col_, line ? line : "");
    }
    return changed_;
}

// Pending input first, then the caller's. A pending line is used up when its last byte has
// been taken; it goes only then, so that a command still finds the rest of its own line. A
// pending input that runs past the budget is a macro that keeps queueing itself: it is dropped.
bool CEditor::nextByte(uint8_t& byte) {
    if (pendingTaken_ >= kPendingBudget && !pending_->IsEmpty()) {
        pending_->Flush();
        System::Beep(gui::MB_ICONHAND);
    }
    while (pending_->GotoHead() && *pending_->StrItemPtr() == 0) pending_->Remove(atAfter, true);
    fromPending_ = pending_->GotoHead();
    if (fromPending_) {
        ++pendingTaken_;
        const std::string line = pending_->StrItem();
        byte = uint8_t(line[0]);
        pending_->StrReplace(line.c_str() + 1);
        return true;
    }
    if (inputAt_ >= input_.size()) return false;
    byte = uint8_t(input_[inputAt_++]);
    return true;
}

void CEditor::interpret(uint8_t byte) {
    const bool marking = markNext_;
    markNext_ = false;
    if (marking && marksAlong(byte)) {
        markWith(commands[byte - 0x80]);
    } else if (byte >= 0x80 && byte <= ED_LASTCOMMAND) {
        (this->*commands[byte - 0x80])();
    } else if (byte >= 0x20 && byte <= 0x7E) {
        putChar(std::string(1, char(byte)));
    } else if (byte == ED_UTF8) {
        const std::string character = takeCharacter();
        recordBytes(char(ED_UTF8) + character);
        if (!character.empty()) putChar(character);
    }
}

std::string CEditor::takeCharacter() {
    if (fromPending_) {
        if (!pending_->GotoHead()) return std::string();
        const std::string line = pending_->StrItem();
        const size_t n =
            editorCharLength(reinterpret_cast<const unsigned char*>(line.data()), line.size());
        if (n == 0) return std::string();
        pending_->StrReplace(line.c_str() + n);
        return line.substr(0, n);
    }
    const size_t n = editorCharLength(
        reinterpret_cast<const unsigned char*>(input_.data() + inputAt_), input_.size() - inputAt_);
    std::string character = input_.substr(inputAt_, n);
    inputAt_ += n;
    return character;
}

std::string CEditor::takeArgument() {
    if (fromPending_) {
        if (!pending_->GotoHead()) return std::string();
        std::string rest = pending_->StrItem();
        pending_->StrReplace("");
        return rest;
    }
    std::string rest = input_.substr(inputAt_);
    inputAt_ = input_.size();
    return rest;
}

// All of the bytes or none: a character beyond ASCII is recorded whole, so that the record
// plays back whole.
void CEditor::recordBytes(const std::string& bytes) {
    if (!recording_) return;
    const size_t length = std::strlen(record_);
    if (length + bytes.size() < size_t(kRecordSize)) {
        std::memcpy(record_ + length, bytes.data(), bytes.size());
        record_[length + bytes.size()] = 0;
    }
}

// The first row shows display line topLine from its start; the cursor's column is a column of
// its own display line. A column left of the text counts as its start.
void CEditor::toRaw() {
    TPtr<CWrapCaret> top = new CWrapCaret(CWrapCaret::kDisplay, topLine_, 0);
    rawPlace(top);
    topRaw_ = top->line;
    topRawCol_ = top->col;
    TPtr<CWrapCaret> cursor =
        new CWrapCaret(CWrapCaret::kDisplay, topLine_ + row_, std::max(col_, 0));
    rawPlace(cursor);
    rawRow_ = cursor->line - topRaw_;
    rawCol_ = cursor->col;
    if (gotoCursorLine()) rawCol_ = charStart(rawItem(), rawCol_);
}

// A display line beyond the text stands for the last one; an empty text has line 1, column 0.
void CEditor::rawPlace(TPtr<CWrapCaret> caret) {
    const int32_t count = text_->GetLineNr();
    if (caret->line > count) caret->line = count;
    if (caret->line < 1 || !text_->WrapToRaw(caret)) {
        caret->kind = CWrapCaret::kRaw;
        caret->line = 1;
        caret->col = 0;
    }
}

// The top row becomes the whole display line that holds the top's raw position, so that the
// conversion back to raw gives the same place. A raw line beyond the text stands for the last.
void CEditor::toDisplay() {
    const int32_t last = std::max(rawCount(), 1);
    topRaw_ = std::clamp(topRaw_, 1, last);
    rawCol_ = std::max(rawCol_, 0);
    TPtr<CWrapCaret> top = new CWrapCaret(CWrapCaret::kRaw, topRaw_, topRawCol_);
    text_->RawToWrap(top);
    topLine_ = top->line;
    TPtr<CWrapCaret> cursor =
        new CWrapCaret(CWrapCaret::kRaw, std::clamp(cursorLine(), 1, last), rawCol_);
    text_->RawToWrap(cursor);
    row_ = cursor->line - topLine_;
    col_ = cursor->col;
    keepOnPage();
}

// The view scrolls the least that brings the cursor's row onto the page.
void CEditor::keepOnPage() {
    const int32_t rows = std::max(page_, 1);
    if (row_ < 0) {
        topLine_ += row_;
        row_ = 0;
    } else if (row_ >= rows) {
        topLine_ += row_ - rows + 1;
        row_ = rows - 1;
    }
}

// Typing over text leaves the block where it was, which can be inside the new character: the
// edges go to the starts of the characters they stand in before a command cuts or copies the
// block, and before the host reads it.
void CEditor::snapMarks() {
    const auto snap = [&](int32_t line, int32_t& col) {
        if (line < 1 || line > rawCount()) return;
        const int32_t start = charStart(lines_->StrItemPtr(line), col);
        if (start == col) return;
        col = start;
        blockChanged_ = true;
    };
    snap(blkBegLine_, blkBegCol_);
    snap(blkEndLine_, blkEndCol_);
}

// Text access.

const char* CEditor::rawItem() {
    CItem* item = lines_->Item().Ptr();
    if (!item) return nullptr;
    TL_ASSERT_AS(item->Isa(iWrapItem), "WrapItem");
    return static_cast<CStrItem*>(item)->GetStringPtr();
}

std::string CEditor::rawText() {
    const char* text = rawItem();
    return text ? std::string(text) : std::string();
}

void CEditor::rawReplace(const std::string& text) {
    lines_->StrReplace(text.c_str());
    lines_->SetDirty(true);
}

bool CEditor::rawInsert(const std::string& text, AtWhere where) {
    const bool done = lines_->Insert(new CWrapItem(text.c_str()), where);
    lines_->SetDirty(true);
    return done;
}

bool CEditor::gotoCursorLine() {
    const int32_t line = cursorLine();
    return line >= 1 && line <= lines_->Number() && lines_->GotoItem(line);
}

int32_t CEditor::rawCount() const { return lines_->Number(); }

bool CEditor::fits(size_t length) {
    if (length <= size_t(kLongestLine)) return true;
    System::Beep(gui::MB_ICONHAND);
    lineFull_ = true;
    return false;
}

std::string CEditor::LineFullNote() {
    return "a line holds at most " + std::to_string(kLongestLine) + " characters";
}

void CEditor::saveChange(int32_t a, int32_t b, int32_t c, int32_t d) {
    chgRegion_[0] = a;
    chgRegion_[1] = c;
    chgRegion_[2] = b;
    chgRegion_[3] = d;
    chgValid_ = true;
}

void CEditor::saveDelete(int32_t a, int32_t b, int32_t c, int32_t d) {
    delRegion_[0] = a;
    delRegion_[1] = c;
    delRegion_[2] = b;
    delRegion_[3] = d;
    delValid_ = true;
}

void CEditor::pushUndo(TPtr<CUndoCmd> record) {
    TL_ASSERT_AS(record && record->Isa(iItem), "Item");
    undo_->Insert(TPtr<CItem>(record.Ptr()), atHead);
    while (undo_->Number() > kUndoDepth) undo_->Remove(atTail, true);
}

void CEditor::pushPosition() {
    pushUndo(new CUndoCmd(char(CUndoCmd::kPosition), topRaw_, topRawCol_, rawRow_, rawCol_));
}

// Characters beyond ASCII.

int32_t CEditor::charStart(const char* text, int32_t col) {
    if (!text) return col;
    const int32_t length = int32_t(std::strlen(text));
    while (col > 0 && col < length && IsUtf8Continuation(text[col])) --col;
    return col;
}

int32_t CEditor::nextChar(const char* text, int32_t col) {
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    if (col >= length) return col + 1;
    ++col;
    while (col < length && IsUtf8Continuation(text[col])) ++col;
    return col;
}

int32_t CEditor::prevChar(const char* text, int32_t col) {
    if (col <= 0) return 0;
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    if (col > length) return col - 1;
    --col;
    while (col > 0 && IsUtf8Continuation(text[col])) --col;
    return col;
}

// The text box's value, keys, editing commands and clipboard.
#include "window/xul/wtextbox.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "base/core/var.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/textmeasure.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"

namespace {

// The sound of a refused key, paste or copy.
constexpr uint32_t tbBeep = 0x40;

// The custom events the text box answers, and the slot of each.
struct aTextBoxRoute {
    // The pointers are to member functions, and the slots are virtual, so an override in a derived
    // class is the one that runs.
    const char* type;
    void (CWTextBox::*slot)(CDOMEvent*);
};

// Open(), Close() and HandleEvent() walk this one table, so a new row is registered, removed and
// dispatched together. The timer event stays out of it because HandleEvent() passes that one on to
// the widget as well.
const aTextBoxRoute kTextBoxRoutes[] = {
    {evtWidgetMouseTime, &CWTextBox::onMouseTime}, {evtWidgetCut, &CWTextBox::onEditCut},
    {evtWidgetCopy, &CWTextBox::onEditCopy},       {evtWidgetPaste, &CWTextBox::onEditPaste},
    {evtWidgetDelete, &CWTextBox::onEditDelete},   {evtWidgetSelectAll, &CWTextBox::onSelectAll},
};

// Letters and digits; bytes of 0x80 and above are parts of letters.
bool tbAlnum(char c) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would compare as negative and
    // fail the 0x80 test.
    const auto u = uint8_t(c);
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The underscore counts as part of a word only for riteAWord(); leftAWord() and deleteAWord() use
// tbAlnum() and stop at it.
bool tbWordChar(char c) { return c == '_' || tbAlnum(c); }

// Counts bytes, not characters: "é" in UTF-8 has length 2. Columns, marks and the 1,023 limit are
// in the same unit.
int32_t tbLength(const std::string& text) { return int32_t(text.size()); }

}  // namespace

CWTextBox::CWTextBox(CWindow* window, const char* tag) : CWidget(window, tag) {
    SetTypeCode(kType);
}

// Covers a field destroyed without Close(): the timer was built with this widget as its target and
// must not outlive it.
CWTextBox::~CWTextBox() {
    stopTimer();
    releaseCaret();
}

// ---- value ----

void CWTextBox::setValueAttribute(const char* value) {
    // Looks at the raw attribute, not the resolved text, to see where the value lives. With
    // "$city" the text goes into the variable "city" and the attribute keeps its reference.
    // Anything else is overwritten, so editing a field whose value is "?expr" replaces the
    // expression with plain text.
    const char* raw = GetAttributePtr("value");
    if (StrEmpty(raw) || raw[0] != '$') {
        SetAttribute("value", value ? value : "");
        return;
    }
    CSystem* system = CSystem::GetInstance();
    if (TPtr<CVars> variables = system ? system->Variables() : TPtr<CVars>()) {
        variables->Variable(raw + 1, value ? value : "");
    }
}

// The one way edits are written back. Callers work on a copy of the value and call this last, so
// an edit given up halfway leaves the text as it was.
void CWTextBox::store(const std::string& value) {
    text = value;
    SetDirty(true, depthSelf);
    setValueAttribute(value.c_str());
}

// Holds when 0 <= begin <= end <= length. The value can change under the mark, through a script or
// a variable, so this is tested against freshly read text before the mark is used to cut it. An
// empty mark such as 2..2 passes.
bool CWTextBox::markValid(const std::string& value) const {
    return begMarkChar >= 0 && endMarkChar >= begMarkChar && tbLength(value) >= endMarkChar;
}

// With both ends at -1 markValid() refuses the mark, and with lastMouseChar at -1 the next
// markBlock() step counts as a move to a new character.
void CWTextBox::clearMark() {
    begMarkChar = endMarkChar = lastMouseChar = -1;
    anchorChar = 0;
}

// The exclusive end may stand at the text's end: the last character stays marked.
void CWTextBox::fitMark(int32_t n) {
    // With a new length of 5, a mark 2..8 becomes 2..5 and a mark 6..8 is dropped. With no mark,
    // -1 is below n and the minimum leaves -1 in place.
    if (begMarkChar < n) {
        endMarkChar = std::min(endMarkChar, n);
    } else {
        clearMark();
    }
}

// The mark must have passed markValid() for this text. With "abcdef" and mark 2..5 the text
// becomes "abf"; a caret at 6 goes to 3, one at 4 goes to 2. The mark's fields are left alone, so
// callers can still read begMarkChar and must call clearMark() afterwards.
void CWTextBox::removeMark(std::string& value, int32_t& caret) {
    const int32_t size = endMarkChar - begMarkChar;
    value.erase(size_t(begMarkChar), size_t(size));
    if (caret >= endMarkChar) {
        caret -= size;
    } else if (caret > begMarkChar) {
        caret = begMarkChar;
    }
}

// ---- events ----

bool CWTextBox::Open() {
    // No listener is added when the base widget fails to open.
    if (!CWidget::Open()) return false;
    for (const aTextBoxRoute& route : kTextBoxRoutes)
        AddEventListener(route.type, listener(), false);
    AddEventListener(evtWidgetTimer, listener(), false);
    return true;
}

bool CWTextBox::Close() {
    // The timer goes first, while its listener is still in place, and clearing active makes the
    // key handlers refuse further input.
    stopTimer();
    selecting = false;
    releaseCaret();
    active = false;
    for (const aTextBoxRoute& route : kTextBoxRoutes)
        RemoveEventListener(route.type, listener(), false);
    RemoveEventListener(evtWidgetTimer, listener(), false);
    return CWidget::Close();
}

void CWTextBox::HandleEvent(CAtom* atom) {
    if (!atom || !atom->Isa(iDOMEvent)) return;
    auto* event = static_cast<CDOMEvent*>(atom);
    const char* type = event->TypePtr();
    for (const aTextBoxRoute& route : kTextBoxRoutes) {
        // A routed event ends here and does not reach the widget's own handling.
        if (type && EqualNoCase(type, route.type)) return (this->*route.slot)(event);
    }
    // The mouse timer's own ticks mark too; a script may still answer them.
    if (type && EqualNoCase(type, evtWidgetTimer)) onMouseTime(event);
    CWidget::HandleEvent(atom);
}

// ---- keys ----

void CWTextBox::onKeyDown(CDOMEvent* event) {
    // The tests run left to right, so an inactive or read-only field never hands the key to
    // takeKey(), and onEdit() runs only when takeKey() reports true.
    if (active && editable && takeKey(event, keyBuffer, false)) onEdit();
}

void CWTextBox::onCmdKey(CDOMEvent* event) {
    if (active && editable && takeKey(event, keyBuffer, true)) onEdit();
}

// ---- the command interpreter ----

void CWTextBox::onEdit() {
    // Runs command bytes from the front of keyBuffer until a zero byte. One key may have produced
    // several commands, and each sees the caret and the value the one before it left.
    while (keyBuffer[0]) {
        // Jumping to a mark that does not exist leaves the caret at -1; the next command starts
        // from 0 instead.
        caretChar = std::max(caretChar, 0);
        // Commands read caretChar and write newCaretChar, so one that sets no position leaves the
        // caret where it was.
        newCaretChar = caretChar;
        const auto command = uint8_t(keyBuffer[0]);
        // The byte is taken out before its command runs, so ED_UTF8 finds its character at the
        // start of the buffer. Zeroing the last byte keeps the buffer a terminated string.
        std::memmove(keyBuffer, keyBuffer + 1, sizeof keyBuffer - 1);
        keyBuffer[sizeof keyBuffer - 1] = 0;
        switch (command) {
            case ED_OVERWRITE: overWrite(); break;
            case ED_FIRSTINLINE: firstInLine(); break;
            case ED_LASTINLINE: lastInLine(); break;
            case ED_LEFTWORD: leftAWord(); break;
            case ED_RIGHTWORD: riteAWord(); break;
            case ED_LEFTCHAR: leftAChar(); break;
            case ED_RIGHTCHAR: riteAChar(); break;
            case ED_MARKBLOCKBEGIN: markBlockBegin(); break;
            case ED_MARKBLOCKEND: markBlockEnd(); break;
            case ED_JUMPBLOCKBEGIN: jumpBlockBegin(); break;
            case ED_JUMPBLOCKEND: jumpBlockEnd(); break;
            case ED_COPYBLOCK: copyBlock(); break;
            case ED_PASTEBLOCK: pasteBlock(); break;
            case ED_DELETEBLOCK: deleteBlock(); break;
            case ED_DELETERESTOFLINE: deleteRestOfLine(); break;
            case ED_DELETEWORD: deleteAWord(); break;
            case ED_BACKSPACE: backSpace(); break;
            case ED_DELETECHAR: deleteAChar(); break;
            case ED_UTF8: {
                // The whole character follows in the buffer.
                const std::string rest(keyBuffer);
                const auto taken = size_t(textmeasure::CharAfter(rest, 0));
                // The bytes are taken from the buffer only once they prove to be one wide
                // character.
                if (!textmeasure::OneWideChar(rest.substr(0, taken))) break;
                std::memmove(keyBuffer, keyBuffer + taken, sizeof keyBuffer - taken);
                // Clears the tail that the shift left behind, so old bytes are not read again as
                // commands.
                std::memset(keyBuffer + sizeof keyBuffer - taken, 0, taken);
                putChar(rest.substr(0, taken));
                break;
            }
            default:
                // Printable ASCII types itself; other bytes without a case above are ignored.
                if (command >= 0x20 && command <= 0x7E) putChar(std::string(1, char(command)));
                break;
        }
        // Committed after each command, so the next one in the buffer starts from the new
        // position.
        caretChar = newCaretChar;
    }
    std::memset(keyBuffer, 0, sizeof keyBuffer);
    // Moves and marks show at once, not only at the next edit.
    invalidateText(false);
}

// ---- caret movement ----

void CWTextBox::firstInLine() {
    newCaretChar = 0;
    // Only a mark with a length is dropped by a move. An empty one, as markBlockBegin() sets it,
    // survives: begin at 3, move to 6, then markBlockEnd() gives 3..6.
    if (begMarkChar < endMarkChar) clearMark();
}

void CWTextBox::lastInLine() {
    newCaretChar = tbLength(getValueAttribute());
    if (begMarkChar < endMarkChar) clearMark();
}

void CWTextBox::leftAChar() {
    const std::string value = getValueAttribute();
    // Past the end of the text there are no characters to step over, so the caret goes back one
    // column at a time.
    newCaretChar =
        caretChar > tbLength(value) ? caretChar - 1 : textmeasure::CharBefore(value, caretChar);
    if (begMarkChar < endMarkChar) clearMark();
}

void CWTextBox::riteAChar() {
    const std::string value = getValueAttribute();
    newCaretChar = std::min(textmeasure::CharAfter(value, caretChar), tbLength(value));
    if (begMarkChar < endMarkChar) clearMark();
}

// Left over separators (anything but letters and digits), then over letters and digits.
void CWTextBox::leftAWord() {
    const std::string value = getValueAttribute();
    // In "one  two" a caret at 8 goes to 5, and from 5 over the two spaces to 0. Bytes of 0x80 and
    // above count as letters, so the stop never falls inside a character.
    int32_t at = std::clamp(caretChar, 0, tbLength(value));
    while (at > 0 && !tbAlnum(value[size_t(at - 1)])) --at;
    while (at > 0 && tbAlnum(value[size_t(at - 1)])) --at;
    newCaretChar = at;
    if (begMarkChar < endMarkChar) clearMark();
}

// Right over the word ("_" belongs to it) and the separators after it.
void CWTextBox::riteAWord() {
    const std::string value = getValueAttribute();
    const int32_t length = tbLength(value);
    // In "one  two" a caret at 0 passes the word and both spaces and stops at 5, the start of the
    // next word.
    int32_t at = std::clamp(caretChar, 0, length);
    while (at < length && tbWordChar(value[size_t(at)])) ++at;
    while (at < length && !tbWordChar(value[size_t(at)])) ++at;
    newCaretChar = at;
    if (begMarkChar < endMarkChar) clearMark();
}

// ---- marking ----

void CWTextBox::markBlockBegin() {
    const std::string value = getValueAttribute();
    newCaretChar = textmeasure::CharStart(value, std::clamp(newCaretChar, 0, tbLength(value)));
    // A begin set before the current end keeps that end: mark 2..8 with the caret at 5 becomes
    // 5..8. At 8 or beyond, a new empty mark starts at the caret.
    if (newCaretChar < endMarkChar) {
        begMarkChar = newCaretChar;
    } else {
        begMarkChar = endMarkChar = newCaretChar;
    }
}

void CWTextBox::markBlockEnd() {
    const std::string value = getValueAttribute();
    newCaretChar = textmeasure::CharStart(value, std::clamp(newCaretChar, 0, tbLength(value)));
    // An end set at or before the begin pulls the begin along: mark 4..8 with the caret at 2
    // becomes 2..2. With no begin set, begMarkChar stays -1 and markValid() refuses the mark.
    if (begMarkChar >= newCaretChar) begMarkChar = newCaretChar;
    endMarkChar = newCaretChar;
}

// ---- typing and deleting ----

void CWTextBox::putChar(const std::string& character) {
    std::string value = getValueAttribute();
    if (tbLength(value) >= kLongestValue) {
        System::Beep(tbBeep);
        return;
    }
    // Kept so that a refused character can put the mark back; the code below may clear or shift it
    // before the length is known.
    const int32_t begBefore = begMarkChar;
    const int32_t endBefore = endMarkChar;
    int32_t at = newCaretChar;
    // Typing replaces the mark only when the caret lies in it or at one of its ends. A mark
    // elsewhere stays.
    if (begMarkChar >= 0 && begMarkChar <= at && at <= endMarkChar && markValid(value)) {
        removeMark(value, at);
        at = begMarkChar;
        clearMark();
    }
    const auto size = int32_t(character.size());
    if (overwrite) {
        // Pads one column further than inserting does, so that there is a character to replace:
        // length 3 and column 5 give three spaces, and the last is overwritten.
        if (tbLength(value) < at + 1) value.append(size_t(at + 1 - tbLength(value)), ' ');
        const int32_t next = textmeasure::CharAfter(value, at);
        // The old and new characters may differ in bytes, so the whole old character is replaced,
        // not a fixed count.
        value.replace(size_t(at), size_t(next - at), character);
    } else {
        // A caret past the end is reached with spaces: length 3 and column 5 add two.
        if (tbLength(value) < at) value.append(size_t(at - tbLength(value)), ' ');
        value.insert(size_t(at), character);
        // A mark behind the insertion moves with its text: a two-byte character typed at 1 turns
        // 4..6 into 6..8.
        if (begMarkChar >= at) {
            begMarkChar += size;
            endMarkChar += size;
        } else if (endMarkChar >= at) {
            endMarkChar += size;
        }
    }
    // Padding to a caret far past the end, or a character of several bytes, may not fit.
    if (tbLength(value) > kLongestValue) {
        // The text needs no undoing, since only the local copy was changed, and newCaretChar has
        // not been touched yet.
        begMarkChar = begBefore;
        endMarkChar = endBefore;
        System::Beep(tbBeep);
        return;
    }
    store(value);
    newCaretChar = at + size;
}

void CWTextBox::backSpace() {
    std::string value = getValueAttribute();
    const int32_t length = tbLength(value);
    // Nothing stands before column 0, so only a mark with a length is dropped. Past the end, the
    // next line moves the caret without changing the text.
    if (caretChar == 0) return firstInLine();
    if (caretChar > length) return leftAChar();
    if (begMarkChar >= 0 && begMarkChar <= caretChar && caretChar <= endMarkChar &&
        markValid(value)) {
        // removeMark() needs a caret to adjust, but its result is not used: the new caret is the
        // start of the mark.
        int32_t caret = caretChar;
        removeMark(value, caret);
        newCaretChar = begMarkChar;
        clearMark();
        store(value);
        return;
    }
    const int32_t before = textmeasure::CharBefore(value, caretChar);
    const int32_t size = caretChar - before;
    value.erase(size_t(before), size_t(size));
    newCaretChar = before;
    // Columns at or behind the caret lose the deleted bytes: one byte deleted before column 3
    // turns a mark 4..6 into 3..5.
    if (begMarkChar >= caretChar) {
        begMarkChar -= size;
        endMarkChar -= size;
    } else if (endMarkChar >= caretChar) {
        endMarkChar -= size;
    }
    fitMark(tbLength(value));
    store(value);
}

void CWTextBox::deleteAChar() {
    std::string value = getValueAttribute();
    if (caretChar >= tbLength(value)) return;
    if (begMarkChar >= 0 && begMarkChar <= caretChar && caretChar <= endMarkChar &&
        markValid(value)) {
        int32_t caret = caretChar;
        removeMark(value, caret);
        newCaretChar = begMarkChar;
        clearMark();
        store(value);
        return;
    }
    const int32_t size = textmeasure::CharAfter(value, caretChar) - caretChar;
    value.erase(size_t(caretChar), size_t(size));
    // The caret stays put and the text closes up to it: with the caret at 1 and a one-byte
    // character deleted, mark 3..5 becomes 2..4.
    if (caretChar < begMarkChar) {
        begMarkChar -= size;
        endMarkChar -= size;
    } else if (caretChar < endMarkChar) {
        endMarkChar -= size;
    }
    fitMark(tbLength(value));
    store(value);
}

void CWTextBox::deleteRestOfLine() {
    std::string value = getValueAttribute();
    const int32_t caret = newCaretChar;
    if (caret >= tbLength(value)) return;
    value.resize(size_t(caret));
    // A mark that starts at or after the cut is gone with its text; one that reaches across it
    // ends there, so 2..8 cut at 5 becomes 2..5.
    if (begMarkChar >= caret) {
        clearMark();
    } else if (endMarkChar >= caret) {
        endMarkChar = caret;
    }
    fitMark(tbLength(value));
    store(value);
}

// Forward over one character that is no letter or digit, or over a run of letters and digits,
// and then over the spaces behind.
void CWTextBox::deleteAWord() {
    std::string value = getValueAttribute();
    const int32_t length = tbLength(value);
    const int32_t caret = newCaretChar;
    if (caret >= length) return;
    // In "one two" from column 0 the word ends at 3 and the space behind it at 4, so four bytes go
    // and "two" is left.
    int32_t at = caret;
    if (!tbAlnum(value[size_t(at)])) {
        at = textmeasure::CharAfter(value, at);
    } else {
        while (at < length && tbAlnum(value[size_t(at)])) ++at;
    }
    while (at < length && value[size_t(at)] == ' ') ++at;
    const int32_t gone = at - caret;
    value.erase(size_t(caret), size_t(gone));
    // A mark strictly inside the deleted stretch has no text left.
    if (begMarkChar > caret && endMarkChar < at) {
        clearMark();
    } else {
        const auto follow = [&](int32_t mark) {
            // With columns 4 to 8 deleted, a mark end at 10 moves to 6, one at 6 moves to 4, and
            // one at 2, or the -1 of no mark, stays.
            return mark >= at ? mark - gone : (mark > caret ? caret : mark);
        };
        begMarkChar = follow(begMarkChar);
        endMarkChar = follow(endMarkChar);
    }
    fitMark(tbLength(value));
    store(value);
}

void CWTextBox::deleteBlock() {
    std::string value = getValueAttribute();
    if (!markValid(value)) return;
    // Adjusts newCaretChar, because onEdit() copies that into caretChar when the command returns.
    removeMark(value, newCaretChar);
    clearMark();
    store(value);
}

// ---- the clipboard ----

bool CWTextBox::password() { return EqualNoCase(getTypeAttribute().c_str(), "password"); }

bool CWTextBox::copyMark() {
    const std::string value = getValueAttribute();
    // False tells onEditCut() that nothing was copied, so it leaves the text in place.
    if (!markValid(value)) return false;
    // What a password field hides stays off the clipboard.
    if (password()) {
        System::Beep(tbBeep);
        return false;
    }
    CSystem* system = CSystem::GetInstance();
    if (!system) return false;
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert(value.substr(size_t(begMarkChar), size_t(endMarkChar - begMarkChar)).c_str(),
                     atTail);
    system->Clipboard()->PutClipboard(lines);
    return true;
}

int32_t CWTextBox::pasteLine(int32_t& begin) {
    CSystem* system = CSystem::GetInstance();
    if (!system) return -1;
    TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
    // Tested before the first item is read. Each -1 from this function means that the value was
    // not changed.
    if (!lines || lines->Number() == 0) return -1;
    const std::string line = lines->StrItem(1);
    std::string value = getValueAttribute();
    int32_t end = 0;
    // A valid mark is replaced wherever the caret stands, unlike in putChar(), which needs the
    // caret to touch it.
    if (markValid(value)) {
        begin = begMarkChar;
        end = endMarkChar;
    } else {
        begin = end = textmeasure::CharStart(value, std::clamp(caretChar, 0, tbLength(value)));
    }
    // The length is worked out before anything changes: 1,000 bytes less a mark of 10 plus a line
    // of 40 make 1,030, and the paste is refused. Subtracting first cannot go below zero, as the
    // mark lies within the value.
    if (value.size() - size_t(end - begin) + line.size() > size_t(kLongestValue)) {
        System::Beep(tbBeep);
        return -1;
    }
    value.replace(size_t(begin), size_t(end - begin), line);
    store(value);
    return tbLength(line);
}

void CWTextBox::copyBlock() { copyMark(); }

void CWTextBox::pasteBlock() {
    int32_t begin = 0;
    const int32_t size = pasteLine(begin);
    // An empty line gives 0 and counts as a paste; only a negative size means failure.
    if (size < 0) return;
    // The pasted text becomes the mark, so pasting again replaces it. The caret is not moved.
    begMarkChar = begin;
    endMarkChar = begin + size;
}

void CWTextBox::onEditClear(CDOMEvent*) {
    store("");
    caretChar = 0;
    begMarkChar = endMarkChar = lastMouseChar = -1;
    invalidateText(false);
}

void CWTextBox::onEditCut(CDOMEvent*) {
    std::string value = getValueAttribute();
    if (!markValid(value)) return;
    // The text is removed only after the copy succeeded; a password field therefore keeps its text
    // on a cut.
    if (!copyMark()) return;
    // Runs outside onEdit(), so it adjusts caretChar itself; a change to newCaretChar would not be
    // carried over.
    removeMark(value, caretChar);
    clearMark();
    store(value);
}

void CWTextBox::onEditCopy(CDOMEvent*) { copyMark(); }

void CWTextBox::onEditPaste(CDOMEvent*) {
    int32_t begin = 0;
    const int32_t size = pasteLine(begin);
    if (size < 0) return;
    begMarkChar = begin;
    endMarkChar = begin + size;
    // The mark is set after store() has raised its change event, so the field is invalidated again
    // to show it.
    invalidateText(false);
}

void CWTextBox::onEditDelete(CDOMEvent*) {
    std::string value = getValueAttribute();
    if (!markValid(value)) return;
    removeMark(value, caretChar);
    clearMark();
    store(value);
}

void CWTextBox::onSelectAll(CDOMEvent*) {
    begMarkChar = 0;
    // The exclusive end is the length in bytes. The caret stays where it is.
    endMarkChar = tbLength(getValueAttribute());
    invalidateText(false);
}

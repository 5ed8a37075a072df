/*
 * A one-line text field that turns keys into editing commands and draws the result. Keys gather in
 * keys_, a zero-terminated queue of bytes; once a sequence is translated, onEdit takes the
 * commands off one by one and execute runs them on the text, the caret column and the block. After
 * the last one the view is scrolled to the caret and the field repainted. Columns, block ends and
 * the first visible position are byte offsets into UTF-8 text, so moves and cuts go through
 * helpers that find character boundaries. The caret object is shared between windows, and a field
 * touches it only while it is its user.
 */
#include "window/editing/editwin.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/keybuffer.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"

namespace {

// Colour words of CColor.
constexpr uint32_t editWhite = 0x8000003B;
constexpr uint32_t editLightGrey = 0x80000033;
// This pair marks the block in fields made with a size; fields made without one use the white and
// light grey above.
constexpr uint32_t editHighlightText = 0x8000000E;
constexpr uint32_t editHighlight = 0x8000000D;
constexpr uint32_t editWindowText = 0x80000008;
constexpr uint32_t editWindowColor = 0x80000005;
constexpr uint32_t editButtonFace = 0x8000000F;

// The left text margin, and the top of the text.
constexpr int16_t editMargin = 4;
// Characters of context the caret keeps on its left when the text scrolls back.
constexpr int32_t editContext = 4;
// The sound of a refused key.
constexpr uint32_t editBeep = 0x40;

// The cast matters: where char is signed, bytes from 0x80 would be negative and pass for blanks.
bool editIsBlank(char c) { return uint8_t(c) <= 32; }
// Bytes from 0x80 are parts of letters beyond ASCII.
bool editIsAlnum(char c) { return uint8_t(c) >= 0x80 || std::isalnum(uint8_t(c)); }
// Used for moving right only; editClass puts the underscore with the other characters, so moving
// left stops at it.
bool editIsWordChar(char c) { return editIsAlnum(c) || c == '_'; }

// Character classes of moving left a word: blank, letter or digit, other.
int32_t editClass(char c) { return editIsBlank(c) ? 0 : editIsAlnum(c) ? 1 : 2; }

// Characters, not bytes, between two columns.
int32_t editCharCount(const std::string& text, int32_t from, int32_t to) {
    // The end must not lie beyond the text: charAfter stays at the text's length, and the loop
    // would not finish. A multi-byte character that begins before the end counts as one.
    int32_t n = 0;
    for (int32_t at = from; at < to; at = CEditWindow::charAfter(text, at)) ++n;
    return n;
}

// Masked entry: a star for each character.
std::string editStars(const std::string& text) {
    // One star may stand for several bytes, so byte columns must not be used on the result;
    // callers cut the text first and mask the part.
    return std::string(size_t(editCharCount(text, 0, int32_t(text.size()))), '*');
}

// The text cut to the field's limit, never inside a character.
std::string editLimited(const char* text) {
    // Null counts as an empty text. If the first byte cut off continues a character, the cut moves
    // back to that character's lead byte, so the whole character goes.
    std::string out = text ? text : "";
    if (out.size() <= size_t(CEditWindow::maxText)) return out;
    int32_t end = CEditWindow::maxText;
    while (end > 0 && IsUtf8Continuation(out[size_t(end)])) --end;
    out.resize(size_t(end));
    return out;
}

}  // namespace

CEditWindow::CEditWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         const char* text)
    : CWindow(parent, place, attributes | WDW_CHILD, text) {
    markFore_ = new CColor(editWhite);
    markBack_ = new CColor(editLightGrey);
    construct(true);
}

CEditWindow::CEditWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         const char* text, int16_t size, bool editable)
    : CWindow(parent, place, attributes | WDW_CHILD, text) {
    // The size is a number of characters: it sets the width of a field placed without one, and the
    // point where typing is refused.
    mSize_ = std::clamp<int16_t>(size, 1, 1024);
    markFore_ = new CColor(editHighlightText);
    markBack_ = new CColor(editHighlight);
    construct(editable);
}

void CEditWindow::construct(bool editable) {
    SetTypeCode(kType);
    editable_ = editable;
    CReceiver::SetText(editLimited(GetTextPtr()).c_str());
    if (editable_) SetTabbable(true);
    SetCursorKind(System::cursorIBeam);
    SetForeground(new CColor(editWindowText), false);
    SetBackground(new CColor(editable_ ? editWindowColor : editButtonFace), false);
    // A read-only field marks its block in its normal colours, so the mark does not show. This has
    // to follow the two calls that set those colours.
    if (!editable_) {
        markFore_ = GetForeground();
        markBack_ = GetBackground();
    }
    TPtr<CRect> own = GetPlaceRect();
    // A width or height below 1 asks for one computed from the font and the text, so font and text
    // must be in place by now.
    if (own->Wide() < 1 || own->High() < 1) {
        TPtr<CPoint> size = GetSize();
        if (own->Wide() < 1) own->SetWide(size->X());
        if (own->High() < 1) own->SetHigh(size->Y());
    }
    calcRects();
    SetDirty(false);
}

CEditWindow::~CEditWindow() {
    stopMarking();
    // The shared caret must not keep a destroyed window as its user.
    releaseCaret();
}

// UTF-8 can be read backwards only by guess: step back over at most three continuation bytes, then
// accept that start only if the character there ends exactly at the column. In "aé" (bytes 61 C3
// A9) column 3 gives 1. Malformed bytes fail the check and count one at a time.
int32_t CEditWindow::charBefore(const std::string& text, int32_t column) {
    int32_t at = std::min(column, int32_t(text.size()));
    if (at <= 0) return 0;
    --at;
    // A lead byte ends the walk back; a run of stray continuation bytes counts byte by byte.
    int32_t lead = at;
    while (lead > 0 && IsUtf8Continuation(text[size_t(lead)]) && at - lead < 3) --lead;
    return charAfter(text, lead) == column ? lead : at;
}

// Moves at least one byte while the column is inside the text, which the loops built on it need to
// finish. At or after the end it gives the length.
int32_t CEditWindow::charAfter(const std::string& text, int32_t column) {
    const auto length = int32_t(text.size());
    if (column >= length) return length;
    const auto lead = uint8_t(text[size_t(std::max(column, 0))]);
    // The lead byte tells how many bytes follow. Bytes from 0xF5 also match the second test, so
    // the code below leaves them out and treats them as single bytes.
    const int32_t more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    int32_t at = std::max(column, 0) + 1;
    for (int32_t i = 0; i < more && lead < 0xF5; ++i) {
        // A character that is cut short or broken counts as one byte, so the bytes after it are
        // still looked at one by one.
        if (at + i >= length || !IsUtf8Continuation(text[size_t(at + i)])) return at;
    }
    return lead < 0xF5 ? at + more : at;
}

int32_t CEditWindow::charStart(const std::string& text, int32_t column) {
    const auto length = int32_t(text.size());
    if (column <= 0) return 0;
    if (column >= length) return column;
    // A column inside a character goes back to the character's first byte.
    int32_t lead = column;
    while (lead > 0 && column - lead < 3 && IsUtf8Continuation(text[size_t(lead)])) --lead;
    // The start found is used only if its character really covers the column; a stray continuation
    // byte keeps its own column.
    return charAfter(text, lead) > column ? lead : column;
}

// Text, size and selection.

void CEditWindow::SetText(const char* text) {
    CWindow::SetText(editLimited(text).c_str());
    // An open window keeps its size. The caret and the block are not adjusted to the new text
    // here, so code that uses them clamps or checks them first.
    if (IsOpen()) return;
    TPtr<CRect> own = GetPlaceRect();
    if (own->Wide() >= 1 && own->High() >= 1) return;
    TPtr<CPoint> size = GetSize();
    if (own->Wide() < 1) own->SetWide(size->X());
    if (own->High() < 1) own->SetHigh(size->Y());
    calcRects();
}

void CEditWindow::SetText(const char* text, int16_t size) {
    // Set first, because SetText may measure the field with it.
    mSize_ = size;
    SetText(text);
}

TPtr<CPoint> CEditWindow::GetSize() {
    if (IsOpen()) return CWindow::GetSize();
    TPtr<CFont> font = GetFont();
    TL_ASSERT_AS(font, "editwin: mWindowFont");
    TPtr<CRect> own = GetPlaceRect();
    int32_t wide = own->Wide();
    int32_t high = own->High();
    // Only the missing dimension is computed; one given by the place is returned as it is.
    if (wide < 1) {
        const std::string text = GetText();
        if (text.empty()) {
            wide = 8;
        } else {
            // As wide as mSize characters of the text repeated.
            std::string sample;
            const int32_t count = std::clamp<int32_t>(mSize_, 1, maxText);
            // Whole characters are taken from the start again whenever the text runs out: "abc"
            // with a size of 5 is measured as "abcab". The sample stops before it would pass
            // maxText bytes.
            for (int32_t at = 0, n = 0; n < count; ++n) {
                const int32_t next = charAfter(text, at);
                if (sample.size() + size_t(next - at) > size_t(maxText)) break;
                sample.append(text, size_t(at), size_t(next - at));
                at = next >= int32_t(text.size()) ? 0 : next;
            }
            wide = font->GetTextWide(sample.c_str(), int16_t(sample.size())) + 8;
        }
    }
    if (high < 1) high = font->GetTextHigh() + 4;
    return new CPoint(wide, high);
}

TPtr<CPoint> CEditWindow::GetMinSize() {
    TPtr<CFont> font = GetFont();
    TL_ASSERT_AS(font, "editwin: mWindowFont");
    const int32_t high = font->GetTextHigh() + 4;
    // The text height serves as the least width too; a border adds 4 to the height.
    return new CPoint(high, GetBorderStyle() ? high + 4 : high);
}

void CEditWindow::Select(int32_t begin, int32_t end) {
    if (begin > end) std::swap(begin, end);
    begin = std::max(begin, 0);
    // An end of 0 or less drops the block, which is how Select(0, 0) clears it.
    if (end <= 0) {
        clearMark();
    } else {
        const std::string text = GetText();
        const int32_t length = textLength();
        // Never inside a character.
        auto snap = [&](int32_t at) {
            at = std::min(at, length);
            while (at > 0 && at < length && IsUtf8Continuation(text[size_t(at)])) --at;
            return int16_t(at);
        };
        begMarkChar_ = snap(begin);
        endMarkChar_ = snap(end);
    }
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
}

void CEditWindow::SelectAll() {
    SysLog::Log('W', "CEditWindow::SelectAll <%s>", GetTextPtr());
    begMarkChar_ = 0;
    // The end is the length in bytes, so an empty text gets the block 0 to 0, which draws nothing.
    endMarkChar_ = int16_t(textLength());
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
}

void CEditWindow::SetCursor(int32_t column) {
    // Limited by maxText and not by the present text; onEdit and followCaret cut the column to the
    // text when they use it.
    curCol_ = newCol_ = int16_t(std::clamp(column, 0, maxText));
}

void CEditWindow::clearMark() {
    // -1 stands for no block. The anchor goes too, so the next markChar starts a block at the
    // caret.
    begMarkChar_ = endMarkChar_ = -1;
    anchorSet_ = false;
}

bool CEditWindow::markValid() const {
    // SetText may have shortened the text under the block. Callers test this before they use the
    // block's ends as offsets; an empty block passes.
    return hasMark() && begMarkChar_ <= endMarkChar_ && endMarkChar_ <= textLength();
}

// Painting.

bool CEditWindow::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    const std::string text = GetText();
    // After SetText with a shorter text the first visible column can lie beyond the end, where
    // substr would throw.
    if (iChar_ <= int32_t(text.size())) {
        const bool right = GetAttributes() & WDW_RIGHT;
        std::string visible = text.substr(size_t(iChar_));
        // WDW_CENTER selects masked entry here: stars are measured and drawn in place of the text.
        if (GetAttributes() & WDW_CENTER) visible = editStars(visible);
        const int32_t x =
            right ? canvas->Wide() - editMargin - canvas->GetTextWide(visible.c_str()) : editMargin;
        paintRuns(canvas, text, x, right ? editMargin - 2 : editMargin);
    }
    if (editable_ && IsActive()) {
        // Another window may have taken the caret meanwhile; then it is left alone.
        if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
            caret->SetPos(uint16_t(caretX_), editMargin);
            caret->ShowCaret();
        }
    }
    return true;
}

// The visible text in up to three runs: before the block, the block, after it. A block that
// begins left of the first visible character is drawn from there.
void CEditWindow::paintRuns(TPtr<CCanvas> canvas, const std::string& text, int32_t x, int32_t y) {
    const auto length = int32_t(text.size());
    // Without a valid block both ends stay at the text's end, so the first run draws everything.
    int32_t begin = length;
    int32_t end = length;
    if (markValid()) {
        // With 10 bytes of text, the first visible column 2 and a block from 0 to 5, the runs are
        // 2 to 2, which is skipped, 2 to 5 in the mark's colours, and 5 to 10.
        begin = std::clamp<int32_t>(begMarkChar_, iChar_, length);
        end = std::clamp<int32_t>(endMarkChar_, begin, length);
    }
    const bool masked = GetAttributes() & WDW_CENTER;
    auto run = [&](int32_t from, int32_t to, bool marked) {
        if (from >= to) return;
        std::string part = text.substr(size_t(from), size_t(to - from));
        if (masked) part = editStars(part);
        if (marked) {
            canvas->PushStyles();
            canvas->SetForeColor(markFore_);
            canvas->SetBackColor(markBack_);
        }
        canvas->Text(x, y, part.c_str(), int32_t(part.size()), false);
        if (marked) canvas->PopStyles();
        // x is shared by the three runs, so each begins where the one before it ended.
        x += canvas->GetTextWide(part.c_str());
    };
    run(iChar_, begin, false);
    run(begin, end, true);
    run(end, length, false);
}

// Focus and the caret.

void CEditWindow::takeCaret() {
    CCaret* caret = CCaret::GetInstance();
    // Made on first use where the program has not made it.
    if (!caret) {
        CCaret::CreateInstance();
        caret = CCaret::GetInstance();
    }
    TL_ASSERT_AS(caret, "editwin: theCaret");
    caret->CreateCaret(this, 2, uint16_t(GetFont()->GetTextHigh()));
    caret->SetPos(uint16_t(caretX_), editMargin);
    caret->ShowCaret();
}

void CEditWindow::releaseCaret() {
    CCaret* caret = CCaret::GetInstance();
    // The test keeps a field from destroying a caret that another window has taken over.
    if (!caret || caret->GetUser() != this) return;
    caret->HideCaret();
    caret->DestroyCaret();
}

bool CEditWindow::onActivate(CEvent* event) {
    // A second activation changes nothing, so the user's caret and block are not reset.
    if (IsActive()) return true;
    const bool answer = CWindow::onActivate(event);
    curCol_ = newCol_ = int16_t(textLength());
    if (!editable_) return answer;
    if (CApplication* app = CApplication::App()) app->SetKeyFocus(this);
    // The caret goes after the text, scrolled into sight.
    followCaret();
    takeCaret();
    SelectAll();
    return answer;
}

bool CEditWindow::onDeactivate(CEvent* event) {
    if (!IsActive()) return true;
    if (editable_) {
        stopMarking();
        releaseCaret();
        // Takes away the highlight and repaints, so an inactive editable field shows no block.
        Select(0, 0);
    }
    return CWindow::onDeactivate(event);
}

bool CEditWindow::Close() {
    if (!IsOpen()) return true;
    // Marking and the caret end while the window is still open, before the base class closes it.
    stopMarking();
    releaseCaret();
    return CWindow::Close();
}

// The keyboard.

uint8_t CEditWindow::prefixOf(uint32_t modifiers, bool shiftAlways) const {
    uint8_t prefix = 0;
    if (modifiers & WDK_ALT) prefix |= 1;
    if (modifiers & WDK_CTRL) prefix |= 2;
    if (modifiers & WDK_META) prefix |= 4;
    if ((modifiers & WDK_SHIFT) && (prefix || shiftAlways)) prefix |= 8;
    return prefix;
}

// Adds one key to the pending sequence. A prefix goes only before the first key, and the bytes
// behind the sequence must already be zero, since no terminator is written.
void CEditWindow::appendKey(uint32_t key, uint8_t prefix) {
    size_t used = std::strlen(keys_);
    const size_t needed = prefix && used == 0 ? 2 : 1;
    // A sequence longer than any binding is dropped.
    if (used + needed >= sizeof keys_) {
        std::memset(keys_, 0, sizeof keys_);
        used = 0;
    }
    if (prefix && used == 0) keys_[used++] = char(prefix);
    // After a prefix or an earlier key the case is dropped: Ctrl with "a" is stored as 2, "A". A
    // key that starts the sequence without a prefix keeps its case, since it may be plain text.
    keys_[used] = char(used ? std::toupper(int(key & 0xFF)) : int(key & 0xFF));
}

void CEditWindow::translateKeys() {
    // Commands run only when Translate answers true. Otherwise what is left in keys_ is the
    // beginning that the next key is added to.
    if (keybuffer::Translate(keys_)) onEdit();
}

// A character beyond ASCII binds to nothing: it is typed, and ends any pending sequence.
void CEditWindow::typeCodePoint(uint32_t codePoint) {
    // ED_UTF8 goes first and the character's bytes follow it, so execute can take them as one unit
    // and not as commands.
    std::memset(keys_, 0, sizeof keys_);
    keys_[0] = char(ED_UTF8);
    const std::string bytes = Utf8Of(codePoint);
    std::memcpy(keys_ + 1, bytes.data(), bytes.size());
    onEdit();
}

bool CEditWindow::onKeyDown(CEvent* event) {
    if (!editable_) return true;
    const uint32_t key = event->Key();
    const uint32_t mods = event->GetMods();
    // The window's own procedures are asked first, then the owner. If either answers true the key
    // is used up and no text changes.
    TPtr<CKeyDownNotify> notice = new CKeyDownNotify(this, event->GetPlace(), key, mods, nullptr);
    const auto word = uintptr_t(notice.Ptr());
    if (HasProcedures() && CEvent::Send(this, this, WDS_KEYDOWN, notice.Ptr(), word)) return true;
    if (CEvent::Send(Owner(), this, WDE_NKEYDOWN, notice.Ptr(), word)) return true;
    if (key >= 0x80) {
        // Surrogates and values above 0x10FFFF are no characters in UTF-8, so they are dropped
        // without touching the text.
        if (key <= 0x10FFFF && (key < 0xD800 || key > 0xDFFF)) typeCodePoint(key);
        return true;
    }
    // Inside a sequence the modifiers of later keys are ignored.
    appendKey(key, keys_[0] ? 0 : prefixOf(mods, false));
    translateKeys();
    return true;
}

bool CEditWindow::onCmdKey(CEvent* event) {
    if (!editable_) return true;
    const uint32_t key = event->Key();
    const uint32_t mods = event->GetMods();
    TPtr<CKeyDownNotify> notice = new CKeyDownNotify(this, event->GetPlace(), key, mods, nullptr);
    const auto word = uintptr_t(notice.Ptr());
    if (HasProcedures() && CEvent::Send(this, this, WDS_CMDKEY, notice.Ptr(), word)) return true;
    if (CEvent::Send(Owner(), this, WDE_NCMDKEY, notice.Ptr(), word)) return true;
    // These three do not edit: they are sent on as events of their own and never reach keys_.
    if (key == WDE_TAB || key == WDE_RETURN || key == WDE_ESCAPE) {
        return CEvent::Send(this, this, key, nullptr, 0);
    }
    appendKey(CKey::TranslateCmdKey(key), keys_[0] ? 0 : prefixOf(mods, true));
    translateKeys();
    return true;
}

// The command interpreter.

void CEditWindow::onEdit() {
    if (!keys_[0]) return;
    while (keys_[0]) {
        // Each command starts from the caret column, cut to the text as the command before it left
        // it. Commands change newCol_, and it becomes curCol_ only after they return.
        newCol_ = int16_t(std::clamp<int32_t>(curCol_, 0, textLength()));
        const auto command = uint8_t(keys_[0]);
        // The command byte is removed before it runs, so that a command with data, such as
        // ED_UTF8, finds the data at the front of keys_.
        std::memmove(keys_, keys_ + 1, sizeof keys_ - 1);
        keys_[sizeof keys_ - 1] = 0;
        execute(command);
        curCol_ = newCol_;
    }
    // Scrolling, the caret and the repaint come once, after the whole queue, so steps in between
    // are not shown.
    followCaret();
    if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == this) {
        caret->SetPos(uint16_t(caretX_), editMargin);
    }
    Invalidate(TPtr<CRect>(), true);
    // appendKey relies on zeros behind the sequence, so the whole buffer is cleared.
    std::memset(keys_, 0, sizeof keys_);
}

void CEditWindow::runCommands(const std::string& commands) {
    // Drops any half-typed key sequence. Commands that do not fit are cut off, with one byte kept
    // for the closing zero; a zero byte within them ends the run.
    std::memset(keys_, 0, sizeof keys_);
    std::memcpy(keys_, commands.data(), std::min(commands.size(), sizeof keys_ - 1));
    onEdit();
}

int16_t CEditWindow::widthBetween(int32_t from, int32_t to) {
    const std::string text = GetText();
    from = std::clamp<int32_t>(from, 0, int32_t(text.size()));
    to = std::clamp<int32_t>(to, from, int32_t(text.size()));
    if (from == to) return 0;
    std::string part = text.substr(size_t(from), size_t(to - from));
    // Measures what is drawn: for masked entry that is the stars, else the caret would stand
    // beside them.
    if (GetAttributes() & WDW_CENTER) part = editStars(part);
    return GetFont()->GetTextWide(part.c_str(), int16_t(part.size()));
}

void CEditWindow::placeCaretX() { caretX_ = int16_t(editMargin + widthBetween(iChar_, curCol_)); }

// Keeps the caret inside the field: four characters of context on its left when it moves back
// towards the first visible character, scrolled one character at a time when it moves past
// the right edge.
void CEditWindow::followCaret() {
    const std::string text = GetText();
    curCol_ = int16_t(std::clamp<int32_t>(curCol_, 0, int32_t(text.size())));
    // The first visible column never lies after the caret. With the caret at 0 this alone scrolls
    // the field back to the start.
    iChar_ = std::min(iChar_, curCol_);
    caretX_ = editMargin;
    const int32_t wide = GetRect()->Wide();
    int32_t context = iChar_;
    for (int32_t n = 0; n < editContext; ++n) context = charAfter(text, context);
    // With single-byte text, the first visible column 10 and the caret at 12, the context ends at
    // 14, so the view goes back to column 8. Near the start charBefore stops at 0, so fewer
    // characters are kept.
    if (curCol_ > 0 && curCol_ < context) {
        int32_t first = curCol_;
        for (int32_t n = 0; n < editContext; ++n) first = charBefore(text, first);
        iChar_ = int16_t(first);
        placeCaretX();
    } else if (curCol_ > 0) {
        for (;;) {
            placeCaretX();
            // The second test ends the loop in a field too narrow for even one character.
            if (caretX_ < wide || iChar_ >= curCol_) break;
            iChar_ = int16_t(charAfter(text, iChar_));
        }
    }
    // Right-aligned text ends at the right margin, so the caret is put there whatever its column.
    if (GetAttributes() & WDW_RIGHT) caretX_ = int16_t(wide - editMargin);
}

void CEditWindow::replaceText(const std::string& text) { SetText(text.c_str()); }

void CEditWindow::execute(uint8_t command) {
    // A copy from before the command. The commands that change the text read it afresh and store
    // it through replaceText.
    const std::string text = GetText();
    const auto length = int32_t(text.size());
    switch (command) {
        case ED_OVERWRITE: overwrite_ = !overwrite_; return;
        case ED_FIRSTINLINE: moveTo(0); return;
        case ED_LASTINLINE: moveTo(length); return;
        case ED_LEFTWORD: leftWord(); return;
        case ED_RIGHTWORD: rightWord(); return;
        case ED_LEFTCHAR: moveTo(charBefore(text, newCol_)); return;
        case ED_RIGHTCHAR: moveTo(charAfter(text, newCol_)); return;
        case ED_MARKBLOCKBEGIN: markBlockBegin(); return;
        case ED_MARKBLOCKEND: markBlockEnd(); return;
        // Without a block the ends are -1, and the max turns that into column 0.
        case ED_JUMPBLOCKBEGIN: newCol_ = std::max<int16_t>(begMarkChar_, 0); return;
        case ED_JUMPBLOCKEND: newCol_ = std::max<int16_t>(endMarkChar_, 0); return;
        case ED_COPYBLOCK: copyMark(); return;
        case ED_PASTEBLOCK: pasteLine(); return;
        case ED_DELETEBLOCK:
            if (markValid()) {
                // removeMark reads the block's ends, so the block is cleared only afterwards.
                removeMark(newCol_);
                clearMark();
            }
            return;
        case ED_DELETERESTOFLINE: deleteRestOfLine(); return;
        case ED_DELETEWORD: deleteWord(); return;
        case ED_BACKSPACE:
        // With a single line there is nothing to join, so both forms do the same.
        case ED_BACKSPACEJOIN: backSpace(); return;
        case ED_DELETECHAR:
        case ED_DELETEANDJOIN: deleteChar(); return;
        case ED_FIRSTWORD: firstWord(); return;
        case ED_DELETELEFTWORD: deleteLeftWord(); return;
        case ED_MARKLEFTCHAR: markChar(false); return;
        case ED_MARKRIGHTCHAR: markChar(true); return;
        case ED_UTF8: {
            // The whole character follows in keys.
            const std::string rest(keys_);
            // For "é" the queue holds C3 A9 and two bytes are taken. A result below 2 means that
            // no whole multi-byte character follows; the bytes then stay queued.
            const auto taken = size_t(charAfter(rest, 0));
            if (taken < 2) return;
            putChars(rest.substr(0, taken));
            std::memmove(keys_, keys_ + taken, sizeof keys_ - taken);
            // Fills the freed end with zeros, so the queue stays terminated after the shift.
            std::memset(keys_ + sizeof keys_ - taken, 0, taken);
            return;
        }
        default:
            // Printable ASCII stands for itself; other bytes without a case are ignored.
            if (command >= 32 && command <= 126) putChars(std::string(1, char(command)));
            return;
    }
}

void CEditWindow::moveTo(int32_t column) {
    // An empty block survives the move. This lets the user set the block's beginning, move the
    // caret and then set its end.
    if (markNonEmpty()) clearMark();
    newCol_ = int16_t(column);
}

void CEditWindow::markBlockBegin() {
    const auto column = int16_t(std::min<int32_t>(newCol_, textLength()));
    newCol_ = column;
    anchorChar_ = column;
    anchorSet_ = true;
    begMarkChar_ = column;
    // An end further right is kept, so the beginning of an existing block can be moved; an end to
    // the left, or -1, is pulled up to the column.
    if (endMarkChar_ < column) endMarkChar_ = column;
}

void CEditWindow::markBlockEnd() {
    const auto column = int16_t(std::min<int32_t>(newCol_, textLength()));
    newCol_ = column;
    // An end set left of the beginning gives an empty block at the column: 8 to 12 ended at 5
    // becomes 5 to 5.
    if (begMarkChar_ > column) begMarkChar_ = column;
    endMarkChar_ = column;
}

void CEditWindow::markChar(bool right) {
    const std::string text = GetText();
    // The anchor stays while the caret moves, so the block can shrink and turn round: from anchor
    // 4 two steps right give 4 to 6, and three steps left then give 3 to 4.
    if (!anchorSet_) {
        anchorSet_ = true;
        anchorChar_ = newCol_;
        begMarkChar_ = endMarkChar_ = newCol_;
    }
    newCol_ = int16_t(right ? charAfter(text, newCol_) : charBefore(text, newCol_));
    begMarkChar_ = std::min(anchorChar_, newCol_);
    endMarkChar_ = std::max(anchorChar_, newCol_);
}

// Left over blanks, then over one run of letters and digits or of other characters.
void CEditWindow::leftWord() {
    if (markNonEmpty()) clearMark();
    const std::string text = GetText();
    int32_t at = newCol_;
    while (at > 0 && editIsBlank(text[size_t(at - 1)])) --at;
    if (at > 0) {
        // Going by bytes does not split a character, as bytes from 0x80 are all in one class. From
        // the end of "foo_bar" the stops are 4, 3 and 0.
        const int32_t kind = editClass(text[size_t(at - 1)]);
        while (at > 0 && editClass(text[size_t(at - 1)]) == kind) --at;
    }
    newCol_ = int16_t(at);
}

// Right over the rest of a word (letters, digits and "_") and the separators after it.
void CEditWindow::rightWord() {
    if (markNonEmpty()) clearMark();
    const std::string text = GetText();
    const auto length = int32_t(text.size());
    // In "foo_bar, x" column 0 goes to 7 and then over the comma and the space to 9. With no
    // further word the caret ends at the text's end.
    int32_t at = newCol_;
    while (at < length && editIsWordChar(text[size_t(at)])) ++at;
    while (at < length && !editIsWordChar(text[size_t(at)])) ++at;
    newCol_ = int16_t(at);
}

void CEditWindow::firstWord() {
    const std::string text = GetText();
    const auto length = int32_t(text.size());
    // A caret just behind a space goes to column 0, so repeated calls alternate between the first
    // word and the start of an indented text.
    if (newCol_ > 0 && newCol_ < length && text[size_t(newCol_ - 1)] == ' ') {
        newCol_ = 0;
        return;
    }
    int32_t at = 0;
    while (at < length && editIsBlank(text[size_t(at)])) ++at;
    newCol_ = int16_t(at);
}

void CEditWindow::copyMark() {
    // An empty block returns early and so leaves the clipboard's content alone.
    if (!markValid() || begMarkChar_ == endMarkChar_) return;
    CSystem* system = CSystem::GetInstance();
    if (!system) return;
    TPtr<CStrList> lines = new CStrList();
    const std::string text = GetText();
    lines->StrInsert(text.substr(size_t(begMarkChar_), size_t(endMarkChar_ - begMarkChar_)).c_str(),
                     atTail);
    system->Clipboard()->PutClipboard(lines);
}

// The first clipboard line in place of the block, or at the caret; it becomes the block. A
// line that would take the text past its limit is refused with a beep.
bool CEditWindow::pasteLine() {
    CSystem* system = CSystem::GetInstance();
    if (!system) return false;
    TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
    if (!lines || lines->Number() == 0) return false;
    const std::string line = lines->StrItem(1);
    std::string text = GetText();
    const auto length = int32_t(text.size());
    // Without a valid block an empty one is set at the caret, so inserting and replacing are the
    // same operation below.
    if (!markValid())
        begMarkChar_ = endMarkChar_ = int16_t(std::clamp<int32_t>(curCol_, 0, length));
    // The length is checked before anything changes: 10 bytes with a block of 3 and a line of 5
    // would give 12. Otherwise SetText would silently cut the text.
    const size_t newLength = text.size() - size_t(endMarkChar_ - begMarkChar_) + line.size();
    if (newLength > size_t(maxText)) {
        System::Beep(editBeep);
        return false;
    }
    text.replace(size_t(begMarkChar_), size_t(endMarkChar_ - begMarkChar_), line);
    replaceText(text);
    SetDirty(true);
    // The pasted line is now the block, so pasting again replaces it and does not add a second
    // copy.
    endMarkChar_ = int16_t(begMarkChar_ + int32_t(line.size()));
    return true;
}

// Removes a valid block; a column after it moves left by its length, one inside it goes to
// its start.
void CEditWindow::removeMark(int16_t& column) {
    // The block must be valid, which callers test first, as its ends are used as offsets
    // unchecked. They also clear it afterwards, because its ends are left as they were.
    std::string text = GetText();
    const int16_t size = int16_t(endMarkChar_ - begMarkChar_);
    text.erase(size_t(begMarkChar_), size_t(size));
    replaceText(text);
    SetDirty(true);
    // With a block from 2 to 5, column 7 becomes 4, column 5 or 3 becomes 2, and column 1 stays.
    if (column >= endMarkChar_) {
        column = int16_t(column - size);
    } else if (column > begMarkChar_) {
        column = begMarkChar_;
    }
}

void CEditWindow::putChars(const std::string& chars) {
    std::string text = GetText();
    // mSize_ counts characters, while maxText, tested further down, counts bytes.
    if (editCharCount(text, 0, int32_t(text.size())) >= mSize_) {
        System::Beep(editBeep);
        return;
    }
    int32_t column = newCol_;
    // Typing replaces the block only when the caret is inside it or at one of its ends; a block
    // elsewhere is kept.
    if (markValid() && begMarkChar_ <= column && column <= endMarkChar_) {
        text.erase(size_t(begMarkChar_), size_t(endMarkChar_ - begMarkChar_));
        column = begMarkChar_;
        clearMark();
    }
    if (overwrite_ && column < int32_t(text.size())) {
        // Overwriting takes out one whole character, so the text gets shorter when "a" replaces
        // the two bytes of "é".
        const int32_t next = charAfter(text, column);
        text.replace(size_t(column), size_t(next - column), chars);
    } else {
        insertChars(text, column, chars);
    }
    // All edits so far were made on a local copy, so returning here leaves the field's text as it
    // was.
    if (text.size() > size_t(maxText)) {
        System::Beep(editBeep);
        return;
    }
    replaceText(text);
    SetDirty(true);
    newCol_ = int16_t(column + int32_t(chars.size()));
}

void CEditWindow::insertChars(std::string& text, int32_t column, const std::string& chars) {
    // A column beyond the end is reached by padding, since insert would throw there.
    if (column > int32_t(text.size())) text.append(size_t(column) - text.size(), ' ');
    text.insert(size_t(column), chars);
    if (!hasMark()) return;
    const auto size = int16_t(chars.size());
    // A block behind the insertion moves along with its text: one byte put in at column 2 turns a
    // block from 4 to 6 into 5 to 7.
    if (begMarkChar_ >= column) {
        begMarkChar_ = int16_t(begMarkChar_ + size);
        endMarkChar_ = int16_t(endMarkChar_ + size);
    } else if (endMarkChar_ >= column) {
        endMarkChar_ = int16_t(endMarkChar_ + size);
    }
}

// A block that reaches past the text's end is cut to it; one that starts there goes.
void CEditWindow::trimMarkTo(int32_t length) {
    if (!hasMark()) return;
    // An empty text is handled by the second branch: there a block from 0 to 3 becomes 0 to 0 and
    // is not cleared.
    if (begMarkChar_ >= length && length > 0) {
        clearMark();
    } else if (endMarkChar_ > length) {
        endMarkChar_ = int16_t(length);
    }
}

void CEditWindow::deleteRestOfLine() {
    std::string text = GetText();
    const int32_t column = newCol_;
    if (column < int32_t(text.size())) {
        text.resize(size_t(column));
        replaceText(text);
        SetDirty(true);
    }
    // With the caret at 4 a block from 5 to 8 goes, and one from 2 to 8 is cut to 2 to 4.
    if (hasMark() && begMarkChar_ >= column) {
        clearMark();
    } else if (hasMark() && endMarkChar_ >= column) {
        endMarkChar_ = int16_t(column);
    }
    trimMarkTo(int32_t(text.size()));
}

// Forward from the caret over one character that is not a letter or digit, or over a run of
// letters and digits, and then over the spaces behind.
void CEditWindow::deleteWord() {
    std::string text = GetText();
    const auto length = int32_t(text.size());
    const int32_t column = newCol_;
    if (column >= length) return;
    int32_t at = column;
    // An underscore is not a letter or digit here, so it is deleted on its own. In "foo  bar" with
    // the caret at 0, the word ends at 3 and the spaces at 5, leaving "bar".
    if (!editIsAlnum(text[size_t(at)])) {
        at = charAfter(text, at);
    } else {
        while (at < length && editIsAlnum(text[size_t(at)])) ++at;
    }
    while (at < length && text[size_t(at)] == ' ') ++at;
    const int32_t gone = at - column;
    text.erase(size_t(column), size_t(gone));
    replaceText(text);
    SetDirty(true);
    if (hasMark()) {
        // Ends behind the deleted part move left by its length, ends inside it go to the caret
        // column, and earlier ones stay. Deleting 0 to 5 turns a block from 3 to 7 into 0 to 2.
        auto shift = [&](int16_t mark) {
            if (mark >= at) return int16_t(mark - gone);
            return mark > column ? int16_t(column) : mark;
        };
        begMarkChar_ = shift(begMarkChar_);
        endMarkChar_ = shift(endMarkChar_);
        // A block that lay wholly within the deleted part has shrunk to nothing and is dropped.
        if (begMarkChar_ == endMarkChar_ && begMarkChar_ == column) clearMark();
    }
    trimMarkTo(int32_t(text.size()));
}

void CEditWindow::backSpace() {
    if (markValid() && begMarkChar_ < endMarkChar_) {
        // Puts the caret at the block's start wherever it was; removeMark does not move a column
        // that is already there.
        newCol_ = begMarkChar_;
        removeMark(newCol_);
        clearMark();
        return;
    }
    if (hasMark()) clearMark();
    if (newCol_ <= 0) return;
    std::string text = GetText();
    // The whole character before the caret goes, so no half of a multi-byte one is left behind.
    const int32_t before = charBefore(text, newCol_);
    text.erase(size_t(before), size_t(newCol_ - before));
    replaceText(text);
    SetDirty(true);
    newCol_ = int16_t(before);
}

void CEditWindow::deleteChar() {
    if (markValid() && begMarkChar_ < endMarkChar_) {
        // With a non-empty block both keys do the same: they delete it and leave the caret at its
        // start.
        backSpace();
        return;
    }
    if (hasMark()) clearMark();
    std::string text = GetText();
    if (newCol_ >= int32_t(text.size())) return;
    // The caret stays where it is, as the text after the deleted character moves up to it.
    const int32_t after = charAfter(text, newCol_);
    text.erase(size_t(newCol_), size_t(after - newCol_));
    replaceText(text);
    SetDirty(true);
}

void CEditWindow::deleteLeftWord() {
    const int16_t before = newCol_;
    leftWord();
    // leftWord has moved the caret to the word's start, and deleteWord deletes forward from there,
    // so the part of the word right of the old caret goes too: in "foobar" with the caret at 3 all
    // of it is deleted. If the caret did not move, there is nothing to its left to delete.
    if (newCol_ != before) deleteWord();
}

void CEditWindow::repaintNow() {
    if (!IsOpen()) return;
    Invalidate(TPtr<CRect>(), true);
    UpdateWindow();
}

// The single-line edit field: its commands as tables over small texts, typing and its limits,
// characters beyond ASCII, scrolling, focus and the caret, and key bindings reached through
// injected keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/caret.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/input.h"
#include "platform/gui/testdriver.h"
#include "tests/window/editing/edittest.h"
#include "tests/window/system/apptest.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/editwin.h"

namespace editwin_test {

using edittest::cmd;
using edittest::EditField;
using edittest::Field;

// Each row gets a fresh field: Select, then the caret, then the commands. The caret is set after
// Select, so it starts at the row's column whatever Select does. Columns are byte offsets and a
// block's end is exclusive: removing 2 to 5 from "abcdefghij" takes "cde", and a caret at 8 moves
// to 5, still before the "i".
TEST_F(EditField, CommandsTable) {
    struct Case {
        const char* name;
        const char* text;
        int32_t begin, end;  // Select; 0, 0 for none
        int32_t cursor;
        // Command bytes and plain text share one string. With the caret at 1 in "abc",
        // ED_OVERWRITE plus "XYZ" replaces "b" and "c", then appends "Z" at the end, leaving the
        // caret at 4.
        std::string commands;
        const char* result;
        int32_t caret;
        // No block reads as -1, -1. That differs from an empty block such as 0, 0, which
        // markLeftChar leaves at column 0.
        int32_t markBegin, markEnd;
    } cases[] = {
        {"deleteBlock keeps the caret on its letter", "abcdefghij", 2, 5, 8, cmd(ED_DELETEBLOCK),
         "abfghij", 5, -1, -1},
        {"deleteBlock with the caret inside", "abcdefghij", 2, 5, 3, cmd(ED_DELETEBLOCK), "abfghij",
         2, -1, -1},
        {"rightWord joins at the underscore", "one_two three", 0, 0, 0, cmd(ED_RIGHTWORD),
         "one_two three", 8, -1, -1},
        {"leftWord from the end", "one_two three", 0, 0, 13, cmd(ED_LEFTWORD), "one_two three", 8,
         -1, -1},
        {"leftWord stops at the underscore", "one_two three", 0, 0, 8, cmd(ED_LEFTWORD),
         "one_two three", 4, -1, -1},
        {"markLeftChar at column 0", "abc", 0, 0, 0, cmd(ED_MARKLEFTCHAR), "abc", 0, 0, 0},
        {"three marks right", "abcdef", 0, 0, 0,
         cmd(ED_MARKRIGHTCHAR) + cmd(ED_MARKRIGHTCHAR) + cmd(ED_MARKRIGHTCHAR), "abcdef", 3, 0, 3},
        {"typing over a block with the caret", "abcdef", 1, 4, 2, "X", "aXef", 2, -1, -1},
        {"typing beside a block shifts it", "abcdef", 3, 5, 1, "X", "aXbcdef", 2, 4, 6},
        {"backSpace removes the block", "abcdef", 1, 3, 3, cmd(ED_BACKSPACE), "adef", 1, -1, -1},
        {"deleteChar at the end", "abc", 0, 0, 3, cmd(ED_DELETECHAR), "abc", 3, -1, -1},
        {"deleteWord takes the spaces behind", "one two", 0, 0, 0, cmd(ED_DELETEWORD), "two", 0, -1,
         -1},
        {"deleteRestOfLine cuts the block", "abcdef", 1, 5, 3, cmd(ED_DELETERESTOFLINE), "abc", 3,
         1, 3},
        {"deleteLeftWord", "one two", 0, 0, 7, cmd(ED_DELETELEFTWORD), "one ", 4, -1, -1},
        {"firstWord skips blanks only", "  \xC3\xA9t\xC3\xA9", 0, 0, 7, cmd(ED_FIRSTWORD),
         "  \xC3\xA9t\xC3\xA9", 2, -1, -1},
        {"jumpBlockEnd", "abcdef", 2, 4, 0, cmd(ED_JUMPBLOCKEND), "abcdef", 4, 2, 4},
        {"jumpBlockBegin without a block", "abcdef", 0, 0, 5, cmd(ED_JUMPBLOCKBEGIN), "abcdef", 0,
         -1, -1},
        {"overwrite", "abc", 0, 0, 1, cmd(ED_OVERWRITE) + "XYZ", "aXYZ", 4, -1, -1},
        {"unknown bytes are ignored", "abc", 0, 0, 1, cmd(ED_UNDODAMAGE) + "\x01", "abc", 1, -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text);
        if (c.end) field->Select(c.begin, c.end);
        field->SetCursor(c.cursor);
        field->run(c.commands);
        EXPECT_EQ(field->GetText(), c.result);
        EXPECT_EQ(field->GetCursor(), c.caret);
        EXPECT_EQ(field->GetMarkBegin(), c.markBegin);
        EXPECT_EQ(field->GetMarkEnd(), c.markEnd);
        // make() overwrites the fixture's pointer and TearDown closes only the last field, so each
        // row closes its own. The last one is then closed twice, which Close has to tolerate.
        field->Close();
    }
}

// Moving the caret is a command too, but only a change to the text may set the flag.
TEST_F(EditField, EditsMarkTheFieldModified) {
    make("abc");
    EXPECT_FALSE(field->IsModified());
    field->SetCursor(1);
    field->run(cmd(ED_RIGHTCHAR));
    EXPECT_FALSE(field->IsModified());
    field->run("x");
    EXPECT_TRUE(field->IsModified());
}

// The rows share one field, so each Select must replace the block of the row before. The -1, 0 row
// follows a block of 0 to 2 and so shows that an old block is cleared to -1, -1.
TEST_F(EditField, SelectSwapsAReversedRangeAndTakesANegativeBeginAsZero) {
    struct Case {
        const char* name;
        int32_t begin, end;
        int32_t markBegin, markEnd;
    } cases[] = {
        {"in order", 1, 3, 1, 3},         {"reversed", 4, 2, 2, 4},
        {"negative begin", -3, 2, 0, 2},  {"both at most 0", -1, 0, -1, -1},
        {"cut to the text", 2, 99, 2, 6},
    };
    make("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->Select(c.begin, c.end);
        EXPECT_EQ(field->GetMarkBegin(), c.markBegin);
        EXPECT_EQ(field->GetMarkEnd(), c.markEnd);
    }
}

TEST_F(EditField, TypingStopsAtTheSizeWithABeep) {
    // The last two arguments are the size, here 5 characters, and whether the field can be edited.
    field = new Field(host.Ptr(), new CRect(5, 5, 200, 0), 0, "", 5, true);
    ASSERT_TRUE(field->Open());
    activate();
    type("abcde");
    // The beep count keeps running, so it is read just before the refused key and compared as a
    // difference.
    const uint64_t beeps = gui::test::Beeps();
    type("f");
    EXPECT_EQ(field->GetText(), "abcde");
    EXPECT_EQ(gui::test::Beeps(), beeps + 1);
}

// This limit applies to the text itself: starting from 1022 bytes, one more character fits and the
// next is refused with a single beep.
TEST_F(EditField, TheFieldHolds1023CharactersAndRefusesTheNext) {
    make(std::string(1022, 'a').c_str());
    field->SetCursor(1022);
    field->run("b");
    EXPECT_EQ(field->GetText().size(), 1023u);
    const uint64_t beeps = gui::test::Beeps();
    field->run("c");
    EXPECT_EQ(field->GetText().size(), 1023u);
    EXPECT_EQ(gui::test::Beeps(), beeps + 1);
    // A longer text set from outside is cut, never inside a character.
    field->SetText((std::string(1022, 'a') + "\xC3\xA9").c_str());
    // The text is 1024 bytes long. A cut at 1023 would keep only the first byte of the two-byte
    // last character, so that character goes entirely and 1022 bytes remain.
    EXPECT_EQ(field->GetText(), std::string(1022, 'a'));
}

// Pasting four characters into "ab" gives six, past the size of 3, and is accepted. The pasted
// text becomes the block, 1 to 5, while the caret stays in front of it at 1.
TEST_F(EditField, PasteIsNotLimitedBySizeButRefusedPastTheTextLimit) {
    field = new Field(host.Ptr(), new CRect(5, 5, 200, 0), 0, "ab", 3, true);
    ASSERT_TRUE(field->Open());
    ASSERT_TRUE(CSystem::GetInstance()->Clipboard()->PutClipboard("wxyz"));
    field->SetCursor(1);
    field->run(cmd(ED_PASTEBLOCK));
    EXPECT_EQ(field->GetText(), "awxyzb");
    EXPECT_EQ(field->GetMarkBegin(), 1);
    EXPECT_EQ(field->GetMarkEnd(), 5);
    EXPECT_EQ(field->GetCursor(), 1);

    // 1020 bytes plus the four still on the clipboard make 1024, one over the limit of 1023. The
    // paste is refused as a whole, not shortened to fit.
    const std::string full(1020, 'a');
    field->SetText(full.c_str());
    field->Select(0, 0);
    field->SetCursor(0);
    const uint64_t beeps = gui::test::Beeps();
    field->run(cmd(ED_PASTEBLOCK));
    EXPECT_EQ(field->GetText(), full);
    EXPECT_EQ(gui::test::Beeps(), beeps + 1);
}

TEST_F(EditField, CopyBlockPutsTheBlockAsOneLine) {
    make("abcdef");
    field->Select(1, 4);
    field->run(cmd(ED_COPYBLOCK));
    TPtr<CStrList> lines = CSystem::GetInstance()->Clipboard()->GetClipboard();
    ASSERT_EQ(lines->Number(), 1);
    // The list counts its items from 1.
    EXPECT_EQ(lines->StrItem(1), "bcd");
    EXPECT_EQ(field->GetText(), "abcdef");
}

TEST_F(EditField, ACharacterBeyondAsciiIsTypedCrossedAndDeletedWhole) {
    make("");
    activate();
    type("ab");
    // The key carries the character's code point, which the field stores as two bytes of UTF-8.
    // type() sends one key per byte, so it suits ASCII only.
    key(WDE_KEYDOWN, 0xE9);  // é
    type("c");
    EXPECT_EQ(field->GetText(),
              "ab\xC3\xA9"
              "c");
    // Two bytes for "ab", two for the accented letter and one for "c" make 5. Stepping left then
    // goes 5, 4, 2, never stopping at 3 inside the letter.
    EXPECT_EQ(field->GetCursor(), 5);
    field->run(cmd(ED_LEFTCHAR) + cmd(ED_LEFTCHAR));
    EXPECT_EQ(field->GetCursor(), 2);
    field->run(cmd(ED_RIGHTCHAR));
    EXPECT_EQ(field->GetCursor(), 4);
    field->run(cmd(ED_MARKLEFTCHAR));
    EXPECT_EQ(field->GetMarkBegin(), 2);
    EXPECT_EQ(field->GetMarkEnd(), 4);
    // Without this the backspace would remove the marked block and would not show that it deletes
    // a whole two-byte character by itself.
    field->Select(0, 0);
    field->run(cmd(ED_RIGHTCHAR) + cmd(ED_BACKSPACE));
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(field->GetCursor(), 2);
    key(WDE_KEYDOWN, 0x20AC);  // €, three bytes
    field->run(cmd(ED_LEFTCHAR) + cmd(ED_DELETECHAR));
    EXPECT_EQ(field->GetText(), "abc");
}

TEST_F(EditField, ScrollingFollowsTheCaretAndKeepsFourCharactersOnItsLeft) {
    // One letter throughout, so that each step right scrolls by exactly one.
    make(std::string(36, 'm').c_str(), 60);
    const int32_t wide = field->GetRect()->Wide();
    // make() leaves the caret behind the text, so the walk to the right has to begin by going back
    // to column 0.
    field->SetCursor(0);
    int16_t lastFirst = 0;
    for (int32_t n = 0; n < 36; ++n) {
        field->run(cmd(ED_RIGHTCHAR));
        EXPECT_LT(field->GetCaretX(), wide);
        // One character at a time.
        EXPECT_LE(field->GetFirstVisible() - lastFirst, 1);
        lastFirst = field->GetFirstVisible();
    }
    // The view must have scrolled well away from the start, or the four columns kept on the left
    // could not be told from a view stopped at 0.
    ASSERT_GT(field->GetFirstVisible(), 10);
    const int16_t first = field->GetFirstVisible();
    // Walks left until the caret is four columns into the view. If the first visible column is 25,
    // it stops at 29, and one more step to 28 must move the view to 24. The bound on n ends the
    // loop even if the caret fails to move.
    for (int32_t n = 0; n < 36 && field->GetCursor() > first + 4; ++n) {
        field->run(cmd(ED_LEFTCHAR));
    }
    field->run(cmd(ED_LEFTCHAR));
    EXPECT_EQ(field->GetFirstVisible(), field->GetCursor() - 4);
}

TEST_F(EditField, RightAlignedCaretStaysAtTheRightEdge) {
    make("abc", 100, WDW_RIGHT);
    const int32_t wide = field->GetRect()->Wide();
    // The start, the middle and the end of the text: the caret's x must not depend on its column.
    // From 3 there is no character left to step over.
    for (int32_t column : {0, 1, 3}) {
        SCOPED_TRACE(column);
        field->SetCursor(column);
        field->run(cmd(ED_RIGHTCHAR));
        EXPECT_EQ(field->GetCaretX(), wide - 4);
    }
}

// Because activation marks the whole text, tests that type or move in a filled field first call
// Select(0, 0) when the old text must survive.
TEST_F(EditField, ActivationMarksAllAndTheNextKeyReplacesIt) {
    make("old text");
    activate();
    EXPECT_EQ(field->GetMarkBegin(), 0);
    EXPECT_EQ(field->GetMarkEnd(), 8);
    EXPECT_EQ(CCaret::GetInstance()->GetUser(), field.Ptr());
    type("n");
    EXPECT_EQ(field->GetText(), "n");
    EXPECT_EQ(field->GetCursor(), 1);
}

TEST_F(EditField, DeactivationLeavesAnotherWindowsCaretAlone) {
    make("abc");
    activate();
    TPtr<CWindow> other = new CWindow(app, new CRect(10, 200, 100, 50), WDW_POPUP, "other");
    ASSERT_TRUE(other->Open());
    // The caret is shared by all windows. Once another window has taken it, neither deactivating
    // nor closing the field may destroy it, so the field has to check the current user first.
    CCaret::GetInstance()->CreateCaret(other.Ptr(), 2, 10);
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_DEACTIVATE, nullptr, 0);
    EXPECT_EQ(CCaret::GetInstance()->GetUser(), other.Ptr());
    field->Close();
    EXPECT_EQ(CCaret::GetInstance()->GetUser(), other.Ptr());
    CCaret::GetInstance()->DestroyCaret();
    other->Close();
}

TEST_F(EditField, ClosingAnActiveFieldTakesItsCaretBack) {
    make("abc");
    activate();
    gui::POINT at{};
    ASSERT_TRUE(gui::GetCaretPos(&at));
    field->Close();
    EXPECT_EQ(CCaret::GetInstance()->GetUser(), nullptr);
    // Checks the platform's own caret as well as the user recorded in CCaret, since either could
    // be left behind without the other.
    EXPECT_FALSE(gui::GetCaretPos(&at));
}

TEST_F(EditField, ATwoKeyBindingRunsAfterItsSecondKey) {
    // Bindings belong to the application's translator, not to the field. TearDown clears them, so
    // each test assigns those it needs.
    ASSERT_TRUE(app->Translator()->AssignKeys("^,K,B", "firstInLine,markRightChar"));
    make("abcdef");
    activate();
    field->Select(0, 0);
    key(WDE_KEYDOWN, 'k', WDK_CTRL);
    // The first key is held, not typed, and the caret stays at 6. Ctrl is stored as the byte 2
    // before the upper-case letter. The literal works because K is no hex digit; a letter from A
    // to F would be read into the escape.
    EXPECT_STREQ(field->PendingKeys(), "\x02K");
    EXPECT_EQ(field->GetCursor(), 6);
    key(WDE_KEYDOWN, 'b');
    EXPECT_STREQ(field->PendingKeys(), "");
    // firstInLine goes to 0, then markRightChar marks one character and leaves the caret at 1.
    EXPECT_EQ(field->GetCursor(), 1);
    EXPECT_EQ(field->GetMarkEnd(), 1);
    // An unbound sequence is dropped.
    key(WDE_KEYDOWN, 'q', WDK_CTRL);
    EXPECT_STREQ(field->PendingKeys(), "");
    EXPECT_EQ(field->GetText(), "abcdef");
}

TEST_F(EditField, CommandKeysGoThroughTheirBindings) {
    ASSERT_TRUE(app->Translator()->AssignKeys("Left", "leftChar"));
    ASSERT_TRUE(app->Translator()->AssignKeys("Home", "firstInLine"));
    make("abcdef");
    activate();
    key(WDE_CMDKEY, WDE_LEFT);
    EXPECT_EQ(field->GetCursor(), 5);
    key(WDE_CMDKEY, WDE_HOME);
    EXPECT_EQ(field->GetCursor(), 0);
}

TEST_F(EditField, AReadOnlyFieldTakesNoKeys) {
    // The size of 10 leaves room for more text, so the key is refused because of the final false
    // and not because the field is full.
    field = new Field(host.Ptr(), new CRect(5, 5, 200, 0), 0, "abc", 10, false);
    ASSERT_TRUE(field->Open());
    activate();
    type("x");
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_FALSE(field->IsTabbable());
}

TEST_F(EditField, SizeComesFromTheFontWhenNotGiven) {
    make("abc");
    const int32_t high = field->GetFont()->GetTextHigh();
    // make() passes a height of 0, which the field replaces with the font's height plus 4 pixels.
    EXPECT_EQ(field->GetRect()->High(), high + 4);
    // This field is never opened, so its size must already be settled by the constructor. With no
    // text, a width of 8 remains.
    TPtr<CEditWindow> empty = new CEditWindow(host.Ptr(), new CRect(0, 0, 0, 0), 0, "");
    EXPECT_EQ(empty->GetSize()->X(), 8);
    EXPECT_EQ(empty->Ima(), 126);
    EXPECT_TRUE(empty->Isa(iWindow));
}

TEST_F(EditField, TheFactoryMakesAFieldOfKind33) {
    TPtr<CWindow> made =
        CWindow::NewWindow(host.Ptr(), wkEditWindow, new CRect(0, 0, 80, 20), 0, "x");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->Isa(iEditWindow));
}

}  // namespace editwin_test

namespace editwin_test {

// Keys as a user types them: through the layer's input queue to the window with the focus.
TEST_F(EditField, InjectedTypingReachesTheActiveField) {
    ASSERT_TRUE(app->Translator()->AssignKeys("Left", "leftChar"));
    ASSERT_TRUE(app->Translator()->AssignKeys("bs", "backSpace"));
    make("");
    activate();
    // Lets pending messages from opening and activation run before keys are injected. Injected
    // keys are only queued, so each batch also needs a pump before the text is read.
    pump();
    gui::test::Type("x\xC3\xA9y");
    pump();
    EXPECT_EQ(field->GetText(), "x\xC3\xA9y");
    gui::test::Key(gui::VK_LEFT);
    gui::test::Key(gui::VK_BACK);
    pump();
    // The caret steps from 4 to 3, in front of "y", and backspace then removes both bytes of the
    // accented letter, which leaves the caret at 1.
    EXPECT_EQ(field->GetText(), "xy");
    EXPECT_EQ(field->GetCursor(), 1);
}

}  // namespace editwin_test

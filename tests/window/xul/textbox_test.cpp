// The text box, headless: typing and its nineteen commands as a table, the value's limit, a
// value bound to a variable, the clipboard and the custom events, the password field, and keys
// that are no keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/texttest.h"

namespace textbox_test {

using texttest::cmd;
using wdtest::DialogWatch;

// Fixture with a plain field "t" and a password field "p" in one form. Tests that open a form of
// their own replace both form and box, because value() and the key helpers work on whatever box
// points to.
class TextBox : public texttest::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        // Both fields have the same width and edge, which the password test needs to compare them
        // pixel by pixel.
        form = open(
            "<xul:textbox id=\"t\" width=\"200\" edge=\"sunken\"/>"
            "<xul:textbox id=\"p\" width=\"200\" edge=\"sunken\" type=\"PassWord\"/>");
        box = widget<CWTextBox>(form, "t");
        ASSERT_TRUE(box);
        // Typed keys change a field only while it has the key focus, so the tests start with it
        // set.
        form->SetKeyFocus(box);
    }
    // Reads the raw attribute, with a missing one giving "". For a field bound to a variable this
    // is the reference, such as "$v", and not the text shown.
    std::string value() {
        return box->GetAttributePtr("value") ? box->GetAttributePtr("value") : "";
    }
    // The caret to the column by keys.
    std::string to(int32_t column) {
        // Starting from the first column makes the result independent of where the caret stood.
        // The column counts characters, not bytes: in a value of two two-byte characters, to(2)
        // ends at byte 4. A column past the end stops at the end.
        std::string keys = cmd(ED_FIRSTINLINE);
        for (int32_t n = 0; n < column; ++n) keys += cmd(ED_RIGHTCHAR);
        return keys;
    }
    // The mark [begin, end) by keys, the caret left at its end.
    std::string mark(int32_t begin, int32_t end) {
        // The moves between the two mark commands carry the caret from begin to end. In "abcdef",
        // mark(1, 4) goes to column 1, begins the mark, steps right three times and ends it, so
        // "bcd" is marked and the caret stands at 4.
        std::string keys = to(begin) + cmd(ED_MARKBLOCKBEGIN);
        for (int32_t n = begin; n < end; ++n) keys += cmd(ED_RIGHTCHAR);
        return keys + cmd(ED_MARKBLOCKEND);
    }

    TPtr<CFormWindow> form;
    // Points to the field inside form, so it has to be fetched again whenever another form is
    // opened.
    CWTextBox* box = nullptr;
};

TEST_F(TextBox, TypingAndTheCommands) {
    const std::string e = "\xC3\xA9";
    // One row: the value set beforehand, the keys typed into it, and the value, caret and mark
    // expected afterwards.
    struct Case {
        const char* name;
        std::string value;
        std::string keys;
        std::string result;
        // Counted in bytes: typing the two-byte character after the "a" of "ab" moves the caret
        // from 1 to 3.
        int32_t caret;
        // Also bytes, with the end exclusive. -1, -1 stands for no mark, while two equal numbers
        // are an empty mark that has been begun, as the 3, 3 after a second ED_MARKBLOCKBEGIN.
        int32_t markBegin, markEnd;
    };
    // Two rules are easy to miss in the rows. A paste marks what it put in but leaves the caret
    // where it was: pasting "bcd" at 6 gives the mark 6 to 9 and the caret 6. Pasting "ab" over
    // the mark 3 to 6 of "abcdef" even leaves the caret at 6 behind a value of five bytes.
    const Case cases[] = {
        {"typing inserts at the caret", "abc", to(1) + "XY", "aXYbc", 3, -1, -1},
        {"overWrite replaces", "abc", to(0) + cmd(ED_OVERWRITE) + "XY", "XYc", 2, -1, -1},
        {"overWrite twice inserts again", "abc",
         to(0) + cmd(ED_OVERWRITE) + cmd(ED_OVERWRITE) + "X", "Xabc", 1, -1, -1},
        {"firstInLine", "abc", to(2) + cmd(ED_FIRSTINLINE) + "X", "Xabc", 1, -1, -1},
        {"lastInLine", "abc", to(0) + cmd(ED_LASTINLINE) + "X", "abcX", 4, -1, -1},
        {"leftWord stops after the underscore", "a_b", to(3) + cmd(ED_LEFTWORD), "a_b", 2, -1, -1},
        {"leftWord over separators first", "ab, cd", to(4) + cmd(ED_LEFTWORD), "ab, cd", 0, -1, -1},
        {"rightWord takes the underscore", "a_b", to(0) + cmd(ED_RIGHTWORD), "a_b", 3, -1, -1},
        {"rightWord stops on the next word", "ab, cd", to(0) + cmd(ED_RIGHTWORD), "ab, cd", 4, -1,
         -1},
        {"leftChar", "abc", to(3) + cmd(ED_LEFTCHAR), "abc", 2, -1, -1},
        {"leftChar at the start", "abc", to(0) + cmd(ED_LEFTCHAR), "abc", 0, -1, -1},
        {"rightChar stops at the end", "ab", to(2) + cmd(ED_RIGHTCHAR), "ab", 2, -1, -1},
        {"a move drops a mark", "abcdef", mark(1, 3) + cmd(ED_LEFTCHAR), "abcdef", 2, -1, -1},
        {"markBlockBegin and markBlockEnd", "abcdef", mark(1, 4), "abcdef", 4, 1, 4},
        {"markBlockBegin after the end", "abcdef", mark(1, 3) + cmd(ED_MARKBLOCKBEGIN), "abcdef", 3,
         3, 3},
        {"jumpBlockBegin", "abcdef", mark(1, 4) + cmd(ED_JUMPBLOCKBEGIN), "abcdef", 1, 1, 4},
        {"jumpBlockEnd", "abcdef", mark(1, 4) + cmd(ED_JUMPBLOCKBEGIN) + cmd(ED_JUMPBLOCKEND),
         "abcdef", 4, 1, 4},
        {"copyBlock and pasteBlock", "abcdef",
         mark(1, 4) + cmd(ED_COPYBLOCK) + cmd(ED_LASTINLINE) + cmd(ED_PASTEBLOCK), "abcdefbcd", 6,
         6, 9},
        {"pasteBlock over the mark", "abcdef",
         mark(0, 2) + cmd(ED_COPYBLOCK) + mark(3, 6) + cmd(ED_PASTEBLOCK), "abcab", 6, 3, 5},
        {"deleteBlock", "abcdef", mark(1, 4) + cmd(ED_DELETEBLOCK), "aef", 1, -1, -1},
        {"deleteRestOfLine", "abcdef", to(2) + cmd(ED_DELETERESTOFLINE), "ab", 2, -1, -1},
        {"deleteRestOfLine keeps the mark's last character", "abcdef",
         mark(1, 3) + cmd(ED_DELETERESTOFLINE), "abc", 3, 1, 3},
        {"deleteWord takes the spaces behind", "one two", to(0) + cmd(ED_DELETEWORD), "two", 0, -1,
         -1},
        {"deleteWord on a separator", ",a", to(0) + cmd(ED_DELETEWORD), "a", 0, -1, -1},
        {"backSpace", "abc", to(3) + cmd(ED_BACKSPACE), "ab", 2, -1, -1},
        {"backSpace at the start deletes nothing", "abc", to(0) + cmd(ED_BACKSPACE), "abc", 0, -1,
         -1},
        {"backSpace in the mark removes it", "abcdef", mark(1, 4) + cmd(ED_BACKSPACE), "aef", 1, -1,
         -1},
        {"deleteChar", "abc", to(0) + cmd(ED_DELETECHAR), "bc", 0, -1, -1},
        {"deleteChar at the end", "abc", to(3) + cmd(ED_DELETECHAR), "abc", 3, -1, -1},
        {"typing over the mark replaces it", "abcdef", mark(1, 4) + "X", "aXef", 2, -1, -1},
        {"a character beyond ASCII", "ab", to(1) + e, "a" + e + "b", 3, -1, -1},
        {"moves step over whole characters", e + e, to(2) + cmd(ED_LEFTCHAR) + "X", e + "X" + e, 3,
         -1, -1},
        {"backSpace removes a whole character", "a" + e, to(2) + cmd(ED_BACKSPACE), "a", 1, -1, -1},
        {"deleteChar removes a whole character", e + "a", to(0) + cmd(ED_DELETECHAR), "a", 0, -1,
         -1},
        {"overwrite replaces a whole character", e + "a",
         to(0) + cmd(ED_OVERWRITE) + "X" + cmd(ED_OVERWRITE), "Xa", 1, -1, -1},
        {"bytes that are no command do nothing", "abc", to(1) + cmd(ED_UNDODAMAGE) + "\x01", "abc",
         1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No mark, insert mode, the caret at the start.
        box->SetAttribute("value", "x");
        // A row can end with a mark begun but not ended. Selecting everything replaces it with a
        // complete mark, which the move on the next line then drops.
        custom(box, evtWidgetSelectAll);
        type(box, cmd(ED_FIRSTINLINE));
        // The command is a toggle, so it is sent only when a former row left overwriting on; sent
        // blindly it would switch the mode on.
        if (box->Overwrite()) type(box, cmd(ED_OVERWRITE));
        box->SetAttribute("value", c.value.c_str());
        // The keys go in as one string, so a row can mix commands and plain characters.
        type(box, c.keys);
        EXPECT_EQ(value(), c.result);
        EXPECT_EQ(box->GetCaretChar(), c.caret);
        EXPECT_EQ(box->GetMarkBegin(), c.markBegin);
        EXPECT_EQ(box->GetMarkEnd(), c.markEnd);
        // No row may leave the start of a key sequence waiting, or it would swallow the first keys
        // of the next row.
        EXPECT_STREQ(box->PendingKeys(), "");
    }
}

TEST_F(TextBox, ACaretPastTheEndPadsWithBlanks) {
    box->SetAttribute("value", "abcdef");
    type(box, cmd(ED_LASTINLINE));
    // A script shortens the value behind the caret.
    box->SetAttribute("value", "ab");
    // Setting the value left the caret at 6. Typing there first fills bytes 2 to 5 with four
    // blanks, then puts the X at 6 and moves the caret to 7.
    type(box, "X");
    EXPECT_EQ(value(), "ab    X");
    EXPECT_EQ(box->GetCaretChar(), 7);
}

// The question speaks of the form, which may lie under another window when the program ends:
// the form comes up before it asks.
TEST_F(TextBox, TheClosingQuestionRaisesTheFormFirst) {
    form = open("<xul:textbox id=\"t\" width=\"200\" edge=\"sunken\"/>");
    box = widget<CWTextBox>(form, "t");
    form->SetKeyFocus(box);
    // Without typing the form would close at once and there would be no question to raise it for.
    type(box, "ann");
    TPtr<CWindow> over = new CWindow(app, new CRect(0, 0, 400, 300), WDW_POPUP, "over");
    ASSERT_TRUE(over->Open());
    over->Activate();
    // Makes sure the other window really is in front; otherwise the check after Close would hold
    // even if the form were never raised.
    ASSERT_EQ(gui::GetActiveWindow(), over->GetWindowPtr());
    // The queued No answers the question without a real dialog and keeps the form open, so its
    // window can still be compared.
    gui::QueueMessageBoxAnswer(gui::IDNO);
    form->Close();
    EXPECT_TRUE(form->IsOpen());
    EXPECT_EQ(gui::GetActiveWindow(), form->GetWindowPtr());
    over->Close();
    app->RemoveChild(over);
}

// Closing a form (File, Close or its close box) or Escape, while a field holds typing that
// GetData has not taken, asks first: No keeps the form and what was typed, Yes closes it. A
// form without typing, or whose typing GetData took, closes at once.
TEST_F(TextBox, ClosingAFormWithTypingAsksFirst) {
    // Whether a box took the answer queued for it.
    const auto asked = [] {
        // A probe box shows whether the queue is empty. If the close asked, the queued Yes or No
        // is gone and the probe returns IDOK; if not, the probe takes that leftover answer, which
        // is not IDOK. Clearing afterwards keeps one step's answer out of the next.
        const bool taken = gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL) == gui::IDOK;
        gui::ClearMessageBoxAnswers();
        return taken;
    };
    const struct {
        const char* name;
        std::function<void(CFormWindow&)> close;
    } ways[] = {
        {"Close", [](CFormWindow& window) { window.Close(); }},
        {"Escape",
         [](CFormWindow& window) {
             // Escape is sent to the form window itself as a command key, so this way does not
             // depend on which field has the focus.
             CEvent::Send(&window, &window, 0, WDE_CMDKEY, nullptr, 0, 0, WDE_ESCAPE, 0, 0,
                          TPtr<CRect>(new CRect(0, 0, 0, 0)));
         }},
    };
    // Opens a new form for each situation, since the one before may be closed, and types into it.
    // It sets the fixture's form and box, which value() relies on.
    const auto fresh = [&](const char* typed) {
        form = open("<xul:textbox id=\"t\" width=\"200\" edge=\"sunken\"/>");
        box = widget<CWTextBox>(form, "t");
        form->SetKeyFocus(box);
        type(box, typed);
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fresh("");
        // No is queued although no question is expected: if one came up, it would take the No and
        // the form would stay open.
        gui::QueueMessageBoxAnswer(gui::IDNO);
        way.close(*form);
        EXPECT_FALSE(form->IsOpen());
        EXPECT_FALSE(asked());

        fresh("ann");
        gui::QueueMessageBoxAnswer(gui::IDNO);
        way.close(*form);
        EXPECT_TRUE(asked());
        EXPECT_TRUE(form->IsOpen());
        EXPECT_EQ(value(), "ann");
        // The same form is closed a second time. The No before left both the form and its untaken
        // typing in place, so the question comes again.
        gui::QueueMessageBoxAnswer(gui::IDYES);
        way.close(*form);
        EXPECT_TRUE(asked());
        EXPECT_FALSE(form->IsOpen());

        fresh("bob");
        // Takes the typing, after which the form has nothing left to ask about, even though the
        // field still holds "bob".
        form->GetData();
        gui::QueueMessageBoxAnswer(gui::IDNO);
        way.close(*form);
        EXPECT_FALSE(asked());
        EXPECT_FALSE(form->IsOpen());
    }
}

// A form closed again while it asks whether to drop what was typed asks nothing more: the one
// answer decides, Yes closing the form, No keeping it with the typing.
TEST_F(TextBox, AFormClosedAgainWhileItAsksLeavesItToTheAnswer) {
    const struct {
        const char* name;
        uint32_t answer;
        bool closes;
    } cases[] = {{"No", WDE_NO, false}, {"Yes", WDE_YES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form = open("<xul:textbox id=\"t\" width=\"200\" edge=\"sunken\"/>");
        box = widget<CWTextBox>(form, "t");
        form->SetKeyFocus(box);
        type(box, "ann");
        // Starts as true so that the test fails if the watcher below never runs.
        bool askedAgain = true;
        // Runs while the first question is open. It closes the form a second time, checks with a
        // probe box whether that asked again, and then gives the open question the answer of this
        // case.
        TPtr<DialogWatch> during = new DialogWatch([&] {
            // From here on message boxes take queued answers again. The first question is already
            // open as a real dialog, but the second close and the probe must not open another and
            // wait.
            gui::test::RunDialogsForReal(false);
            // A second question would take the answer that closes the form.
            gui::QueueMessageBoxAnswer(gui::IDYES);
            form->Close();
            askedAgain = gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL) == gui::IDOK;
            gui::ClearMessageBoxAnswers();
            // The open question is found among the application's children and gets its answer as
            // an event, as if its button had been pressed. This lets the outer Close go on.
            for (CItem* child = app->HeadRaw(); child; child = child->NextRaw()) {
                auto* asking = tlAs<CMessageBox>(child);
                if (asking && asking->IsOpen()) CEvent::Send(asking, nullptr, c.answer, nullptr, 0);
            }
        });
        // Posted, not sent, and before the Close: the event has to wait in the queue until the
        // question's own loop delivers it, because Close does not return before the question is
        // answered.
        CEvent::Post(during, nullptr, WDE_OPEN, nullptr, 0);
        gui::test::RunDialogsForReal(true);
        form->Close();
        gui::test::RunDialogsForReal(false);
        EXPECT_FALSE(askedAgain);
        EXPECT_EQ(form->IsOpen(), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(value(), "ann");
        }
        // In the No case the form is still open with its typing. Taking the data first lets the
        // last Close go through without a question.
        form->GetData();
        form->Close();
    }
}

TEST_F(TextBox, AFullValueRefusesAKeyWithABeep) {
    const std::string full(CWTextBox::kLongestValue, 'a');
    box->SetAttribute("value", full.c_str());
    type(box, cmd(ED_LASTINLINE));
    // The counter runs on over the whole program, so the checks compare with its value at this
    // point.
    const uint64_t beeps = gui::test::Beeps();
    type(box, "b");
    EXPECT_EQ(gui::test::Beeps(), beeps + 1);
    EXPECT_EQ(value(), full);
    // One byte less takes a key, but no character of two bytes.
    box->SetAttribute("value", full.substr(1).c_str());
    // The limit counts bytes. With one byte free, the two-byte character is refused whole instead
    // of being cut in half, and the "b" after it still fits.
    type(box, cmd(ED_LASTINLINE) + "\xC3\xA9");
    EXPECT_EQ(gui::test::Beeps(), beeps + 2);
    type(box, "b");
    EXPECT_EQ(value(), full.substr(1) + "b");
    // A paste past the limit is refused the same way.
    box->SetAttribute("value", full.substr(3).c_str());
    // Three bytes are free. Four are refused as a whole, with nothing of them put in, while the
    // three further down fill the value exactly to its limit.
    system->Clipboard()->PutClipboard("1234");
    custom(box, evtWidgetPaste);
    EXPECT_EQ(gui::test::Beeps(), beeps + 3);
    EXPECT_EQ(value(), full.substr(3));
    system->Clipboard()->PutClipboard("123");
    custom(box, evtWidgetPaste);
    EXPECT_EQ(value().size(), size_t(CWTextBox::kLongestValue));
}

TEST_F(TextBox, AValueOfAnyLengthIsShownAndEdited) {
    const std::string longer(5000, 'x');
    box->SetAttribute("value", longer.c_str());
    // Leaves the caret before the last character, so that ED_DELETECHAR further down has one to
    // remove.
    type(box, cmd(ED_LASTINLINE) + cmd(ED_LEFTCHAR));
    form->Invalidate(TPtr<CRect>(), true);
    // The form is painted here, before the first shown character is read.
    pump();
    EXPECT_GT(box->GetFirstChar(), 4000);
    type(box, cmd(ED_DELETECHAR));
    EXPECT_EQ(value().size(), longer.size() - 1);
    // A mark reaching far past 1,024 characters is drawn too.
    custom(box, evtWidgetSelectAll);
    // The value is one shorter than the original string by now, so the mark ends at 4999.
    EXPECT_EQ(box->GetMarkEnd(), int32_t(longer.size()) - 1);
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    const gui::test::Pixels shot = gui::test::ReadWindow(form->GetWindowPtr());
    EXPECT_EQ(shot.ColorAt(box->Left() + 10, box->Top() + 4), gui::RGB(192, 192, 192));
}

TEST_F(TextBox, AVariableValueEditsTheVariable) {
    // A variable store of the test's own, so that "v" has no other source.
    system->Variables(new CVars);
    system->Variables()->Variable("v", "abc");
    box->SetAttribute("value", "$v");
    type(box, cmd(ED_LASTINLINE) + "d");
    TPtr<CVar> variable = system->Variables()->Variable("v");
    ASSERT_TRUE(variable && variable->Value());
    // The edit goes through the reference into the variable, while the attribute keeps "$v". Were
    // the attribute overwritten with the text, the binding would be lost.
    EXPECT_EQ(CWidget::resolveVar("$v"), "abcd");
    EXPECT_STREQ(box->GetAttributePtr("value"), "$v");
    // The widget's text, which a bound data node reads, follows too.
    EXPECT_EQ(box->GetTextValue().value_or(""), "abcd");
}

TEST_F(TextBox, TheCustomEventsEditTheMark) {
    box->SetAttribute("value", "one two");
    system->Clipboard()->PutClipboard("before");
    custom(box, evtWidgetSelectAll);
    EXPECT_EQ(box->GetMarkBegin(), 0);
    EXPECT_EQ(box->GetMarkEnd(), 7);
    custom(box, evtWidgetCopy);
    EXPECT_EQ(clipboard(), "one two");
    // Marks "one " with its blank, so the cut leaves "two".
    type(box, mark(0, 4));
    custom(box, evtWidgetCut);
    EXPECT_EQ(value(), "two");
    EXPECT_EQ(clipboard(), "one ");
    EXPECT_EQ(box->GetMarkBegin(), -1);
    // Two lines on the clipboard: the first goes in at the caret and is marked.
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("AB", atTail);
    lines->StrInsert("CD", atTail);
    system->Clipboard()->PutClipboard(lines);
    // Between the "t" and the "wo": with "AB" put in, the value is "tABwo" and the mark runs from
    // 1 to 3. The delete event then removes just that mark and gives "two" back.
    type(box, to(1));
    custom(box, evtWidgetPaste);
    EXPECT_EQ(value(), "tABwo");
    EXPECT_EQ(box->GetMarkBegin(), 1);
    EXPECT_EQ(box->GetMarkEnd(), 3);
    custom(box, evtWidgetDelete);
    EXPECT_EQ(value(), "two");
    EXPECT_EQ(box->GetMarkBegin(), -1);
    // Unlike the delete event, this needs no mark: none is left here, and the whole value goes.
    box->onEditClear(nullptr);
    EXPECT_EQ(value(), "");
    EXPECT_EQ(box->GetCaretChar(), 0);
}

TEST_F(TextBox, ADoubleClickMarksAllAndAgainUnmarks) {
    box->SetAttribute("value", "abc");
    type(box, to(1));
    // The second argument is the number of clicks. The first double click marks 0 to 3 and moves
    // the caret from 1 to the end; the next one finds the mark and drops it.
    click(box, 2);
    EXPECT_EQ(box->GetMarkBegin(), 0);
    EXPECT_EQ(box->GetMarkEnd(), 3);
    EXPECT_EQ(box->GetCaretChar(), 3);
    click(box, 2);
    EXPECT_EQ(box->GetMarkBegin(), -1);
    EXPECT_EQ(box->GetMarkEnd(), -1);
    // A single click marks nothing.
    click(box, 1);
    EXPECT_EQ(box->GetMarkBegin(), -1);
}

// What a password field shows is what a plain field shows of as many stars, and its text
// stays off the clipboard; pasting into it still works.
TEST_F(TextBox, APasswordFieldShowsStarsAndRefusesCopy) {
    auto* secret = widget<CWTextBox>(form, "p");
    ASSERT_TRUE(secret);
    // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
    // of "cret" is one.
    secret->SetAttribute("value",
                         "s\xC3\xA9"
                         "cret");
    // Six stars for six characters. The secret has seven bytes, so one star per byte would show up
    // as a difference.
    box->SetAttribute("value", "******");
    // With the focus in neither field, no caret can make the two pictures differ.
    form->SetKeyFocus(nullptr);
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    const gui::test::Pixels shot = gui::test::ReadWindow(form->GetWindowPtr());
    edgestest::keep(shot, "textbox_password");
    ASSERT_GT(shot.width, 0);
    int32_t differing = 0;
    int32_t inked = 0;
    for (int32_t y = 0; y < box->High(); ++y) {
        for (int32_t x = 0; x < box->Wide(); ++x) {
            const auto plain = shot.ColorAt(box->Left() + x, box->Top() + y);
            const auto hidden = shot.ColorAt(secret->Left() + x, secret->Top() + y);
            if (plain != hidden) ++differing;
            // Compares with a pixel near the right end of the same row, where the short text does
            // not reach. The count guards against two blank fields passing as equal.
            if (plain != shot.ColorAt(box->Left() + box->Wide() - 4, box->Top() + y)) ++inked;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 20);
    form->SetKeyFocus(secret);
    system->Clipboard()->PutClipboard("before");
    custom(secret, evtWidgetSelectAll);
    const uint64_t beeps = gui::test::Beeps();
    custom(secret, evtWidgetCopy);
    custom(secret, evtWidgetCut);
    type(secret, cmd(ED_COPYBLOCK));
    // One beep each for the copy event, the cut event and the copy command. The cut must also
    // leave the value alone, since its text would otherwise be lost.
    EXPECT_EQ(gui::test::Beeps(), beeps + 3);
    EXPECT_EQ(clipboard(), "before");
    EXPECT_STREQ(secret->GetAttributePtr("value"),
                 "s\xC3\xA9"
                 "cret");
    // The refused cut left everything marked, so the paste replaces the whole secret.
    custom(secret, evtWidgetPaste);
    EXPECT_STREQ(secret->GetAttributePtr("value"), "before");
}

TEST_F(TextBox, KeysNeedTheFocusAndOneCharacter) {
    box->SetAttribute("value", "ab");
    type(box, to(2));
    // Identifiers that are no single key: words, two characters, broken UTF-8.
    for (const char* junk : {"Enter", "xy", "\xC3", "\xC3\xA9z", ""}) keyDown(box, junk);
    EXPECT_EQ(value(), "ab");
    form->SetKeyFocus(nullptr);
    type(box, "c");
    EXPECT_EQ(value(), "ab");
    // A text box that is not editable takes no keys.
    box->SetAttribute("editable", "false");
    box->ValidateForm();
    // The focus was taken away above and is given back here, so that a refused key is due to the
    // field not being editable and not to a missing focus.
    form->SetKeyFocus(box);
    type(box, "c");
    EXPECT_EQ(value(), "ab");
}

TEST_F(TextBox, AKeySequenceWaitsForItsLastKey) {
    TPtr<CTranslate> translator = app->Translator();
    // A sequence of two keys: Ctrl with K, then B.
    ASSERT_TRUE(translator->AssignKeys("^,K,B", "firstInLine"));
    box->SetAttribute("value", "ab");
    type(box, to(2));
    keyDown(box, "k", "Ctrl");
    // The waiting keys are held as a modifier byte, \x02 for Ctrl, followed by the key as a
    // capital, though "k" was pressed.
    EXPECT_STREQ(box->PendingKeys(), "\x02K");
    keyDown(box, "b");
    EXPECT_STREQ(box->PendingKeys(), "");
    // The last key ran the command, moving the caret from 2 to 0, and was not typed as a "b".
    EXPECT_EQ(box->GetCaretChar(), 0);
    // Shift alone gives no modifier byte: a capital is typed.
    keyDown(box, "Q", "Shift");
    EXPECT_EQ(value(), "Qab");
}

TEST_F(TextBox, EveryKeyNotifiesTheParent) {
    int32_t notices = 0;
    // Counts the events it receives in the caller's variable. It holds a reference to a local, so
    // it has to be taken off the parent before the test returns.
    class Counter : public CItem {
    public:
        explicit Counter(int32_t& n) : n_(n) {}
        void HandleEvent(CAtom*) override { ++n_; }

    private:
        int32_t& n_;
    };
    TPtr<CItem> counter = new Counter(notices);
    CNode* parent = box->ParentPtr();
    ASSERT_TRUE(parent);
    parent->AddEventListener(evtWidgetNotify, counter, false);
    // Three keys, three notices: the caret move counts too, although it leaves the value as it is.
    type(box, "ab" + cmd(ED_LEFTCHAR));
    parent->RemoveEventListener(evtWidgetNotify, counter, false);
    EXPECT_EQ(notices, 3);
}

}  // namespace textbox_test

// The text window's mouse with injected input and the test clock: clicks, marking by characters
// and by words, edge scrolling, double clicks, the timer and the capture, and drag and drop
// within a window, between two windows and from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/input.h"
#include "tests/window/editing/textfix.h"
#include "window/editing/commands.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"

namespace textmouse_test {

using textfix::linesOf;
using textfix::listOf;
using textfix::Text;
using textfix::TextFixture;
using Mark = Text::Mark;

// Injected presses, moves and releases run through a live text window, and the tests read back its
// caret, mark, top line, list, timers and painted pixels. A line and a column go through at, which
// gives a client point; press, dragTo and release act on it. Lines count from 1 and columns from
// 0, so a mark's end column stands after its last character. The plain mouse tests come first. The
// drag tests turn mouse dragging on and either play a whole gesture or hand a self-made CDragInfo
// straight to Dragging.
class TextMouse : public TextFixture {};

TEST_F(TextMouse, AClickPlacesTheCaretAndTellsTheOwner) {
    make({"alpha beta", "gamma delta"});
    ASSERT_EQ(text->lineHigh(), 10);
    press(at(2, 3));
    // The timer and the mouse focus belong to the time between press and release, so they are
    // checked here while the button is still down, and again after the release, when both must be
    // gone.
    EXPECT_NE(text->timer(), nullptr);
    EXPECT_EQ(app->GetMouseFocus(), text.Ptr());
    release();
    EXPECT_EQ(text->Where()->X(), 3);
    EXPECT_EQ(text->Where()->Y(), 2);
    EXPECT_FALSE(text->MarkSelected());
    const textfix::Seen* seen = owner->find(WDE_NLMBUP);
    ASSERT_TRUE(seen);
    // The owner's event carries the wrapped text object, not the window, as its first data
    // pointer.
    EXPECT_EQ(seen->data1, text->WrapText().Ptr());
    EXPECT_EQ(text->timer(), nullptr);
    EXPECT_EQ(mouseTimers(), 0);
    EXPECT_NE(app->GetMouseFocus(), text.Ptr());
}

// A mark is stored with its earlier end first, whichever way the pointer went: a press at column 8
// dragged to 3 gives 3 to 8. By words, both ends grow to whole words. A press at 13 in "gamma" (11
// to 16) dragged to 7 in "beta" (6 to 10) gives 6 to 16. In the last case the pointer returns to
// the anchor word "beta", and the end stays at 16 instead of shrinking to 10.
TEST_F(TextMouse, MarkingJoinsTheAnchorAndThePointer) {
    struct Case {
        const char* name;
        bool byWord;
        int32_t line, column;  // the press
        std::vector<std::pair<int32_t, int32_t>> moves;
        Mark mark;
    };
    // Line 1 "alpha beta gamma", line 2 "delta epsilon".
    const Case cases[] = {
        {"characters to the right", false, 1, 2, {{1, 8}}, {1, 2, 1, 8}},
        {"characters to the left", false, 1, 8, {{1, 3}}, {1, 3, 1, 8}},
        {"characters down a line", false, 1, 7, {{2, 4}}, {1, 7, 2, 4}},
        {"characters up a line", false, 2, 4, {{1, 7}}, {1, 7, 2, 4}},
        {"words to the right", true, 1, 2, {{1, 13}}, {1, 0, 1, 16}},
        {"words to the left", true, 1, 13, {{1, 7}}, {1, 6, 1, 16}},
        {"words down a line", true, 1, 8, {{2, 2}}, {1, 6, 2, 5}},
        {"back inside the anchor word keeps the mark",
         true,
         1,
         7,
         {{1, 13}, {1, 8}},
         {1, 6, 1, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"alpha beta gamma", "delta epsilon"});
        // CmMarkType takes no mode, so it is called only when the window's present mode differs
        // from the case's.
        if (text->byWord() != c.byWord) text->CmMarkType();
        press(at(c.line, c.column));
        for (const auto& [line, column] : c.moves) dragTo(at(line, column));
        release();
        EXPECT_EQ(text->mark(), c.mark);
        // While an earlier window is kept, a further make leaves text on the first one, which the
        // drag between two windows relies on. A loop must therefore drop its window and reset text
        // before the next case.
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

// The mark shows in the mark colours from the press column to the pointer column.
TEST_F(TextMouse, TheMouseMarkIsPaintedInTheMarkColours) {
    make({"alpha beta gamma", "delta epsilon"});
    press(at(1, 2));
    dragTo(at(2, 5));
    release();
    const gui::test::Pixels p = shot("text_mousemark");
    const std::string first = "alpha beta gamma";
    // The mark starts after the two letters "al", so its left edge is the margin plus their width.
    const int32_t from = CTextWindow::kMargin + lineFont->GetTextWide(first.c_str(), 2);
    EXPECT_EQ(spanOf(p, 1, kMarkBack).first, from);
    EXPECT_EQ(spanOf(p, 2, kMarkBack).first, CTextWindow::kMargin);
    // The span's second value is the last marked pixel itself, hence the 1 taken off the width of
    // "delta".
    EXPECT_EQ(spanOf(p, 2, kMarkBack).second,
              CTextWindow::kMargin + lineFont->GetTextWide("delta", 5) - 1);
}

// A hand that shakes by 2 pixels across and 1 down during a click must not leave a mark.
TEST_F(TextMouse, APressAndReleaseWithoutMovingMarksNothing) {
    make({"alpha beta"});
    press(at(1, 2));
    TPtr<CPoint> nearby = at(1, 2);
    nearby->SetPoint(nearby->X() + 2, nearby->Y() + 1);
    dragTo(nearby);
    release();
    EXPECT_FALSE(text->MarkSelected());
}

TEST_F(TextMouse, AMarkEndingAtAWordsEndHighlightsIt) {
    make({"abc xabc abc"});
    press(at(1, 4));
    dragTo(at(1, 8));
    release();
    EXPECT_EQ(text->GetHiliteWord(), "xabc");
    // Column 5 lies inside the mark just made from 4 to 8, and a press inside a mark does not
    // begin a new one. This click removes the old mark first. The next one, 5 to 7, covers only
    // "ab" within "xabc", so no word is highlighted.
    press(at(1, 4));
    release();
    press(at(1, 5));
    dragTo(at(1, 7));
    release();
    EXPECT_EQ(text->GetHiliteWord(), "");
}

TEST_F(TextMouse, HoldingThePointerInABandScrollsALinePerTick) {
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
    make(lines);
    text->scroll(40);
    ASSERT_EQ(text->top(), 41);
    struct Case {
        const char* name;
        int32_t y;
        int32_t step;
    };
    const Case cases[] = {{"bottom band", text->high() - 3, 1}, {"top band", 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view has moved since the previous case, so the new press could fall into that case's
        // mark and would then not start marking.
        text->ClearMark();
        press(at(text->top() + 4, 2));
        dragTo(new CPoint(20, c.y));
        for (int32_t n = 1; n <= 3; ++n) {
            // The top line is read afresh before each tick while the pointer rests, so the step
            // measured comes from the timer and not from a mouse move.
            const int32_t before = text->top();
            tick();
            EXPECT_EQ(text->top(), before + c.step);
        }
        release();
    }
}

TEST_F(TextMouse, ADoubleClickMarksTheIdentifierAndFindsItAgain) {
    make({"call my_name2(x);", "other", "x = my_name2 + 1;"});
    TPtr<CPoint> s = screen(at(1, 8));
    gui::test::DoubleClick(s->X(), s->Y());
    pump();
    // The underscore and the digit count as part of the identifier, the bracket does not: "call "
    // takes columns 0 to 4, and the eight characters of "my_name2" end at 13.
    EXPECT_EQ(text->mark(), (Mark{1, 5, 1, 13}));
    EXPECT_EQ(text->GetHiliteWord(), "my_name2");
    EXPECT_TRUE(owner->find(WDE_NDBLCLK));
    const gui::test::Pixels p = shot("text_doubleclick");
    EXPECT_EQ(spanOf(p, 1, kMarkBack).first,
              CTextWindow::kMargin + lineFont->GetTextWide("call ", 5));
    // It became the find argument: finding again goes to the next one.
    text->Edit(char(ED_REPEATFIND));
    EXPECT_EQ(text->Where()->Y(), 3);
}

// A release lost while the mouse was held leaves the timer running: a new press takes its
// place, and closing the window ends it and gives the mouse back.
TEST_F(TextMouse, TheMouseTimerNeverOutlivesItsPressOrTheWindow) {
    make({"alpha beta"});
    CReceiver* before = app->GetMouseFocus();
    press(at(1, 1));
    ASSERT_EQ(mouseTimers(), 1);
    TPtr<CPoint> again = screen(at(1, 3));
    // A second press sent straight to the window, with no release before it, stands for the lost
    // release. The rectangle carries the pointer's screen position in its first two values.
    CEvent::Send(text.Ptr(), text.Ptr(), 0, WDE_LMBDOWN, nullptr, 0, 0, 0, 0, 0,
                 TPtr<CRect>(new CRect(again->X(), again->Y(), 0, 0)));
    EXPECT_EQ(mouseTimers(), 1);
    EXPECT_EQ(app->GetMouseFocus(), text.Ptr());
    text->Close();
    EXPECT_EQ(mouseTimers(), 0);
    // At the second press the window itself already held the mouse. The focus must still return to
    // the receiver from before the first press.
    EXPECT_EQ(app->GetMouseFocus(), before);
    // The injected button is still down after the window has closed. Letting it go and running one
    // more tick shows that neither reaches for the closed window.
    gui::InputButton(gui::Button::Left, false);
    tick();
}

// Drags run through the application's drag machine: a press inside the mark arms it, the
// pointer moving more than 7 pixels starts it, the release drops.
class TextDrags : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        usePrefs(true);
    }
    void TearDown() override {
        // A failed assertion can leave a test with Ctrl still down, which would turn the next
        // test's move into a copy.
        gui::KeyUp(gui::VK_CONTROL);
        TextFixture::TearDown();
    }

    // From a client point of the source to a client point of the target window.
    void dragAndDrop(TPtr<CPoint> from, TPtr<CPoint> to, Text* target = nullptr) {
        press(from);
        for (int32_t n = 0; n < 3; ++n) {
            // The same point is sent three times, with the clock and the queue run in between, so
            // that the drag can start and reach its target before the release drops.
            moveTo(to, target);
            clock.Advance(60);
            pump();
        }
        release();
    }
};

TEST_F(TextDrags, ADragWithinTheWindowMovesAndWithCtrlCopies) {
    struct Case {
        const char* name;
        bool ctrl;
        std::vector<std::string> lines;
    };
    // "one " is marked and dropped at column 8, before "three". A move also takes the four marked
    // characters away in front of that place, so the text lands at column 4 of what is left. A
    // copy leaves them, and it lands at 8.
    const Case cases[] = {
        {"move", false, {"two one three", "four"}},
        {"copy", true, {"one two one three", "four"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"one two three", "four"});
        text->markTo(1, 0, 1, 4);
        if (c.ctrl) gui::KeyDown(gui::VK_CONTROL);
        dragAndDrop(at(1, 1), at(1, 8));
        gui::KeyUp(gui::VK_CONTROL);
        EXPECT_EQ(linesOf(text->GetList()), c.lines);
        EXPECT_TRUE(text->IsDirty());
        keep(shown(text.Ptr()), (std::string("text_drag_") + c.name).c_str());
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

TEST_F(TextDrags, ADropInsideTheMarkIsRefused) {
    make({"one two three"});
    text->markTo(1, 0, 1, 8);
    // The first string of the list is a tag and the text follows it. Calling Dragging by hand lets
    // the hover and the drop be checked separately, as each has to refuse a point inside the mark,
    // here column 5 of 0 to 8.
    TPtr<CDragInfo> info = new CDragInfo(text.Ptr(), listOf({"T", "one "}), aDropTarget::dropKind,
                                         false, dsBegin, TPtr<CImage>(), "one", lineFont, 0);
    info->SetPoint(screen(at(1, 5)));
    ASSERT_TRUE(info->GetCursor()->BeginDrag(info->GetPoint()));
    info->SetTarget(text.Ptr());
    EXPECT_FALSE(text->Dragging(info, dsOver));
    EXPECT_EQ(System::GetAppCursor(), 4);
    info->GetCursor()->EndDrag();
    EXPECT_FALSE(text->Dragging(info, dsDrop));
    EXPECT_EQ(linesOf(text->GetList()), (std::vector<std::string>{"one two three"}));
}

TEST_F(TextDrags, ADragIntoASecondWindowCopiesTheMarkedText) {
    make({"alpha beta"}, 150, 100, 0);
    Text* second = make({"one", "two"}, 150, 100, 200);
    text->markTo(1, 6, 1, 10);
    dragAndDrop(at(1, 7), at(2, 3, second), second);
    // Without Ctrl a drag to another window still copies, unlike one within a window. "beta" goes
    // in at the end of "two", and the target marks the new text, columns 3 to 7, while the source
    // keeps its own mark.
    EXPECT_EQ(linesOf(second->GetList()), (std::vector<std::string>{"one", "twobeta"}));
    EXPECT_EQ(linesOf(text->GetList()), (std::vector<std::string>{"alpha beta"}));
    EXPECT_EQ(second->mark(), (Mark{2, 3, 2, 7}));
    EXPECT_EQ(text->mark(), (Mark{1, 6, 1, 10}));
    keep(shown(owner.Ptr()), "text_drag_between");
}

// Wrapped text is dragged as its raw lines: the display lines would gain breaks.
TEST_F(TextDrags, DragDataHoldsTheRawLines) {
    make({"the quick brown fox jumps over the lazy dog", "end"}, 80);
    text->Wrap(true);
    text->WrapText()->SetWide(80);
    ASSERT_GT(text->WrapText()->GetLineNr(), 2);
    // The mark is set in display lines, so its end is column 3 of the last display line, the end
    // of "end".
    const int32_t last = text->WrapText()->GetLineNr();
    text->markTo(1, 0, last, 3);
    press(at(1, 1));
    // The press inside the mark already makes the drag data, so it can be read before the pointer
    // moves.
    TPtr<CDragInfo> info = app->GetDragInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(
        linesOf(TPtr<CStrList>(static_cast<CStrList*>(info->GetData().Ptr()))),
        (std::vector<std::string>{"T", "the quick brown fox jumps over the lazy dog", "end"}));
    release();
}

// Drops from another program arrive as the layer makes them: a tagged string list.
TEST_F(TextDrags, DropsFromOutside) {
    struct Case {
        const char* name;
        TPtr<CAtom> data;
        bool taken;
        std::vector<std::string> lines;
    };
    const std::string latin1 = "caf\xE9 \xFF\xFE";
    // The first two drops split or extend "abcd" at column 2, and the odd bytes must arrive
    // unchanged. The others hold no text to insert: they are refused, and the line stays as it
    // was.
    const Case cases[] = {
        {"text", listOf({"T", "new", "lines"}), true, {"abnew", "linescd"}},
        {"bytes that are not UTF-8", listOf({"T", latin1}), true, {"ab" + latin1 + "cd"}},
        {"a tag alone", listOf({"T"}), false, {"abcd"}},
        {"data that is no list", new CPoint(1, 2), false, {"abcd"}},
        {"no data", TPtr<CAtom>(), false, {"abcd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"abcd"});
        TPtr<CDragInfo> info = new CDragInfo(dragFromOutside, c.data, aDropTarget::dropKind, false,
                                             dsDrop, TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
        info->SetPoint(screen(at(1, 2)));
        info->SetTarget(text.Ptr());
        EXPECT_EQ(text->Dragging(info, dsDrop), c.taken);
        EXPECT_EQ(linesOf(text->GetList()), c.lines);
        // A drop that changed the text says so in the caption at once.
        EXPECT_EQ(text->GetText().find('*') != std::string::npos, c.taken);
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

TEST_F(TextDrags, WithMouseDragOffAPressInsideTheMarkWaitsForTheRelease) {
    // SetUp has already made preferences with dragging on, so that instance has to go before the
    // other setting is put in place.
    CPreferences::DeleteInstance();
    usePrefs(false);
    make({"one two three"});
    text->markTo(1, 0, 1, 4);
    press(at(1, 1));
    EXPECT_FALSE(app->GetDragInfo());
    // The mark outlasts the press even though no drag can follow; only the release turns the
    // gesture into a click and clears it.
    EXPECT_TRUE(text->MarkSelected());
    release();
    EXPECT_FALSE(text->MarkSelected());
}

}  // namespace textmouse_test

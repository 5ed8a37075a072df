// The editor widget's mouse, headless: the first click only focuses, a click places the caret,
// marking begins once the mouse has left the band around the press and grows on the widget
// timer's ticks, also while the mouse rests below the text, and the release reaches the editor
// wherever it happens.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/editortest.h"

namespace editormouse_test {

using editortest::EditorTest;
using editortest::linesOf;
using editortest::numbered;

TEST_F(EditorTest, TheFirstClickOnlyFocuses) {
    editor->SetList(numbered(5));
    pump();
    moveTo(at(2, 3));
    button(true);
    EXPECT_TRUE(editor->Active());
    button(false);
    EXPECT_EQ(editor->Where()->X(), 0);
    EXPECT_EQ(editor->Where()->Y(), 1);
    EXPECT_EQ(mark(), "none");
    EXPECT_EQ(timers->Number(), 0);
    // The next click places the caret and marks nothing.
    clock.Advance(1000);
    button(true);
    button(false);
    EXPECT_EQ(editor->Where()->X(), 3);
    EXPECT_EQ(editor->Where()->Y(), 3);
    EXPECT_EQ(mark(), "none");
    EXPECT_FALSE(form->GetMouseHolder());
    const int32_t advance = mono->GetTextWide("m", 1);
    EXPECT_EQ(editor->GetCaretPixel()->X(), CWEditor::kMargin + 3 * advance);
    EXPECT_EQ(editor->GetCaretPixel()->Y(), 20);
}

TEST_F(EditorTest, ADragMarksPastTheBandAndGrowsWhileTheMouseRestsBelow) {
    fill(numbered(40));
    moveTo(at(1, 2));
    button(true);
    EXPECT_EQ(form->GetMouseHolder(), editor);
    // Within the band around the press nothing is marked.
    TPtr<CPoint> near = at(1, 2);
    near->Set(near->X() + 7, near->Y() + 3);
    moveTo(near);
    tick();
    EXPECT_EQ(mark(), "none");
    // Past it, the mark runs from the press to the mouse.
    moveTo(at(3, 4));
    tick();
    EXPECT_EQ(mark(), "2,2-4,4");
    // Resting below the text, every tick scrolls a line and the mark follows to the last
    // line shown.
    TPtr<CPoint> below = at(3, 4);
    below->Set(below->X(), below->Y() + 200);
    moveTo(below);
    tick();
    const int32_t top = editor->TopLine();
    for (int32_t n = 0; n < 4; ++n) tick();
    EXPECT_EQ(editor->TopLine(), top + 4);
    int32_t begLine = 0;
    int16_t begCol = 0;
    int32_t endLine = 0;
    int16_t endCol = 0;
    editor->Editor()->GetBlock(begLine, begCol, endLine, endCol);
    EXPECT_EQ(begLine, 2);
    EXPECT_EQ(endLine, editor->TopLine() + 9);
    // Released outside, the release still reaches the editor: the timer stops.
    button(false);
    EXPECT_FALSE(form->GetMouseHolder());
    EXPECT_EQ(timers->Number(), 0);
    const int32_t shown = editor->TopLine();
    tick();
    EXPECT_EQ(editor->TopLine(), shown);
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    edgestest::keep(gui::test::ReadWindow(form->GetWindowPtr()), "editor_dragged");
}

TEST_F(EditorTest, MarkingByWordsTakesWholeWords) {
    fill(linesOf({"alpha beta gamma", "delta"}));
    EXPECT_TRUE(editor->CmMarkType()->MarkByWord());
    moveTo(at(0, 7));
    button(true);
    moveTo(at(0, 13));
    tick();
    EXPECT_EQ(mark(), "1,6-1,16");
    button(false);
    EXPECT_FALSE(editor->CmMarkType()->MarkByWord());
    // A double click marks the word under the mouse and makes it the find argument.
    moveTo(at(1, 2));
    editor->onLMBDblClk(nullptr);
    EXPECT_EQ(mark(), "2,0-2,5");
    EXPECT_EQ(editor->GetHiliteWord(), "delta");
}

// A press in the block starts a drag only when the preference lets the mouse drag text;
// without it the click clears the mark and places the caret.
TEST_F(EditorTest, AClickInTheMarkWithoutMouseDraggingClearsIt) {
    fill(linesOf({"alpha beta", "gamma"}));
    editor->Editor()->SetBlock(1, 0, 1, 5);
    moveTo(at(0, 2));
    button(true);
    EXPECT_FALSE(form->GetMouseHolder());
    button(false);
    EXPECT_EQ(mark(), "none");
    EXPECT_EQ(editor->Where()->X(), 2);
}

}  // namespace editormouse_test

// The editor widget, headless: its lines and the engine, keys and the command cycle, the marked
// text out and in (the search string, cut, copy, paste, drops), saving to a file, and painting
// that comes to rest.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gui/commdlg.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/editortest.h"

namespace editor_test {

using editortest::EditorTest;
using editortest::linesOf;
using editortest::numbered;
using texttest::cmd;
using Lines = std::vector<std::string>;

TEST_F(EditorTest, AFreshEditorHasNoLinesUntilItIsGivenSome) {
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(editor->TopLine(), 1);
    fill(linesOf({"one", "two"}));
    EXPECT_EQ(lines(), (Lines{"one", "two"}));
    EXPECT_FALSE(editor->IsDirty());
    editor->Edit("x");
    EXPECT_EQ(lines(), (Lines{"xone", "two"}));
    EXPECT_TRUE(editor->IsDirty());
    EXPECT_EQ(editor->StatusText(), "* ");
    // A new list brings a new engine and a clean view.
    fill(linesOf({"three"}));
    EXPECT_EQ(editor->Where()->Y(), 1);
    EXPECT_EQ(editor->Where()->X(), 0);
    EXPECT_EQ(mark(), "none");
}

TEST_F(EditorTest, PastingTwoLinesInsertsAndMarksThem) {
    fill(linesOf({"XY"}));
    editor->Edit(char(ED_RIGHTCHAR));
    TPtr<CStrList> clip = linesOf({"ab", "cd"});
    system->Clipboard()->PutClipboard(clip);
    EXPECT_TRUE(editor->onEditPaste(nullptr));
    EXPECT_EQ(lines(), (Lines{"Xab", "cdY"}));
    ASSERT_TRUE(editor->MarkSelected());
    EXPECT_EQ(mark(), "1,1-2,2");
    // The caret stands after the pasted text.
    EXPECT_EQ(editor->Where()->X(), 2);
    EXPECT_EQ(editor->Where()->Y(), 2);
    // Typing goes on there.
    editor->Edit("!");
    EXPECT_EQ(lines(), (Lines{"Xab", "cd!Y"}));
}

TEST_F(EditorTest, CutAndCopyGoThroughTheClipboard) {
    fill(linesOf({"alpha beta", "gamma delta"}));
    editor->Editor()->SetBlock(1, 6, 2, 5);
    EXPECT_TRUE(editor->onEditCopy(nullptr));
    EXPECT_EQ(clipboard(), "beta|gamma");
    EXPECT_EQ(lines(), (Lines{"alpha beta", "gamma delta"}));
    EXPECT_TRUE(editor->onEditCut(nullptr));
    EXPECT_EQ(lines(), (Lines{"alpha  delta"}));
    EXPECT_EQ(mark(), "none");
    // Nothing marked: copy leaves the clipboard alone.
    EXPECT_TRUE(editor->onEditCopy(nullptr));
    EXPECT_EQ(clipboard(), "beta|gamma");
}

TEST_F(EditorTest, TheMarkAsASearchString) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int32_t begLine, begCol, endLine, endCol;
        std::string result;
    };
    const std::string longWord(60, 'x');
    const Case cases[] = {
        {"punctuation becomes blanks", {"foo(bar);"}, 1, 0, 1, 9, "foo bar"},
        {"lines joined by blanks", {"Hello   wide", "world!"}, 1, 0, 2, 6, "Hello wide world"},
        {"cut at the last blank",
         {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk"},
         1,
         0,
         1,
         54,
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"},
        {"a first word longer than the limit",
         {longWord + " tail"},
         1,
         0,
         1,
         65,
         std::string(48, 'x')},
        {"never half a character",
         {std::string(47, 'e') + "\xC3\xA9z"},
         1,
         0,
         1,
         50,
         std::string(47, 'e')},
        {"nothing marked", {"abc"}, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : c.lines) list->StrInsert(line.c_str(), atTail);
        fill(list);
        editor->Editor()->SetBlock(c.begLine, c.begCol, c.endLine, c.endCol);
        EXPECT_EQ(editor->GetMarkedString(CWEditor::kFindLimit), c.result);
    }
}

TEST_F(EditorTest, FindTakesTheMarkedWordAndHighlightsIt) {
    fill(linesOf({"alpha beta", "gamma beta delta"}));
    editor->Editor()->SetBlock(1, 6, 1, 10);
    editor->Where(new CPoint(0, 2));
    EXPECT_TRUE(editor->onFind(nullptr));
    EXPECT_EQ(editor->Where()->Y(), 2);
    EXPECT_EQ(editor->GetHiliteWord(), "beta");
    EXPECT_EQ(editor->StatusText(), "");
    // No match after it: the status text says so.
    EXPECT_TRUE(editor->onAgain(nullptr));
    EXPECT_EQ(editor->StatusText(), "\"beta\" not found");
}

// A highlight-word match takes the mark's colours when its columns overlap the block's, ends
// included; one that ends where the block begins keeps the highlight colours.
TEST_F(EditorTest, AMatchInTheBlockTakesTheMarksColours) {
    fill(linesOf({"abc xabc abc", "other"}));
    const TPtr<CColor> blue = new CColor("#0000FF");
    const TPtr<CColor> yellow = new CColor("#FFFF00");
    editor->SetMarkColors(new CColorPair(new CColor("#FFFFFF"), blue));
    editor->SetHlitColors(new CColorPair(new CColor("#000000"), yellow));
    editor->Editor()->SetBlock(1, 0, 1, 3);
    editor->Where(new CPoint(4, 1));
    ASSERT_TRUE(editor->onFind(nullptr));
    ASSERT_EQ(editor->GetHiliteWord(), "abc");
    struct Case {
        const char* name;
        int16_t begCol, endCol;
        TPtr<CColor> first;
    };
    const Case cases[] = {
        {"the block overlapping the match's last character", 2, 4, blue},
        {"the block beginning where the match ends", 3, 4, yellow},
    };
    const int32_t advance = mono->GetTextWide("m", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->Editor()->TopLine(1);
        editor->Editor()->Where(0, 1);
        editor->Editor()->SetBlock(1, c.begCol, 1, c.endCol);
        form->Invalidate(TPtr<CRect>(), true);
        pump();
        const gui::test::Pixels shot = gui::test::ReadWindow(form->GetWindowPtr());
        edgestest::keep(shot, "editor_highlight");
        const int32_t y = editor->Top() + CWEditor::kTopMargin + 1;
        const int32_t x = editor->Left() + CWEditor::kMargin + advance / 2;
        EXPECT_EQ(shot.ColorAt(x, y), c.first->GetColor());
        // The last match, away from the block and the caret, in the highlight colours.
        EXPECT_EQ(shot.ColorAt(x + 9 * advance, y), yellow->GetColor());
    }
}

TEST_F(EditorTest, KeysBecomeCommandsAndCharacters) {
    fill(linesOf({"one", "two"}));
    TPtr<CTranslate> translator = app->Translator();
    ASSERT_TRUE(translator->AssignKeys("^,K,E", "lastInLine"));
    // Ctrl with a letter puts the modifier byte before the capital; the sequence waits.
    keyDown(editor, "k", "Ctrl");
    EXPECT_STREQ(editor->PendingKeys(), "\x02K");
    keyDown(editor, "e");
    EXPECT_STREQ(editor->PendingKeys(), "");
    EXPECT_EQ(editor->Where()->X(), 3);
    // A character beyond ASCII goes to the engine whole.
    type(editor, "\xC3\xA9" + cmd(ED_LEFTCHAR) + "x");
    EXPECT_EQ(lines(), (Lines{"onex\xC3\xA9", "two"}));
    // Identifiers that are no single key, however long, are refused.
    for (const std::string& junk : {std::string("Enter"), std::string(300, 'k'),
                                    std::string("\xC3"), std::string("\xC3\xA9z")}) {
        keyDown(editor, junk);
    }
    EXPECT_EQ(lines(), (Lines{"onex\xC3\xA9", "two"}));
    EXPECT_STREQ(editor->PendingKeys(), "");
    // A key no binding begins with clears the buffer.
    keyDown(editor, "k", "Ctrl");
    keyDown(editor, "z");
    EXPECT_STREQ(editor->PendingKeys(), "");
    // Keys need the focus.
    form->SetKeyFocus(nullptr);
    type(editor, "q");
    EXPECT_EQ(lines(), (Lines{"onex\xC3\xA9", "two"}));
}

TEST_F(EditorTest, EditTakesCommandsOfAnyLength) {
    fill(linesOf({"ab"}));
    editor->Edit("");
    editor->Edit(static_cast<const char*>(nullptr));
    std::string long_(1000, 'z');
    editor->Edit((cmd(ED_LASTINLINE) + long_ + CWEditor::NewLine() + "end").c_str());
    EXPECT_EQ(lines(), (Lines{"ab" + long_, "end"}));
    EXPECT_STREQ(editor->PendingKeys(), "");
    // Wrap on shows in the status.
    EXPECT_TRUE(editor->onToggleWrap(nullptr));
    EXPECT_EQ(editor->StatusText(), "W* ");
    EXPECT_TRUE(editor->onToggleWrap(nullptr));
    EXPECT_TRUE(editor->onRecordMacro(nullptr));
    EXPECT_EQ(editor->StatusText(), "R* ");
    EXPECT_TRUE(editor->onRecordMacro(nullptr));
    // The element keeps its name: the status is the editor's own.
    EXPECT_STREQ(editor->NodeNamePtr(), "xul:editor");
}

// A drop from another program loses its tag line; a drop on the mark is refused; an unknown
// state is no drag.
TEST_F(EditorTest, DropsInsertTheirLines) {
    fill(linesOf({"first", "second"}));
    TPtr<CDragInfo> outside =
        new CDragInfo(dragFromOutside, TPtr<CAtom>(linesOf({"T", "new"}).Ptr()), 49, false, dsOver,
                      TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
    outside->SetPoint(at(1, 2));
    EXPECT_TRUE(editor->Dragging(outside, dsBegin));
    EXPECT_FALSE(editor->Dragging(outside, DragState(6)));
    EXPECT_FALSE(editor->Dragging(outside, DragState(-1)));
    EXPECT_FALSE(editor->Dragging(TPtr<CDragInfo>(), dsDrop));
    EXPECT_TRUE(editor->Dragging(outside, dsDrop));
    EXPECT_EQ(lines(), (Lines{"first", "senewcond"}));
    EXPECT_EQ(mark(), "2,2-2,5");
    // On the mark, nothing is taken.
    outside->SetPoint(at(1, 3));
    EXPECT_FALSE(editor->Dragging(outside, dsDrop));
    // Data that is no list of lines is refused.
    TPtr<CDragInfo> junk = new CDragInfo(dragFromOutside, TPtr<CAtom>(new CBlock), 49, false,
                                         dsOver, TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
    junk->SetPoint(at(0, 0));
    EXPECT_FALSE(editor->Dragging(junk, dsDrop));
    EXPECT_EQ(lines(), (Lines{"first", "senewcond"}));
}

// Painting comes to rest: a paint asks for no other.
TEST_F(EditorTest, PaintingAsksForNoMorePainting) {
    fill(linesOf({"alpha beta", "gamma beta delta", "epsilon"}));
    editor->Editor()->SetBlock(1, 6, 2, 5);
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    gui::RECT update{};
    EXPECT_FALSE(gui::GetUpdateRect(form->GetWindowPtr(), &update, false));
    const gui::test::Pixels shot = gui::test::ReadWindow(form->GetWindowPtr());
    edgestest::keep(shot, "editor_marked");
    // The mark is drawn in inverse video: the window's background on its foreground.
    const int32_t x = editor->Left() + CWEditor::kMargin + mono->GetTextWide("alpha b", 7);
    const int32_t y = editor->Top() + CWEditor::kTopMargin + 1;
    EXPECT_EQ(shot.ColorAt(x, y), form->GetForeground()->GetColor());
}

class EditorSave : public EditorTest {
protected:
    void TearDown() override {
        gui::ClearMessageBoxAnswers();
        EditorTest::TearDown();
    }
    tltest::ScratchDir dir;
};

TEST_F(EditorSave, AnExistingFileIsReplacedAppendedOrLeft) {
    struct Case {
        const char* name;
        bool exists;
        int32_t answer;  // queued for the "exists" box; 0 for none
        std::string file;
        std::string status;
    };
    const Case cases[] = {
        {"a new file", false, 0, "xone\r\ntwo\r\n", ""},
        {"Cancel", true, gui::IDCANCEL, "old\n", "* "},
        {"Replace", true, gui::IDOK, "xone\r\ntwo\r\n", ""},
        {"Append", true, gui::IDYES, "old\nxone\r\ntwo\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(linesOf({"one", "two"}));
        editor->Edit("x");
        const std::string path = dir / (std::string(c.name) + ".txt");
        if (c.exists) tltest::WriteText(path, "old\n");
        gui::QueueFileAnswer(path);
        if (c.answer) gui::QueueMessageBoxAnswer(c.answer);
        editor->onSaveFile(nullptr);
        EXPECT_EQ(tltest::ReadText(path), c.file);
        EXPECT_EQ(editor->StatusText(), c.status);
        // A copy is no save of the text.
        EXPECT_TRUE(editor->IsDirty());
    }
    // A cancelled dialog writes nothing.
    editor->Edit("y");
    gui::QueueCommonCancel(gui::CommonDialog::File);
    editor->onSaveFile(nullptr);
    EXPECT_TRUE(editor->IsDirty());
    EXPECT_EQ(editor->StatusText(), "* ");
}

TEST_F(EditorSave, AFileThatCannotBeWrittenIsReported) {
    fill(linesOf({"one"}));
    editor->Edit("x");
    const std::string folder = dir / "locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    const std::string path = folder + "/out.txt";
    gui::QueueFileAnswer(path);
    std::vector<std::string> shown;
    {
        tltest::SyscallFault<&os::Syscalls::open> opens;
        // The superuser writes anywhere: the folder refuses as it would anyone else.
        if (::geteuid() == 0) opens.FailFrom(1, EACCES);
        shown = Messages([&] { editor->onSaveFile(nullptr); });
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(shown, std::vector<std::string>{"Writing File: Can't write " + path + "."});
    EXPECT_TRUE(editor->IsDirty());
    EXPECT_EQ(editor->StatusText(), "* ");
    struct stat info {};
    EXPECT_NE(::stat(path.c_str(), &info), 0);
}

}  // namespace editor_test

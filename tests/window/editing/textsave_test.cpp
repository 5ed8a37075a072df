// The text window's own commands: writing the text to a file with queued answers and injected
// failures, find and replace from the mark, the mark as a search string, word wrap and the
// macro commands; and input that is large or not UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/print.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "tests/window/editing/textfix.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/system/events/system.h"

namespace textsave_test {

using textfix::linesOf;
using textfix::listOf;
using textfix::Text;

class TextCommands : public textfix::TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        gui::ClearMessageBoxAnswers();
    }
    void TearDown() override {
        gui::ClearMessageBoxAnswers();
        TextFixture::TearDown();
    }

    bool command(uint32_t code) { return CEvent::Send(text.Ptr(), text.Ptr(), code, nullptr, 0); }

    // Types a character, so that the text is dirty and the caption shows it.
    void typeA() {
        CEvent::Send(text.Ptr(), text.Ptr(), 0, WDE_KEYDOWN, nullptr, 0, 0, 'a', 0, 0,
                     TPtr<CRect>(new CRect(0, 0, 0, 0)));
        pump();
    }

    // Whether the report box took the answer queued for it: the next box then has its
    // default.
    static bool reported() {
        return gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL) == gui::IDOK;
    }

    tltest::ScratchDir dir;
};

// A copy written to a file takes the "*" off the caption, and leaves the text changed: it is
// no save of the text where it belongs.
TEST_F(TextCommands, SavingAsksOnlyForAnExistingFile) {
    struct Case {
        const char* name;
        bool exists;
        int32_t answer;  // queued for the "exists" box; 0 for none
        std::string file;
        bool written;
    };
    const Case cases[] = {
        {"a new file", false, 0, "aone\r\ntwo\r\n", true},
        {"Cancel", true, gui::IDCANCEL, "old\n", false},
        {"Replace", true, gui::IDOK, "aone\r\ntwo\r\n", true},
        {"Append", true, gui::IDYES, "old\naone\r\ntwo\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"one", "two"});
        typeA();
        ASSERT_EQ(text->GetText(), "* text");
        const std::string path = dir / (std::string(c.name) + ".txt");
        if (c.exists) tltest::WriteText(path, "old\n");
        gui::QueueFileAnswer(path);
        if (c.answer) gui::QueueMessageBoxAnswer(c.answer);
        EXPECT_TRUE(command(WDE_FILESAVEAS));
        EXPECT_EQ(tltest::ReadText(path), c.file);
        EXPECT_TRUE(text->IsDirty());
        EXPECT_EQ(text->GetText(), c.written ? "text" : "* text");
        // The next edit shows the mark again.
        typeA();
        EXPECT_EQ(text->GetText(), "* text");
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

// Printing writes a PDF named after the text and says where it went: into its file, to a
// queue, or nowhere when the queue refuses it; a cancelled print dialog prints and says nothing.
TEST_F(TextCommands, PrintingNamesItsFileAfterTheTextAndSaysWhereItWent) {
    setenv("TOLVANE_PRINT_FOLDER", dir.Path().c_str(), 1);
    make({"first line", "second line"});
    const std::string file = dir / "text.pdf";
    gui::PrintAnswer refused;
    refused.queue = "tolvane-no-such-queue";
    gui::PrintAnswer cancelled;
    cancelled.confirm = false;
    const struct {
        const char* name;
        gui::PrintAnswer answer;
        bool block;
        std::string box;
        bool written;
    } cases[] = {
        {"the text to a file", gui::PrintAnswer{}, false, "Print: Printed to " + file, true},
        {"the block to a file", gui::PrintAnswer{}, true, "Print Block: Printed to " + file, true},
        {"a queue that refuses it", refused, false,
         "Print: The printer tolvane-no-such-queue did not take " + file, true},
        {"a cancelled dialog", cancelled, false, "", false},
    };
    gui::EchoMessageBoxes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(file.c_str());
        gui::ClearPrintAnswers();
        gui::QueuePrintAnswer(c.answer);
        text->Editor()->SetBlock(c.block ? 1 : 0, 0, c.block ? 1 : 0, c.block ? 5 : 0);
        ::testing::internal::CaptureStderr();
        if (c.block) {
            text->Editor()->PrintBlock();
        } else {
            text->Editor()->Print();
        }
        const std::string boxes = ::testing::internal::GetCapturedStderr();
        if (c.box.empty()) {
            EXPECT_EQ(tltest::CountOf(boxes, "Print: ") + tltest::CountOf(boxes, "Print Block: "), 0u)
                << boxes;
        } else {
            EXPECT_EQ(tltest::CountOf(boxes, c.box), 1u) << boxes;
        }
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, c.written);
    }
    gui::EchoMessageBoxes(false);
    gui::ClearPrintAnswers();
    unsetenv("TOLVANE_PRINT_FOLDER");
}

TEST_F(TextCommands, ACancelledSaveDialogWritesNothing) {
    make({"one"});
    typeA();
    gui::QueueCommonCancel(gui::CommonDialog::File);
    EXPECT_TRUE(command(WDE_FILESAVEAS));
    EXPECT_TRUE(text->IsDirty());
}

// A failed write is reported, and the text stays dirty: a host that saves dirty texts on
// closing still has it to save.
TEST_F(TextCommands, AFailedWriteIsReportedAndTheTextStaysDirty) {
    enum Fault { readOnlyFolder, diskFull, closeFails };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"a read-only folder", readOnlyFolder},
        {"a full disk", diskFull},
        {"a failing close", closeFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"one", "two"});
        typeA();
        const std::string folder = dir / c.name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/out.txt";
        gui::QueueFileAnswer(path);
        gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        {
            tltest::SyscallFault<&os::Syscalls::open> opens;
            tltest::SyscallFault<&os::Syscalls::write> writes;
            tltest::SyscallFault<&os::Syscalls::close> closes;
            if (c.fault == readOnlyFolder) {
                ::chmod(folder.c_str(), 0555);
                // The superuser writes anywhere: the folder refuses as it would anyone else.
                if (::geteuid() == 0) opens.FailFrom(1, EACCES);
            }
            if (c.fault == diskFull) writes.FailFrom(1, ENOSPC);
            if (c.fault == closeFails) closes.Fail(1, EIO);
            EXPECT_TRUE(command(WDE_FILESAVEAS));
        }
        ::chmod(folder.c_str(), 0755);
        EXPECT_TRUE(reported());
        EXPECT_TRUE(text->IsDirty());
        EXPECT_EQ(text->GetText(), "* text");
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

TEST_F(TextCommands, TheMarkAsASearchString) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Text::Mark mark;
        int32_t limit;
        std::string result;
    };
    const std::string longWord(60, 'x');
    const std::string accented = std::string(47, 'e') + "\xC3\xA9z";
    const Case cases[] = {
        {"words of two lines", {"Hello   wide", "world!"}, {1, 0, 2, 6}, 48, "Hello wide world"},
        {"cut at a blank",
         {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk"},
         {1, 0, 1, 54},
         48,
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"},
        {"a first word longer than the limit",
         {longWord + " tail"},
         {1, 0, 1, 65},
         48,
         std::string(48, 'x')},
        {"never half a character", {accented}, {1, 0, 1, 50}, 48, std::string(47, 'e')},
        // Bytes that make no character are characters of their own, as the window shows them.
        {"stray continuation bytes", {std::string(60, '\xAA')}, {1, 0, 1, 60}, 48,
         std::string(48, '\xAA')},
        {"punctuation only", {"(--)"}, {1, 0, 1, 4}, 48, ""},
        {"nothing marked", {"abc"}, {0, 0, 0, 0}, 48, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, 600);
        text->markTo(c.mark.begLine, c.mark.begChar, c.mark.endLine, c.mark.endChar);
        EXPECT_EQ(text->GetMarkedString(c.limit), c.result);
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

// The find dialog is answered at once with what it offers: the marked word.
TEST_F(TextCommands, FindTakesTheMarkedWord) {
    usePrefs();
    make({"alpha beta", "gamma beta delta"});
    text->markTo(1, 6, 1, 10);
    text->Where(new CPoint(0, 2));
    EXPECT_TRUE(command(WDE_FIND));
    EXPECT_EQ(text->Where()->Y(), 2);
    EXPECT_EQ(text->GetHiliteWord(), "beta");
    // Again goes on from there, with no mark needed.
    text->ClearMark();
    text->Where(new CPoint(0, 1));
    EXPECT_TRUE(command(WDE_AGAIN));
    EXPECT_EQ(text->Where()->Y(), 1);
    // Nothing marked: the dialog offers the text it remembers.
    text->SetHiliteWord("");
    text->Where(new CPoint(0, 1));
    EXPECT_TRUE(command(WDE_FIND));
    EXPECT_EQ(text->Where()->Y(), 1);
    EXPECT_EQ(text->Where()->X(), 10);
    EXPECT_EQ(text->GetHiliteWord(), "beta");
}

// A search that finds nothing says so after the title, on the caption that is the window's
// status line, until the next command: Find, Find again and Replace alike.
TEST_F(TextCommands, ASearchWithoutAHitSaysSoOnTheCaption) {
    usePrefs();
    make({"alpha beta", "gamma"});
    text->SetDirty(false, depthSelf);
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* caption;
    };
    const Step steps[] = {
        {"Find after the last match",
         [&] {
             text->markTo(1, 6, 1, 10);
             text->Where(new CPoint(0, 2));
             EXPECT_TRUE(command(WDE_FIND));
         },
         "text - \"beta\" not found"},
        {"Find again", [&] { EXPECT_TRUE(command(WDE_AGAIN)); }, "text - \"beta\" not found"},
        {"a key", [&] { typeA(); }, "* text"},
        {"Find again from before a match",
         [&] {
             text->Where(new CPoint(0, 1));
             EXPECT_TRUE(command(WDE_AGAIN));
         },
         "* text"},
        {"Replace after the last match",
         [&] {
             text->Where(new CPoint(0, 2));
             EXPECT_TRUE(command(WDE_REPLACE));
         },
         "* text - \"beta\" not found"},
        {"Save copy as",
         [&] {
             gui::QueueFileAnswer(dir / "copy.txt");
             EXPECT_TRUE(command(WDE_FILESAVEAS));
         },
         "text"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(text->GetText(), step.caption);
    }
    EXPECT_EQ(linesOf(text->GetList()), (std::vector<std::string>{"alpha beta", "agamma"}));
}

TEST_F(TextCommands, ToggleWrapTwiceComesBack) {
    make({"one two three four five six seven eight nine ten"}, 100);
    TPtr<CMenus> menus = new CMenus();
    TPtr<CMenu> popup = new CMenu("Edit", WDM_POPUP, 0);
    popup->Append(new CMenuItem(text.Ptr(), WDE_TOGGLEWRAP, "Wrap", 0, efEnabled, cfUnchecked));
    menus->MenuInsert(popup, atTail);
    text->SetMenus(menus);
    const int32_t unwrapped = text->WrapText()->GetLineNr();
    struct Step {
        bool wrap;
        CheckFlag check;
        const char* caption;
    };
    const Step steps[] = {{true, cfChecked, "W text"}, {false, cfUnchecked, "text"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.caption);
        EXPECT_TRUE(command(WDE_TOGGLEWRAP));
        EXPECT_EQ(text->Wrap(), s.wrap);
        EXPECT_EQ(menus->GetCheck(WDE_TOGGLEWRAP), s.check);
        EXPECT_EQ(text->GetText(), s.caption);
    }
    EXPECT_EQ(text->WrapText()->GetLineNr(), unwrapped);
}

TEST_F(TextCommands, RecordingShowsInTheCaption) {
    make({"one"});
    EXPECT_TRUE(command(WDE_RECORDMACRO));
    EXPECT_TRUE(text->Editor()->IsRecording());
    EXPECT_EQ(text->GetText(), "R text");
    EXPECT_TRUE(command(WDE_RECORDMACRO));
    EXPECT_FALSE(text->Editor()->IsRecording());
    EXPECT_EQ(text->GetText(), "text");
}

// Input that is large or not UTF-8 goes in and comes out unchanged.
class TextBadInput : public TextCommands {
protected:
    static std::string joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

TEST_F(TextBadInput, ALineOf100KBIsShownMarkedAndSavedWhole) {
    std::string line;
    while (line.size() < 100 * 1024) line += "word" + std::to_string(line.size() % 97) + " ";
    make({"first", line, "last"});
    keep(shown(text.Ptr()), "text_longline");
    press(at(2, 0));
    dragTo(at(2, 5));
    release();
    EXPECT_EQ(text->mark(), (Text::Mark{2, 0, 2, 5}));
    text->Edit(char(ED_BOTTOMOFBUFFER));
    const std::string path = dir / "long.txt";
    gui::QueueFileAnswer(path);
    EXPECT_TRUE(command(WDE_FILESAVEAS));
    EXPECT_EQ(tltest::ReadText(path), "first\r\n" + line + "\r\nlast\r\n");
}

TEST_F(TextBadInput, PastesThatAreLargeOrNotUtf8) {
    std::string big;
    std::vector<std::string> bigLines;
    while (big.size() < 1024 * 1024) {
        bigLines.push_back("line " + std::to_string(bigLines.size()) + std::string(50, '.'));
        big += bigLines.back() + "\r\n";
    }
    struct Case {
        const char* name;
        std::vector<std::string> pasted;
    };
    const Case cases[] = {
        {"Latin-1 and stray bytes", {"caf\xE9", "\xFF\xFE\x80 end"}},
        {"a megabyte", bigLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make({"ab"});
        CSystem::GetInstance()->Clipboard()->PutClipboard(listOf(c.pasted));
        text->Where(new CPoint(1, 1));
        text->Editor()->Where(1, 0);
        EXPECT_TRUE(command(WDE_EDITPASTE));
        std::vector<std::string> expected = c.pasted;
        expected.front() = "a" + expected.front();
        expected.back() += "b";
        EXPECT_EQ(joined(linesOf(text->GetList())), joined(expected));
        // Left marked, up to the end of the last pasted line.
        EXPECT_EQ(text->mark(),
                  (Text::Mark{1, 1, int32_t(c.pasted.size()), int32_t(c.pasted.back().size())}));
        text->Close();
        texts.clear();
        text = nullptr;
    }
}

}  // namespace textsave_test

// The editor widget and the X clipboard: what it cuts another X client (xclip) reads, and what
// xclip holds it pastes. Runs under the xvfb-run entry; headless, or without xclip, it is
// skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/gui/driver.h"
#include "tests/support/scratch.h"
#include "tests/support/xclip.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/editortest.h"

namespace x11editor_test {

using editortest::linesOf;
using Lines = std::vector<std::string>;

class X11Editor : public editortest::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (std::string(gui::CurrentDriver().Name()) == "headless") {
            GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        }
        if (std::system("command -v xclip > /dev/null") != 0) {
            GTEST_SKIP() << "xclip is not installed";
        }
    }

    // xclip takes the clipboard with the text and keeps it for two pastes; true once the
    // program reads it there, so that one paste is left.
    bool xclipHolds(const std::string& text, const std::string& first) {
        const std::string file = scratch.Path() + "/copied.txt";
        tltest::WriteText(file, text);
        if (std::system(("xclip -i -selection clipboard -l 2 " + file).c_str()) != 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
            if (lines && lines->Number() > 0 && std::string(lines->StrItem(1)) == first) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    tltest::ScratchDir scratch;
};

TEST_F(X11Editor, CutTextIsReadByAnotherClientAndItsTextIsPasted) {
    fill(linesOf({"alpha beta", "gamma delta"}));
    editor->Editor()->SetBlock(1, 6, 2, 5);
    EXPECT_TRUE(editor->onEditCut(nullptr));
    EXPECT_EQ(lines(), (Lines{"alpha  delta"}));
    EXPECT_EQ(tltest::XclipPasted(), "beta\r\ngamma");
    // xclip's text goes in at the caret: the caret to the end of the line first.
    editor->Edit(char(ED_LASTINLINE));
    ASSERT_TRUE(xclipHolds("one\ntwo \xC3\xA9", "one"));
    EXPECT_TRUE(editor->onEditPaste(nullptr));
    EXPECT_EQ(lines(), (Lines{"alpha  deltaone", "two \xC3\xA9"}));
    EXPECT_EQ(mark(), "1,12-2,6");
    form->Invalidate(TPtr<CRect>(), true);
    pump();
    edgestest::keep(gui::test::ReadWindow(form->GetWindowPtr()), "editor_x11_pasted");
}

}  // namespace x11editor_test

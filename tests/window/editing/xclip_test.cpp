// The line clipboard between programs: what the program puts there xclip pastes, and what
// xclip holds the program reads as lines, long lines and a megabyte included. Runs under the
// xvfb-run entry (the X11 driver); headless, or without xclip, it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "tests/support/scratch.h"
#include "tests/support/xclip.h"
#include "tests/window/system/wdtest.h"
#include "window/editing/caret.h"

namespace xclip_test {

// Sends text through the system clipboard in both directions, with the program's CClipboard on one
// side and the xclip command on the other. For text going out, a test puts lines or a string on
// clip and compares what xclip pastes. For text coming in, readFromXclip writes a scratch file,
// lets xclip offer it, and polls until the program sees something other than its own marker. Lines
// are joined and split at CR LF.
std::vector<std::string> xclipLines(TPtr<CStrList> list) {
    std::vector<std::string> out;
    for (int32_t n = 1; n <= list->Number(); ++n) out.push_back(list->StrItem(n));
    return out;
}

class XClip : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (std::string(gui::CurrentDriver().Name()) == "headless") {
            GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        }
        // The shell's command -v exits with a non-zero status when it finds no such program, and a
        // skip in SetUp keeps the test body from running.
        if (std::system("command -v xclip > /dev/null") != 0) {
            GTEST_SKIP() << "xclip is not installed";
        }
    }

    // xclip takes the clipboard with the text and keeps it for one paste; the lines the
    // program reads once xclip holds it (our own "before" until then).
    std::vector<std::string> readFromXclip(const std::string& text) {
        // The marker shows whether xclip has taken over yet, so the text under test must not
        // itself be "before". Failures come back as a line of text, which then appears in the
        // caller's failed comparison.
        if (!clip.PutClipboard("before")) return {"the clipboard could not be had"};
        const std::string file = scratch.Path() + "/copied.txt";
        tltest::WriteText(file, text);
        // xclip stays in the background to serve the selection, and -l 1 makes it quit after one
        // paste. The first read that gets its text is thus the only one, and the loop below must
        // keep that result.
        if (std::system(("xclip -i -selection clipboard -l 1 " + file).c_str()) != 0) {
            return {"xclip did not start"};
        }
        std::vector<std::string> lines{"before"};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Ends at the first result that is not the marker, even an empty one. After 20 seconds the
        // marker itself is returned, and the caller's comparison fails.
        while (lines == std::vector<std::string>{"before"} &&
               std::chrono::steady_clock::now() < deadline) {
            lines = xclipLines(clip.GetClipboard());
            if (lines.size() == 1 && lines[0] == "before") {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return lines;
    }

    CClipboard clip;
    tltest::ScratchDir scratch;
};

TEST_F(XClip, PutLinesArePastedJoined) {
    // The break stands between lines and not after the last, so a trailing CR LF appears only when
    // the final line is empty.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* text;
    } cases[] = {
        {"three lines", {"A", "", "B"}, "A\r\n\r\nB"},
        {"one line", {"A"}, "A"},
        {"final empty line", {"A", ""}, "A\r\n"},
        {"UTF-8", {"gr\xC3\xBC\xC3\x9F"}, "gr\xC3\xBC\xC3\x9F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : c.lines) list->StrInsert(line.c_str(), atTail);
        ASSERT_TRUE(clip.PutClipboard(list));
        EXPECT_EQ(tltest::XclipPasted(), c.text);
    }
}

TEST_F(XClip, EmptyPutsLeaveWhatWasPasted) {
    ASSERT_TRUE(clip.PutClipboard("kept"));
    // An empty put reports success but leaves the clipboard alone, whether it comes as a null
    // string, an empty string or an empty list. The cast selects the string overload.
    EXPECT_TRUE(clip.PutClipboard(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(clip.PutClipboard(""));
    EXPECT_TRUE(clip.PutClipboard(TPtr<CStrList>(new CStrList())));
    EXPECT_EQ(tltest::XclipPasted(), "kept");
}

TEST_F(XClip, CopiedTextIsReadAsLines) {
    // 520 + 1 + 79 = 600 bytes: the line is broken at its one space, and the space is dropped.
    // Without a space, 2500 bytes are cut into 1023 + 1023 + 454.
    const std::string spaced = std::string(520, 'a') + " " + std::string(79, 'b');
    const std::string unbroken(2500, 'x');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "A\r\nB", {"A", "B"}},
        {"empty line between", "A\r\n\r\nB", {"A", "", "B"}},
        {"trailing break", "A\r\n", {"A", ""}},
        {"long line at its space", spaced, {std::string(520, 'a'), std::string(79, 'b')}},
        {"unbroken line split",
         unbroken,
         {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readFromXclip(c.text), c.lines);
    }
}

TEST_F(XClip, AMegabyteTravelsWholeBothWays) {
    std::string text;
    for (int32_t n = 0; text.size() < 1024 * 1024; ++n) {
        text += "line " + std::to_string(n) + "\r\n";
    }
    // Drops the last CR LF, which would otherwise be read back as an extra empty line.
    text.resize(text.size() - 2);
    ASSERT_TRUE(clip.PutClipboard(text.c_str()));
    const std::string pasted = tltest::XclipPasted();
    EXPECT_EQ(pasted.size(), text.size());
    // Compared as a plain truth value so that a failure prints 80 bytes and not two megabyte
    // strings.
    EXPECT_TRUE(pasted == text) << pasted.substr(0, 80);
    const std::vector<std::string> lines = readFromXclip(text);
    // With no lines, joined would stay empty and the size less 2 below would wrap round to a huge
    // number.
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    joined.resize(joined.size() - 2);
    EXPECT_EQ(joined.size(), text.size());
    EXPECT_TRUE(joined == text) << joined.substr(0, 80);
}

}  // namespace xclip_test

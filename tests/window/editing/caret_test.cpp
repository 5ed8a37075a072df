// The caret owner and the line clipboard: who holds the caret, calls without one, and texts
// read back as lines, long lines included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/caret.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/dc.h"
#include "tests/window/system/apptest.h"
#include "window/editing/caret.h"
#include "window/system/windows/window.h"

namespace caret_test {

// Opening windows fills the drawing caches, which are let go once all tests have run.
class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { gui::ShutdownDrawing(); }
};

// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const bool environmentAdded = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

// Items are numbered from 1 up to and including Number(), so an empty list gives an empty vector.
std::vector<std::string> linesOf(TPtr<CStrList> list) {
    std::vector<std::string> out;
    for (int32_t n = 1; n <= list->Number(); ++n) out.push_back(list->StrItem(n));
    return out;
}

// Inserting at the tail keeps the order of the lines; the tests compare them in order.
TPtr<CStrList> listOf(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList();
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

// Reads the clipboard through gui rather than CClipboard, so that what was put is checked
// independently. The text is copied up to its first NUL before the clipboard is closed. A
// clipboard that cannot be opened and one without text both give an empty string.
std::string clipText() {
    std::string text;
    if (!gui::OpenClipboard(0)) return text;
    uint32_t size = 0;
    if (const char* data = gui::GetClipboardData(gui::CF_TEXT, &size)) text = data;
    gui::CloseClipboard();
    return text;
}

// Keeps one CCaret instance for each test, made after the base set-up and deleted before the base
// tear-down. The pointer is only borrowed from CCaret, so it is cleared before DeleteInstance.
class Caret : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(CCaret::CreateInstance());
        caret = CCaret::GetInstance();
    }
    void TearDown() override {
        caret = nullptr;
        CCaret::DeleteInstance();
        AppTest::TearDown();
    }

    // A failed Open is reported but the window is still returned. Callers keep the TPtr while the
    // caret is using the raw pointer taken from it.
    TPtr<CWindow> window(const char* name) {
        TPtr<CWindow> w = new CWindow(app, new CRect(10, 10, 200, 100), WDW_POPUP, name);
        EXPECT_TRUE(w->Open());
        return w;
    }

    CCaret* caret = nullptr;
};

TEST_F(Caret, CreateInstanceRefusesASecond) {
    EXPECT_FALSE(CCaret::CreateInstance());
    EXPECT_EQ(CCaret::GetInstance(), caret);
    EXPECT_EQ(caret->Ima(), 114);
}

TEST_F(Caret, CallsWithoutACaretAnswerTrue) {
    EXPECT_TRUE(caret->SetPos(3, 4));
    EXPECT_TRUE(caret->ShowCaret());
    EXPECT_TRUE(caret->HideCaret());
    EXPECT_TRUE(caret->DestroyCaret());
    EXPECT_EQ(caret->GetUser(), nullptr);
}

TEST_F(Caret, TheLastCreatorHoldsIt) {
    TPtr<CWindow> a = window("A");
    TPtr<CWindow> b = window("B");
    ASSERT_TRUE(caret->CreateCaret(a.Ptr(), 2, 12));
    ASSERT_TRUE(caret->CreateCaret(b.Ptr(), 2, 12));
    EXPECT_EQ(caret->GetUser(), b.Ptr());
    // A closing takes the caret back only when it is the user.
    if (caret->GetUser() == a.Ptr()) caret->DestroyCaret();
    // These calls name no window: they act on the caret that b created last, and gui reports the
    // position they set.
    EXPECT_TRUE(caret->SetPos(5, 6));
    EXPECT_TRUE(caret->ShowCaret());
    gui::POINT p{};
    ASSERT_TRUE(gui::GetCaretPos(&p));
    EXPECT_EQ(p.x, 5);
    EXPECT_TRUE(caret->DestroyCaret());
    // With the caret destroyed, gui has no position to give either.
    EXPECT_FALSE(gui::GetCaretPos(&p));
}

// Starts each test from a cleared clipboard, so text put by an earlier test cannot satisfy a
// check.
class Clipboard : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        clip.ClearClipboard();
    }
    CClipboard clip;
};

// CR LF goes between lines, not after the last one. An empty last line therefore shows as a
// trailing break: {"A", ""} becomes "A\r\n" and reads back as the same two lines.
TEST_F(Clipboard, PutsLinesJoined) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"three lines", {"A", "", "B"}, "A\r\n\r\nB"},
        {"one line", {"A"}, "A"},
        {"final empty line", {"A", ""}, "A\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clip.PutClipboard(listOf(c.lines)));
        EXPECT_EQ(clipText(), c.text);
        EXPECT_EQ(linesOf(clip.GetClipboard()), c.lines);
    }
}

// Either order of CR and LF counts as one break, while two CRs count as two. The spaced text has
// 520 + 1 + 79 = 600 characters and is split at its space, which is dropped. Without a space,
// pieces hold at most 1023 characters: 2500 = 1023 + 1023 + 454.
TEST_F(Clipboard, ReadsTextAsLines) {
    std::string spaced = std::string(520, 'a') + " " + std::string(79, 'b');
    std::string unbroken(2500, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CR LF", "A\r\nB", {"A", "B"}},
        {"LF CR", "A\n\rB", {"A", "B"}},
        {"two CRs", "A\r\rB", {"A", "", "B"}},
        {"trailing break", "A\r\n", {"A", ""}},
        {"long line at its space", spaced, {std::string(520, 'a'), std::string(79, 'b')}},
        {"unbroken line split",
         unbroken,
         {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clip.PutClipboard(c.text.c_str()));
        EXPECT_FALSE(clip.ClipboardEmpty());
        EXPECT_EQ(linesOf(clip.GetClipboard()), c.lines);
    }
}

TEST_F(Clipboard, EmptyPutsChangeNothing) {
    ASSERT_TRUE(clip.PutClipboard("kept"));
    // The cast selects the const char* overload, as a bare nullptr could also mean one of the TPtr
    // overloads.
    EXPECT_TRUE(clip.PutClipboard(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(clip.PutClipboard(""));
    EXPECT_TRUE(clip.PutClipboard(TPtr<CBlock>()));
    EXPECT_TRUE(clip.PutClipboard(TPtr<CStrList>()));
    EXPECT_TRUE(clip.PutClipboard(TPtr<CStrList>(new CStrList())));
    EXPECT_EQ(clipText(), "kept");
    clip.ClearClipboard();
    EXPECT_TRUE(clip.ClipboardEmpty());
    EXPECT_TRUE(clip.GetClipboard()->IsEmpty());
}

// A successful put leaves the block empty, so a caller cannot go on using its contents afterwards.
TEST_F(Clipboard, BlockPassesItsMemory) {
    TPtr<CBlock> block = new CBlock("from a block", 0);
    ASSERT_TRUE(clip.PutClipboard(block));
    EXPECT_TRUE(block->Empty());
    EXPECT_EQ(clipText(), "from a block");
}

TEST_F(Clipboard, HeldElsewhereReadsAsNoText) {
    ASSERT_TRUE(clip.PutClipboard("text"));
    // Opening under another id stands for another holder. Until it closes, reads find nothing and
    // puts fail, though the text stays in place.
    ASSERT_TRUE(gui::OpenClipboard(1));
    EXPECT_TRUE(clip.ClipboardEmpty());
    EXPECT_TRUE(clip.GetClipboard()->IsEmpty());
    EXPECT_FALSE(clip.PutClipboard("other"));
    TPtr<CBlock> block = new CBlock("kept", 0);
    EXPECT_FALSE(clip.PutClipboard(block));
    // A refused put must leave the block its contents, or the caller would lose the text.
    EXPECT_FALSE(block->Empty());
    // Has to come before clipText, which opens the clipboard itself.
    gui::CloseClipboard();
    EXPECT_EQ(clipText(), "text");
}

TEST_F(Clipboard, SystemMakesOneOnFirstUse) {
    CClipboard* made = system->Clipboard();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(system->Clipboard(), made);
    EXPECT_TRUE(made->PutClipboard("made"));
    EXPECT_EQ(clipText(), "made");
    system->Clipboard(&clip);
    EXPECT_EQ(system->Clipboard(), &clip);
    // clip is a member of the fixture and ends with it, so system is not left pointing at it.
    system->Clipboard(nullptr);
}

TEST_F(Clipboard, MegabyteTextKeepsEveryByte) {
    std::string text;
    for (int32_t n = 0; text.size() < 1024 * 1024; ++n) text += "line " + std::to_string(n) + "\r\n";
    ASSERT_TRUE(clip.PutClipboard(text.c_str()));
    TPtr<CStrList> lines = clip.GetClipboard();
    std::string joined;
    for (const std::string& line : linesOf(lines)) joined += line + "\r\n";
    // The text ends in a break, so the list ends in an empty line, and the loop adds a break after
    // that one too. Dropping two characters removes this extra CR LF: "A\r\n" reads as {"A", ""},
    // joins to "A\r\n\r\n" and is cut back to "A\r\n".
    joined.resize(joined.size() - 2);
    EXPECT_EQ(joined, text);
}

}  // namespace caret_test

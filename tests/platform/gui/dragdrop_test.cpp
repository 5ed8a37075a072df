// Drag and drop inside the program: targets found under the mouse, their calls in order, files
// dropped on windows that take them, a drag run by the program, and file lists of other
// programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/dragdrop.h"
#include "platform/gui/dragimage.h"
#include "platform/gui/urilist.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/scratch.h"

namespace {

using namespace guitest;

// Records its calls; answers copy unless told to refuse.
class Target : public DropTarget {
public:
    // The log is kept by reference, so several targets can write into one sequence that shows the
    // order of calls between them. It has to outlive the target.
    explicit Target(std::string name, std::vector<std::string>& log) : name_(name), log_(log) {}
    uint32_t DragEnter(DataObject& data, uint32_t, POINT p) override {
        log_.push_back(name_ + " enter " + std::to_string(p.x));
        return data.Has(CF_TEXT) && !refuse ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    uint32_t DragOver(uint32_t, POINT p) override {
        log_.push_back(name_ + " over " + std::to_string(p.x));
        // No data is passed here, so unlike DragEnter the answer depends on refuse alone.
        return refuse ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    }
    void DragLeave() override { log_.push_back(name_ + " leave"); }
    uint32_t Drop(DataObject& data, uint32_t, POINT) override {
        std::string text;
        data.Get(CF_TEXT, text);
        log_.push_back(name_ + " drop " + text);
        return DROPEFFECT_COPY;
    }
    bool refuse = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class DragDrop : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // In screen coordinates, x 150 falls on inner, 300 and 350 on outer beside it, and 520 and
        // 600 on other; the tests pick their points by this.
        outer = make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
        inner = make(WS_CHILD | WS_VISIBLE, {10, 10, 110, 110}, outer);
        other = make(WS_POPUP | WS_VISIBLE, {500, 100, 700, 300});
        text.Set(CF_TEXT, "dragged");
    }
    // Declared ahead of the targets because their initializers bind references to it.
    std::vector<std::string> log;
    Target outerTarget{"outer", log};
    Target innerTarget{"inner", log};
    MemoryData text;
    HWND outer = 0;
    HWND inner = 0;
    HWND other = 0;
};

TEST_F(DragDrop, RegistrationAnswersAsThePlatformDoes) {
    EXPECT_EQ(RegisterDragDrop(0, &outerTarget), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(outer, &outerTarget), S_OK);
    // A second target does not replace the first; the window has to be revoked before it can be
    // registered again.
    EXPECT_EQ(RegisterDragDrop(outer, &innerTarget), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RevokeDragDrop(outer), S_OK);
    EXPECT_EQ(RevokeDragDrop(outer), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RevokeDragDrop(0), DRAGDROP_E_INVALIDHWND);
}

TEST_F(DragDrop, SessionCallsTheTargetUnderTheMouseInOrder) {
    ASSERT_EQ(RegisterDragDrop(outer, &outerTarget), S_OK);
    ASSERT_EQ(RegisterDragDrop(inner, &innerTarget), S_OK);
    DropSession session(text);
    // The first point over a target gives only an enter, and the next point over the same target
    // gives an over. The logged x is 150, so targets receive screen coordinates.
    EXPECT_EQ(session.Over({150, 150}, 0), DROPEFFECT_COPY);  // the child's own target
    EXPECT_EQ(session.Over({160, 150}, 0), DROPEFFECT_COPY);
    EXPECT_EQ(session.Over({350, 250}, 0), DROPEFFECT_COPY);  // the parent's
    // Moving onto a window without a target makes outer leave, which is why the next point at 300
    // logs a new enter and not an over.
    EXPECT_EQ(session.Over({600, 150}, 0), DROPEFFECT_NONE);  // no target at all
    EXPECT_EQ(session.Over({300, 150}, 0), DROPEFFECT_COPY);
    // A drop that is taken stands in for the leave; the target gets one or the other.
    EXPECT_EQ(session.Drop(0), DROPEFFECT_COPY);
    EXPECT_EQ(log, (std::vector<std::string>{"inner enter 150", "inner over 160", "inner leave",
                                             "outer enter 350", "outer leave", "outer enter 300",
                                             "outer drop dragged"}));
}

TEST_F(DragDrop, RefusedDropLeavesAndGoneTargetsAreNotCalled) {
    ASSERT_EQ(RegisterDragDrop(outer, &outerTarget), S_OK);
    outerTarget.refuse = true;
    {
        DropSession session(text);
        EXPECT_EQ(session.Over({300, 150}, 0), DROPEFFECT_NONE);
        // With the last answer none, Drop turns into a leave and the target's own Drop is not
        // called.
        EXPECT_EQ(session.Drop(0), DROPEFFECT_NONE);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"outer enter 300", "outer leave"}));
    log.clear();
    outerTarget.refuse = false;
    {
        DropSession session(text);
        session.Over({300, 150}, 0);
        // Destroying the window drops its registration: the target gets no further call, not even
        // a leave.
        DestroyWindow(outer);
        EXPECT_EQ(session.Over({300, 150}, 0), DROPEFFECT_NONE);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"outer enter 300"}));
    // The same target object can serve another window, though nothing revoked it from the
    // destroyed one.
    EXPECT_EQ(RegisterDragDrop(other, &outerTarget), S_OK);
}

TEST_F(DragDrop, FilesGoToAWindowThatTakesThemAsDropFiles) {
    DragAcceptFiles(other, true);
    MemoryData files;
    // Each path ends in a zero byte: 10 + 1 and 12 + 1 make 24. The explicit length is needed
    // because a plain literal would stop at the first zero.
    files.Set(CF_HDROP, std::string("/tmp/a.txt\0/tmp/c d.txt\0", 24));
    DropSession session(files);
    EXPECT_EQ(session.Over({400, 150}, 0), DROPEFFECT_NONE);
    // The window has no registered target; DragAcceptFiles alone makes it answer copy for files.
    EXPECT_EQ(session.Over({520, 130}, 0), DROPEFFECT_COPY);
    EXPECT_EQ(session.Drop(0), DROPEFFECT_COPY);
    ASSERT_TRUE(pump());
    const auto drops = of(other, {WM_DROPFILES});
    ASSERT_EQ(drops.size(), 1u);
    const HDROP drop = drops[0].wParam;
    // This index asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[64];
    EXPECT_EQ(DragQueryFile(drop, 1, name, sizeof name), 12u);
    EXPECT_STREQ(name, "/tmp/c d.txt");
    // Five bytes hold four characters and the closing zero, and the result counts only the
    // characters.
    EXPECT_EQ(DragQueryFile(drop, 0, name, 5), 4u);  // cut to the buffer
    EXPECT_STREQ(name, "/tmp");
    EXPECT_EQ(DragQueryFile(drop, 2, name, sizeof name), 0u);
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    // The point is relative to the window's client area: 520 - 500 and 130 - 100.
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    // Ends the life of the handle, so names and point have to be read before it; afterwards the
    // count is 0.
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

// Ends the drag as the platform's standard source does.
class Source : public DropSource {
public:
    uint32_t QueryContinueDrag(bool escape, uint32_t keys) override {
        // Tested first so that Escape wins even when the button is already up.
        if (escape) return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
};

TEST_F(DragDrop, ProgramDragEndsInDropOrCancel) {
    // The target named "outer" is registered on the window other here, so the logs say outer for
    // points over other.
    ASSERT_EQ(RegisterDragDrop(other, &outerTarget), S_OK);
    Source source;
    struct Case {
        const char* name;
        bool escape;
        uint32_t result;
        uint32_t effect;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"released over the target",
         false,
         DRAGDROP_S_DROP,
         DROPEFFECT_COPY,
         {"outer enter 600", "outer over 600", "outer drop dragged"}},
        {"escape over the target",
         true,
         DRAGDROP_S_CANCEL,
         DROPEFFECT_NONE,
         {"outer enter 600", "outer leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        test::MouseMove(150, 150);
        InputButton(Button::Left, true);
        // Only the press is pumped, so the button counts as down when the drag begins. The move,
        // the key and the release stay queued for DoDragDrop to read.
        ASSERT_TRUE(pump());
        test::MouseMove(600, 150);
        if (c.escape) test::Key(VK_ESCAPE);
        InputButton(Button::Left, false);
        // A value that neither case expects, so the check proves the call writes the effect even
        // when the drag is cancelled.
        uint32_t effect = 99;
        EXPECT_EQ(DoDragDrop(text, source, DROPEFFECT_COPY, &effect), c.result);
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(log, c.log);
        // Escape is queued ahead of the release, so a cancelled drag can leave input unread;
        // clearing it and the key state gives the next case a fresh start.
        ClearInput();
        ResetKeys();
    }
    // Nothing more comes without a display: the drag ends rather than waiting.
    if (std::string(CurrentDriver().Name()) != "headless") return;
    InputButton(Button::Left, true);
    ASSERT_TRUE(pump());
    log.clear();
    // The button stays down and the queue is empty, so the source alone would go on for ever. A
    // null effect pointer is accepted.
    EXPECT_EQ(DoDragDrop(text, source, DROPEFFECT_COPY, nullptr), DRAGDROP_S_CANCEL);
    EXPECT_TRUE(of(0, {WM_LBUTTONUP}).empty());
}

TEST_F(DragDrop, DragImageFollowsTheMouseWhichPassesThroughIt) {
    const HDC picture = CreateMemoryDC(20, 10);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 20, 10};
    FillRect(picture, &all, red);
    DeleteObject(red);
    EXPECT_FALSE(DragImageEnter({0, 0}));
    EXPECT_FALSE(BeginDragImage(nullptr, 20, 10, {5, 5}));
    // The last argument is the point of the picture held under the mouse: with the mouse at 300,
    // 200 the window's corner lies at 295, 195.
    ASSERT_TRUE(BeginDragImage(picture, 20, 10, {5, 5}));
    DeleteDC(picture);  // the image keeps a copy
    const HWND image = DragImageWindow();
    const HWND active = GetActiveWindow();
    ASSERT_TRUE(DragImageEnter({300, 200}));
    ASSERT_TRUE(pump());
    RECT at{};
    GetWindowRect(image, &at);
    EXPECT_EQ(at.left, 295);
    EXPECT_EQ(at.top, 195);
    EXPECT_TRUE(IsWindowVisible(image));
    EXPECT_EQ(GetActiveWindow(), active);
    // The image window covers this point, yet the hit test must find the window beneath, or a drag
    // would find the image instead of the drop target.
    EXPECT_EQ(WindowFromPoint({300, 200}), outer);
    // The far corner of the 20 by 10 picture, read after its source DC was deleted.
    EXPECT_EQ(test::ReadWindow(image).ColorAt(19, 9), RGB(255, 0, 0));
    ASSERT_TRUE(DragImageMove({600, 150}));
    GetWindowRect(image, &at);
    EXPECT_EQ(at.left, 595);
    EXPECT_EQ(WindowFromPoint({600, 150}), other);
    ASSERT_TRUE(DragImageLeave());
    EXPECT_FALSE(IsWindowVisible(image));
    EndDragImage();
    EXPECT_FALSE(IsWindow(image));
    EXPECT_EQ(DragImageWindow(), 0u);
    EXPECT_FALSE(DragImageMove({0, 0}));
}

TEST(UriList, LocalPathsAreDecodedAndTheRestSkipped) {
    // The zeroed buffer and the size less one keep the name terminated even if it is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Line ends are mixed on purpose. A path counts as local with an empty host, localhost or this
    // machine's own name; the scheme may be in capitals, and query and fragment are cut off. Other
    // schemes and hosts, broken or cut escapes, an encoded zero byte and relative paths are
    // skipped without stopping the lines after them.
    const std::string list =
        "# a comment\r\n"
        "file:///tmp/a.txt\r\n"
        "file:///tmp/c%20d.txt\r\n"
        "\r\n"
        "file://localhost/srv/%C3%A6\n"
        "file://" +
        std::string(host) +
        "/home/x?query#part\n"
        "file:/etc/hosts\n"
        "FILE:///upper\n"
        "http://example.com/a\n"
        "file://elsewhere.invalid/b\n"
        "file:///bad%zz\n"
        "file:///cut%2\n"
        "file:///zero%00byte\n"
        "file:relative\n"
        "not a uri";
    EXPECT_EQ(LocalPathsOf(list),
              (std::vector<std::string>{"/tmp/a.txt", "/tmp/c d.txt", "/srv/\xC3\xA6", "/home/x",
                                        "/etc/hosts", "/upper"}));
    EXPECT_TRUE(LocalPathsOf("").empty());
}

// A line holding a zero byte names no path: it is skipped, not cut at the zero byte.
TEST(UriList, ALineWithAZeroByteIsSkipped) {
    const std::string found = tltest::ReadText(std::string(TL_TEST_DATA) + "/gui/urilist-zero.bin");
    // Checks the data file itself first, so a file altered on the way fails here and not as a
    // parser error.
    ASSERT_EQ(found, std::string("file:///a\0b\n", 12));
    EXPECT_TRUE(LocalPathsOf(found).empty());
    // The lines on both sides must survive, so the zero byte ends neither the list nor the
    // parsing.
    EXPECT_EQ(LocalPathsOf("file:///x\n" + found + "file:///y\n"),
              (std::vector<std::string>{"/x", "/y"}));
}

}  // namespace

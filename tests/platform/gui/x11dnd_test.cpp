// Drag and drop with another program under X11: a peer process (tests/support/xdndpeer.cpp)
// drags onto our windows and takes our drags. Runs under the xvfb-run entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/dragdrop.h"
#include "platform/gui/dragimage.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scratch.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace {

using namespace guitest;

// Takes what the display brought and every message, as the program's loop would.
void Pump() {
    // Polling comes first, so the messages it queues are dispatched in the same round. PeekMessage
    // returns at once on an empty queue, so a call here does not block.
    CurrentDriver().Poll();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The XDND peer (tests/support/xdndpeer.cpp) as a second process.
class Peer : public tltest::PeerProcess {
public:
    // Hands Pump to the base class: a test that sits in Line() or Exit() runs no loop of its own,
    // and our window must go on answering the peer meanwhile.
    explicit Peer(std::vector<std::string> args)
        : PeerProcess(TL_XDND_PEER, std::move(args), Pump) {}
};

// A drop target that logs the order of its calls and keeps the text it was given.
class Recorder : public DropTarget {
public:
    uint32_t DragEnter(DataObject& data, uint32_t, POINT) override {
        calls.push_back("enter");
        return data.Has(CF_UNICODETEXT) || data.Has(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    uint32_t DragOver(uint32_t, POINT point) override {
        // A run of moves is logged as one "over", since their number depends on timing. back()
        // needs a logged call before it, which DragEnter supplies.
        if (calls.back() != "over") calls.push_back("over");
        at = point;
        return DROPEFFECT_COPY;
    }
    void DragLeave() override { calls.push_back("leave"); }
    uint32_t Drop(DataObject& data, uint32_t, POINT) override {
        calls.push_back("drop");
        // "-" marks a format the source did not supply, and it also overwrites what an earlier
        // drop left here.
        if (!data.Get(CF_UNICODETEXT, unicode)) unicode = "-";
        if (!data.Get(CF_TEXT, text)) text = "-";
        return DROPEFFECT_COPY;
    }
    std::vector<std::string> calls;
    POINT at{};
    std::string unicode;
    std::string text;
};

// Gives each test a visible window at a known place, and plays a whole drag from the peer as a
// list of lines to compare.
class X11Dnd : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        driver = CurrentX11Driver();
        // A skip in SetUp also keeps the test body from running, so the tests may use driver
        // unchecked.
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        window = make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
        // Waits until the server has carried out the window's creation. The peer has its own
        // connection and could otherwise look for a window that is not there yet. False keeps the
        // events that have arrived.
        XSync(driver->XDisplay(), False);
        ASSERT_TRUE(pump());
    }

    // Binary mode keeps zero bytes and CR LF as given. The temporary stream closes at the end of
    // its statement, so the file is complete before a peer reads it.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = folder.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The peer drags the offers (type, bytes) onto our window at (150, 160).
    std::vector<std::string> dragFromPeer(
        const char* how, const std::vector<std::pair<std::string, std::string>>& offers) {
        // The peer's arguments are its role, our window's X id, the point and the way to end, then
        // a type and a file for each offer. The bytes travel in files because an argument cannot
        // hold a zero byte.
        std::vector<std::string> args{"source", std::to_string(driver->XWindowOf(window)), "150",
                                      "160", how};
        int n = 0;
        for (const auto& [type, bytes] : offers) {
            args.push_back(type);
            args.push_back(file("offer" + std::to_string(n++), bytes));
        }
        Peer peer(args);
        std::vector<std::string> said;
        // An empty line is taken as the end of the peer's output.
        for (std::string line = peer.Line(); !line.empty(); line = peer.Line())
            said.push_back(line);
        said.push_back("exit " + std::to_string(peer.Exit()));
        return said;
    }

    X11Driver* driver = nullptr;
    HWND window = 0;
    tltest::ScratchDir folder;
};

TEST_F(X11Dnd, TextFromAnotherProgramReachesTheTarget) {
    Recorder target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> offers;
        std::string unicode;
        std::string text;
    };
    // The first case also fixes the preference: the charset type wins over UTF8_STRING, and
    // text/plain over STRING. Its literals are split after \x9F because a hex escape would swallow
    // the "e" that follows.
    const Case cases[] = {
        {"UTF-8 text among four types, listed on the source's window",
         {{"text/plain;charset=utf-8",
           "Gr\xC3\xBC\xC3\x9F"
           "e \xE2\x82\xAC"},
          {"UTF8_STRING", "utf8 string"},
          {"text/plain", "plain"},
          {"STRING", "latin"}},
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         "plain"},
        {"UTF8_STRING alone", {{"UTF8_STRING", "\xC3\xA6"}}, "\xC3\xA6", "\xC3\xA6"},
        {"plain text alone", {{"text/plain", "just text"}}, "-", "just text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One Recorder serves the whole table, so the log must be emptied between drags.
        target.calls.clear();
        EXPECT_EQ(dragFromPeer("drop", c.offers),
                  (std::vector<std::string>{"status 1", "finished 1", "exit 0"}));
        EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "drop"}));
        EXPECT_EQ(target.unicode, c.unicode);
        EXPECT_EQ(target.text, c.text);
    }
}

TEST_F(X11Dnd, FileListsBecomeDroppedFiles) {
    // No DropTarget is registered here; the window takes files by message instead.
    DragAcceptFiles(window, true);
    EXPECT_EQ(dragFromPeer("drop", {{"text/uri-list",
                                     "file:///tmp/x/a.txt\r\n"
                                     "file:///tmp/x/c%20d.txt\r\n"}}),
              (std::vector<std::string>{"status 1", "finished 1", "exit 0"}));
    ASSERT_TRUE(pump());
    const auto drops = of(window, {WM_DROPFILES});
    ASSERT_EQ(drops.size(), 1u);
    const HDROP drop = drops[0].wParam;
    std::vector<std::string> names;
    char name[256];
    // The index 0xFFFFFFFF asks for the number of files rather than for a name.
    for (uint32_t i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        DragQueryFile(drop, i, name, sizeof name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/x/a.txt", "/tmp/x/c d.txt"}));
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    // The point is relative to the window: the drop at (150, 160) less the corner at (100, 100).
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 60);
    DragFinish(drop);
    // Without this, the first WM_DROPFILES would still be found by the emptiness checks below.
    seen.clear();

    // A list without one local file is refused at the drop, and the window hears nothing; a
    // path with a zero byte in it is none.
    const std::string zeroByte =
        tltest::ReadText(std::string(TL_TEST_DATA) + "/gui/urilist-zero.bin");
    // The first list holds a remote address, a broken escape and a line that is no URI. The peer
    // still hears "status 1", because the type alone is judged while hovering and the contents
    // only at the drop.
    for (const std::string& list :
         {std::string("http://example.com/a\r\nfile:///bad%zz\r\nnonsense\r\n"), zeroByte}) {
        EXPECT_EQ(dragFromPeer("drop", {{"text/uri-list", list}}),
                  (std::vector<std::string>{"status 1", "finished 0", "exit 0"}));
        ASSERT_TRUE(pump());
        EXPECT_TRUE(of(window, {WM_DROPFILES}).empty());
    }
}

TEST_F(X11Dnd, SourceThatVanishesMidDragEndsItsDrag) {
    Recorder target;
    ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    EXPECT_EQ(dragFromPeer("vanish", {{"text/plain", "gone"}}),
              (std::vector<std::string>{"status 1", "exit 0"}));
    // The peer's exit may be noticed only after it was reaped, so the loop pumps until the leave
    // arrives. The deadline turns a missing leave into a failed comparison instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (target.calls.back() != "leave" && std::chrono::steady_clock::now() < deadline) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));
    // The next drag is met as usual.
    target.calls.clear();
    EXPECT_EQ(dragFromPeer("drop", {{"text/plain", "again"}}),
              (std::vector<std::string>{"status 1", "finished 1", "exit 0"}));
    EXPECT_EQ(target.text, "again");
}

class Source : public DropSource {
public:
    // Escape is looked at first, so it cancels even when the button is up as well.
    uint32_t QueryContinueDrag(bool escape, uint32_t keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
};

TEST_F(X11Dnd, AnotherProgramReadsOurTextDragWhole) {
    const std::string out = folder.Path() + "/dropped";
    Peer peer({"target", "600", "400", "100", "100", out});
    // The first line tells that the peer's window is up; moving the mouse earlier could miss it.
    ASSERT_FALSE(peer.Line().empty()) << "the peer's window did not come up";
    // The text mixes characters of one, two and three bytes, so a lost piece or a cut inside a
    // character shows.
    std::string text;
    while (text.size() < 100000) text += "line \xC3\xA6\xE2\x82\xAC of a long drag\n";
    MemoryData data;
    data.Set(CF_TEXT, text);
    Source source;
    // Our drag image lies on top, under the mouse: the drag looks through it.
    const HDC picture = CreateMemoryDC(40, 20);
    ASSERT_TRUE(BeginDragImage(picture, 40, 20, {0, 0}));
    DeleteDC(picture);
    // The 40 by 20 image starts at (625, 425), so the release at (630, 430) happens right over it.
    ASSERT_TRUE(DragImageEnter({625, 425}));
    ASSERT_TRUE(pump());
    InputMouseMove(150, 150);
    InputButton(Button::Left, true);
    ASSERT_TRUE(pump());
    // The moves and the release are queued beforehand, because DoDragDrop returns only when the
    // drag is over and nothing else here could send them.
    InputMouseMove(620, 420);
    InputMouseMove(630, 430);
    InputButton(Button::Left, false);
    uint32_t effect = 0;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Waiting for the exit makes sure the peer has finished its file before it is read.
    EXPECT_EQ(peer.Exit(), 0);
    EndDragImage();
    std::ifstream in(out, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(got.size(), text.size());
    // A plain comparison keeps a failure from printing both long texts.
    EXPECT_TRUE(got == text);
}

}  // namespace

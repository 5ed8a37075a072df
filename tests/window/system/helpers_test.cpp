/*
 * Checks the static System helpers against a real popup window, comparing what they answer with
 * what the gui layer underneath reports. Setup and teardown in the fixture bracket each test, so a
 * test starts with its own window at a known place, and two fixture methods write and read the
 * clipboard without going through System. Keys, cursor, clipboard, queued message box answers and
 * the driver are state of the gui layer rather than of the fixture. Tests therefore reset what
 * they depend on, and teardown puts the driver back.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/clipboard.h"
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "tests/window/system/wdtest.h"

namespace {

constexpr const char* kHelperClass = "HelpersPlain";

class Helpers_ : public wdtest::WindowTest {
protected:
    void SetUp() override {
        wdtest::WindowTest::SetUp();
        gui::MarkGuiThread();
        // The function-local static registers the class on the first setup in the process; later
        // tests reuse it. The result is not checked here, so a failed registration would first
        // show as a window that cannot be created.
        static const bool registered =
            gui::RegisterClass({0, &gui::DefWindowProc, 0, 8, 0, kHelperClass});
        (void)registered;
        // The window covers 100 by 50 pixels from (200, 100). The tests on rectangles and on the
        // window at a point depend on these numbers.
        window = gui::CreateWindowEx(0, kHelperClass, "helpers", gui::WS_POPUP | gui::WS_VISIBLE,
                                     200, 100, 100, 50, 0, 0, 0, nullptr);
        // A fatal failure here makes the test framework skip the test body but still run TearDown,
        // which must therefore cope with a missing window.
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // Some tests destroy the window themselves, so it is destroyed only if it still exists.
        if (gui::IsWindow(window)) gui::DestroyWindow(window);
        // Back to the driver that the surroundings choose.
        gui::UseDriver(nullptr);
        wdtest::WindowTest::TearDown();
    }

    // The clipboard's text, terminating zero included.
    std::string clipboardBytes() {
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded and the function goes on.
        EXPECT_TRUE(gui::OpenClipboard(window));
        uint32_t size = 0;
        const char* data = gui::GetClipboardData(gui::CF_TEXT, &size);
        // The string is built with the stored size, so zeros are kept, and it is filled before the
        // clipboard is closed. No text data gives an empty string, which differs from stored empty
        // text: that has one zero byte.
        std::string bytes = data ? std::string(data, size) : std::string();
        gui::CloseClipboard();
        return bytes;
    }

    // Replaces the clipboard's content with the text and its terminating zero, hence the size plus
    // one. A failed open returns from this method only; the calling test continues.
    void putText(const std::string& text) {
        ASSERT_TRUE(gui::OpenClipboard(window));
        gui::EmptyClipboard();
        auto data = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(data.get(), text.c_str(), text.size() + 1);
        gui::SetClipboardData(gui::CF_TEXT, std::move(data), uint32_t(text.size() + 1));
        gui::CloseClipboard();
    }

    gui::HWND window = 0;
    // Read when the fixture is constructed, before SetUp, so both hold the size under the driver
    // then in place. ScreenSizeHasAFloor builds its headless driver from them.
    const int32_t width = gui::CurrentDriver().ScreenWidth();
    const int32_t height = gui::CurrentDriver().ScreenHeight();
};

// A window 100 wide gives a rectangle 101 wide, and 50 high gives 51. Once the window is
// destroyed, both helpers answer an empty pointer.
TEST_F(Helpers_, RectanglesAreOnePixelLargerThanTheExtent) {
    TPtr<CRect> client = System::GetClientRect(window);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->Wide(), 101);
    EXPECT_EQ(client->High(), 51);
    TPtr<CRect> outer = System::GetWindowRect(window);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Left(), 200);
    EXPECT_EQ(outer->Top(), 100);
    EXPECT_EQ(outer->Wide(), 101);
    gui::DestroyWindow(window);
    EXPECT_FALSE(System::GetWindowRect(window));
    EXPECT_FALSE(System::GetClientRect(window));
}

// Width and height have separate floors, 640 and 480: 800 by 300 keeps its width and becomes 800
// by 480.
TEST_F(Helpers_, ScreenSizeHasAFloor) {
    const struct {
        int32_t width, height, wide, high;
    } cases[] = {{320, 200, 640, 480}, {1280, 1024, 1280, 1024}, {800, 300, 800, 480}};
    // Under a display the headless driver is put in place for this test.
    gui::UseDriver(std::make_unique<gui::HeadlessDriver>(width, height));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(gui::SetScreenSize(c.width, c.height));
        EXPECT_EQ(System::GetScreenWide(), c.wide);
        EXPECT_EQ(System::GetScreenHigh(), c.high);
    }
}

TEST_F(Helpers_, PlatformConstants) {
    EXPECT_EQ(System::IdentOS(), 4);
    EXPECT_EQ(System::IdentProcessor(), 5);
    EXPECT_EQ(System::GetProcessSignature(), 0u);
    EXPECT_EQ(System::EdgeWide(0), 0);
    EXPECT_EQ(System::EdgeHigh(3), 2);
}

TEST_F(Helpers_, PutClipboardJoinsLinesWithCrLf) {
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("a", atTail);
    lines->StrInsert("b", atTail);
    EXPECT_TRUE(System::PutClipboard(window, lines));
    // The length 5 is given because a plain literal would end at the embedded zero: a, CR, LF, b,
    // zero. No break follows the last line.
    EXPECT_EQ(clipboardBytes(), std::string("a\r\nb\0", 5));
    EXPECT_FALSE(System::ClipboardEmpty(window));
    EXPECT_TRUE(System::PutClipboard(window, TPtr<CStrList>()));
    EXPECT_TRUE(System::ClearClipboard(window));
    EXPECT_TRUE(System::ClipboardEmpty(window));
}

// A line is cut into pieces of at most 1023 bytes: 2100 bytes give 1023, 1023 and 54. A blank past
// 512 ends a piece earlier and is itself dropped.
TEST_F(Helpers_, GetClipboardSplitsLines) {
    const std::string word600(600, 'w');
    const std::string long2100(2100, 'z');
    // These two lengths stand on either side of the limit for a two-byte character: 1021 + 2 =
    // 1023 still fits, 1022 + 2 = 1024 does not.
    const std::string x1021(1021, 'x');
    const std::string x1022(1022, 'x');
    const std::string e = "\xC3\xA9";             // é
    const std::string euro = "\xE2\x82\xAC";      // €
    const std::string face = "\xF0\x9F\x98\x80";  // a face, four bytes
    const std::string junk = "\x80\x80";          // continuation bytes without a lead
    // A break right after a full piece ends that piece and adds no empty line, but a break after a
    // dropped blank does leave one.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF at the end", "x\r\n", {"x", ""}},
        {"LF CR", "x\n\ry", {"x", "y"}},
        {"CR and LF alone", "a\rb\nc", {"a", "b", "c"}},
        {"blank past 512", word600 + " tail", {word600, "tail"}},
        {"no blank",
         long2100,
         {long2100.substr(0, 1023), long2100.substr(0, 1023), long2100.substr(0, 54)}},
        {"split before a break",
         long2100.substr(0, 1023) + "\r\ny",
         {long2100.substr(0, 1023), "y"}},
        {"blank past 512 then a break", word600 + " \r\ny", {word600, "", "y"}},
        {"a split, then a line",
         long2100.substr(0, 1023) + "ab\r\ny",
         {long2100.substr(0, 1023), "ab", "y"}},
        // A part ends between characters: a character across the limit begins the next part.
        {"a character across the limit", x1022 + e + "b", {x1022, e + "b"}},
        {"a character up to the limit", x1021 + e + "b", {x1021 + e, "b"}},
        {"a character up to the limit, then a break", x1021 + e + "\r\nb", {x1021 + e, "b"}},
        {"three bytes across the limit", x1022 + euro + "\r\nb", {x1022, euro, "b"}},
        {"four bytes across the limit", x1021 + face, {x1021, face}},
        {"bytes that are no character", x1021 + junk + junk + "b", {x1021 + junk, junk + "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putText(c.text);
        TPtr<CStrList> lines = new CStrList;
        System::GetClipboard(window, lines);
        std::vector<std::string> got;
        for (int32_t n = 1; n <= lines->Number(); ++n) got.push_back(lines->StrItem(n));
        EXPECT_EQ(got, c.lines);
        // A line without breaks is cut into the same pieces, each where it stands in the line.
        if (c.text.find_first_of("\r\n") != std::string::npos) continue;
        std::vector<std::string> pieces;
        for (const System::aClipPiece& piece : System::ClipPieces(c.text)) {
            // The offset must count dropped blanks: after 600 letters and a blank, "tail" stands
            // at 601, not 600.
            EXPECT_EQ(c.text.substr(piece.offset, piece.text.size()), piece.text);
            pieces.push_back(piece.text);
        }
        EXPECT_EQ(pieces, c.lines);
    }
}

TEST_F(Helpers_, CtrlIsReportedOnlyWhileHeld) {
    // Key state outlasts a test, so it is cleared before and after.
    gui::ResetKeys();
    gui::KeyDown(gui::VK_CONTROL);
    EXPECT_EQ(System::GetKeyModifiers(), WDK_CTRL);
    gui::KeyUp(gui::VK_CONTROL);
    // Three presses leave the key toggled on, but not held.
    for (int i = 0; i < 3; ++i) {
        gui::KeyDown(gui::VK_CONTROL);
        gui::KeyUp(gui::VK_CONTROL);
    }
    EXPECT_EQ(System::GetKeyModifiers(), 0u);
    gui::KeyDown(gui::VK_RBUTTON);
    gui::KeyDown(gui::VK_SHIFT);
    EXPECT_EQ(System::GetKeyModifiers(), WDK_SHIFT | 0x0004u);
    gui::ResetKeys();
}

TEST_F(Helpers_, AppCursorKinds) {
    EXPECT_EQ(System::GetAppCursor(), System::cursorArrow);
    System::InitAppCursor();
    EXPECT_EQ(System::SetAppCursor(System::cursorIBeam), System::cursorIBeam);
    EXPECT_EQ(gui::GetCursor(), gui::LoadCursor(gui::IDC_IBEAM));
    // A script can pass any number: refused, the cursor stays.
    EXPECT_EQ(System::SetAppCursor(5), 0);
    EXPECT_EQ(System::SetAppCursor(0), 0);
    EXPECT_EQ(System::GetAppCursor(), System::cursorIBeam);
    EXPECT_EQ(gui::GetCursor(), gui::LoadCursor(gui::IDC_IBEAM));
    EXPECT_EQ(System::SetAppCursor(System::cursorArrow), System::cursorArrow);
}

TEST_F(Helpers_, WaitCursorShowsTheArrowAgainOnEveryWayOut) {
    System::InitAppCursor();
    const auto waitFor = [](bool early) {
        // The returned object must have a name: a discarded temporary would end with this
        // statement, and the arrow would be back before the checks below.
        const auto arrow = System::WaitCursor();
        EXPECT_EQ(System::GetAppCursor(), System::cursorWait);
        EXPECT_EQ(gui::GetCursor(), gui::LoadCursor(gui::IDC_WAIT));
        if (early) return;
        // Changing the cursor meanwhile shows that leaving the scope still sets the arrow.
        System::SetAppCursor(System::cursorIBeam);
    };
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "early return" : "to the end");
        waitFor(early);
        EXPECT_EQ(System::GetAppCursor(), System::cursorArrow);
        EXPECT_EQ(gui::GetCursor(), gui::LoadCursor(gui::IDC_ARROW));
    }
}

TEST_F(Helpers_, TheWindowAtAPointAnswersItsObject) {
    TPtr<CStrList> object = new CStrList;
    System::SetPointer(window, object.Ptr());
    EXPECT_EQ(System::GetPointer(window), object.Ptr());
    EXPECT_EQ(System::GetWindowAtPoint(new CPoint(210, 110)), object.Ptr());
    EXPECT_EQ(System::GetWindowAtPoint(new CPoint(900, 700)), nullptr);
    EXPECT_EQ(System::GetWindowAtPoint(TPtr<CPoint>()), nullptr);
    // The object is released when the test body ends, before TearDown destroys the window, so the
    // window must not keep its pointer.
    System::SetPointer(window, nullptr);
}

TEST_F(Helpers_, WindowOperations) {
    System::SetWindowTitle(window, "renamed");
    EXPECT_EQ(gui::FindWindow(kHelperClass, "renamed"), window);
    System::SetMouseFocus(window);
    EXPECT_EQ(gui::GetCapture(), window);
    System::ReleaseMouseFocus();
    EXPECT_EQ(gui::GetCapture(), gui::HWND(0));
    System::SetKeyFocus(window);
    EXPECT_EQ(gui::GetFocus(), window);
    EXPECT_TRUE(System::DeleteWindow(window));
    EXPECT_FALSE(gui::IsWindow(window));
}

TEST_F(Helpers_, TheOutOfMemoryNoticeIsAMessageBox) {
    // Answers left in the queue would be taken before the one queued next.
    gui::ClearMessageBoxAnswers();
    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    System::wendraNew();
    // The notice took the queued answer: the next box gets its default.
    EXPECT_EQ(gui::MessageBox(0, "next", "test", gui::MB_YESNO), gui::IDYES);
}

}  // namespace

// Text dropped by another program under X11 reaches a window's drop target as a tagged list
// of lines. Runs under the xvfb-run entry; headless it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xdnddrop.h"
#include "tests/window/system/apptest.h"
#include "window/system/windows/droptarget.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace x11drop_test {

// Receives text dropped from another X11 client and checks how it is cut into lines. The window's
// drag handler copies the dropped list into a plain vector, the fixture opens the window and
// registers it as a drop target, and the test sends one drop per row and compares the vector.
// Without an X11 driver the fixture skips before any window exists.
class ListWindow : public CWindow {
public:
    using CWindow::CWindow;
    bool Dragging(TPtr<CDragInfo> info, DragState state) override {
        if (state != dsDrop) return true;
        lines.clear();
        TPtr<CStrList> list(static_cast<CStrList*>(info->GetData().Ptr()));
        // StrItem counts from 1. Item 1 is the tag, so "hello" gives "H", "hello" and "a\r\nb"
        // gives "T", "a", "b".
        for (int32_t i = 1; i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
        return true;
    }
    std::vector<std::string> lines;
};

class X11Drop : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        window = new ListWindow(app, new CRect(100, 100, 300, 200), WDW_POPUP, "drops");
        ASSERT_TRUE(window->Open());
        window->Show();
        target = aDropTarget::Register(window, 11);
        // The server must have handled the window and its registration before a peer looks for
        // them.
        XSync(driver->XDisplay(), False);
        pump();
    }
    void TearDown() override {
        // A skipped SetUp leaves the window null, and then there is no target to revoke either.
        if (window) {
            aDropTarget::Revoke(target);
            window->Close();
            window = nullptr;
        }
        AppTest::TearDown();
    }

    gui::X11Driver* driver = nullptr;
    TPtr<ListWindow> window;
    aDropTarget* target = nullptr;
};

TEST_F(X11Drop, TheDropTableFromAnotherProgram) {
    // 300 + 1 + 250 + 1 + 48 is 600 characters. The break falls at the second blank, leaving lines
    // of 551 and 48.
    const std::string sixHundred =
        std::string(300, 'a') + " " + std::string(250, 'b') + " " + std::string(48, 'c');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;  // empty: the drop fails
        const char* type = "text/plain;charset=utf-8";
    };
    const Case cases[] = {
        {"a URL", "http://x.org/a", {"H", "http://x.org/a"}},
        {"hello", "hello", {"H", "hello"}},
        {"two lines", "a\r\nb", {"T", "a", "b"}},
        {"a 600-character line",
         sixHundred,
         {"T", std::string(300, 'a') + " " + std::string(250, 'b'), std::string(48, 'c')}},
        {"the 0xFF split", "one\xFFtwo", {"T", "one", "two"}},
        {"a long text kept whole", std::string(3000, 'x'), {"T", std::string(3000, 'x')}},
        {"files only", "file:///tmp/a.txt\r\n", {}, "text/uri-list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the row expecting no lines cannot pass or fail on the row before.
        window->lines.clear();
        EXPECT_EQ(tltest::DropFromPeer(driver->XWindowOf(window->GetWindowPtr()), 150, 160, c.type,
                                       c.text, [this] { pump(); }),
                  0);
        pump();
        EXPECT_EQ(window->lines, c.lines);
    }
}

}  // namespace x11drop_test

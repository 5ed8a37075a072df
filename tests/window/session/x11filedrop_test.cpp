// A file dropped on a session tree by another program under X11 becomes a child of the topic
// under the drop point, its Source following the file's type. Runs under the xvfb-run entry;
// headless it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/testdriver.h"
#include "tests/support/xdnddrop.h"
#include "tests/window/session/sessiontest.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace x11filedrop_test {

using sessiontest::ChildNamed;
using sessiontest::ChildTexts;

class X11FileDrop : public sessiontest::SessionTest {
protected:
    void TearDown() override {
        gui::test::RunDialogsForReal(false);
        SessionTest::TearDown();
    }
};

TEST_F(X11FileDrop, AFileDroppedByAnotherProgramBecomesAChild) {
    gui::X11Driver* driver = gui::CurrentX11Driver();
    if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
    ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("mimemaps", "mimemap[@ext='txt']/@type",
                                                           "text/plain"));
    const std::string file = dir / "dropped.txt";
    tltest::WriteText(file, "notes\n");
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    XSync(driver->XDisplay(), False);
    pump();
    CTopic* beta = ChildNamed(top, "Beta");
    TPtr<CRect> row;
    ASSERT_TRUE(tree->GetItemRect(TPtr<CTree>(beta), true, row));
    TPtr<CPoint> at = new CPoint(row->Left() + 4, row->Top() + row->High() / 2);
    tree->ClientToScreen(at);
    // The new child's dialog takes what it proposes.
    gui::test::RunDialogsForReal(false);
    EXPECT_EQ(tltest::DropFromPeer(driver->XWindowOf(tree->GetWindowPtr()), at->X(), at->Y(),
                                   "text/uri-list", "file://" + file + "\r\n", [this] { pump(); }),
              0);
    pump();
    EXPECT_EQ(ChildTexts(beta), std::vector<std::string>{"dropped.txt"});
    CTopic* child = ChildNamed(beta, "dropped.txt");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetManifest()->Source(), "$" + file);
}

}  // namespace x11filedrop_test

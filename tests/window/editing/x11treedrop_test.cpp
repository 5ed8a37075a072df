// Text dropped on a tree window by another program under X11 reaches the owner with the node
// under the drop point. Runs under the xvfb-run entry; headless it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xdnddrop.h"
#include "tests/window/editing/treefixture.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace x11treedrop_test {

class X11TreeDrop : public treefix::TreeFixture {};

TEST_F(X11TreeDrop, ADropFromAnotherProgramUnderX11) {
    gui::X11Driver* driver = gui::CurrentX11Driver();
    if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
    TPtr<CTree> root = new CTree("root", 0);
    for (const char* text : {"one", "two", "three", "four"})
        root->AddChild(treefix::leaf(text), atTail);
    show(root);
    owner->Show();
    XSync(driver->XDisplay(), False);
    pump();
    // The peer drops at a screen point: row 2's.
    TPtr<CPoint> at = rowPoint(2, 60);
    EXPECT_EQ(
        tltest::DropFromPeer(driver->XWindowOf(owner->GetWindowPtr()), at->X(), at->Y(),
                             "text/plain;charset=utf-8", "dropped\r\ntext", [this] { pump(); }),
        0);
    pump();
    const treefix::Seen* seen = owner->notes.find(WDE_NDROPDATA);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->data2, tree->GetRoot()->GetChild(2).Ptr());
    EXPECT_EQ(seen->lines, (std::vector<std::string>{"T", "dropped", "text"}));
}

}  // namespace x11treedrop_test

// Text dropped on a text window by another program under X11 goes in at the drop point, its
// bytes as they came, and stays marked. Runs under the xvfb-run entry; headless it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xdnddrop.h"
#include "tests/window/editing/textfix.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

namespace x11textdrop_test {

class X11TextDrop : public textfix::TextFixture {};

TEST_F(X11TextDrop, ADropFromAnotherProgramUnderX11) {
    gui::X11Driver* driver = gui::CurrentX11Driver();
    if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
    make({"first line", "second line"});
    owner->Show();
    XSync(driver->XDisplay(), False);
    pump();
    TPtr<CPoint> at = screen(this->at(2, 7));
    EXPECT_EQ(tltest::DropFromPeer(driver->XWindowOf(owner->GetWindowPtr()), at->X(), at->Y(),
                                   "text/plain;charset=utf-8", "dropped\r\ncaf\xC3\xA9 ",
                                   [this] { pump(); }),
              0);
    pump();
    EXPECT_EQ(textfix::linesOf(text->GetList()),
              (std::vector<std::string>{"first line", "second dropped", "caf\xC3\xA9 line"}));
    EXPECT_EQ(text->mark(), (textfix::Text::Mark{2, 7, 3, 6}));
    keep(shown(text.Ptr()), "text_x11drop");
}

}  // namespace x11textdrop_test

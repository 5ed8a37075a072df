// The dialog of the dialog tests under the X11 driver: the X window a private Xvfb shows holds
// its controls where the script placed them, as headless. The test starts the server and runs
// the script in another process of this binary, which uses the X11 driver from its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/language/apploop.h"
#include "tests/language/bindings/dialogscript.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/support/xvfb.h"
#include "window/system/controls/dialog.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "tests/language/bindings/x11screen.h"

namespace {

TEST(X11Dialog, TheDialogsControlsShowWhereTheScriptPlacedThem) {
    tltest::Xvfb server("1024x768x24");
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    tltest::ScratchDir folder;
    const std::string out = folder.Path() + "/amiss";
    tltest::Setenv display("DISPLAY", server.Display().c_str());
    tltest::Setenv headless("TOLVANE_HEADLESS", "0");
    tltest::Setenv child("TOLVANE_X11_DIALOG", out.c_str());
    // The other process runs its one test whole, whatever shard this run is.
    tltest::Setenv shards("GTEST_TOTAL_SHARDS", "1");
    tltest::Setenv shard("GTEST_SHARD_INDEX", "0");
    tltest::PeerProcess peer("/proc/self/exe",
                             {"--gtest_filter=X11DialogChild.*", "--gtest_brief=1"}, [] {});
    ASSERT_EQ(peer.Exit(), 0);
    EXPECT_EQ(tltest::ReadText(out), "shown: ");
}

// The other process of the test above.
class X11DialogChild : public zintratest::AppLoopTest {};

TEST_F(X11DialogChild, ShowsTheDialog) {
    const char* out = std::getenv("TOLVANE_X11_DIALOG");
    if (!out || !*out) GTEST_SKIP() << "started by the X11 dialog test";
    gui::X11Driver* driver = gui::CurrentX11Driver();
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(RunWith(std::string(zintratest::kDialogScript) + "out := string(D.Open)",
                        "glb D : CDialog\nglb B : CButton\n"))
        << errorText;
    ASSERT_EQ(Out(), "True");
    CDialog* dialog = Held<CDialog>("D");
    ASSERT_NE(dialog, nullptr);
    Pump();
    const gui::test::Pixels shown = zintratest::OnScreen(*driver, dialog->GetWindowPtr());
    if (const char* shots = std::getenv("TOLVANE_TEST_SHOTS")) {
        gui::test::SavePng(shown, (std::string(shots) + "/script-dialog-x11.png").c_str());
    }
    tltest::WriteText(out, "shown: " + zintratest::ControlsWhereLaidOut(shown));
    dialog->Close();
    runtime->ReleaseGlb("D");
    runtime->ReleaseGlb("B");
}

}  // namespace

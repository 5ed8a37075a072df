// The drawing script of the canvas tests under the X11 driver: the X window a private Xvfb shows
// holds the picture the script drew, within the same tolerance as headless. The test starts the
// server and runs the script in another process of this binary, which uses the X11 driver from
// its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/language/apploop.h"
#include "tests/language/bindings/drawscript.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "tests/support/xvfb.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "tests/language/bindings/x11screen.h"

namespace {

TEST(X11Drawing, TheScriptsPictureShowsInAnXWindow) {
    tltest::Xvfb server("1024x768x24");
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    tltest::ScratchDir folder;
    const std::string out = folder.Path() + "/apart";
    tltest::Setenv display("DISPLAY", server.Display().c_str());
    tltest::Setenv headless("TOLVANE_HEADLESS", "0");
    tltest::Setenv child("TOLVANE_X11_DRAWING", out.c_str());
    // The other process runs its one test whole, whatever shard this run is.
    tltest::Setenv shards("GTEST_TOTAL_SHARDS", "1");
    tltest::Setenv shard("GTEST_SHARD_INDEX", "0");
    tltest::PeerProcess peer("/proc/self/exe",
                             {"--gtest_filter=X11DrawingChild.*", "--gtest_brief=1"}, [] {});
    ASSERT_EQ(peer.Exit(), 0);
    const std::string apart = tltest::ReadText(out);
    ASSERT_FALSE(apart.empty());
    EXPECT_GE(std::stoi(apart), 0) << "the sizes differ";
    EXPECT_LT(std::stoi(apart), 40);
}

// The other process of the test above.
class X11DrawingChild : public zintratest::AppLoopTest {};

TEST_F(X11DrawingChild, DrawsThePicture) {
    const char* out = std::getenv("TOLVANE_X11_DRAWING");
    if (!out || !*out) GTEST_SKIP() << "started by the X11 drawing test";
    gui::X11Driver* driver = gui::CurrentX11Driver();
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(RunWith(zintratest::DrawingScript(std::string(TL_TEST_DATA) + "/gui/"),
                        "glb W : CWindow\n"))
        << errorText;
    ASSERT_EQ(Out(), "TrueTrueTrue");
    CWindow* window = Held<CWindow>("W");
    ASSERT_NE(window, nullptr);
    const gui::test::Pixels shown = zintratest::OnScreen(*driver, window->GetWindowPtr());
    if (const char* shots = std::getenv("TOLVANE_TEST_SHOTS")) {
        gui::test::SavePng(shown, (std::string(shots) + "/script-drawing-x11.png").c_str());
    }
    const gui::test::Pixels expected =
        zintratest::PictureOf(std::string(TL_TEST_DATA) + "/language/drawing.png");
    tltest::WriteText(out, std::to_string(zintratest::PixelsApart(shown, expected)));
    window->Close();
    runtime->ReleaseGlb("W");
}

}  // namespace

// The main loop under the X11 driver: real keys typed with XTest reach their window while a
// timer that is always due ticks, and wake a loop that sleeps. Runs under the xvfb-run entry;
// headless it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/gui/testdriver.h"
#include "tests/window/system/apptest.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11loop_test {

class KeyWindow : public CWindow {
public:
    using CWindow::CWindow;
    bool onKeyDown(CEvent* event) override {
        keys.push_back(event->Key());
        return CWindow::onKeyDown(event);
    }
    std::vector<uint32_t> keys;
};

class X11Loop : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        window = new KeyWindow(app, new CRect(100, 100, 200, 150), WDW_POPUP, "typed");
        ASSERT_TRUE(window->Open());
        window->Show();
        XSync(driver->XDisplay(), False);
        pump();
        XSetInputFocus(user, driver->XWindowOf(window->GetWindowPtr()), RevertToParent,
                       CurrentTime);
        XSync(user, False);
        app->SetKeyFocus(window);
        pump();
        key = XKeysymToKeycode(user, XK_a);
    }
    void TearDown() override {
        if (window) {
            app->SetKeyFocus(nullptr);
            window->Close();
            window = nullptr;
        }
        if (user) XCloseDisplay(user);
        AppTest::TearDown();
    }

    // The user presses and releases the key; the server has it when this returns.
    void type() {
        XTestFakeKeyEvent(user, key, True, CurrentTime);
        XTestFakeKeyEvent(user, key, False, CurrentTime);
        XSync(user, False);
    }

    // The loop runs until the window has as many keys or a few seconds have passed.
    void runUntilKeys(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (window->keys.size() < count && std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(loop->GetEvent());
            loop->OnEvent();
        }
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
    KeyCode key = 0;
    TPtr<KeyWindow> window;
};

TEST_F(X11Loop, AKeyReachesItsWindowBesideATimerThatIsAlwaysDue) {
    TPtr<wdtest::Recorder> ticked(new wdtest::Recorder);
    ticked->takes = {0x7003};
    TPtr<CTimer> timer(new CTimer(ticked, 0x7003, 0, 0));
    app->Timers()->InsertTimer(timer);
    type();
    runUntilKeys(1);
    EXPECT_EQ(window->keys, std::vector<uint32_t>{'a'});
    EXPECT_FALSE(ticked->seen.empty());
    app->Timers()->RemoveTimer(timer, true);
    pump();
}

// The key is typed once the GUI thread sleeps: first in a bounded sleep, which fails rather
// than hangs when no wake comes, then in the loop's own.
TEST_F(X11Loop, AKeyWakesASleepingLoop) {
    const auto typeWhileAsleep = [this] { return wdtest::OnceAsleep([this] { type(); }); };
    std::thread typist = typeWhileAsleep();
    gui::MSG msg;
    bool woken = true;
    while (woken && !gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) {
        woken = gui::WaitMessage(60000);
    }
    typist.join();
    ASSERT_TRUE(woken);
    runUntilKeys(1);
    pump();
    typist = typeWhileAsleep();
    runUntilKeys(2);
    typist.join();
    EXPECT_EQ(window->keys, (std::vector<uint32_t>{'a', 'a'}));
}

}  // namespace x11loop_test

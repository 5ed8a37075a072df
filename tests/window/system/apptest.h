// The application the window tests run against: one without a main window, on a 1024 x 768
// screen, with the main loop's event to pump what waits.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/wdtest.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace wdtest {

// Runs the step on a thread of its own once the GUI thread sleeps (message.h: WaitMessage), or
// after half a minute, so that a loop that never sleeps fails its test rather than hangs it.
inline std::thread OnceAsleep(std::function<void()> step) {
    return std::thread([step = std::move(step)] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gui::test::GuiThreadAsleep() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        step();
    });
}

// A receiver that runs a step when the loop delivers its event to it: posted before a dialog or
// box runs, the step runs inside that dialog's own loop, while it is up.
class DialogWatch : public CReceiver {
public:
    explicit DialogWatch(std::function<void()> step) : step_(std::move(step)) {}
    bool OnEvent(CEvent*) override {
        step_();
        return true;
    }

private:
    std::function<void()> step_;
};

// An application whose windows the test makes itself.
class BareApplication : public CApplication {
public:
    CWindow* createMainWindow() override { return nullptr; }
};

class AppTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gui::SetScreenSize(1024, 768);
        gui::ClearInput();
        forgetLastMessagePlace();
        start();
    }

    // What still waits is delivered while the application lives; what its end leaves is
    // dropped. A test may have ended the application itself.
    void TearDown() override {
        if (app) {
            pump();
            app->TermInstance();
            app = nullptr;
        }
        gui::MSG msg;
        while (gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) {}
        gui::ResetKeys();
        WindowTest::TearDown();
    }

    // A message sent while nothing is pumped (the activation of a window as it opens) carries
    // the place of the last message taken, which a form reads as where the mouse is: take one
    // at the cursor the fixture set, so that the previous test's last mouse place does not
    // carry over.
    static void forgetLastMessagePlace() {
        gui::PostMessage(0, gui::WM_NULL, 0, 0);
        gui::MSG msg;
        while (gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) {}
    }

    // Ends the application there is and starts one of kind A; there is one at a time.
    template <class A = BareApplication>
    void start() {
        if (app) {
            app->TermInstance();
            app = nullptr;
        }
        app = new A;
        ASSERT_TRUE(app->InitInstance());
    }

    // Runs the loop until nothing waits; due timers post first, as in the loop.
    void pump() {
        app->Timers()->PostTicks();
        gui::MSG msg;
        for (int32_t i = 0; i < 10000; ++i) {
            if (!CEvent::Pending() && !gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) return;
            if (!loop->GetEvent()) return;
            loop->OnEvent();
        }
        FAIL() << "the loop never ran dry";
    }

    TPtr<CApplication> app;
    TPtr<CEvent> loop{new CEvent};
};

}  // namespace wdtest

// A message box up over a window, under X11 with real input sent through XTest: the window
// under it takes neither clicks nor keys, not even after a click on it or the keyboard given
// to it, and the box keeps answering its buttons and Escape. Runs under the xvfb-run entry;
// headless it is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/window.h"
#include "tests/window/system/apptest.h"
#include "window/system/controls/dialog.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11modal_test {

// The window the box is asked over: it notes the keys that reach it.
class KeyWindow : public CWindow {
public:
    using CWindow::CWindow;
    bool onKeyDown(CEvent* event) override {
        keys.push_back(event->Key());
        return true;
    }
    bool onEscape(CEvent*) override {
        keys.push_back(0x1B);
        return true;
    }
    std::vector<uint32_t> keys;
};

// A box that lets the test act once it is up, inside its own loop.
class ProbeBox : public CMessageBox {
public:
    using CMessageBox::CMessageBox;
    bool Open() override {
        const bool opened = CMessageBox::Open();
        if (whenOpen) whenOpen(*this);
        return opened;
    }
    std::function<void(ProbeBox&)> whenOpen;
};

gui::POINT middleOf(gui::HWND window) {
    gui::RECT outer{};
    gui::GetWindowRect(window, &outer);
    return {(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
}

CWindow* buttonCalled(CWindow& box, const std::string& caption) {
    for (CItem* child = box.HeadRaw(); child; child = child->NextRaw()) {
        if (child->Isa(iButton) && static_cast<CWindow*>(child)->GetText() == caption) {
            return static_cast<CWindow*>(child);
        }
    }
    return nullptr;
}

class X11Modal : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        owner = new KeyWindow(app, new CRect(100, 100, 600, 400), WDW_FRAME, "owner");
        ASSERT_TRUE(owner->Open());
        owner->Show();
        settle();
    }
    void TearDown() override {
        if (owner) owner->Close();
        owner = nullptr;
        if (user) XCloseDisplay(user);
        AppTest::TearDown();
    }

    // What the server made of the user's requests reaches the driver.
    void sync() {
        XSync(user, False);
        XSync(driver->XDisplay(), False);
    }
    void settle() {
        sync();
        pump();
    }
    void click(gui::POINT at) {
        XTestFakeMotionEvent(user, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(user, sym);
        XTestFakeKeyEvent(user, code, True, CurrentTime);
        XTestFakeKeyEvent(user, code, False, CurrentTime);
    }
    // A point of the owner's client area that the box, in the owner's middle, leaves free.
    gui::POINT besideTheBox() const {
        gui::RECT outer{};
        gui::GetWindowRect(owner->GetWindowPtr(), &outer);
        return {outer.left + 40, outer.bottom - 30};
    }

    // Runs the box with the user's input; a box left up once the input is taken (the GUI
    // thread sleeps) is closed as a window manager would, and `stuck` says so.
    uint32_t runBox(TPtr<ProbeBox> box, const std::function<void(ProbeBox&)>& input) {
        std::atomic<bool> answered{false};
        std::atomic<::Window> shown{0};
        box->whenOpen = [&](ProbeBox& open) {
            sync();
            shown = driver->XWindowOf(open.GetWindowPtr());
            input(open);
            sync();
        };
        std::thread rescue([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!answered && !(shown && gui::test::GuiThreadAsleep()) &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::yield();
            }
            if (answered) return;
            stuck = true;
            ::Display* manager = XOpenDisplay(nullptr);
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = shown;
            close.xclient.message_type = XInternAtom(manager, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = long(XInternAtom(manager, "WM_DELETE_WINDOW", False));
            XSendEvent(manager, shown, False, NoEventMask, &close);
            XCloseDisplay(manager);
        });
        const auto answer = uint32_t(box->Run());
        answered = true;
        rescue.join();
        return answer;
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
    TPtr<KeyWindow> owner;
    std::atomic<bool> stuck{false};
};

TEST_F(X11Modal, TheWindowUnderABoxTakesNoInputAndTheBoxKeepsAnswering) {
    gui::test::RunDialogsForReal(true);
    struct Case {
        const char* name;
        bool keyboardToOwner;  // a window manager gave the owner the keyboard
        bool escape;           // Escape answers, else a click on No
        uint32_t answer;
    };
    const Case cases[] = {
        {"a click on the owner, then No", false, false, WDE_NO},
        {"a click on the owner, then Escape", false, true, WDE_CANCEL},
        {"the keyboard given to the owner, then No", true, false, WDE_NO},
        {"the keyboard given to the owner, then Escape", true, true, WDE_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stuck = false;
        owner->keys.clear();
        TPtr<ProbeBox> box =
            new ProbeBox("Closing", "Save the changes?", WDW_YESNOCANCEL | WDW_QUESTION);
        const uint32_t answer = runBox(box, [&](ProbeBox& open) {
            if (c.keyboardToOwner) {
                XSetInputFocus(user, driver->XWindowOf(owner->GetWindowPtr()), RevertToParent,
                               CurrentTime);
            }
            click(besideTheBox());
            key(XK_x);
            if (c.escape) {
                key(XK_Escape);
            } else {
                CWindow* no = buttonCalled(open, "No");
                ASSERT_TRUE(no);
                click(middleOf(no->GetWindowPtr()));
            }
        });
        EXPECT_FALSE(stuck) << "the box stopped answering";
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(owner->keys.empty()) << owner->keys.size() << " keys reached the owner";
        EXPECT_FALSE(box->IsOpen());

        // The box gone, the owner takes clicks and keys again.
        click(besideTheBox());
        key(XK_x);
        settle();
        EXPECT_EQ(owner->keys.size(), 1u);
        XSetInputFocus(user, PointerRoot, RevertToPointerRoot, CurrentTime);
        settle();
    }
}

}  // namespace x11modal_test

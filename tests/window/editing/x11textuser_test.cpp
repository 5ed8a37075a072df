// A text window tried as a new user would, under X11 with real input sent through XTest: a
// click, typing, marking with the mouse, copying into xclip, pasting back what xclip holds,
// and saving. The pictures of every step are kept for review. Runs under the xvfb-run entry
// with xclip installed; else it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/commdlg.h"
#include "platform/gui/message.h"
#include "tests/support/scratch.h"
#include "tests/support/xclip.h"
#include "tests/window/editing/textfix.h"
#include "window/system/events/system.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11textuser_test {

class X11TextUser : public textfix::TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        if (std::system("command -v xclip > /dev/null") != 0) {
            GTEST_SKIP() << "xclip is not installed";
        }
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
    }
    void TearDown() override {
        if (user) XCloseDisplay(user);
        TextFixture::TearDown();
    }

    // What the server made of the user's requests reaches the driver and the window.
    void settle() {
        XSync(user, False);
        XSync(driver->XDisplay(), False);
        pump();
    }
    void pointAt(TPtr<CPoint> client) {
        TPtr<CPoint> s = screen(client);
        XTestFakeMotionEvent(user, -1, s->X(), s->Y(), CurrentTime);
        settle();
    }
    void button(bool down) {
        XTestFakeButtonEvent(user, 1, down, CurrentTime);
        settle();
    }
    void click(TPtr<CPoint> client) {
        clock.Advance(1000);
        pointAt(client);
        button(true);
        button(false);
    }
    // Lower-case letters and blanks, as keys.
    void typeKeys(const std::string& keys) {
        for (char c : keys) {
            const KeySym sym = c == ' ' ? XK_space : XK_a + (c - 'a');
            const KeyCode code = XKeysymToKeycode(user, sym);
            XTestFakeKeyEvent(user, code, True, CurrentTime);
            XTestFakeKeyEvent(user, code, False, CurrentTime);
            settle();
        }
    }

    // xclip takes the clipboard with the text for two pastes; true once our clipboard has
    // read it (the first), so that the next paste (the second) finds it.
    bool xclipIn(const std::string& text) {
        const std::string file = scratch / "clip.txt";
        tltest::WriteText(file, text);
        if (std::system(("xclip -i -selection clipboard -l 2 " + file).c_str()) != 0) return false;
        CClipboard* clip = CSystem::GetInstance()->Clipboard();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            TPtr<CStrList> lines = clip->GetClipboard();
            if (lines->Number() == 1 && lines->StrItem(1) == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
    tltest::ScratchDir scratch;
};

TEST_F(X11TextUser, TypeMarkCopyPasteAndSave) {
    make({"Hello world", "second line"});
    owner->Show();
    settle();
    XSetInputFocus(user, driver->XWindowOf(owner->GetWindowPtr()), RevertToParent, CurrentTime);
    settle();
    keep(shown(text.Ptr()), "text_user_opened");

    click(at(1, 5));
    typeKeys(" big");
    EXPECT_EQ(textfix::linesOf(text->GetList()),
              (std::vector<std::string>{"Hello big world", "second line"}));
    EXPECT_EQ(text->GetText(), "* text");
    keep(shown(text.Ptr()), "text_user_typed");

    clock.Advance(1000);
    pointAt(at(1, 6));
    button(true);
    pointAt(at(1, 9));
    tick();
    button(false);
    EXPECT_EQ(text->mark(), (textfix::Text::Mark{1, 6, 1, 9}));
    keep(shown(text.Ptr()), "text_user_marked");

    EXPECT_TRUE(CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITCOPY, nullptr, 0));
    EXPECT_EQ(tltest::XclipPasted(), "big");

    ASSERT_TRUE(xclipIn("pasted"));
    click(at(2, 11));
    EXPECT_TRUE(CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITPASTE, nullptr, 0));
    pump();
    EXPECT_EQ(textfix::linesOf(text->GetList()),
              (std::vector<std::string>{"Hello big world", "second linepasted"}));
    EXPECT_EQ(text->mark(), (textfix::Text::Mark{2, 11, 2, 17}));
    keep(shown(text.Ptr()), "text_user_pasted");

    const std::string path = scratch / "saved.txt";
    gui::QueueFileAnswer(path);
    EXPECT_TRUE(CEvent::Send(text.Ptr(), text.Ptr(), WDE_FILESAVEAS, nullptr, 0));
    EXPECT_EQ(tltest::ReadText(path), "Hello big world\r\nsecond linepasted\r\n");
    EXPECT_EQ(text->GetText(), "text");
    keep(shown(text.Ptr()), "text_user_saved");
}

}  // namespace x11textuser_test

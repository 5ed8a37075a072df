// The window procedure: window-system messages become events for the receiver attached to the
// window, and the same-machine request channel within one process.
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/apptest.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace wndproc_test {

// What one delivered event carried.
struct Got {
    uint32_t what;
    uint32_t key;
    uintptr_t arg;
    uint32_t mods;
    CAtom* receiver;
};

// A receiver that keeps what reaches it, takes the codes in `takes`, and can answer with a
// value or a text.
class Taker : public CReceiver {
public:
    explicit Taker(CReceiver* parent = nullptr) : CReceiver(parent, true) {}

    bool OnEvent(CEvent* event) override {
        got.push_back(
            {event->What(), event->Key(), event->GetArg(), event->GetMods(), event->Receiver()});
        if (CEvent::clientServerMsg != 0 && event->What() == CEvent::clientServerMsg) {
            requestText = reinterpret_cast<const char*>(event->GetArg());
        }
        if (replyValue) event->SetReply(*replyValue);
        if (!replyText.empty()) event->SetReply(replyText.c_str());
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        return CReceiver::OnEvent(event);
    }

    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const Got& g : got) out.push_back(g.what);
        return out;
    }

    std::vector<Got> got;
    std::vector<uint32_t> takes;
    std::optional<uintptr_t> replyValue;
    std::string replyText;
    std::string requestText;
};

class WndProc : public wdtest::AppTest {
protected:
    void TearDown() override {
        for (gui::HWND w : made) {
            if (gui::IsWindow(w)) gui::DestroyWindow(w);
        }
        pump();
        held.clear();
        AppTest::TearDown();
    }

    // A window of the application's class with the receiver attached, at the screen place.
    gui::HWND make(CReceiver* receiver, int32_t x, int32_t y, int32_t w, int32_t h,
                   gui::HWND parent = 0, uint32_t style = gui::WS_POPUP | gui::WS_VISIBLE,
                   uintptr_t id = 0) {
        const gui::HWND window = gui::CreateWindowEx(0, app->GetAppName(), "t", style, x, y, w, h,
                                                     parent, id, 0, receiver);
        if (window) made.push_back(window);
        if (receiver) held.emplace_back(receiver);
        return window;
    }

    std::vector<gui::HWND> made;
    // The receivers live until their windows are gone.
    std::vector<TPtr<CReceiver>> held;
};

TEST_F(WndProc, TheCreationParameterBecomesTheWindowsReceiver) {
    TPtr<Taker> taker(new Taker);
    const gui::HWND w = make(taker, 10, 10, 100, 80);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(System::GetPointer(w), taker.Ptr());
    // Creation reaches the default procedure; size and move follow as events.
    std::vector<uint32_t> codes = taker->codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), uint32_t(gui::WM_CREATE)), 0);
    EXPECT_NE(std::find(codes.begin(), codes.end(), WDE_SIZE), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), WDE_MOVE), codes.end());
    // Destruction never reaches the receiver.
    taker->got.clear();
    gui::DestroyWindow(w);
    for (const Got& g : taker->got) EXPECT_NE(g.what, uint32_t(gui::WM_DESTROY));
}

TEST_F(WndProc, MessagesBecomeEventsWithTheirFields) {
    TPtr<Taker> taker(new Taker);
    const gui::HWND w = make(taker, 10, 10, 100, 80);
    // The window stays as it is: the receiver takes the paint and the system commands.
    taker->takes = {WDE_PAINT, WDE_CLOSE, WDE_MINIMIZE, WDE_MAXIMIZE, WDE_RESTORE};
    struct Case {
        const char* name;
        uint32_t message;
        gui::WPARAM wParam;
        gui::LPARAM lParam;
        uint32_t what;
        uintptr_t arg;
    };
    const Case cases[] = {
        {"move", gui::WM_MOVE, 0, gui::MAKELPARAM(-5, 7), WDE_MOVE,
         uintptr_t(gui::MAKELPARAM(-5, 7))},
        {"paint", gui::WM_PAINT, 0, 0, WDE_PAINT, 0},
        {"activate", gui::WM_ACTIVATE, gui::WA_ACTIVE, 0, WDE_ACTIVATE, 0},
        {"deactivate", gui::WM_ACTIVATE, gui::WA_INACTIVE, 0, WDE_DEACTIVATE, 0},
        {"focus", gui::WM_SETFOCUS, 0, 0, WDE_ACTIVATE, 0},
        {"focus lost", gui::WM_KILLFOCUS, 0, 0, WDE_DEACTIVATE, 0},
        {"close box", gui::WM_SYSCOMMAND, gui::SC_CLOSE | 2, 0, WDE_CLOSE, 0},
        {"minimize", gui::WM_SYSCOMMAND, gui::SC_MINIMIZE, 0, WDE_MINIMIZE, 0},
        {"maximize", gui::WM_SYSCOMMAND, gui::SC_MAXIMIZE, 0, WDE_MAXIMIZE, 0},
        {"restore", gui::WM_SYSCOMMAND, gui::SC_RESTORE, 0, WDE_RESTORE, 0},
        {"wheel", gui::WM_MOUSEWHEEL, 0xFF880000u, 0, WDE_MOUSEWHEEL, 0xFF88},
        {"files", gui::WM_DROPFILES, 77, 0, WDE_DROPFILES, 77},
        {"child colour", gui::WM_CTLCOLORSTATIC, 0, 0, WDE_CHILDCOLOR, gui::WM_CTLCOLORSTATIC},
        {"command", gui::WM_COMMAND, 0x1234, 0, 0x1234, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        taker->got.clear();
        gui::SendMessage(w, c.message, c.wParam, c.lParam);
        ASSERT_EQ(taker->got.size(), 1u);
        EXPECT_EQ(taker->got[0].what, c.what);
        EXPECT_EQ(taker->got[0].arg, c.arg);
        EXPECT_EQ(system->Event()->What(), c.what);
    }
    // The move and the size carry their place in the rectangle.
    gui::SendMessage(w, gui::WM_SIZE, 0, gui::MAKELPARAM(40, 30));
    TPtr<CRect> size = system->Event()->Where();
    EXPECT_EQ(size->Wide(), 40);
    EXPECT_EQ(size->High(), 30);
    gui::SendMessage(w, gui::WM_MOVE, 0, gui::MAKELPARAM(-5, 7));
    EXPECT_EQ(system->Event()->Where()->Left(), -5);
    EXPECT_EQ(system->Event()->Where()->Top(), 7);
}

TEST_F(WndProc, OtherMessagesAndUntakenEventsEndInTheDefaultProcedure) {
    TPtr<Taker> taker(new Taker);
    const gui::HWND w = make(taker, 10, 10, 100, 80);
    // The default procedure stores the text: an event the receiver left did reach it.
    gui::SetWindowText(w, "kept");
    char text[16] = {};
    gui::GetWindowText(w, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    // An untaken close-box event goes on to the default procedure, which destroys the window.
    gui::SendMessage(w, gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0);
    EXPECT_FALSE(gui::IsWindow(w));
}

TEST_F(WndProc, AValueReplyIsTheProceduresAnswer) {
    TPtr<Taker> taker(new Taker);
    const gui::HWND w = make(taker, 10, 10, 100, 80);
    taker->takes = {WDE_PAINT};
    EXPECT_EQ(gui::SendMessage(w, gui::WM_PAINT, 0, 0), 0);
    taker->replyValue = 1;
    EXPECT_EQ(gui::SendMessage(w, gui::WM_PAINT, 0, 0), 1);
    EXPECT_EQ(taker->got.back().mods & WDK_REPLYVALUE, 0u);
}

TEST_F(WndProc, KeysGoToTheKeyFocus) {
    TPtr<Taker> owner(new Taker);
    TPtr<Taker> focus(new Taker);
    const gui::HWND w = make(owner, 10, 10, 100, 80);
    app->SetKeyFocus(focus);
    gui::SetFocus(w);
    pump();
    owner->got.clear();
    gui::test::Key(gui::VK_ESCAPE);
    gui::test::Type("a");
    pump();
    std::vector<uint32_t> seen = focus->codes();
    // The release of a command key comes without a code; a typed key's character is not
    // delivered again.
    EXPECT_EQ(seen, (std::vector<uint32_t>{WDE_CMDKEY, 0, WDE_KEYDOWN, WDE_KEYUP}));
    EXPECT_EQ(focus->got[0].key, WDE_ESCAPE);
    EXPECT_TRUE(owner->got.empty());
}

// The shift key has no code of its own: its event reaches the key focus with code 0, nothing
// takes it, and the message goes on to the default procedure. Only a receiver that takes the
// event gets to answer.
TEST_F(WndProc, AKeyWithoutTranslationEndsInTheDefaultProcedure) {
    TPtr<Taker> parent(new Taker);
    TPtr<Taker> focus(new Taker(parent));
    const gui::HWND w = make(parent, 10, 10, 100, 80);
    app->SetKeyFocus(focus);
    parent->got.clear();
    focus->replyValue = 9;
    EXPECT_EQ(gui::SendMessage(w, gui::WM_KEYDOWN, gui::VK_SHIFT, 0), 0);
    EXPECT_EQ(focus->codes(), std::vector<uint32_t>{0});
    EXPECT_EQ(parent->codes(), std::vector<uint32_t>{0});
    focus->takes = {0};
    EXPECT_EQ(gui::SendMessage(w, gui::WM_KEYDOWN, gui::VK_SHIFT, 0), 9);
}

TEST_F(WndProc, CharactersBeyondAsciiArriveAsKeys) {
    TPtr<Taker> focus(new Taker);
    const gui::HWND w = make(focus, 10, 10, 100, 80);
    app->SetKeyFocus(focus);
    gui::SetFocus(w);
    pump();
    focus->got.clear();
    gui::test::Type("\xC3\xA9\xE2\x82\xAC");  // e acute, euro sign
    pump();
    ASSERT_EQ(focus->codes(), (std::vector<uint32_t>{WDE_KEYDOWN, WDE_KEYDOWN}));
    EXPECT_EQ(focus->got[0].key, 0xE9u);
    EXPECT_EQ(focus->got[1].key, 0x20ACu);
    EXPECT_EQ(focus->got[0].receiver, focus.Ptr());
}

TEST_F(WndProc, MouseButtonsAndDoubleClicksReachTheWindowUnderTheMouse) {
    TPtr<Taker> a(new Taker);
    make(a, 100, 100, 200, 150);
    pump();
    a->got.clear();
    // Apart in time, so that no click makes a double click with the one before.
    const std::function<void()> steps[] = {
        [] { gui::test::DoubleClick(150, 150); },
        [] { gui::test::Click(150, 150, gui::Button::Right); },
        [] { gui::test::DoubleClick(150, 150, gui::Button::Right); },
        [] { gui::test::Click(150, 150, gui::Button::Middle); },
    };
    for (const std::function<void()>& step : steps) {
        step();
        pump();
        tickTo(GetTicks() + 5000);
    }
    std::vector<uint32_t> buttons;
    for (uint32_t code : a->codes()) {
        if (code != WDE_MOUSEMOVE && code != WDE_MOUSEENTER) buttons.push_back(code);
    }
    EXPECT_EQ(buttons, (std::vector<uint32_t>{WDE_LMBDOWN, WDE_LMBUP, WDE_LMBDBLCLK, WDE_LMBUP,
                                              WDE_RMBDOWN, WDE_RMBUP, WDE_RMBDOWN, WDE_RMBUP,
                                              WDE_RMBDBLCLK, WDE_RMBUP, WDE_MMBDOWN, WDE_MMBUP}));
}

TEST_F(WndProc, TheMouseFocusTakesTheMouse) {
    TPtr<Taker> a(new Taker);
    TPtr<Taker> holder(new Taker);
    make(a, 100, 100, 200, 150);
    pump();
    app->SetMouseFocus(holder);
    a->got.clear();
    gui::test::Click(150, 150);
    pump();
    EXPECT_TRUE(a->got.empty());
    std::vector<uint32_t> codes = holder->codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), WDE_LMBDOWN), codes.end());
    app->SetMouseFocus(nullptr);
}

// A scroll bar control's notification goes to the bar's receiver; a bar without one, whatever
// its identifier, leaves it with the window that got it.
TEST_F(WndProc, ScrollNotificationsGoToTheBarsReceiver) {
    TPtr<Taker> owner(new Taker);
    TPtr<Taker> bar(new Taker);
    const gui::HWND w = make(owner, 10, 10, 200, 200);
    const gui::HWND withReceiver = make(bar, 0, 0, 16, 100, w, gui::WS_CHILD | gui::WS_VISIBLE, 7);
    const gui::HWND bare = make(nullptr, 20, 0, 16, 100, w, gui::WS_CHILD | gui::WS_VISIBLE, 9);
    ASSERT_NE(bare, 0u);
    struct Case {
        const char* name;
        uint32_t message;
        gui::HWND from;
        Taker* expected;
        uint32_t what;
    };
    const Case cases[] = {
        {"own bar", gui::WM_VSCROLL, 0, owner, WDE_VSCROLL},
        {"control with receiver", gui::WM_VSCROLL, withReceiver, bar, WDE_VSCROLL},
        {"control without receiver", gui::WM_HSCROLL, bare, owner, WDE_HSCROLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->got.clear();
        bar->got.clear();
        gui::SendMessage(w, c.message, (33u << 16) | 5u, gui::LPARAM(c.from));
        ASSERT_EQ(c.expected->got.size(), 1u);
        EXPECT_EQ(c.expected->got[0].what, c.what);
        EXPECT_EQ(c.expected->got[0].arg, 33u) << "the thumb position";
        EXPECT_EQ(c.expected->got[0].mods, 5u) << "the scroll request";
    }
}

TEST_F(WndProc, ANativeControlsCommandGoesToItsReceiver) {
    TPtr<Taker> owner(new Taker);
    TPtr<Taker> control(new Taker);
    const gui::HWND w = make(owner, 10, 10, 200, 200);
    const gui::HWND button = make(control, 0, 0, 50, 20, w, gui::WS_CHILD | gui::WS_VISIBLE, 3);
    control->got.clear();
    gui::SendMessage(w, gui::WM_COMMAND, 3, gui::LPARAM(button));
    ASSERT_EQ(control->codes(), std::vector<uint32_t>{WDE_CONTROL});
    EXPECT_EQ(control->got[0].arg, uintptr_t(button));
}

TEST_F(WndProc, TheFirstServerTakesARequestAndAnswersWithAText) {
    TPtr<Taker> window(new Taker);
    TPtr<Taker> first(new Taker);
    TPtr<Taker> second(new Taker);
    const gui::HWND w = make(window, 10, 10, 100, 80);
    const uint32_t comm = 0x434F4D4D;  // "COMM"
    const uint32_t message = gui::RegisterWindowMessage("TLClientServerMsg");

    // No server yet: the request is swallowed and the client gets 0.
    const uint16_t ask = gui::GlobalAddAtom("|open|book");
    EXPECT_EQ(gui::SendMessage(w, message, comm, ask), 0);
    ASSERT_TRUE(CEvent::InitServer(first, 0, 0));
    ASSERT_TRUE(CEvent::InitServer(second, 0, 0));
    EXPECT_EQ(CEvent::clientServerMsg, message);
    // Scripts reach the list: an item of theirs before the servers is passed over.
    CApplication::App()->GetServers()->Insert(TPtr<CItem>(new CItem), atHead);

    first->replyText = "done";
    const gui::LRESULT answer = gui::SendMessage(w, message, comm, ask);
    ASSERT_EQ(first->got.size(), 1u);
    EXPECT_TRUE(second->got.empty());
    EXPECT_EQ(first->requestText, "|open|book");
    EXPECT_EQ(first->got[0].mods & 0xFF000000u, 0u) << "no reply flag before the handler";
    ASSERT_NE(answer, 0);
    char reply[16] = {};
    gui::GlobalGetAtomName(uint16_t(answer), reply, sizeof reply);
    EXPECT_STREQ(reply, "done");
    gui::GlobalDeleteAtom(uint16_t(answer));

    // A handler that answers nothing, or a value, gives the client 0.
    first->replyText.clear();
    EXPECT_EQ(gui::SendMessage(w, message, comm, ask), 0);
    first->replyValue = 5;
    EXPECT_EQ(gui::SendMessage(w, message, comm, ask), 0);
    EXPECT_TRUE(window->got.empty() || window->got.back().what != message);
    gui::GlobalDeleteAtom(ask);
}

}  // namespace wndproc_test

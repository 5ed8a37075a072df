// The application object and the main loop.
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "tests/window/system/wdtest.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace app_test {

using wdtest::Recorder;

// An application whose main window the test makes itself.
class BareApplication : public CApplication {
public:
    CWindow* createMainWindow() override { return nullptr; }
};

class Application : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gui::SetScreenSize(1024, 768);
        app = new BareApplication;
        ASSERT_TRUE(app->InitInstance());
    }

    void TearDown() override {
        gui::MSG msg;
        while (gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) {}
        gui::ResetKeys();
        app->TermInstance();
        app = nullptr;
        WindowTest::TearDown();
    }

    TPtr<CApplication> app;
    TPtr<CEvent> loop{new CEvent};
};

TEST_F(Application, IsTheOneApplicationAndTheRootOfItsReceivers) {
    EXPECT_EQ(CApplication::App(), app.Ptr());
    EXPECT_EQ(system->App(), app.Ptr());
    EXPECT_EQ(app->Application(), app.Ptr());
    TPtr<Recorder> child(new Recorder(app));
    EXPECT_EQ(child->Application(), app.Ptr());
    EXPECT_STREQ(app->GetAppName(), "Tolvane");
    EXPECT_STREQ(app->GetClientSrvMsg(), "TLClientServerMsg");
    EXPECT_TRUE(app->myWindow(static_cast<CAtom*>(child.Ptr())));
    EXPECT_FALSE(app->myWindow(static_cast<CAtom*>(app.Ptr())));
}

TEST_F(Application, StartsWithDefaultsFromTheScreen) {
    TPtr<CRect> rect = app->GetDefaultRect();
    EXPECT_EQ(rect->Left(), 256);
    EXPECT_EQ(rect->Top(), 192);
    EXPECT_EQ(rect->Wide(), 512);
    EXPECT_EQ(rect->High(), 384);
    ASSERT_TRUE(app->GetDefaultFont());
    EXPECT_STREQ(app->GetDefaultFont()->GetFace(), "System");
    EXPECT_TRUE(system->Timers());
    EXPECT_EQ(app->Timers().Ptr(), system->Timers().Ptr());
    EXPECT_TRUE(app->Translator());
    ASSERT_TRUE(app->GetServers());
    EXPECT_EQ(app->GetServers()->Number(), 0);
    EXPECT_FALSE(app->SetIdle(true));
    EXPECT_TRUE(app->SetIdle(false));
}

TEST_F(Application, TheMainWindowIsNotGuessedFromAReceiverThatIsNoWindow) {
    TPtr<Recorder> child(new Recorder(app));
    EXPECT_EQ(app->GetMainWindow(), nullptr);
    EXPECT_EQ(app->GetMainWindow(), nullptr);
}

TEST_F(Application, TheClassIsRegisteredOnceAndAgainAfterTheEnd) {
    EXPECT_TRUE(app->registerWindow());
    const gui::HWND w = gui::CreateWindowEx(0, "Tolvane", "t", gui::WS_POPUP, 0, 0, 10, 10, 0, 0,
                                            0, nullptr);
    EXPECT_NE(w, 0u);
    gui::DestroyWindow(w);
    app->TermInstance();
    app = nullptr;
    app = new BareApplication;
    ASSERT_TRUE(app->InitInstance());
    EXPECT_NE(gui::CreateWindowEx(0, "Tolvane", "t", gui::WS_POPUP, 0, 0, 10, 10, 0, 0, 0,
                                  nullptr),
              0u);
}

using ApplicationDeathTest = Application;

// Nothing can be shown without the window class: the process ends, and says it failed.
TEST_F(ApplicationDeathTest, AFailedClassRegistrationEndsTheProcessWithAnError) {
    EXPECT_EXIT(
        {
            TPtr<BareApplication> other;
            app->TermInstance();
            app = nullptr;
            gui::RegisterClass({0, &gui::DefWindowProc, 0, 0, 0, "Taken"});
            other = new BareApplication;
            other->SetAppName("Taken");
            other->InitInstance();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(Application, QueuedEventsComeInOrderWithTheKeysOfTheirMoment) {
    TPtr<Recorder> r(new Recorder);
    TPtr<CTimer> timer(new CTimer(r, 0x7001, 20, 5));
    app->Timers()->InsertTimer(timer);
    CEvent::Post(r, nullptr, 0x7002, nullptr, 0);
    tickTo(GetTicks() + 20);
    gui::KeyDown(gui::VK_SHIFT);
    ASSERT_TRUE(loop->GetEvent());
    EXPECT_EQ(loop->What(), 0x7002u);
    EXPECT_TRUE(loop->GetMods() & WDK_SHIFT) << "the state when the event is taken";
    EXPECT_TRUE(loop->OnEvent() == false);
    ASSERT_TRUE(loop->GetEvent());
    EXPECT_EQ(loop->What(), 0x7001u) << "the due timer posted its event";
    EXPECT_EQ(loop->Sender(), timer.Ptr());
    EXPECT_EQ(loop->GetArg(), 5u);
    r->takes = {0x7001};
    EXPECT_TRUE(loop->OnEvent());
    EXPECT_EQ(r->seen, (std::vector<uint32_t>{0x7002, 0x7001}));
    app->Timers()->RemoveTimer(timer, true);
}

TEST_F(Application, AWaitingWindowMessageIsDispatchedByTheLoop) {
    TPtr<Recorder> r(new Recorder);
    const gui::HWND w = gui::CreateWindowEx(0, app->GetAppName(), "t", gui::WS_POPUP, 0, 0, 50,
                                            50, 0, 0, 0, r.Ptr());
    ASSERT_NE(w, 0u);
    r->seen.clear();
    gui::PostMessage(w, gui::WM_MOVE, 0, gui::MAKELPARAM(3, 4));
    ASSERT_TRUE(loop->GetEvent());
    EXPECT_EQ(loop->What(), WDE_PENDING);
    EXPECT_TRUE(r->seen.empty()) << "the message waits until the loop delivers it";
    EXPECT_TRUE(loop->OnEvent());
    EXPECT_EQ(r->seen, std::vector<uint32_t>{WDE_MOVE});
    gui::DestroyWindow(w);
}

TEST_F(Application, TheQuitMessageAndQuitEventEndTheLoop) {
    struct Case {
        const char* name;
        void (*quit)();
    };
    const Case cases[] = {
        {"queued quit", [] { CEvent::Quit(); }},
        {"window-system quit", [] { gui::PostQuitMessage(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.quit();
        EXPECT_FALSE(loop->GetEvent());
        EXPECT_EQ(loop->What(), WDE_QUIT);
    }
    CEvent::Quit();
    EXPECT_EQ(app->Run(), 0);
}

TEST_F(Application, LoopCodesAreHandledByTheLoopItself) {
    TPtr<Recorder> r(new Recorder);
    const uint32_t codes[] = {WDE_IDLE, WDE_CONSUMED};
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        CEvent::Post(r, nullptr, code, nullptr, 0);
        ASSERT_TRUE(loop->GetEvent());
        EXPECT_TRUE(loop->OnEvent());
    }
    EXPECT_TRUE(r->seen.empty());
}

TEST_F(Application, ADragPayloadStartsWithoutTargetOrPlace) {
    TPtr<Recorder> sender(new Recorder);
    TPtr<CStrList> data(new CStrList);
    TPtr<CDragInfo> info(new CDragInfo(sender, data, 49, true, dsOver, TPtr<CImage>(), "label",
                                       TPtr<CFont>(), 7));
    EXPECT_EQ(info->GetSender(), sender.Ptr());
    EXPECT_EQ(info->GetTarget(), nullptr);
    EXPECT_EQ(info->GetPoint()->X(), 0);
    EXPECT_EQ(info->GetPrevPoint()->Y(), 0);
    EXPECT_EQ(info->GetCursor(), nullptr);
    EXPECT_EQ(info->GetData().Ptr(), data.Ptr());
    EXPECT_EQ(info->GetKind(), 49);
    EXPECT_TRUE(info->GetFlag());
    EXPECT_EQ(info->GetState(), dsOver);
    EXPECT_EQ(info->GetWord(), 7u);
    info->SetPoint(new CPoint(3, 4));
    info->SetPrevPoint(TPtr<CPoint>());
    EXPECT_EQ(info->GetPoint()->Y(), 4);
    EXPECT_EQ(info->GetPrevPoint()->X(), 0);
}

}  // namespace app_test

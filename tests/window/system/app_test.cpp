// The application object and the main loop.
#include "window/system/windows/app.h"

#include <functional>
#include <thread>
#include <vector>

#include "platform/gui/dragimage.h"
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/apptest.h"
#include "window/system/windows/window.h"

namespace app_test {

using wdtest::BareApplication;
using wdtest::Recorder;

using Application = wdtest::AppTest;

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

// The system font is opened when it is first asked for, once, whichever threads ask at once.
TEST_F(Application, TheDefaultFontIsOpenedOnceWhenFirstAskedFor) {
    std::vector<CFont*> seen(4, nullptr);
    {
        std::vector<std::jthread> askers;
        for (CFont*& font : seen) askers.emplace_back([&] { font = app->GetDefaultFont().Ptr(); });
    }
    ASSERT_TRUE(seen[0]);
    for (CFont* font : seen) EXPECT_EQ(font, seen[0]);
    EXPECT_EQ(app->GetDefaultFont().Ptr(), seen[0]);
}

TEST_F(Application, AFontSetBeforeTheFirstAskIsKept) {
    TPtr<CFont> chosen = new CFont;
    ASSERT_TRUE(chosen->Open(nullptr, "DejaVu Serif", 400, 0, 12, false));
    app->SetDefaultFont(chosen);
    EXPECT_EQ(app->GetDefaultFont().Ptr(), chosen.Ptr());
    app->SetDefaultFont(TPtr<CFont>());
    EXPECT_FALSE(app->GetDefaultFont());
}

TEST_F(Application, TheMainWindowIsNotGuessedFromAReceiverThatIsNoWindow) {
    TPtr<Recorder> child(new Recorder(app));
    EXPECT_EQ(app->GetMainWindow(), nullptr);
    EXPECT_EQ(app->GetMainWindow(), nullptr);
}

TEST_F(Application, TheClassIsRegisteredOnceAndAgainAfterTheEnd) {
    EXPECT_TRUE(app->registerWindow());
    const gui::HWND w =
        gui::CreateWindowEx(0, "Tolvane", "t", gui::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_NE(w, 0u);
    gui::DestroyWindow(w);
    app->TermInstance();
    app = nullptr;
    app = new BareApplication;
    ASSERT_TRUE(app->InitInstance());
    EXPECT_NE(gui::CreateWindowEx(0, "Tolvane", "t", gui::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr),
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
    const gui::HWND w = gui::CreateWindowEx(0, app->GetAppName(), "t", gui::WS_POPUP, 0, 0, 50, 50,
                                            0, 0, 0, r.Ptr());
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

// A window that stays open when asked to close (as a text answered Cancel does), as often as
// told.
class StayingWindow : public CWindow {
public:
    StayingWindow(CReceiver* parent, const char* name)
        : CWindow(parent, new CRect(10, 10, 60, 40), WDW_POPUP, name) {}
    bool Close() override {
        ++closes;
        if (stays > 0) {
            --stays;
            return true;
        }
        return CWindow::Close();
    }
    int32_t stays = 0;
    int32_t closes = 0;
};

// The program's end closes the windows in turn, the latest first; a window that stays open
// stops it there, leaving the windows before it (the program's first) alone, and the loop goes
// on to the next quit.
TEST_F(Application, AWindowThatStaysOpenStopsTheEndAndTheLoopGoesOn) {
    TPtr<StayingWindow> first = new StayingWindow(app, "first");
    TPtr<StayingWindow> second = new StayingWindow(app, "second");
    ASSERT_TRUE(first->Open());
    ASSERT_TRUE(second->Open());
    second->stays = 1;
    EXPECT_FALSE(app->CloseAll());
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(second->IsOpen());
    EXPECT_EQ(first->closes, 0);

    second->stays = 1;
    CEvent::Quit();
    CEvent::Quit();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(second->closes, 3);
    EXPECT_EQ(first->closes, 1);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_FALSE(second->IsOpen());
    EXPECT_FALSE(app->Ending());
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
    TPtr<CDragInfo> info(
        new CDragInfo(sender, data, 49, true, dsOver, TPtr<CImage>(), "label", TPtr<CFont>(), 7));
    EXPECT_EQ(info->GetSender(), sender.Ptr());
    EXPECT_EQ(info->GetTarget(), nullptr);
    EXPECT_EQ(info->GetPoint()->X(), 0);
    EXPECT_EQ(info->GetPrevPoint()->Y(), 0);
    EXPECT_NE(info->GetCursor(), nullptr) << "a text makes a drag picture";
    EXPECT_EQ(info->GetData().Ptr(), data.Ptr());
    EXPECT_EQ(info->GetKind(), 49);
    EXPECT_TRUE(info->GetFlag());
    EXPECT_EQ(info->GetState(), dsOver);
    EXPECT_EQ(info->GetWord(), 7u);
    info->SetPoint(new CPoint(3, 4));
    info->SetPrevPoint(TPtr<CPoint>());
    EXPECT_EQ(info->GetPoint()->Y(), 4);
    EXPECT_EQ(info->GetPrevPoint()->X(), 0);
    TPtr<CDragInfo> plain(
        new CDragInfo(sender, data, 49, false, dsNone, TPtr<CImage>(), nullptr, TPtr<CFont>(), 0));
    EXPECT_EQ(plain->GetCursor(), nullptr);
}

// The handler calls every window of a test saw, in order, as "name:code".
std::vector<std::string> journal;
// When set, the loop is asked to end once the main window and its child have painted.
bool quitWhenPainted = false;

bool painted(const char* who) {
    return std::find(journal.begin(), journal.end(), std::string(who) + ":paint") != journal.end();
}

// A window that writes the events reaching its handlers, and the drags, into the journal.
class Logged : public CWindow {
public:
    Logged(CReceiver* parent, const char* name, TPtr<CRect> place, uint32_t attributes)
        : CWindow(parent, place, attributes, name), name_(name) {}

    bool onSize(CEvent* e) override { return note("size", CWindow::onSize(e)); }
    bool onMove(CEvent* e) override { return note("move", CWindow::onMove(e)); }
    bool onPaint(CEvent* e) override {
        const bool answer = note("paint", CWindow::onPaint(e));
        if (quitWhenPainted && painted("main") && painted("child")) CEvent::Quit();
        return answer;
    }
    bool onActivate(CEvent* e) override { return note("activate", CWindow::onActivate(e)); }
    bool onDeactivate(CEvent* e) override { return note("deactivate", CWindow::onDeactivate(e)); }
    bool onMouseMove(CEvent* e) override { return note("move-mouse", CWindow::onMouseMove(e)); }
    bool onMouseEnter(CEvent* e) override { return note("enter", CWindow::onMouseEnter(e)); }
    bool onMouseLeave(CEvent* e) override { return note("leave", CWindow::onMouseLeave(e)); }
    bool onKeyDown(CEvent* e) override { return note("key", CWindow::onKeyDown(e)); }
    void Idle(CEvent*) override { note("idle", true); }
    bool Close() override {
        note("close", true);
        return CWindow::Close();
    }
    bool Dragging(TPtr<CDragInfo> info, DragState state) override {
        static const char* const names[] = {"none", "begin", "over", "leave", "drop", "cancel"};
        EXPECT_EQ(info->GetState(), state);
        return note(std::string("drag-") + names[state], true);
    }

private:
    bool note(const std::string& what, bool answer) {
        journal.push_back(name_ + ":" + what);
        return answer;
    }

    std::string name_;
};

// The entries of the journal for these windows' events, in order.
std::vector<std::string> entries(const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const std::string& e : journal) {
        if (std::find(wanted.begin(), wanted.end(), e.substr(e.find(':') + 1)) != wanted.end()) {
            out.push_back(e);
        }
    }
    return out;
}

// The main window has a child; the loop ends once both have painted.
class PaintingApplication : public CApplication {
public:
    CWindow* createMainWindow() override {
        TPtr<Logged> main(new Logged(this, "main", new CRect(100, 100, 300, 200), WDW_POPUP));
        SetMainWindow(main);
        new Logged(main, "child", new CRect(10, 10, 50, 40), WDW_CHILD);
        main->Open();
        return main;
    }
};

class AppWindows : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->SetCmdShow(gui::SW_SHOW);
        journal.clear();
    }

    void TearDown() override {
        AppTest::TearDown();
        journal.clear();
    }

    // A shown top-level window of the application.
    TPtr<Logged> open(const char* name, int32_t x, int32_t y) {
        TPtr<Logged> w(new Logged(app, name, new CRect(x, y, 100, 100), WDW_POPUP));
        w->Open();
        return w;
    }

    // A screen point inside the window.
    static TPtr<CPoint> inside(CWindow* w) {
        TPtr<CRect> r = w->GetWindowRect();
        return new CPoint(r->Left() + r->Wide() / 2, r->Top() + r->High() / 2);
    }
};

TEST_F(AppWindows, AMainWindowAndItsChildSeeTheirLifeInOrderAndQuitEndsRun) {
    start<PaintingApplication>();
    app->SetCmdShow(gui::SW_SHOW);
    quitWhenPainted = true;
    EXPECT_EQ(app->Run(), 0);
    quitWhenPainted = false;
    ASSERT_TRUE(app->GetMainWindow());
    app->TermInstance();
    app = nullptr;
    // Each window's first event of each kind, in order: paint and deactivation may come again.
    std::vector<std::string> life;
    for (const std::string& e :
         entries({"size", "move", "activate", "paint", "close", "deactivate"})) {
        if (std::find(life.begin(), life.end(), e) == life.end()) life.push_back(e);
    }
    const std::vector<std::string> expected = {
        "main:size",  "main:move",   "main:activate", "child:size",  "child:move",
        "main:paint", "child:paint", "main:close",    "child:close", "main:deactivate",
    };
    EXPECT_EQ(life, expected);
}

TEST_F(AppWindows, TheIdleEventReachesTheMainWindowWhileAsked) {
    TPtr<Logged> main = open("main", 100, 100);
    app->SetMainWindow(main);
    CEvent::Post(app, nullptr, WDE_IDLE, nullptr, 0);
    pump();
    EXPECT_TRUE(entries({"idle"}).empty());
    app->SetIdle(true);
    CEvent::Post(app, nullptr, WDE_IDLE, nullptr, 0);
    pump();
    EXPECT_EQ(entries({"idle"}), std::vector<std::string>{"main:idle"});
}

TEST_F(AppWindows, FromAToBTheMoveComesAtOnceThenLeaveAndEnter) {
    TPtr<Logged> a = open("a", 100, 100);
    TPtr<Logged> b = open("b", 400, 100);
    TPtr<CPoint> inA = inside(a);
    TPtr<CPoint> inB = inside(b);
    gui::test::MouseMove(inA->X(), inA->Y());
    pump();
    journal.clear();
    gui::test::MouseMove(inB->X(), inB->Y());
    pump();
    EXPECT_EQ(entries({"move-mouse", "enter", "leave"}),
              (std::vector<std::string>{"b:move-mouse", "a:leave", "b:enter"}));
    EXPECT_EQ(app->GetMouseWindow(), b.Ptr());
}

// The application as focus: it stays the key receiver while its main window holds the
// system's focus, and the main window takes the mouse for it.
TEST_F(AppWindows, TheApplicationAsFocusStandsForItsMainWindow) {
    TPtr<Logged> main = open("main", 100, 100);
    app->SetMainWindow(main);
    app->SetKeyFocus(app);
    EXPECT_EQ(app->GetKeyFocus(), app.Ptr());
    EXPECT_EQ(gui::GetFocus(), main->GetWindowPtr());
    EXPECT_EQ(app->SetMouseFocus(app), nullptr);
    EXPECT_EQ(app->GetMouseFocus(), main.Ptr());
    EXPECT_EQ(gui::GetCapture(), main->GetWindowPtr());
    EXPECT_EQ(app->SetMouseFocus(nullptr), main.Ptr());
    EXPECT_EQ(gui::GetCapture(), 0u);
    app->SetKeyFocus(nullptr);
}

// A timer that is always due leaves the loop a turn for the window system's messages: typed
// keys reach their window while it ticks.
TEST_F(AppWindows, TypingReachesItsWindowBesideATimerThatIsAlwaysDue) {
    TPtr<Logged> typed = open("typed", 100, 100);
    app->SetKeyFocus(typed);
    pump();
    TPtr<Recorder> ticked(new Recorder);
    ticked->takes = {0x7003};
    TPtr<CTimer> timer(new CTimer(ticked, 0x7003, 0, 0));
    app->Timers()->InsertTimer(timer);
    journal.clear();
    gui::test::Type("ab");
    for (int32_t pass = 0; pass < 1000 && entries({"key"}).size() < 2; ++pass) {
        ASSERT_TRUE(loop->GetEvent());
        loop->OnEvent();
    }
    EXPECT_EQ(entries({"key"}), (std::vector<std::string>{"typed:key", "typed:key"}));
    EXPECT_GT(ticked->seen.size(), 2u) << "the timer kept ticking";
    app->Timers()->RemoveTimer(timer, true);
    pump();
    app->SetKeyFocus(nullptr);
}

// With nothing to do the loop sleeps; what another thread posts wakes it: an event for the
// loop's queue, a message for a window, input. Each is posted once the GUI thread sleeps: first
// in a bounded sleep, which fails rather than hangs when no wake comes, then in the loop's own.
TEST_F(AppWindows, ASleepingLoopWakesForWhatAnotherThreadPosts) {
    TPtr<Logged> w = open("posted", 100, 100);
    app->SetKeyFocus(w);
    pump();
    TPtr<Recorder> r(new Recorder);
    r->takes = {0x7004};
    const gui::HWND window = w->GetWindowPtr();
    struct Case {
        const char* name;
        std::function<void()> post;
        uint32_t code;
    };
    const Case cases[] = {
        {"an event for the loop", [&] { CEvent::Post(r, nullptr, 0x7004, nullptr, 0); }, 0x7004},
        {"a window message", [&] { gui::PostMessage(window, gui::WM_MOVE, 0, 0); }, WDE_PENDING},
        {"input", [] { gui::InputKey(gui::VK_F1, true); }, WDE_PENDING},
    };
    gui::MSG msg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread poster = wdtest::OnceAsleep(c.post);
        bool woken = true;
        while (woken && !CEvent::Pending() && !gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) {
            woken = gui::WaitMessage(60000);
        }
        poster.join();
        ASSERT_TRUE(woken);
        pump();
        poster = wdtest::OnceAsleep(c.post);
        ASSERT_TRUE(loop->GetEvent());
        poster.join();
        EXPECT_EQ(loop->What(), c.code);
        loop->OnEvent();
        pump();
    }
    gui::InputKey(gui::VK_F1, false);
    pump();
    app->SetKeyFocus(nullptr);
}

class DragMachine : public AppWindows {
protected:
    void SetUp() override {
        AppWindows::SetUp();
        source = open("source", 100, 100);
        target = open("target", 400, 100);
        app->SetMainWindow(source);
        start_ = inside(source);
        gui::SetCursorPos(start_->X(), start_->Y());
        ASSERT_TRUE(app->BeginDrag(source, app, start_, new CStrList, 49, false, TPtr<CImage>(),
                                   "label", TPtr<CFont>()));
        journal.clear();
    }

    // The mouse goes to the point and the drag timer ticks once.
    void tickAt(int32_t x, int32_t y) {
        gui::SetCursorPos(x, y);
        tickTo(GetTicks() + 60);
        pump();
    }

    void release() { CEvent::Send(app, nullptr, WDE_LMBUP, nullptr, 0); }

    TPtr<Logged> source;
    TPtr<Logged> target;
    TPtr<CPoint> start_;
};

TEST_F(DragMachine, AReleaseWithinSevenPixelsCancels) {
    tickAt(start_->X() + 4, start_->Y() + 5);  // 41: not past 49
    tickAt(start_->X() + 7, start_->Y());      // 49: not past either
    EXPECT_FALSE(app->IsDragging());
    release();
    tickAt(start_->X() + 50, start_->Y());
    EXPECT_FALSE(app->IsDragging());
    EXPECT_TRUE(entries({"drag-begin", "drag-over", "drag-drop", "drag-cancel"}).empty());
    EXPECT_EQ(app->Timers()->Number(), 2) << "only the two windows' tooltip timers";
}

TEST_F(DragMachine, AFartherDragBeginsGoesOverAndLeavesAndDrops) {
    TPtr<CPoint> onTarget = inside(target);
    tickAt(onTarget->X(), onTarget->Y());
    EXPECT_TRUE(app->IsDragging());
    tickAt(onTarget->X(), onTarget->Y());
    tickAt(onTarget->X() + 5, onTarget->Y());
    tickAt(700, 600);  // over no window
    tickAt(onTarget->X(), onTarget->Y());
    release();
    EXPECT_FALSE(app->IsDragging());
    EXPECT_EQ(app->GetDragInfo()->GetState(), dsDrop);
    EXPECT_EQ(app->GetDragInfo()->GetPoint()->X(), onTarget->X());
    EXPECT_EQ(app->GetDragInfo()->GetReceiver(), app.Ptr());
    EXPECT_EQ(entries({"drag-begin", "drag-over", "drag-leave", "drag-drop", "drag-cancel"}),
              (std::vector<std::string>{
                  "source:drag-begin", "target:drag-over", "target:drag-leave", "target:drag-over",
                  "target:drag-leave", "target:drag-over", "target:drag-drop"}));
    // Ticks still queued from the drag change nothing once it is over.
    journal.clear();
    CEvent::Send(app, nullptr, WDE_DRAGGING, nullptr, 0);
    EXPECT_TRUE(journal.empty());
}

// The capture sits on the main window while the application drags; the button's release,
// as the window system reports it, still ends the drag.
TEST_F(DragMachine, TheReleaseReportedToTheCapturingWindowDrops) {
    TPtr<CPoint> onTarget = inside(target);
    tickAt(onTarget->X(), onTarget->Y());
    tickAt(onTarget->X(), onTarget->Y());
    ASSERT_TRUE(app->IsDragging());
    ASSERT_EQ(gui::GetCapture(), source->GetWindowPtr());
    gui::SendMessage(source->GetWindowPtr(), gui::WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(app->IsDragging());
    EXPECT_EQ(app->GetDragInfo()->GetState(), dsDrop);
    EXPECT_EQ(entries({"drag-drop"}), std::vector<std::string>{"target:drag-drop"});
}

// A target or source that closes during the drag is told nothing more, and the focus the drag
// took is not handed back to a window that closed meanwhile.
TEST_F(DragMachine, AWindowThatClosesDuringTheDragIsToldNothing) {
    TPtr<Logged> typed = open("typed", 100, 400);
    app->SetKeyFocus(typed);
    TPtr<CPoint> onTarget = inside(target);
    tickAt(onTarget->X(), onTarget->Y());
    tickAt(onTarget->X(), onTarget->Y());
    ASSERT_TRUE(app->IsDragging());
    ASSERT_EQ(app->GetDragInfo()->GetTarget(), target.Ptr());
    ASSERT_TRUE(typed->Close());
    ASSERT_TRUE(target->Close());
    ASSERT_TRUE(source->Close());
    EXPECT_EQ(app->GetDragInfo()->GetTarget(), nullptr);
    EXPECT_EQ(app->GetDragInfo()->GetSender(), nullptr);
    journal.clear();
    release();
    EXPECT_FALSE(app->IsDragging());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(app->GetKeyFocus(), nullptr);
}

TEST_F(DragMachine, EscapeCancels) {
    TPtr<CPoint> onTarget = inside(target);
    tickAt(onTarget->X(), onTarget->Y());
    tickAt(onTarget->X(), onTarget->Y());
    TPtr<CEvent> escape(new CEvent(app, nullptr, WDE_CMDKEY, nullptr, 0));
    escape->SetKey(WDE_ESCAPE);
    EXPECT_TRUE(CEvent::Send(escape));
    EXPECT_FALSE(app->IsDragging());
    EXPECT_EQ(entries({"drag-cancel", "drag-drop"}),
              std::vector<std::string>{"target:drag-cancel"});
    // The mouse and key focus are back; a second Escape has no drag to cancel.
    EXPECT_EQ(app->GetMouseFocus(), nullptr);
    journal.clear();
    EXPECT_TRUE(CEvent::Send(escape));
    EXPECT_TRUE(journal.empty());
}

// The payload's text follows the mouse from the start of the drag; over no window the cursor
// says a drop is not allowed; the drop or Escape takes the picture away and the cursor back.
TEST_F(DragMachine, TheDragPictureFollowsTheMouseUntilTheDragEnds) {
    struct Case {
        const char* name;
        bool escape;
    };
    for (const Case& c : {Case{"dropped", false}, Case{"escaped", true}}) {
        SCOPED_TRACE(c.name);
        if (c.escape) {
            gui::SetCursorPos(start_->X(), start_->Y());
            ASSERT_TRUE(app->BeginDrag(source, app, start_, new CStrList, 49, false, TPtr<CImage>(),
                                       "label", TPtr<CFont>()));
        }
        const int16_t cursorBefore = System::GetAppCursor();
        EXPECT_EQ(gui::DragImageWindow(), 0u);
        TPtr<CPoint> onTarget = inside(target);
        tickAt(onTarget->X(), onTarget->Y());
        ASSERT_NE(gui::DragImageWindow(), 0u);
        tickAt(700, 600);
        gui::RECT shown{};
        ASSERT_TRUE(gui::GetWindowRect(gui::DragImageWindow(), &shown));
        EXPECT_EQ(shown.left, 700);
        EXPECT_EQ(shown.top, 600);
        EXPECT_EQ(System::GetAppCursor(), 4);
        if (c.escape) {
            TPtr<CEvent> escape(new CEvent(app, nullptr, WDE_CMDKEY, nullptr, 0));
            escape->SetKey(WDE_ESCAPE);
            EXPECT_TRUE(CEvent::Send(escape));
        } else {
            tickAt(onTarget->X(), onTarget->Y());
            release();
        }
        EXPECT_EQ(gui::DragImageWindow(), 0u);
        EXPECT_EQ(System::GetAppCursor(), cursorBefore);
    }
}

}  // namespace app_test

/*
 * Runs the one application object and the event loop. InitInstance registers the window class and
 * makes the shared services, Run opens the main window and loops until CloseAll succeeds, and
 * TermInstance takes things down. Each pass of the loop takes a queued event or a native message
 * in CEvent::GetEvent and hands it on in OnEvent. A drag is driven by one timer at a time:
 * BeginDrag arms it, onDragTimer starts the drag once the mouse has moved far enough, onDragging
 * follows the mouse, and a button release or Escape ends it through StopDrag.
 */
#include "window/system/windows/app.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/args.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/window.h"

namespace {

CApplication* theApplication = nullptr;
// The class name registered for the application's windows; empty while none is. A name, not
// a flag, so that an application of another name registers its own class.
std::string registeredClassName;

// The drag machine's tick, and the squared distance the mouse must pass before a drag starts.
constexpr uint32_t dragTick = 60;
// Compared with dx * dx + dy * dy, which must be greater: a move of 7 by 0 gives 49 and starts
// nothing, 5 by 5 gives 50 and starts the drag.
constexpr int64_t dragThreshold = 49;
// The cursor kind that shows a drop is not allowed where the mouse is.
constexpr int16_t noDropCursor = 4;

// The payload's drag picture while it is shown: a payload without one, or one whose picture
// could not be made, has none to move.
aDragCursor* shownCursor(const CDragInfo& info) {
    aDragCursor* cursor = info.GetCursor();
    return cursor && cursor->IsShown() ? cursor : nullptr;
}

// The cast is unchecked apart from the assertion, so callers pass only receivers known to be
// windows; null fails the assertion too.
CWindow* asWindow(CReceiver* receiver) {
    TL_ASSERT_AS(receiver && receiver->Isa(iWindow), "app: Isa(iWindow)");
    return static_cast<CWindow*>(receiver);
}

// Whether the receiver is a window still open, or holds one below it.
bool holdsOpenWindow(CReceiver* receiver) {
    if (receiver->Isa(iWindow) && static_cast<CWindow*>(receiver)->IsOpen()) return true;
    for (CItem* child = receiver->HeadRaw(); child; child = child->NextRaw()) {
        if (child->Isa(iReceiver) && holdsOpenWindow(static_cast<CReceiver*>(child))) return true;
    }
    return false;
}

// The process ends here: nothing can be shown without the window class.
[[noreturn]] void failRegistration(const char* name, uint32_t error) {
    char text[256];
    std::snprintf(text, sizeof text, "Fatal: failed to register class %s (error = %ld)", name,
                  long(error));
    gui::MessageBox(0, text, "InitInstance", gui::MB_OK);
    // _Exit runs no destructors and no exit handlers, so the log has to be written out by hand
    // first.
    SysLog::Flush();
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

CApplication::CApplication() : name_("Tolvane"), dragStart_(new CPoint) {
    SetTypeCode(kType);
    // One application may exist at a time; the next can be made once the destructor has cleared
    // the pointer.
    TL_ASSERT_AS(!theApplication, "app: !me");
    theApplication = this;
    SetApplication(this);
    // Receivers made from now on belong to this application.
    if (CSystem* system = CSystem::GetInstance()) system->App(this);
    System::InitAppCursor();
    std::srand(unsigned(std::time(nullptr)));
}

CApplication::~CApplication() {
    // The timer names this object as its receiver, so it has to go before the object does.
    removeDragTimer();
    if (CSystem* system = CSystem::GetInstance()) {
        // The system is cleared only when it still names this application, so that another one set
        // since is left in place.
        if (system->App() == this) system->App(nullptr);
    }
    theApplication = nullptr;
}

CApplication* CApplication::App() { return theApplication; }

void CApplication::SetDefaultFont(TPtr<CFont> font) {
    std::lock_guard<std::mutex> hold(defaultFontLock_);
    // Clearing the mark keeps GetDefaultFont from replacing the font given here, even when that
    // font is null.
    defaultFontDue_ = false;
    defaultFont_ = font;
}

TPtr<CFont> CApplication::GetDefaultFont() const {
    std::lock_guard<std::mutex> hold(defaultFontLock_);
    // The font is made at the first request after InitInstance set the mark, and the exchange lets
    // only one caller make it. The lock covers the making, so a second thread waits and gets the
    // finished font.
    if (std::exchange(defaultFontDue_, false)) {
        defaultFont_ = new CFont;
        defaultFont_->Open(nullptr, "System", 400, 9, 20, false);
    }
    return defaultFont_;
}

void CApplication::SetAppName(const char* name) {
    TL_ASSERT_AS(!StrEmpty(name), "app: !StrEmpty(_appName)");
    name_ = name;
}

void CApplication::SetMainWindow(CWindow* window) { mainWindow_ = window; }

void CApplication::SetActiveWindow(CWindow* window) { activeWindow_ = window; }

CWindow* CApplication::GetActiveWindow() const { return activeWindow_; }

void CApplication::SetMouseWindow(CWindow* window) { mouseWindow_ = window; }

CWindow* CApplication::GetMouseWindow() const { return mouseWindow_; }

CWindow* CApplication::GetMainWindow() {
    if (mainWindow_) return mainWindow_;
    // With no main window set, the first child is taken if it is a window, and is remembered for
    // later calls.
    CItem* first = HeadRaw();
    if (first && first->Isa(iWindow)) mainWindow_ = static_cast<CWindow*>(first);
    return mainWindow_;
}

CReceiver* CApplication::SetMouseFocus(CReceiver* receiver) {
    CReceiver* previous = mouseFocus_;
    // The application has no native window, so its main window stands in for it and is also what
    // is recorded. SetKeyFocus differs: it records the application itself.
    if (receiver == this) receiver = GetMainWindow();
    mouseFocus_ = receiver;
    if (receiver && receiver->Isa(iWindow)) {
        System::SetMouseFocus(asWindow(receiver)->GetWindowPtr());
    } else if (!receiver && previous) {
        System::ReleaseMouseFocus();
    }
    return previous;
}

CReceiver* CApplication::SetKeyFocus(CReceiver* receiver) {
    CReceiver* previous = keyFocus_;
    keyFocus_ = receiver;
    // The application stays the key receiver; its main window holds the system's focus.
    CReceiver* holder = receiver == this ? GetMainWindow() : receiver;
    // With null, or a receiver that is no window, the system's focus stays where it was and only
    // the record changes.
    if (holder && holder->Isa(iWindow)) System::SetKeyFocus(asWindow(holder)->GetWindowPtr());
    return previous;
}

bool CApplication::SetIdle(bool idle) {
    const bool previous = idle_;
    idle_ = idle;
    return previous;
}

TPtr<CTimers> CApplication::Timers() const {
    CSystem* system = CSystem::GetInstance();
    return system ? system->Timers() : TPtr<CTimers>();
}

TPtr<CTranslate> CApplication::Translator() const {
    CSystem* system = CSystem::GetInstance();
    return system ? system->Translator() : TPtr<CTranslate>();
}

void CApplication::ConWrite(const char* format, ...) {
    CConsole* console = CConsole::GetInstance();
    if (!console || StrEmpty(format)) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Output longer than 1023 characters is cut off; the buffer always ends with a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console->WriteString(text);
}

bool CApplication::registerWindow() {
    // Nothing is registered when there is a previous instance or when this name is already
    // registered; both count as success.
    if (prevInstance_ != 0 || registeredClassName == name_) return true;
    const gui::WNDCLASS windowClass{gui::CS_VREDRAW | gui::CS_HREDRAW | gui::CS_DBLCLKS,
                                    &CEvent::WndProc,
                                    0,
                                    4,
                                    instance_,
                                    name_.c_str()};
    if (!gui::RegisterClass(windowClass)) return false;
    registeredClassName = name_;
    return true;
}

bool CApplication::unregisterWindow() {
    if (!gui::UnregisterClass(name_.c_str(), instance_)) return false;
    if (registeredClassName == name_) registeredClassName.clear();
    return true;
}

bool CApplication::HasWindowClass() const {
    return prevInstance_ != 0 || registeredClassName == name_;
}

bool CApplication::myWindow(void* object) {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        // Only addresses are compared, and the object itself is not read. The child is cast to
        // CAtom first so that its address is that of the same base part that onDragging passes in.
        if (static_cast<void*>(static_cast<CAtom*>(child)) == object) return true;
        if (child->Isa(iWindow) && static_cast<CWindow*>(child)->myWindow(object)) return true;
    }
    return false;
}

bool CApplication::InitInstance() {
    System::InitOS();
    if (!registerWindow()) {
        const uint32_t error = gui::GetLastError();
        if (error != 0) failRegistration(name_.c_str(), error);
    }
    const int32_t wide = System::GetScreenWide();
    const int32_t high = System::GetScreenHigh();
    // The numbers are fractions of the screen: 1920 by 1080 gives 480, 270, 960, 540.
    SetRect(new CRect(wide / 4, high / 4, wide / 2, high / 2));
    {
        std::lock_guard<std::mutex> hold(defaultFontLock_);
        // Only marks the font as due. A font set before this point is replaced at the next
        // request, one set afterwards stays.
        defaultFontDue_ = true;
    }
    if (CSystem* system = CSystem::GetInstance()) {
        system->Timers(new CTimers);
    }
    sound_ = new CSound;
    if (CSystem* system = CSystem::GetInstance()) system->Translator(new CTranslate);
    timeBegan_ = GetTicks();
    // OpenChannel refuses while this name is empty, so the channel cannot open before InitInstance
    // has run.
    clientServerMsg_ = "TLClientServerMsg";
    servers_ = new CList;
    accels_ = new CAccels;
    if (CArgs::FArg('E') && !CLog::TheLog()) eventLog_ = std::make_unique<CSysLogLog>();
    return true;
}

int32_t CApplication::Run() {
    SetMainWindow(createMainWindow());
    if (CWindow* main = GetMainWindow()) OpenChannel(main);
    TPtr<CEvent> loop(new CEvent);
    do {
        while (loop->GetEvent()) loop->OnEvent();
    } while (!CloseAll());
    return 0;
}

bool CApplication::CloseAll() {
    // The children are copied first because closing one can change the child list, and the
    // pointers keep each child alive until the walk is over.
    std::vector<TPtr<CReceiver>> children;
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        TL_ASSERT_AS(child->Isa(iReceiver), "app: Isa(iReceiver)");
        children.emplace_back(static_cast<CReceiver*>(child));
    }
    // The old value is put back at the end, so a CloseAll called from within another does not
    // clear the mark of the outer one.
    const bool wasEnding = std::exchange(ending_, true);
    bool closed = true;
    // The newest child closes first. The first one that still holds an open window stops the walk,
    // and the older children are not asked.
    for (auto latest = children.rbegin(); latest != children.rend(); ++latest) {
        const TPtr<CReceiver>& child = *latest;
        // A child that an earlier one's closing let go of is none of the end's.
        if (child->Parent() != this) continue;
        child->Close();
        if (holdsOpenWindow(child.Ptr())) {
            closed = false;
            break;
        }
    }
    ending_ = wasEnding;
    return closed;
}

CWindow* CApplication::createMainWindow() {
    // The child list holds the window.
    mainWindow_ = new CWindow(this, TPtr<CRect>(), 0, nullptr);
    TL_ASSERT_AS(mainWindow_, "app: mainWindow");
    mainWindow_->Open();
    return mainWindow_;
}

bool CApplication::OpenChannel(CWindow* window) {
    // The window must be open already, since the channel is tied to its native window.
    if (!window || !window->GetWindowPtr() || clientServerMsg_.empty()) return false;
    const uint32_t message = gui::RegisterWindowMessage(clientServerMsg_.c_str());
    return channel_.Open(window->GetWindowPtr(), message, window->GetClassName().c_str(),
                         window->GetTextPtr());
}

bool CApplication::TermInstance() {
    // The sounds' events reach their receivers while the windows are still open.
    if (sound_) sound_->FlushSound();
    // The channel was opened on the main window's native window, so it closes before that window
    // does.
    channel_.Close();
    if (CanClose()) Close();
    Flush();
    mainWindow_ = nullptr;
    // A class cannot be unregistered while it has windows, so this comes after the closing and the
    // flush.
    unregisterWindow();
    eventLog_ = nullptr;
    return true;
}

void CApplication::Hide() {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        TL_ASSERT_AS(child->Isa(iReceiver), "app: Isa(iReceiver)");
        static_cast<CReceiver*>(child)->Hide();
    }
}

void CApplication::Show() {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        TL_ASSERT_AS(child->Isa(iReceiver), "app: Isa(iReceiver)");
        static_cast<CReceiver*>(child)->Show();
    }
}

void CApplication::Idle(CEvent* event) {
    CWindow* main = GetMainWindow();
    if (main && idle_) main->Idle(event);
    // The rest of the time slice goes to other threads; a 0 ms sleep would cost the timer
    // slack instead.
    std::this_thread::yield();
}

// False means that the event is none of the application's. The mouse, key and drag cases return
// true even when no drag is armed and nothing was done.
bool CApplication::OnEvent(CEvent* event) {
    switch (event->What()) {
        case WDE_LMBUP: return onLMBUp(event);
        case WDE_RMBUP: return onRMBUp(event);
        case WDE_CMDKEY: return onCmdKey(event);
        case WDE_DRAGSTART: return onDragTimer(event);
        case WDE_DRAGGING: return onDragging(event);
        default: return false;
    }
}

// The ticks come back to this object as events with the given command, and OnEvent passes them to
// onDragTimer or onDragging. A set dragTimer_ also tells the other methods that a drag is armed or
// running.
void CApplication::insertDragTimer(uint32_t command, uintptr_t arg) {
    dragTimer_ = new CTimer(this, command, 0, dragTick, timerEndless, arg, efEnabled);
    if (TPtr<CTimers> timers = Timers()) timers->InsertTimer(dragTimer_);
}

void CApplication::removeDragTimer() {
    if (!dragTimer_) return;
    if (TPtr<CTimers> timers = Timers()) timers->RemoveTimer(dragTimer_, true);
    dragTimer_ = nullptr;
}

// Only arms the machine: no cursor is shown, no focus moves and no window is told until
// onDragTimer sees enough movement. A drag must not be begun while another is armed or running.
bool CApplication::BeginDrag(CWindow* source, CReceiver* receiver, TPtr<CPoint> start,
                             TPtr<CAtom> data, int16_t kind, bool flag, TPtr<CImage> image,
                             const char* text, TPtr<CFont> font) {
    os::DebugOutput("CApplication::BeginDrag\n");
    dragStart_->SetPoint(start);
    dragInfo_ = new CDragInfo(source, data, kind, flag, dsNone, image, text, font, 0);
    dragInfo_->SetReceiver(receiver);
    TL_ASSERT_AS(!dragTimer_, "app: !dragTimer");
    insertDragTimer(WDE_DRAGSTART, 1);
    return true;
}

// Ticks queued before the machine moved on are ignored: only the armed machine starts a drag.
bool CApplication::onDragTimer(CEvent* event) {
    if (!dragInfo_) {
        StopDrag(dsCancel);
        return true;
    }
    // With dragging_ set the drag has already started, and without a timer it has ended; in both
    // cases this is a late tick.
    if (dragging_ || !dragTimer_) return true;
    TPtr<CPoint> place = event->GetPlace();
    // The differences are widened to 64 bits before they are squared, so distant points cannot
    // overflow.
    const int64_t dx = int64_t(place->X()) - dragStart_->X();
    const int64_t dy = int64_t(place->Y()) - dragStart_->Y();
    if (dx * dx + dy * dy <= dragThreshold) return true;
    // The starting timer is replaced by one with the dragging command, so both phases use the same
    // dragTimer_ and StopDrag can end either.
    removeDragTimer();
    // Both old focuses are kept for StopDrag, which puts them back only when dragging_ is set;
    // that is why the flag follows these two lines. As the key receiver, the application can get
    // the Escape that cancels.
    savedMouseFocus_ = SetMouseFocus(this);
    savedKeyFocus_ = SetKeyFocus(this);
    dragging_ = true;
    insertDragTimer(WDE_DRAGGING, 0);
    // The local pointer keeps the payload alive through the calls below, even if one of them
    // begins another drag or drops dragInfo_.
    TPtr<CDragInfo> info = dragInfo_;
    if (aDragCursor* cursor = info->GetCursor()) cursor->BeginDrag(System::GetMousePos());
    info->SetState(dsBegin);
    // A source that went before the drag began is told nothing.
    if (CReceiver* sender = info->GetSender()) asWindow(sender)->Dragging(info, dsBegin);
    return true;
}

// Every tick sends leave to the previous target and over to the current one, even when they
// are the same window. Ticks queued after the drag ended are ignored.
bool CApplication::onDragging(CEvent* event) {
    os::DebugOutput("CApplication::onDragging\n");
    if (!dragInfo_) {
        StopDrag(dsCancel);
        return true;
    }
    if (!dragging_) return true;
    TPtr<CDragInfo> info = dragInfo_;
    info->SetPrevPoint(info->GetPoint());
    info->SetPoint(event->GetPlace());
    CReceiver* oldTarget = info->GetTarget();
    // Only a window found below this application becomes a target; over anything else the target
    // is null.
    CAtom* under = System::GetWindowAtPoint(info->GetPoint());
    CReceiver* newTarget = under && under->Isa(iWindow) && myWindow(static_cast<void*>(under))
                               ? static_cast<CReceiver*>(under)
                               : nullptr;
    info->SetState(dsLeave);
    if (oldTarget) asWindow(oldTarget)->Dragging(info, dsLeave);
    // The payload names the old target again while the new one handles dsOver, whatever the leave
    // call did to it. The new target is entered only after that call.
    info->SetTarget(oldTarget);
    info->SetState(dsOver);
    aDragCursor* cursor = shownCursor(*info);
    if (newTarget) {
        asWindow(newTarget)->Dragging(info, dsOver);
    } else if (cursor) {
        cursor->SetCursor(noDropCursor);
    }
    info->SetTarget(newTarget);
    // The cursor is fetched again because the window's handling of dsOver may have changed or
    // hidden it.
    if ((cursor = shownCursor(*info))) cursor->Move(info->GetPoint());
    return true;
}

// A release before the threshold was passed is an ordinary click: the drag is cancelled and no
// window is told. After it, the release is a drop.
bool CApplication::onLMBUp(CEvent*) {
    os::DebugOutput("CApplication::onLMBUp\n");
    if (!dragTimer_) return true;
    os::DebugOutput("CApplication::onLMBUp 1\n");
    if (dragging_) {
        endDrag();
    } else {
        StopDrag(dsCancel);
    }
    return true;
}

// Works like the left button, so releasing either one drops the payload.
bool CApplication::onRMBUp(CEvent*) {
    if (!dragTimer_) return true;
    if (dragging_) {
        endDrag();
    } else {
        StopDrag(dsCancel);
    }
    return true;
}

// Only a drag in progress is cancelled: the payload of an ended drag names a target that may
// be gone.
bool CApplication::onCmdKey(CEvent* event) {
    if (!dragInfo_ || !dragTimer_ || event->Key() != WDE_ESCAPE) return true;
    TL_ASSERT_AS(dragInfo_->Isa(iDragInfo), "app: Isa(iDragInfo)");
    TPtr<CDragInfo> info = dragInfo_;
    // The machine is stopped first, so the target hears of the cancel with the timer gone and the
    // focus restored, and may begin a new drag from its handler.
    StopDrag(dsCancel);
    info->SetState(dsCancel);
    if (CReceiver* target = info->GetTarget()) asWindow(target)->Dragging(info, dsCancel);
    return true;
}

void CApplication::endDrag() {
    os::DebugOutput("CApplication::endDrag\n");
    // StopDrag ends the cursor only on a cancel, so a drop ends it here, before the target is
    // told. The target is then called with the focus already restored.
    StopDrag(dsDrop);
    if (!dragInfo_) return;
    TPtr<CDragInfo> info = dragInfo_;
    if (aDragCursor* cursor = info->GetCursor()) cursor->EndDrag();
    info->SetState(dsDrop);
    if (CReceiver* target = info->GetTarget()) asWindow(target)->Dragging(info, dsDrop);
}

// Stops the timer, restores the focus and tells no window; callers do that themselves. The payload
// stays in dragInfo_ until the next BeginDrag, so a set dragInfo_ alone does not mean that a drag
// is running. Calling it again is harmless to the focus, since dragging_ is cleared.
void CApplication::StopDrag(DragState state) {
    os::DebugOutput("CApplication::StopDrag\n");
    removeDragTimer();
    if (dragging_) {
        SetMouseFocus(savedMouseFocus_);
        SetKeyFocus(savedKeyFocus_);
    }
    dragging_ = false;
    if (dragInfo_ && state == dsCancel) {
        if (aDragCursor* cursor = dragInfo_->GetCursor()) cursor->EndDrag();
    }
}

// The loop sleeps rather than polling: an open window with nothing to do costs no time.
bool CEvent::GetEvent() {
    for (;;) {
        CSystem* system = CSystem::GetInstance();
        TPtr<CTimers> timers = system ? system->Timers() : TPtr<CTimers>();
        // Due ticks are posted before the queue is looked at, so they can be taken in this same
        // pass.
        if (timers) timers->PostTicks();
        // After a queued event the next turn looks at native messages first, so a queue that keeps
        // filling cannot hold up painting and input. If no message is waiting, the queue is tried
        // at once.
        const bool messageTurn = std::exchange(messageTurn_, false);
        if (messageTurn && takeMessage()) break;
        if (TPtr<CEvent> queued = TakeQueued()) {
            takeQueued(*queued);
            messageTurn_ = true;
            break;
        }
        // Skipped when this turn already looked for a message above.
        if (!messageTurn && takeMessage()) break;
        // The sleep ends with a new message or when the next timer is due, and the loop then looks
        // at everything again. Without timers only a message ends it.
        gui::WaitMessage(timers ? timers->TimeToNext() : gui::INFINITE);
    }
    return what_ != WDE_QUIT;
}

bool CEvent::takeMessage() {
    gui::MSG msg;
    // The message is only looked at and stays in the system's queue; dispatchPending takes it out
    // when OnEvent handles WDE_PENDING.
    if (!gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) return false;
    if (msg.message == gui::WM_QUIT) {
        // The quit is taken out at once. Left in the queue, it would end the loop again after
        // CloseAll had refused.
        gui::PeekMessage(&msg, 0, gui::WM_QUIT, gui::WM_QUIT, gui::PM_REMOVE);
        what_ = WDE_QUIT;
    } else {
        what_ = WDE_PENDING;
    }
    return true;
}

// The rectangle is shared; the modifiers are the key and button state of the moment the event
// is taken, not of the moment it was posted.
void CEvent::takeQueued(const CEvent& queued) {
    receiver_ = queued.receiver_;
    sender_ = queued.sender_;
    message_ = queued.message_;
    what_ = queued.what_;
    item_ = queued.item_;
    arg_ = queued.arg_;
    argAddress_ = queued.argAddress_;
    when_ = queued.when_;
    key_ = queued.key_;
    modifiers_ = queued.modifiers_;
    clicks_ = queued.clicks_;
    where_ = queued.where_;
    // The event object is used again for each pass of the loop, so the reply of the event before
    // has to go before this one's is taken over.
    reply_.clear();
    keepReply(queued);
    hold_ = queued.hold_;
    modifiers_ = System::GetKeyModifiers();
}

bool CEvent::OnEvent() {
    switch (what_) {
        case WDE_IDLE:
            if (CApplication* app = CApplication::App()) app->Idle(this);
            return true;
        case WDE_CONSUMED: return true;
        case WDE_PENDING: dispatchPending(); return true;
        // An event without a receiver is dropped and counts as handled.
        default: return receiver_ ? deliver() : true;
    }
}

void CEvent::dispatchPending() {
    gui::MSG msg;
    // The queue is asked again, because what GetEvent saw may be gone by now; then there is
    // nothing to do.
    if (!gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) return;
    // A quit that came in meanwhile stays for the next GetEvent.
    if (msg.message == gui::WM_QUIT) return gui::PostQuitMessage(int32_t(msg.wParam));
    // Must come before the dispatch: it turns key presses into character messages, which are
    // posted and taken in a later pass.
    gui::TranslateMessage(&msg);
    gui::DispatchMessage(&msg);
}

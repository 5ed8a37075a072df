// The base window's life: construction, opening and closing its native window, the plain
// state, and the relations to its parent and children.
#include "window/system/windows/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/book/manifest.h"
#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/memcanvas.h"
#include "window/system/windows/app.h"
#include "window/system/windows/droptarget.h"

namespace {

// The colours of a window without a window parent: the system's window text and background.
constexpr uint32_t defaultForeground = 0x80000008;
constexpr uint32_t defaultBackground = 0x80000005;
// The tooltip timer's interval in milliseconds.
constexpr uint32_t toolTipInterval = 6;
// The menu commands "Debug" and "IgnoreEvents", checked at opening while they are in force.
constexpr uint32_t commandDebug = 0x1000D;
constexpr uint32_t commandIgnoreEvents = 0x1000E;

CApplication* windowApp() {
    CApplication* app = CApplication::App();
    TL_ASSERT_AS(app, "app");
    return app;
}

// The part of the application that a modal window's closing enables again: the part that was
// enabled when it opened, the subtree of the nearest modal window still open above it, else the
// whole application (a dialog over a window that is no modal one, such as a book session's).
CReceiver* enabledAfterModal(CReceiver* parent) {
    // The walk starts at the parent because the closing window is itself still open and modal when
    // Close calls this. With modal B over modal A over a frame, closing B gives A, and closing A
    // gives the application.
    for (CReceiver* above = parent; above; above = above->Parent()) {
        if (!above->Isa(iWindow)) continue;
        auto* window = static_cast<CWindow*>(above);
        if ((window->GetAttributes() & WDW_MODAL) && window->IsOpen()) return above;
    }
    return windowApp();
}

// Unlike windowApp, this answers an empty handle when there is no application, so callers test it
// and simply go without the timer.
TPtr<CTimers> windowTimers() {
    CApplication* app = CApplication::App();
    return app ? app->Timers() : TPtr<CTimers>();
}

// The window could not be made: the program cannot go on without it. The exit code says
// that it failed.
[[noreturn]] void fatalCreate(const std::string& title) {
    char text[1024];
    std::snprintf(text, sizeof text, "Fatal: failed to create window <%s> (%lu)", title.c_str(),
                  static_cast<unsigned long>(gui::GetLastError()));
    std::fprintf(stderr, "%s\n", text);
    SysLog::Log('X', "%s", text);
    SysLog::Flush();
    gui::MessageBox(0, text, "CWindow Open", gui::MB_OK);
    // _Exit runs no destructors and no exit handlers, which is why the log is flushed by hand
    // above.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

CWindow::CWindow(CReceiver* parent) : CReceiver(parent, true) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CAtom> font = system ? system->WindowFont() : TPtr<CAtom>();
    construct(parent, TPtr<CRect>(), 0, "", TPtr<CFont>(static_cast<CFont*>(font.Ptr())));
}

CWindow::CWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title)
    : CReceiver(parent, true) {
    construct(parent, place, attributes, title, windowApp()->GetDefaultFont());
}

// Shared by both constructors, which differ in where the default font comes from. That font and
// the system colours serve a window without a window parent; otherwise the parent's font handle is
// shared and its colours are copied.
void CWindow::construct(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                        const char* title, TPtr<CFont> defaultFont) {
    SetTypeCode(kType);
    CApplication* app = windowApp();
    if (!Application()) SetApplication(app);
    owner_ = parent ? parent : app;
    attributes_ = attributes;
    SetText(title ? title : "");
    place_ = new CRect(place);
    windowRect_ = new CRect;
    clientAtOrigin_ = new CRect;
    frameOffset_ = new CPoint(0, 0);
    calcRects();
    className_ = app->GetAppName() ? app->GetAppName() : "";
    if (CWindow* parentWindow = asWindow(parent)) {
        font_ = parentWindow->GetFont();
        foreground_ = parentWindow->GetForeground();
        background_ = parentWindow->GetBackground();
        // A parent not opened yet answers by its WDW_HIDDEN bit, so children built under it before
        // opening start hidden only if it is to be hidden too.
        if (parentWindow->HidesChildren()) attributes_ |= WDW_HIDDEN;
    } else {
        font_ = defaultFont;
        foreground_ = new CColor(defaultForeground);
        background_ = new CColor(defaultBackground);
    }
    toolTipPoint_ = new CPoint(0, 0);
    SysLog::Log('W', "Constructor. this=%p, parent=%s, title=%s", static_cast<void*>(this),
                parent ? parent->GetTextPtr() : "", GetTextPtr());
}

CWindow::~CWindow() {
    SysLog::Log('W', "Destructor. this=%p, title=%s ", static_cast<void*>(this), GetTextPtr());
    // In a destructor the call reaches CWindow's own Close, not a subclass's override. A subclass
    // that needs its override to run has to close the window before it gets here.
    if (open_) Close();
    forget();
    // Its members go next, and their destructors may read links to it (its menus, its own).
    ClearLinks();
    if (childBrush_) gui::DeleteObject(childBrush_);
}

// The system object keeps a plain pointer to a window: it may not outlive the window. The
// application's and the other windows' links to it clear themselves (link.h).
void CWindow::forget() {
    CSystem* system = CSystem::GetInstance();
    if (system && system->Window() == this) system->Window(nullptr);
}

// Child wins over popup, popup over dialog, dialog over frame. The losing bits are cleared in the
// local copy, so later tests see one kind: WDW_CHILD | WDW_FRAME | WDW_MAXIMIZED (0x8240) loses
// the frame bit, becomes WS_CHILD and gets no WS_MAXIMIZE. The window's attributes_ stay as they
// were.
uint32_t CWindow::getStyle(uint32_t style, uint32_t attributes) {
    style |= gui::WS_VISIBLE | gui::WS_CLIPSIBLINGS | gui::WS_CLIPCHILDREN;
    if (attributes & WDW_CHILD) {
        attributes &= ~(WDW_POPUP | WDW_DIALOG | WDW_FRAME | WDW_MODAL);
        TL_ASSERT_AS(Parent(), "parent");
        style |= gui::WS_CHILD;
    } else if (attributes & WDW_POPUP) {
        attributes &= ~(WDW_DIALOG | WDW_FRAME);
        style |= gui::WS_POPUP;
    } else if (attributes & WDW_DIALOG) {
        attributes &= ~WDW_FRAME;
        style |= gui::WS_POPUP | gui::WS_CAPTION;
    } else if (attributes & WDW_FRAME) {
        style |= gui::WS_OVERLAPPEDWINDOW;
    }
    if (attributes & WDW_TOTOP) style |= 0x00000008;
    if (attributes & WDW_HIDDEN) style &= ~gui::WS_VISIBLE;
    if (attributes & WDW_BORDER) style |= gui::WS_BORDER;
    if ((attributes & WDW_HSCROLL) && !(attributes & WDW_SCROLLBAR)) style |= gui::WS_HSCROLL;
    if (attributes & WDW_VSCROLL) style |= (attributes & WDW_SCROLLBAR) ? 0x1 : gui::WS_VSCROLL;
    if ((attributes & WDW_MAXIMIZED) && (attributes & WDW_FRAME)) style |= gui::WS_MAXIMIZE;
    if ((attributes & WDW_MINIMIZED) && (attributes & WDW_FRAME)) style |= gui::WS_MINIMIZE;
    if (attributes & WDW_ZOOMED) style |= gui::WS_MAXIMIZE;
    return style;
}

bool CWindow::Open() {
    // Scripts can ask twice: the window stays as it is.
    if (open_) {
        os::DebugOutput("CWindow::Open: the window is open already\n");
        return false;
    }
    // Set before the native window is made, because CreateWindowEx sends messages before it
    // returns. Handlers running then find the window open, and a second Open from one of them is
    // refused.
    open_ = true;
    SysLog::Log('W', "Opening %p, title=%s ", static_cast<void*>(this), GetTextPtr());
    CApplication* app = windowApp();
    CWindow* parentWindow = asWindow(Parent());
    // The identifier goes in the argument that Windows reads as the control identifier of a child
    // window and as a menu handle for other windows. The last argument hands this object to the
    // creation messages.
    const gui::HWND hwnd = gui::CreateWindowEx(
        0, className_.c_str(), GetTextPtr(), getStyle(0, attributes_), windowRect_->Left(),
        windowRect_->Top(), windowRect_->Wide(), windowRect_->High(),
        parentWindow ? parentWindow->GetWindowPtr() : 0, identifier_, app->GetInstance(), this);
    if (!hwnd) fatalCreate(GetText());
    hwnd_ = hwnd;
    System::SetPointer(hwnd_, this);
    showOnOpen(app);
    openMenus();
    if (attributes_ & WDW_BACKDROP) makeBackdrop();
    if (attributes_ & WDW_TOTOP) {
        gui::BringWindowToTop(hwnd_);
        gui::SetForegroundWindow(hwnd_);
    }
    if (!CReceiver::Open()) return false;
    // A receiver disabled before this point had no native window to disable, so enabledChanged
    // returned early. The native state is brought into line here.
    if (!IsEnabled()) enabledChanged();
    // Makes this window's subtree the enabled part of the application; Close hands that role back
    // through enabledAfterModal.
    if (attributes_ & WDW_MODAL) app->EnableReceiver(this, false);
    startToolTipTimer();
    return true;
}

// A window opened hidden stays hidden until Show.
void CWindow::showOnOpen(CApplication* app) {
    if (attributes_ & WDW_HIDDEN) return;
    int32_t command = gui::SW_SHOW;
    // For the main window the application's show command comes before its own maximized and
    // minimized bits. For other windows maximized wins when both bits are set.
    if (app->GetMainWindow() == this)
        command = app->GetCmdShow();
    else if (attributes_ & WDW_MAXIMIZED)
        command = gui::SW_SHOWMAXIMIZED;
    else if (attributes_ & WDW_MINIMIZED)
        command = gui::SW_SHOWMINIMIZED;
    gui::ShowWindow(hwnd_, command);
}

void CWindow::openMenus() {
    if (!menus_) return;
    if (attributes_ & WDW_FRAME) menus_->Open(this);
    CSystem* system = CSystem::GetInstance();
    if (!system) return;
    if (system->Debug()) menus_->Check(commandDebug, cfChecked);
    if (!system->DoEvents()) menus_->Check(commandIgnoreEvents, cfChecked);
}

void CWindow::SetMenus(TPtr<CMenus> menus) {
    menus_ = menus;
    // Once the window is open its rectangles are left alone, so a menu set given late does not
    // resize it.
    if (!open_) calcRects();
}

void CWindow::Check(uint32_t command, CheckFlag check) {
    if (menus_) menus_->Check(command, check);
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        // A child that is no window is skipped with everything below it, so a window under a plain
        // receiver is not reached. Enable, myWindow and GetDialogItem walk the tree the same way.
        if (CWindow* window = asWindow(child)) window->Check(command, check);
    }
}

void CWindow::Enable(uint32_t command, EnableFlag enable) {
    if (menus_) menus_->Enable(command, enable);
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        if (CWindow* window = asWindow(child)) window->Enable(command, enable);
    }
}

// Needs hwnd_, so it runs after the native window is made; Close drops the canvas before that
// window is deleted.
void CWindow::makeBackdrop() {
    TPtr<CImage> image(new CImage("duskfern", false));
    TPtr<CPalette> palette(new CPalette(image.Ptr()));
    TPtr<CCanvas> canvas(new CMemoryCanvas(hwnd_, palette, 32));
    canvas->SetForeColor(foreground_);
    canvas->SetBackColor(background_);
    canvas_ = canvas;
}

// The timer is registered even without a text, because SetToolTip later just switches an existing
// timer on or off. At 6 ms a tick, the tip shows after 50 ticks, nominally 300 ms of rest, and
// hides at 500 ticks, 3000 ms.
void CWindow::startToolTipTimer() {
    TPtr<CTimers> timers = windowTimers();
    if (!timers) return;
    toolTipTimer_ =
        new CTimer(this, WDE_TOOLTIPTIMER, 0, toolTipInterval, timerEndless, 0, efEnabled);
    timers->InsertTimer(toolTipTimer_);
    if (toolTip_.empty()) toolTipTimer_->SetEnable(efDisabled);
}

// The order matters: the timer goes first, then the receiver's own close, focus, deactivation,
// canvas, menus and drop target, all while the native window still exists. Closing a window that
// is not open answers true and does nothing more.
bool CWindow::Close() {
    SysLog::Log('W', "Closing %p, title=%s", static_cast<void*>(this), GetTextPtr());
    if (!open_) return true;
    if (toolTipTimer_) {
        if (TPtr<CTimers> timers = windowTimers()) timers->RemoveTimer(toolTipTimer_, true);
        toolTipTimer_ = nullptr;
    }
    const bool closed = CReceiver::Close();
    TL_ASSERT_AS(closed, "closed");
    restoreFocus();
    if (active_) CEvent::Send(this, this, WDE_DEACTIVATE, nullptr, 0);
    canvas_ = nullptr;
    if (menus_) menus_->Close(WDM_PULLDOWN);
    // A target left registered would outlive its window and never be freed.
    if (dropTarget_) aDropTarget::Revoke(dropTarget_);
    // The windows under a modal one come back before it goes, so that one of them takes the
    // activation it leaves.
    if (attributes_ & WDW_MODAL) windowApp()->EnableReceiver(enabledAfterModal(Parent()), false);
    // A failed deletion is only reported. The state below is reset either way, so the object
    // counts as closed and can be opened again.
    if (!System::DeleteWindow(hwnd_)) os::DebugOutput("CWindow Close: DeleteWindow error\n");
    hwnd_ = 0;
    nativeHeld_ = false;
    open_ = false;
    // No focus, capture, activation or drag names a closed window, nor hands the keys back
    // to it later, when it may be gone.
    ClearOpenLinks();
    return true;
}

void CWindow::WaitForAnswer(CReceiver* closer) {
    // One closer is remembered: a later call during the same question replaces the earlier one.
    if (asking_) waitingForAnswer_ = closer;
}

bool CWindow::closeAsking(const std::function<bool()>& close) {
    if (asking_) return true;
    // The close may release the last other handle to this window, and the members are still read
    // after it returns.
    const TPtr<CWindow> closing = tlKeep(this);
    asking_ = true;
    const bool answer = close();
    asking_ = false;
    CReceiver* waiting = waitingForAnswer_;
    // Cleared before the waiting receiver's Close runs, so nothing stale is left if that Close
    // comes back to this window. The link may also have emptied itself during the question, when
    // the receiver went.
    waitingForAnswer_ = nullptr;
    if (waiting && !IsOpen()) {
        const TPtr<CReceiver> closer = tlKeep(waiting);
        waiting->Close();
    }
    return answer;
}

void CWindow::restoreFocus() {
    CApplication* app = CApplication::App();
    if (!app) return;
    // Focus that has already moved to another receiver is left there; only what this window still
    // holds is given back.
    if (app->GetMouseFocus() == this) app->SetMouseFocus(oldMouseFocus_);
    if (app->GetKeyFocus() == this) app->SetKeyFocus(oldKeyFocus_);
}

void CWindow::Hide() {
    // The bit is set even without a native window, so hiding before Open makes showOnOpen and
    // getStyle keep the window hidden.
    attributes_ |= WDW_HIDDEN;
    SysLog::Log('X', "CWindow::Hide: %s", GetTextPtr());
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        static_cast<CReceiver*>(child)->Hide();
    }
    if (hwnd_) gui::ShowWindow(hwnd_, gui::SW_HIDE);
}

void CWindow::Show() {
    attributes_ &= ~WDW_HIDDEN;
    SysLog::Log('X', "CWindow::Show: %s", GetTextPtr());
    // Show reaches every child, so one that was hidden on its own before its parent was hidden
    // comes back as well.
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        static_cast<CReceiver*>(child)->Show();
    }
    if (hwnd_) gui::ShowWindow(hwnd_, gui::SW_SHOW);
}

bool CWindow::Activate() { return open_ && System::PullWindowToTop(hwnd_); }

bool CWindow::iMChild() const { return asWindow(Parent()) != nullptr; }

// Enable and Disable act on the native window alone and answer false before it exists; they do not
// change what IsEnabled says.
bool CWindow::Enable() {
    if (!hwnd_) return false;
    gui::EnableWindow(hwnd_, true);
    return true;
}

bool CWindow::Disable() {
    if (!hwnd_) return false;
    gui::EnableWindow(hwnd_, false);
    return true;
}

void CWindow::enabledChanged() {
    // Child windows are left out because Windows already withholds mouse and keyboard input from
    // the children of a disabled window.
    if (!hwnd_ || (gui::GetWindowLong(hwnd_, gui::GWL_STYLE) & gui::WS_CHILD)) return;
    if (!IsEnabled()) {
        // Remembers whether this call is what disables the window. If Disable was called earlier,
        // nativeHeld_ becomes false here, and the window stays disabled when the modal window
        // above it closes.
        nativeHeld_ = gui::IsWindowEnabled(hwnd_);
        if (nativeHeld_) gui::EnableWindow(hwnd_, false);
    } else if (nativeHeld_) {
        nativeHeld_ = false;
        gui::EnableWindow(hwnd_, true);
    }
}

bool CWindow::IsWindowEnabled() const { return hwnd_ && gui::IsWindowEnabled(hwnd_); }

bool CWindow::IsWindowVisible() const {
    // Once open, Windows answers, and it also says no when a parent is hidden although this
    // window's own bit is clear.
    return hwnd_ ? gui::IsWindowVisible(hwnd_) : !(attributes_ & WDW_HIDDEN);
}

void CWindow::SetText(const char* text) {
    // The dirty flag is put back afterwards, so a new caption does not count as a change to the
    // receiver.
    const bool dirty = IsDirty();
    CReceiver::SetText(text);
    SetDirty(dirty);
    // Without a native window the text is just stored; Open passes it to CreateWindowEx.
    if (!hwnd_) return;
    if (attributes_ & WDW_FRAME)
        System::SetWindowTitle(hwnd_, GetTextPtr());
    else
        Invalidate(TPtr<CRect>(), true);
}

CWindow* CWindow::GetToolWindow() const {
    if (toolWindow_) return toolWindow_;
    CWindow* parent = asWindow(Parent());
    return parent ? parent->GetToolWindow() : nullptr;
}

CWindow* CWindow::GetStatusWindow() const {
    if (statusWindow_) return statusWindow_;
    CWindow* parent = asWindow(Parent());
    return parent ? parent->GetStatusWindow() : nullptr;
}

CReceiver* CWindow::Owner() const {
    return owner_ ? static_cast<CReceiver*>(owner_) : CApplication::App();
}

void CWindow::SetRelative(TPtr<CWindow> window) {
    // A window is placed by the one it names, which is placed first: a chain of references
    // that came back to it would never end.
    for (CWindow* other = window.Ptr(); other; other = other->relativeTo_) {
        // If A is placed by B, B.SetRelative(A) visits A, then B, and returns. Because each link
        // is checked like this before it is stored, the chains stay free of loops and this walk
        // ends.
        if (other == this) return;
    }
    attributes_ |= WDW_RELATIVE;
    relativeTo_ = window.Ptr();
    calcRects();
}

// Addresses are compared and the object is not read through, so any pointer may be asked about.
// The window itself does not count as its own.
bool CWindow::myWindow(void* object) const {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        CWindow* window = asWindow(child);
        if (!window) continue;
        if (window == object || window->myWindow(object)) return true;
    }
    return false;
}

TPtr<CWindow> CWindow::GetDialogItem(uint32_t identifier) {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        CWindow* window = asWindow(child);
        if (!window) continue;
        // Identifiers start as 0, so a search for 0 finds the first window that was given none.
        if (window->identifier_ == identifier) return window;
        if (TPtr<CWindow> found = window->GetDialogItem(identifier)) return found;
    }
    return TPtr<CWindow>();
}

// Writes the window's state into the manifest, and just into fields it already has. The position
// is the outer rectangle's and the size is the client's, the same mix a place uses: outer corner
// 100,80 with a 640 by 480 client gives "100,80,640,480".
bool CWindow::SetManifest(TPtr<CManifest> manifest) {
    if (!manifest) return false;
    if (manifest->IsFieldPresent("Rect")) {
        const std::string rect =
            std::to_string(windowRect_->Left()) + "," + std::to_string(windowRect_->Top()) + "," +
            std::to_string(GetRect()->Wide()) + "," + std::to_string(GetRect()->High());
        manifest->PutManifestField("Rect", rect.c_str());
    }
    if (font_ && manifest->IsFieldPresent("Font")) {
        manifest->PutManifestField("Font", font_->GetFontInfo());
    }
    return true;
}

bool CWindow::Dragging(TPtr<CDragInfo>, DragState) { return false; }

CWindow* CWindow::asWindow(CAtom* atom) { return tlAs<CWindow>(atom); }

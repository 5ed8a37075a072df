// Event dispatch of the base window: a bound script procedure first, then the handler of the
// event's code, then the parent. The default handlers turn native events into notifications
// to the window's own script procedures and to its owner.
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "window/system/controls/checkbox.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace {

// Packs a plain number into a payload word of pointer type. Such a word must be read back as a
// number and not followed as an address, which is why onNSetToOn asks NumberWords before it uses
// Data1 as text.
void* notifyWord(uintptr_t value) { return reinterpret_cast<void*>(value); }

// OnEvent asks this about the code it saved before the dispatch, since the event itself may by
// then carry its key as its code.
bool isCommandKeyCode(uint32_t code) { return code == WDE_CMDKEY || code == WDE_FUNKEY; }

// What the owner is told when files are dropped on the window.
constexpr uint32_t dropFilesToOwner = 0x8002;

}  // namespace

bool CWindow::OnEvent(CEvent* event) {
    CSystem* system = CSystem::GetInstance();
    if (system) system->Window(this);
    // Without a system object the script procedures still run; one whose DoEvents answers false
    // turns them off and leaves the handlers below working. A procedure that takes the event keeps
    // it from both the handler and the parent.
    if ((!system || system->DoEvents()) && doZintraEvent(event)) return true;
    // Read before the dispatch, because onCmdKey changes the event's code on the way. For a
    // WDE_CMDKEY with the key WDE_TAB, code stays WDE_CMDKEY while What() answers WDE_TAB
    // afterwards, and that difference is what the check below looks for.
    const uint32_t code = event->What();
    if (dispatch(event)) return true;
    // A command key went through unEvent once more under its own code, which passed it on
    // when nobody took it: passing it again would deliver it to the parent twice.
    if (isCommandKeyCode(code) && event->What() != code) return false;
    return CReceiver::OnEvent(event);
}

// The handler of the event's code; false for a code without one.
bool CWindow::dispatch(CEvent* event) {
    const uint32_t code = event->What();
    switch (code) {
        case WDE_OPEN: return onOpen(event);
        case WDE_CLOSE: return onClose(event);
        case WDE_ACTIVATE: return onActivate(event);
        case WDE_DEACTIVATE: return onDeactivate(event);
        case WDE_SUSPEND: return onSuspend(event);
        case WDE_RESUME: return onResume(event);
        case WDE_PAINT: return onPaint(event);
        case WDE_MOVE: return onMove(event);
        case WDE_SIZE: return onSize(event);
        case WDE_MINIMIZE: return onMinimize(event);
        case WDE_MAXIMIZE: return onMaximize(event);
        case WDE_RESTORE: return onRestore(event);
        case WDE_KEYDOWN: return onKeyDown(event);
        case WDE_KEYUP: return onKeyUp(event);
        case WDE_CMDKEY: return onCmdKey(event);
        case WDE_FUNKEY: return onFunKey(event);
        case WDE_MOUSEMOVE: return onMouseMove(event);
        case WDE_MOUSEENTER: return onMouseEnter(event);
        case WDE_MOUSELEAVE: return onMouseLeave(event);
        case WDE_MOUSEWHEEL: return onMouseWheel(event);
        case WDE_LMBDOWN: return onLMBDown(event);
        case WDE_RMBDOWN: return onRMBDown(event);
        case WDE_LMBUP: return onLMBUp(event);
        case WDE_RMBUP: return onRMBUp(event);
        case WDE_LMBDBLCLK: return onLMBDblClk(event);
        case WDE_HSCROLL: return onHScroll(event);
        case WDE_VSCROLL: return onVScroll(event);
        case WDE_OK: return onOK(event);
        case WDE_CANCEL: return onCancel(event);
        case WDE_YES: return onYes(event);
        case WDE_NO: return onNo(event);
        case WDE_ABORT: return onAbort(event);
        case WDE_RETRY: return onRetry(event);
        case WDE_IGNORE: return onIgnore(event);
        case WDE_NKEYDOWN: return onNKeyDown(event);
        case WDE_NGETDISPINFO: return onNGetDispInfo(event);
        case WDE_NSELCHANGING: return onNSelChanging(event);
        case WDE_NSELCHANGED: return onNSelChanged(event);
        case WDE_NNODEEXPANDING: return onNNodeExpanding(event);
        case WDE_NNODEEXPANDED: return onNNodeExpanded(event);
        case WDE_NBEGINDRAG: return onNBeginDrag(event);
        case WDE_NBEGINLABELEDIT: return onNBeginLabelEdit(event);
        case WDE_NENDLABELEDIT: return onNEndLabelEdit(event);
        case WDE_NDELETENODE: return onNDeleteNode(event);
        case WDE_NLMBDOWN: return onNLMBDown(event);
        case WDE_NLMBUP: return onNLMBUp(event);
        case WDE_NDBLCLK: return onNDblClk(event);
        case WDE_NOUTOFMEMORY: return onNOutOfMemory(event);
        case WDE_NRMBDOWN: return onNRMBDown(event);
        case WDE_NRMBUP: return onNRMBUp(event);
        case WDE_NRETURN: return onNReturn(event);
        case WDE_NSETTOON: return onNSetToOn(event);
        case WDE_NSHOWTEXT: return onNShowText(event);
        case WDE_ABOUT: return onAbout(event);
        case WDE_FILENEW: return onFileNew(event);
        case WDE_FILEOPEN: return onFileOpen(event);
        case WDE_FILECLOSE: return onFileClose(event);
        case WDE_FILESAVE: return onFileSave(event);
        case WDE_FILESAVEAS: return onFileSaveAs(event);
        case WDE_PRINT: return onPrint(event);
        case WDE_PRINTSETUP: return onPrintSetup(event);
        case WDE_PAGESETUP: return onPageSetup(event);
        case WDE_DROPFILES: return onDropFiles(event);
        case WDE_EDITCLEAR: return onEditClear(event);
        case WDE_EDITUNDO: return onEditUndo(event);
        case WDE_EDITCUT: return onEditCut(event);
        case WDE_EDITCOPY: return onEditCopy(event);
        case WDE_EDITPASTE: return onEditPaste(event);
        case WDE_BACKSPACE: return onBackSpace(event);
        case WDE_TAB: return onTab(event);
        case WDE_CLEAR: return onClear(event);
        case WDE_RETURN: return onReturn(event);
        case WDE_ESCAPE: return onEscape(event);
        case WDE_END: return onEnd(event);
        case WDE_HOME: return onHome(event);
        case WDE_PAGEUP: return onPageUp(event);
        case WDE_PAGEDOWN: return onPageDown(event);
        case WDE_LEFT: return onLeft(event);
        case WDE_UP: return onUp(event);
        case WDE_RIGHT: return onRight(event);
        case WDE_DOWN: return onDown(event);
        case WDE_INSERT: return onInsert(event);
        case WDE_DELETE: return onDelete(event);
        case WDE_HELP: return onHelp(event);
        case WDE_TOOLTIPTIMER: return onToolTipTimer(event);
        case WDE_CHILDCOLOR: return onChildColor(event);
        default: break;
    }
    // The function keys share one handler, which can tell them apart by the event's code. The
    // range test relies on no unrelated code lying between WDE_F1 and WDE_F12, unless it has a
    // case of its own above.
    if (code >= WDE_F1 && code <= WDE_F12) return onFKeys(event);
    return false;
}

// Tells the window's own script first and then the owner, both with the same payload, which the
// local pointer keeps alive across the two sends. The script's answer is dropped; the result is
// the owner's. The handlers in this file ignore even that and return a fixed answer, so neither
// side can change through it whether the event goes on to the parent.
bool CWindow::notify(uint32_t scriptCode, uint32_t ownerCode, void* data1, void* data2) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), data1, data2, 0));
    if (HasProcedures()) {
        CEvent::Send(this, this, scriptCode, payload.Ptr(), uintptr_t(payload.Ptr()));
    }
    return CEvent::Send(Owner(), this, ownerCode, payload.Ptr(), uintptr_t(payload.Ptr()));
}

// Key events reach the script as full copies (time, key, modifiers, clicks, rectangle), so
// that a key procedure reads the key it was called for.
void CWindow::notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode) {
    // The payload carries the key and the modifiers as number words. The owner gets just this
    // payload, while the script's event also has the original's time, clicks and a rectangle of
    // its own. Nothing is returned, so the calling handler alone decides whether the key goes on.
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), notifyWord(event->Key()),
                                      notifyWord(event->GetMods()), 0));
    if (HasProcedures()) {
        CEvent::Send(this, this, 0, scriptCode, payload.Ptr(), uintptr_t(payload.Ptr()),
                     event->When(), event->Key(), event->GetMods(), event->Clicks(),
                     TPtr<CRect>(new CRect(event->GetRect())));
    }
    CEvent::Send(Owner(), this, ownerCode, payload.Ptr(), uintptr_t(payload.Ptr()));
}

// The event's window word is taken only when it names this window's native window: an event
// sent to the window carries no window word of its own.
void CWindow::adoptWindow(CEvent* event) {
    // A native window already recorded is kept, whatever the event says.
    if (hwnd_) return;
    const gui::HWND hwnd = event->Window();
    if (gui::IsWindow(hwnd) && System::GetPointer(hwnd) == this) hwnd_ = hwnd;
}

bool CWindow::onOpen(CEvent*) {
    Open();
    return true;
}

bool CWindow::onClose(CEvent*) {
    // A refusal answers false, so OnEvent goes on to the base receiver with the close event, while
    // this window stays open.
    if (!CanClose()) return false;
    Close();
    return true;
}

bool CWindow::onActivate(CEvent* event) {
    // The flag is tested and set before anyone is notified, so an activation sent again from
    // within the notification returns here instead of looping. It also means that a window already
    // active neither takes the key focus again nor adopts a native window from the event.
    if (active_) return true;
    active_ = true;
    notify(WDS_ACTIVATE, WDE_NACTIVATE, nullptr, nullptr);
    if (CApplication* app = CApplication::App()) {
        app->SetKeyFocus(this);
        app->SetActiveWindow(this);
    }
    adoptWindow(event);
    return true;
}

bool CWindow::onDeactivate(CEvent*) {
    if (!active_) return true;
    active_ = false;
    // Without a native window the flag is still cleared, but script and owner hear nothing. The
    // application's record of the active window is not touched here in either case; onActivate of
    // the next window replaces it.
    if (!hwnd_) return true;
    notify(WDS_DEACTIVATE, WDE_NDEACTIVATE, nullptr, nullptr);
    return true;
}

bool CWindow::onSuspend(CEvent*) { return false; }
bool CWindow::onResume(CEvent*) { return false; }

bool CWindow::onMinimize(CEvent*) { return false; }

bool CWindow::onMaximize(CEvent* event) {
    // Handled as a change of size first. The answer of onSize is dropped and false returned, so
    // the event still travels on to the parent under its own code.
    onSize(event);
    return false;
}

bool CWindow::onRestore(CEvent* event) {
    onSize(event);
    return false;
}

bool CWindow::onKeyDown(CEvent* event) {
    // The script and the owner are only informed: false lets the key go on to the parent whatever
    // they did with it.
    notifyKey(event, WDS_KEYDOWN, WDE_NKEYDOWN);
    return false;
}

bool CWindow::onKeyUp(CEvent*) { return false; }

bool CWindow::onCmdKey(CEvent* event) {
    // The key becomes the event's code, so that the second pass through unEvent can reach the
    // handler of that key: a WDE_CMDKEY with the key WDE_HOME goes on as WDE_HOME, which dispatch
    // gives to onHome. The notification still reads the right key, because Key() is separate from
    // the code. OnEvent depends on this change to know that the event has already been round.
    event->SetWhat(event->Key());
    notifyKey(event, WDS_CMDKEY, WDE_NCMDKEY);
    return unEvent(event);
}

// The class is named in the call, so a derived class that overrides onCmdKey does not get function
// keys through that override; it has to override onFunKey as well.
bool CWindow::onFunKey(CEvent* event) { return CWindow::onCmdKey(event); }

bool CWindow::onMouseMove(CEvent*) {
    // The window's cursor is set before the notification, so a cursor that a script or the owner
    // picks in answer to this move is not overwritten by it. Like the other mouse handlers here,
    // this one answers true: the parent does not see the event, and the owner learns of it through
    // the notification.
    System::SetAppCursor(cursorKind_);
    notify(WDS_MOUSEMOVE, WDE_NMOUSEMOVE, nullptr, nullptr);
    return true;
}

bool CWindow::onMouseEnter(CEvent*) {
    notify(WDS_MOUSEENTER, WDE_NMOUSEENTER, nullptr, nullptr);
    return true;
}

bool CWindow::onMouseLeave(CEvent*) {
    notify(WDS_MOUSELEAVE, WDE_NMOUSELEAVE, nullptr, nullptr);
    return true;
}

bool CWindow::onMouseWheel(CEvent* event) {
    notify(WDS_MOUSEWHEEL, WDE_NMOUSEWHEEL, notifyWord(event->GetMods()), nullptr);
    return true;
}

// A click in an inactive window moves the activation to it.
bool CWindow::onLMBDown(CEvent*) {
    notify(WDS_LMBDOWN, WDE_NLMBDOWN, nullptr, nullptr);
    CApplication* app = CApplication::App();
    CWindow* active = app ? app->GetActiveWindow() : nullptr;
    // Activation moves only when another window is recorded as active. If the application has none
    // on record, the click is reported but activates nothing here.
    if (!active_ && active && active != this) reactivate(active);
    return true;
}

// The right button also re-activates a window that the application still records as active.
bool CWindow::onRMBDown(CEvent*) {
    notify(WDS_RMBDOWN, WDE_NRMBDOWN, nullptr, nullptr);
    CApplication* app = CApplication::App();
    CWindow* active = app ? app->GetActiveWindow() : nullptr;
    // The recorded window may be this one, for example after onDeactivate cleared the flag and no
    // other window was activated. Then reactivate sends both events to this window: WDE_DEACTIVATE
    // returns at once because the flag is already false, and WDE_ACTIVATE sets it again and
    // notifies.
    if (!active_ && active) reactivate(active);
    return true;
}

void CWindow::reactivate(CWindow* active) {
    // The old window goes first. When both are the same window, the reverse order would activate
    // it and then switch it off again.
    CEvent::Send(active, this, WDE_DEACTIVATE, nullptr, 0);
    CEvent::Send(this, this, WDE_ACTIVATE, nullptr, 0);
}

bool CWindow::onLMBUp(CEvent*) {
    notify(WDS_LMBUP, WDE_NLMBUP, nullptr, nullptr);
    return true;
}

bool CWindow::onRMBUp(CEvent*) {
    notify(WDS_RMBUP, WDE_NRMBUP, nullptr, nullptr);
    return true;
}

bool CWindow::onLMBDblClk(CEvent*) {
    notify(WDS_LMBDBLCLK, WDE_NDBLCLK, nullptr, nullptr);
    return true;
}

bool CWindow::onHScroll(CEvent*) { return false; }
bool CWindow::onVScroll(CEvent*) { return false; }

bool CWindow::onOK(CEvent*) {
    // The answer buttons, from here to onIgnore, tell the owner under the code they arrived with
    // instead of a separate notification code, so an owner that is itself a window gets it in the
    // handler of the same name. False then lets the original event go on to the parent as well.
    notify(WDS_OK, WDE_OK, nullptr, nullptr);
    return false;
}

bool CWindow::onCancel(CEvent*) {
    notify(WDS_CANCEL, WDE_CANCEL, nullptr, nullptr);
    return false;
}

bool CWindow::onYes(CEvent*) {
    notify(WDS_YES, WDE_YES, nullptr, nullptr);
    return false;
}

bool CWindow::onNo(CEvent*) {
    notify(WDS_NO, WDE_NO, nullptr, nullptr);
    return false;
}

bool CWindow::onAbort(CEvent*) {
    notify(WDS_ABORT, WDE_ABORT, nullptr, nullptr);
    return false;
}

bool CWindow::onRetry(CEvent*) {
    notify(WDS_RETRY, WDE_RETRY, nullptr, nullptr);
    return false;
}

bool CWindow::onIgnore(CEvent*) {
    notify(WDS_IGNORE, WDE_IGNORE, nullptr, nullptr);
    return false;
}

// Notifications from controls have no default action in a plain window. False passes them up to
// the parent, so a derived class that deals with one has to answer true to stop it there.
bool CWindow::onNKeyDown(CEvent*) { return false; }
bool CWindow::onNGetDispInfo(CEvent*) { return false; }
bool CWindow::onNSelChanging(CEvent*) { return false; }
bool CWindow::onNSelChanged(CEvent*) { return false; }
bool CWindow::onNNodeExpanding(CEvent*) { return false; }
bool CWindow::onNNodeExpanded(CEvent*) { return false; }
bool CWindow::onNBeginDrag(CEvent*) { return false; }
bool CWindow::onNBeginLabelEdit(CEvent*) { return false; }
bool CWindow::onNEndLabelEdit(CEvent*) { return false; }
bool CWindow::onNDeleteNode(CEvent*) { return false; }
bool CWindow::onNLMBDown(CEvent*) { return false; }
bool CWindow::onNLMBUp(CEvent*) { return false; }
bool CWindow::onNDblClk(CEvent*) { return false; }
bool CWindow::onNOutOfMemory(CEvent*) { return false; }
bool CWindow::onNRMBDown(CEvent*) { return false; }
bool CWindow::onNRMBUp(CEvent*) { return false; }
bool CWindow::onNReturn(CEvent*) { return false; }

// Check boxes come with the controls: until then no child is linked to another.
// The other check boxes of the same link name go off; the event goes on to the parent. A
// payload whose words are numbers names no link.
bool CWindow::onNSetToOn(CEvent* event) {
    CAtom* item = event->Item();
    // The item can be of another type or absent, so its type is checked before the cast.
    if (!item || !item->Isa(iNotify)) return false;
    auto* payload = static_cast<CNotify*>(item);
    if (payload->NumberWords()) return false;
    const auto* link = static_cast<const char*>(payload->Data1());
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        // The sender is skipped so that it stays on, and the type check keeps other controls out
        // of the cast. With boxes A, B and C, a payload sent by A with the link "size" calls
        // SetLinkedButton("size", false) on B and C; that call gets the link name and not a
        // decision made here.
        if (child == payload->Sender() || !child->Isa(iCheckBox)) continue;
        static_cast<CCheckBox*>(child)->SetLinkedButton(link, false);
    }
    return false;
}

bool CWindow::onNShowText(CEvent* event) {
    // The same event object goes straight to the status window. A window without one answers
    // false, so the text climbs to the parent, which can show it in its own status window.
    CWindow* status = GetStatusWindow();
    return status ? status->OnEvent(event) : false;
}

bool CWindow::onAbout(CEvent*) { return false; }
bool CWindow::onFileNew(CEvent*) { return false; }
bool CWindow::onFileOpen(CEvent*) { return false; }
bool CWindow::onFileClose(CEvent*) { return false; }
bool CWindow::onFileSave(CEvent*) { return false; }
bool CWindow::onFileSaveAs(CEvent*) { return false; }
bool CWindow::onPrint(CEvent*) { return false; }
bool CWindow::onPrintSetup(CEvent*) { return false; }
bool CWindow::onPageSetup(CEvent*) { return false; }

bool CWindow::onDropFiles(CEvent* event) {
    notify(WDS_DROPFILES, dropFilesToOwner, notifyWord(event->GetArg()), nullptr);
    return true;
}

bool CWindow::onEditClear(CEvent*) { return false; }
bool CWindow::onEditUndo(CEvent*) { return false; }
bool CWindow::onEditCut(CEvent*) { return false; }
bool CWindow::onEditCopy(CEvent*) { return false; }
bool CWindow::onEditPaste(CEvent*) { return false; }
bool CWindow::onBackSpace(CEvent*) { return false; }

// A leaf window hands Tab to its parent window, which moves the focus along its children.
bool CWindow::onTab(CEvent* event) {
    CWindow* parent = asWindow(Parent());
    // With this base version the climb takes one step: the parent has a child, so its own test
    // fails and it answers true. A window without a parent window also answers true, which uses up
    // the Tab.
    if (parent && !HeadRaw()) return parent->onTab(event);
    return true;
}

bool CWindow::onClear(CEvent*) { return false; }
bool CWindow::onReturn(CEvent*) { return false; }
bool CWindow::onEscape(CEvent*) { return false; }
bool CWindow::onEnd(CEvent*) { return false; }
bool CWindow::onHome(CEvent*) { return false; }
bool CWindow::onPageUp(CEvent*) { return false; }
bool CWindow::onPageDown(CEvent*) { return false; }
bool CWindow::onLeft(CEvent*) { return false; }
bool CWindow::onUp(CEvent*) { return false; }
bool CWindow::onRight(CEvent*) { return false; }
bool CWindow::onDown(CEvent*) { return false; }
bool CWindow::onInsert(CEvent*) { return false; }
bool CWindow::onDelete(CEvent*) { return false; }
bool CWindow::onHelp(CEvent*) { return false; }
bool CWindow::onFKeys(CEvent*) { return false; }

// The brush answered lives until the next request or the window's end: the control paints
// with it after this returns, and a new brush per request would never be freed.
bool CWindow::onChildColor(CEvent* event) {
    // The previous brush is deleted before its handle is overwritten, since the member is the one
    // place here that keeps it. Each request therefore ends the life of the brush answered before.
    if (childBrush_) gui::DeleteObject(childBrush_);
    childBrush_ = gui::CreateSolidBrush(background_->GetColor());
    event->SetArgAddress(childBrush_);
    // The answer travels back in the event's argument, and this bit marks it as a reply. It is
    // added with an OR so that the modifiers already in the event survive.
    event->SetMods(event->GetMods() | WDK_REPLYVALUE);
    return true;
}

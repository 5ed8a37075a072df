// The window procedure of the application's window class, the translation of window-system
// messages into events, and the server side of the same-machine request channel.
#include <string>

#include "base/core/syslog.h"
#include "platform/gui/message.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "window/system/events/helpers.h"
#include "window/system/events/receiver.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/menus/menus.h"
#include "window/system/windows/app.h"
#include "window/system/windows/server.h"
#include "window/system/windows/window.h"

namespace {

// The longest request text the channel reads from its atom.
constexpr int32_t requestSize = 1024;

void logMessage(const char* format, gui::HWND window, uint32_t message, gui::WPARAM wParam,
                gui::LPARAM lParam) {
    if (!SysLog::Wanted('E')) return;
    SysLog::Log('E', format, (unsigned long)window, message, (unsigned long)wParam,
                (unsigned long)lParam);
}

gui::LRESULT defaultProc(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                         gui::LPARAM lParam) {
    logMessage("CEvent::DefWindowProc: %08lX, %04X, %08lX, %08lX", window, message, wParam, lParam);
    return gui::DefWindowProc(window, message, wParam, lParam);
}

CReceiver* keyFocus() {
    CApplication* app = CApplication::App();
    return app ? app->GetKeyFocus() : nullptr;
}

// The receiver attached to a window, when one is.
CReceiver* attachedReceiver(gui::HWND window) {
    CAtom* attached = window ? System::GetPointer(window) : nullptr;
    return tlAs<CReceiver>(attached);
}

// The mouse focus, else the receiver of the window under the mouse.
CReceiver* mouseReceiver(const CEvent& event) {
    CApplication* app = CApplication::App();
    if (app && app->GetMouseFocus()) return app->GetMouseFocus();
    CAtom* under = System::GetWindowAtPoint(event.GetPlace());
    return tlAs<CReceiver>(under);
}

// A key goes to the key focus unless translation left no key.
// The messages whose second word is an address: a creation record, a text or its buffer, an
// owner-drawn item's record, a dialog's parameter.
bool addressedMessage(uint32_t message) {
    switch (message) {
        case gui::WM_CREATE:
        case gui::WM_SETTEXT:
        case gui::WM_GETTEXT:
        case gui::WM_DRAWITEM:
        case gui::WM_MEASUREITEM:
        case gui::WM_INITDIALOG: return true;
        default: return false;
    }
}

bool keyDown(CEvent& event, gui::WPARAM wParam) {
    event.SetWhat(WDE_KEYDOWN);
    event.SetKey(uint32_t(wParam));
    CKey::TranslateKey(event);
    if (event.Key() == 0) {
        event.SetWhat(WDE_CONSUMED);
        return true;
    }
    // An accelerator's command goes to its own receiver.
    if (!event.getAccelEvent()) event.SetReceiver(keyFocus());
    return true;
}

// The release of an accelerator key is swallowed.
bool keyUp(CEvent& event, gui::WPARAM wParam) {
    event.SetWhat(WDE_KEYUP);
    event.SetKey(uint32_t(wParam));
    CKey::TranslateKey(event);
    if (event.Key() == 0 || event.getAccelEvent()) {
        event.SetWhat(WDE_CONSUMED);
        return true;
    }
    event.SetReceiver(keyFocus());
    return true;
}

// A character beyond ASCII has no key of its own: it arrives as a character only, and views
// take it as a key with the code point for its code. ASCII characters came with their key.
bool character(CEvent& event, gui::WPARAM wParam) {
    if (wParam < 0x80) return false;
    event.SetWhat(WDE_KEYDOWN);
    event.SetKey(uint32_t(wParam));
    event.setMouseMods();
    event.SetReceiver(keyFocus());
    return true;
}

bool systemCommand(CEvent& event, gui::WPARAM wParam) {
    switch (wParam & 0xFFF0) {
        case gui::SC_CLOSE: event.SetWhat(WDE_CLOSE); return true;
        case gui::SC_MINIMIZE: event.SetWhat(WDE_MINIMIZE); return true;
        case gui::SC_MAXIMIZE: event.SetWhat(WDE_MAXIMIZE); return true;
        case gui::SC_RESTORE: event.SetWhat(WDE_RESTORE); return true;
        default: return false;
    }
}

// A scroll bar control's notification goes to the receiver attached to the bar; the window's
// own bars (no bar window) and bars without a receiver leave it with the window.
bool scroll(CEvent& event, uint32_t code, gui::LPARAM lParam) {
    if (CReceiver* bar = attachedReceiver(gui::HWND(lParam))) event.SetReceiver(bar);
    event.SetWhat(code);
    event.getScrollInfo();
    return true;
}

bool command(CEvent& event, gui::WPARAM wParam, gui::LPARAM lParam) {
    event.SetWhat(uint32_t(wParam));
    event.SetMods(0);
    event.SetArg(uintptr_t(lParam));
    event.getCmmdEvent();
    event.setMouseMods();
    return true;
}

// Another button's message is the left button's with its own code.
bool mouseButton(CEvent& event, bool down, uint32_t code) {
    const bool answer = down ? event.getMouseDown() : event.getMouseUp();
    if (event.What() == (down ? WDE_LMBDOWN : WDE_LMBUP)) event.SetWhat(code);
    return answer;
}

// A request of the same-machine channel: the first registered server takes it at once. The
// client's "COMM" word is no reply flag: the handler starts from none and sets its own.
bool request(CEvent& event, gui::LPARAM lParam) {
    std::string text(requestSize, '\0');
    text.resize(gui::GlobalGetAtomName(uint16_t(lParam), text.data(), requestSize));
    event.SetMods(event.GetMods() & 0x00FFFFFF);
    event.SetArgAddress(text.c_str());
    CApplication* app = CApplication::App();
    TPtr<CList> servers = app ? app->GetServers() : TPtr<CList>();
    // Scripts reach the list: an item of theirs in it is no server.
    CItem* first = servers ? servers->HeadRaw() : nullptr;
    while (first && !first->Isa(iServerInfo)) first = first->NextRaw();
    if (first) {
        CAtom* server = static_cast<CServerInfo*>(first)->Server();
        TL_ASSERT_AS(server && server->Isa(iReceiver), "event: server->Isa(iReceiver)");
        event.SetReceiver(server);
        static_cast<CReceiver*>(server)->unEvent(&event);
    }
    event.SetWhat(WDE_CONSUMED);
    const auto* reply = reinterpret_cast<const char*>(event.GetArg());
    const bool textReply =
        (event.GetMods() & WDK_REPLYTEXT) && reply && reply != text.c_str();
    if (textReply) {
        event.SetArg(gui::GlobalAddAtom(reply));
        event.SetMods(event.GetMods() & ~WDK_REPLYVALUE);
        if (!event.IsOwnReply(reply)) delete[] reply;
    } else {
        event.SetArg(0);
        event.SetMods(event.GetMods() & ~(WDK_REPLYVALUE | WDK_REPLYTEXT));
    }
    return true;
}

// A sound's end reaches the player, which knows whether the device is still its own.
void soundEnded(gui::WPARAM code, gui::LPARAM device) {
    CApplication* app = CApplication::App();
    if (TPtr<CSound> sound = app ? app->Sound() : TPtr<CSound>()) {
        sound->SoundEnded(uint32_t(code), uint32_t(device));
    }
}

}  // namespace

gui::LRESULT CEvent::WndProc(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                             gui::LPARAM lParam) {
    CAtom* receiver = System::GetPointer(window);
    if (!receiver && message == gui::WM_CREATE) {
        receiver =
            static_cast<CAtom*>(reinterpret_cast<gui::CREATESTRUCT*>(lParam)->lpCreateParams);
        System::SetPointer(window, receiver);
    }
    if (!receiver) return gui::DefWindowProc(window, message, wParam, lParam);
    if (message == gui::WM_DESTROY) return 0;
    TPtr<CEvent> event(new CEvent(receiver, nullptr, uint32_t(0), nullptr, 0));
    if (!event->getWinEvent(window, message, wParam, lParam)) {
        return defaultProc(window, message, wParam, lParam);
    }
    if (event->what_ == WDE_QUIT) {
        event->Post();
        return 0;
    }
    const bool handled = event->what_ == WDE_CONSUMED || (event->receiver_ && event->deliver());
    if (!handled) return defaultProc(window, message, wParam, lParam);
    logMessage("CEvent::WndProc:       %08lX, %04X, %08lX, %08lX", window, message, wParam, lParam);
    if (event->modifiers_ & (WDK_REPLYVALUE | WDK_REPLYTEXT)) return gui::LRESULT(event->arg_);
    return 0;
}

bool CEvent::getWinEvent(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                         gui::LPARAM lParam) {
    message_ = window;
    what_ = message;
    modifiers_ = uint32_t(wParam);
    arg_ = uintptr_t(lParam);
    argAddress_ = addressedMessage(message);
    when_ = gui::GetMessageTime();
    const uint32_t pos = gui::GetMessagePos();
    SetWhere(int16_t(gui::LOWORD(pos)), int16_t(gui::HIWORD(pos)));
    const bool answer = translate(message, wParam, lParam);
    if (CSystem* system = CSystem::GetInstance()) system->Event(this);
    return answer;
}

bool CEvent::translate(uint32_t message, gui::WPARAM wParam, gui::LPARAM lParam) {
    switch (message) {
        case gui::WM_MOVE:
            where_->SetRect(gui::GET_X_LPARAM(lParam), gui::GET_Y_LPARAM(lParam), 0, 0);
            setMouseMods();
            return true;
        case gui::WM_SIZE:
            where_->SetRect(0, 0, int32_t(gui::LOWORD(uintptr_t(lParam))),
                            int32_t(gui::HIWORD(uintptr_t(lParam))));
            setMouseMods();
            return true;
        case gui::WM_PAINT: return true;
        // Which menu opens is the window system's own: the event carries no handle.
        case gui::WM_INITMENUPOPUP:
            modifiers_ = 0;
            arg_ = 0;
            return true;
        case gui::WM_ACTIVATE:
            what_ = gui::LOWORD(wParam) ? WDE_ACTIVATE : WDE_DEACTIVATE;
            return true;
        case gui::WM_SETFOCUS: what_ = WDE_ACTIVATE; return true;
        case gui::WM_KILLFOCUS: what_ = WDE_DEACTIVATE; return true;
        case gui::WM_KEYDOWN:
        case gui::WM_SYSKEYDOWN: return keyDown(*this, wParam);
        case gui::WM_KEYUP:
        case gui::WM_SYSKEYUP: return keyUp(*this, wParam);
        case gui::WM_CHAR: return character(*this, wParam);
        case gui::WM_COMMAND: return command(*this, wParam, lParam);
        case gui::WM_SYSCOMMAND: return systemCommand(*this, wParam);
        case gui::WM_HSCROLL: return scroll(*this, WDE_HSCROLL, lParam);
        case gui::WM_VSCROLL: return scroll(*this, WDE_VSCROLL, lParam);
        case gui::WM_CTLCOLOREDIT:
        case gui::WM_CTLCOLORLISTBOX:
        case gui::WM_CTLCOLORBTN:
        case gui::WM_CTLCOLORSCROLLBAR:
        case gui::WM_CTLCOLORSTATIC:
            arg_ = message;
            what_ = WDE_CHILDCOLOR;
            return true;
        case gui::WM_MOUSEMOVE: return getMouseMove();
        case gui::WM_LBUTTONDOWN: return getMouseDown();
        case gui::WM_LBUTTONUP: return getMouseUp();
        case gui::WM_LBUTTONDBLCLK: return mouseButton(*this, true, WDE_LMBDBLCLK);
        case gui::WM_RBUTTONDOWN: return mouseButton(*this, true, WDE_RMBDOWN);
        case gui::WM_RBUTTONUP: return mouseButton(*this, false, WDE_RMBUP);
        case gui::WM_RBUTTONDBLCLK: return mouseButton(*this, true, WDE_RMBDBLCLK);
        case gui::WM_MBUTTONDOWN: return mouseButton(*this, true, WDE_MMBDOWN);
        case gui::WM_MBUTTONUP: return mouseButton(*this, false, WDE_MMBUP);
        case gui::WM_MOUSEWHEEL:
            what_ = WDE_MOUSEWHEEL;
            arg_ = gui::HIWORD(wParam);
            setMouseMods();
            return true;
        case gui::WM_DROPFILES:
            what_ = WDE_DROPFILES;
            arg_ = wParam;
            return true;
        case gui::MM_MCINOTIFY: soundEnded(wParam, lParam); return false;
        default:
            if (clientServerMsg != 0 && message == clientServerMsg && lParam != 0) {
                return request(*this, lParam);
            }
            return false;
    }
}

bool CEvent::getMouseDown() {
    setMouseMods();
    receiver_ = mouseReceiver(*this);
    if (!receiver_) return false;
    what_ = WDE_LMBDOWN;
    return true;
}

bool CEvent::getMouseUp() {
    setMouseMods();
    receiver_ = mouseReceiver(*this);
    // A drag captures the mouse on the main window only because the application has no native
    // window of its own: the release is the application's, and it ends the drag.
    if (CApplication* app = CApplication::App(); app && app->IsDragging()) receiver_ = app;
    if (!receiver_) return false;
    what_ = WDE_LMBUP;
    return true;
}

// The move is delivered at once; leave and enter follow through the queue.
bool CEvent::getMouseMove() {
    setMouseMods();
    CReceiver* receiver = mouseReceiver(*this);
    receiver_ = receiver;
    what_ = WDE_MOUSEMOVE;
    CApplication* app = CApplication::App();
    if (!app) return true;
    CWindow* mouseWindow = app->GetMouseWindow();
    if (mouseWindow && mouseWindow != receiver) {
        Post(mouseWindow, nullptr, WDE_MOUSELEAVE, nullptr, 0);
    }
    if (receiver && receiver != mouseWindow) {
        Post(receiver, nullptr, WDE_MOUSEENTER, nullptr, 0);
        app->SetMouseWindow(receiver->Isa(iWindow) ? static_cast<CWindow*>(receiver) : nullptr);
    }
    return true;
}

void CEvent::setMouseMods() { modifiers_ = System::GetKeyModifiers(); }

void CEvent::getScrollInfo() {
    arg_ = gui::HIWORD(modifiers_);
    modifiers_ = gui::LOWORD(modifiers_);
}

// A command of the window system's own menus (top bit set) is an entry of the receiving
// window's menu set.
void CEvent::getCmmdEvent() {
    if (what_ & menuEntryBit) {
        getMenuCommand();
        return;
    }
    CAtom* control = arg_ ? System::GetPointer(gui::HWND(arg_)) : nullptr;
    if (!control) return;
    TL_ASSERT_AS(control->Isa(iReceiver), "event: Isa(iReceiver)");
    what_ = WDE_CONTROL;
    message_ = 0;
    receiver_ = control;
}

void CEvent::getMenuCommand() {
    if (!receiver_) return;
    TL_ASSERT_AS(receiver_->Isa(iWindow), "event: Isa(iWindow)");
    if (TPtr<CMenus> menus = static_cast<CWindow*>(receiver_)->GetMenus()) menus->GetCommand(this);
}

// An accelerator without a receiver of its own goes to the key focus.
bool CEvent::getAccelEvent() {
    CApplication* app = CApplication::App();
    TPtr<CAccels> accels = app ? app->Accels() : TPtr<CAccels>();
    if (!accels || !accels->GetCommand(this)) return false;
    if (!receiver_) receiver_ = keyFocus();
    return true;
}

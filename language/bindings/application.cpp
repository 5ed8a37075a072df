// Module "CAPPLICATION": the application object, CApplication, the one root of the receiver
// tree. Scripts reach the running mode's application through App, or make one where none is.
#include "base/core/strings.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using AppBind = Bind<CApplication>;

// There is one application: while it exists a script makes none.
CApplication* newApplication() {
    return CApplication::App() ? nullptr : MakeNew<CApplication>();
}

int32_t appRun(CApplication& app) { return LoopThread() ? app.Run() : 0; }

bool appOnEvent(CApplication& app, CEvent* event) {
    return Deliverable(event) && app.OnEvent(event);
}

void appIdle(CApplication& app, CEvent* event) {
    if (Deliverable(event)) app.Idle(event);
}

// The object a script gives, compared by its address; a number is no object and answers
// false.
bool appMyWindow(CApplication& app, CAtom* object) {
    return object && app.myWindow(static_cast<void*>(object));
}

void appSetAppName(CApplication& app, const char* name) {
    if (!StrEmpty(name)) app.SetAppName(name);
}

// The application keeps its mouse and key focus as plain pointers, which a window clears when
// it goes: a script may give a window, the application or none. Another receiver would be
// kept after the script let it go, and is refused (nil, the focus stays).
bool focusable(CApplication& app, CReceiver* receiver) {
    return !receiver || receiver == &app || dynamic_cast<CWindow*>(receiver);
}
CReceiver* appSetMouseFocus(CApplication& app, CReceiver* receiver) {
    return focusable(app, receiver) ? app.SetMouseFocus(receiver) : nullptr;
}
CReceiver* appSetKeyFocus(CApplication& app, CReceiver* receiver) {
    return focusable(app, receiver) ? app.SetKeyFocus(receiver) : nullptr;
}

// The drag machine keeps its source and receiver as plain pointers and reads the source as a
// window at every tick, until the drag ends: the source must be one of the application's
// windows (its tree holds them), the receiver none, the application or one below it, and no
// drag may be armed already.
bool appBeginDrag(CApplication& app, CWindow* source, CReceiver* receiver, TPtr<CPoint> start,
                  TPtr<CAtom> data, int16_t kind, bool flag, TPtr<CImage> image, const char* text,
                  TPtr<CFont> font) {
    if (!source || !app.myWindow(static_cast<void*>(static_cast<CAtom*>(source)))) return false;
    if (receiver && receiver != &app &&
        !app.myWindow(static_cast<void*>(static_cast<CAtom*>(receiver)))) {
        return false;
    }
    if (app.DragArmed()) return false;
    return app.BeginDrag(source, receiver, std::move(start), std::move(data), kind, flag,
                         std::move(image), text, std::move(font));
}

// The script's text is written as it stands: a '%' in it is no directive.
void appConWrite(CApplication& app, const char* text) { app.ConWrite("%s", text); }

const aSlot kApplicationSlots[] = {
    AppBind::Static<&CApplication::App>("App"),
    AppBind::Make<&newApplication>(),
    AppBind::Ima(),
    AppBind::IAm(),
    AppBind::Isa(),
    AppBind::Fn<&CApplication::InitInstance>("InitInstance"),
    AppBind::Via<&appRun>("Run"),
    AppBind::Proc<&CApplication::TermInstance>("TermInstance"),
    AppBind::Via<&appOnEvent>("OnEvent"),
    AppBind::Via<&appMyWindow>("myWindow"),
    AppBind::Via<&appSetAppName>("SetAppName"),
    AppBind::Fn<&CApplication::GetAppName>("GetAppName"),
    AppBind::Fn<&CApplication::SetDefaultRect>("SetDefaultRect"),
    AppBind::Fn<&CApplication::GetDefaultRect>("GetDefaultRect"),
    AppBind::Fn<&CApplication::SetDefaultFont>("SetDefaultFont"),
    AppBind::Fn<&CApplication::GetDefaultFont>("GetDefaultFont"),
    AppBind::Fn<&CApplication::SetMainWindow>("SetMainWindow"),
    AppBind::Fn<&CApplication::GetMainWindow>("GetMainWindow"),
    AppBind::Fn<&CApplication::Hide>("Hide"),
    AppBind::Fn<&CApplication::Show>("Show"),
    AppBind::Fn<&CApplication::SetActiveWindow>("SetActiveWindow"),
    AppBind::Fn<&CApplication::GetActiveWindow>("GetActiveWindow"),
    AppBind::Fn<&CApplication::SetMouseWindow>("SetMouseWindow"),
    AppBind::Fn<&CApplication::GetMouseWindow>("GetMouseWindow"),
    AppBind::Via<&appSetMouseFocus>("SetMouseFocus"),
    AppBind::Fn<&CApplication::GetMouseFocus>("GetMouseFocus"),
    AppBind::Fn<&CApplication::GetDragInfo>("GetDragInfo"),
    AppBind::Via<&appSetKeyFocus>("SetKeyFocus"),
    AppBind::Fn<&CApplication::GetKeyFocus>("GetKeyFocus"),
    AppBind::Fn<&CApplication::SetIdle>("SetIdle"),
    // The window library has no idle handler: a call is a run-time error.
    AppBind::Own<Ret<CReceiver*>, Arg<CReceiver*>>(nullptr, "SetIdleHandler"),
    AppBind::Own<Ret<CReceiver*>>(nullptr, "GetIdleHandler"),
    AppBind::Via<&appIdle>("Idle"),
    AppBind::Fn<&CApplication::Accels>("Accels"),
    AppBind::Fn<&CApplication::Timers>("Timers"),
    AppBind::Fn<&CApplication::Sound>("Sound"),
    AppBind::Fn<&CApplication::Translator>("Translator"),
    AppBind::Fn<&CApplication::TimeBegan>("TimeBegan"),
    AppBind::Fn<&CApplication::GetClientSrvMsg>("GetClientSrvMsg"),
    AppBind::Fn<&CApplication::GetServers>("GetServers"),
    AppBind::Via<&appBeginDrag>("BeginDrag"),
    AppBind::Fn<&CApplication::IsDragging>("IsDragging"),
    AppBind::Fn<&CApplication::StopDrag>("StopDrag"),
    AppBind::Fn<&CApplication::GetDebug>("GetDebug"),
    AppBind::Fn<&CApplication::SetDebug>("SetDebug"),
    AppBind::Via<&appConWrite>("ConWrite"),
    AppBind::Fn<&CApplication::SetInstance>("SetInstance"),
    AppBind::Fn<&CApplication::SetPrevInstance>("SetPrevInstance"),
    AppBind::Fn<&CApplication::SetCmdShow>("SetCmdShow"),
};

}  // namespace

const aTable kApplicationTable = AppBind::Table(kApplicationSlots);

// Module "CRECEIVER": a node of the receiver tree, CReceiver. The virtual procedures run the
// override of the receiver's class (a window, a topic, an application, a group).
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "platform/gui/input.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using ReceiverBind = Bind<CReceiver>;

// An application runs its loop only where events can be taken.
int32_t receiverRun(CReceiver& receiver) {
    if (dynamic_cast<CApplication*>(&receiver) && !LoopThread()) return 0;
    return receiver.Run();
}

bool receiverRemoveChild(CReceiver& receiver, TPtr<CReceiver> child) {
    return child && receiver.RemoveChild(std::move(child));
}

// A window that cannot be made ends the program: each window of the tree still to open needs
// the application and its window class, the GUI thread, and, as a child, a window as its
// parent.
bool windowsCanOpen(CReceiver& receiver, CApplication& app) {
    if (auto* window = dynamic_cast<CWindow*>(&receiver); window && !window->IsOpen()) {
        if (window->GetClassName() != app.GetAppName()) return false;
        if ((window->GetAttributes() & WDW_CHILD) && !dynamic_cast<CWindow*>(window->Parent())) {
            return false;
        }
    }
    for (CItem* child = receiver.HeadRaw(); child; child = child->NextRaw()) {
        if (!windowsCanOpen(*static_cast<CReceiver*>(child), app)) return false;
    }
    return true;
}
bool receiverOpen(CReceiver& receiver) {
    CApplication* app = CApplication::App();
    const bool safe =
        app && gui::IsGuiThread() && app->registerWindow() && windowsCanOpen(receiver, *app);
    return safe && receiver.Open();
}

bool receiverUnEvent(CReceiver& receiver, CEvent* event) {
    return Deliverable(event) && receiver.unEvent(event);
}
bool receiverOnEvent(CReceiver& receiver, CEvent* event) {
    return Deliverable(event) && receiver.OnEvent(event);
}
void receiverIdle(CReceiver& receiver, CEvent* event) {
    if (Deliverable(event)) receiver.Idle(event);
}

// The receiver keeps the application it was made under as a plain pointer: it is given only
// while that application exists.
CApplication* receiverApplication(CReceiver& receiver) {
    CApplication* app = CApplication::App();
    return app && receiver.Application() == app ? app : nullptr;
}

void receiverSetEventProc(CReceiver& receiver, CReceiver* on, uint32_t code,
                          const char* procedure) {
    if (on) receiver.SetEventProc(on, code, procedure);
}
void receiverSetEventProcIn(CReceiver& receiver, CReceiver* on, uint32_t code, const char* module,
                            const char* procedure) {
    if (on) receiver.SetEventProc(on, code, module, procedure);
}

const aSlot kReceiverSlots[] = {
    ReceiverBind::New<CReceiver*, bool>(),
    ReceiverBind::Ima(),
    ReceiverBind::IAm(),
    ReceiverBind::Isa(),
    ReceiverBind::Via<&receiverRun>("Run"),
    ReceiverBind::Via<&receiverRemoveChild>("RemoveChild"),
    ReceiverBind::Fn<&CReceiver::IsChild>("IsChild"),
    ReceiverBind::Via<&receiverOpen>("Open"),
    ReceiverBind::Fn<&CReceiver::CanClose>("CanClose"),
    ReceiverBind::Fn<&CReceiver::Close>("Close"),
    ReceiverBind::Fn<&CReceiver::Hide>("Hide"),
    ReceiverBind::Fn<&CReceiver::Show>("Show"),
    ReceiverBind::Via<&receiverUnEvent>("unEvent"),
    ReceiverBind::Via<&receiverOnEvent>("OnEvent"),
    ReceiverBind::Via<&receiverIdle>("Idle"),
    ReceiverBind::Fn<&CReceiver::Parent>("Parent"),
    ReceiverBind::Via<&receiverApplication>("Application"),
    ReceiverBind::Fn<&CReceiver::EnableReceiver>("EnableReceiver"),
    ReceiverBind::Fn<&CReceiver::SetRect>("SetRect"),
    ReceiverBind::Fn<&CReceiver::GetRect>("GetRect"),
    ReceiverBind::Fn<&CReceiver::Children>("Children"),
    ReceiverBind::Fn<&CReceiver::InBounds>("InBounds"),
    ReceiverBind::Fn<&CReceiver::InitInstance>("InitInstance"),
    ReceiverBind::Proc<&CReceiver::TermInstance>("TermInstance"),
    ReceiverBind::Fn<&CReceiver::SetEventModule>("SetEventModule"),
    ReceiverBind::Via<&receiverSetEventProc>("SetEventProc"),
    ReceiverBind::Via<&receiverSetEventProcIn>("SetEventProc"),
};

}  // namespace

const aTable kReceiverTable = ReceiverBind::Table(kReceiverSlots);

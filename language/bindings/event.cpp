// Module "CEVENT": the event record, CEvent, with the event queue and delivery.
//
// What a script puts into an event, the event holds (eventguards.h). Events go only to
// receivers: a post or a send whose receiver is none (but for the loop's quit) or no receiver
// is refused with false, and an event made with such a receiver is nil. The queue is the
// start-up's (CEvent::Initialize): without it nothing is posted.
//
// Numbers cross, addresses never: the argument and window words a script reads hold numbers
// (an address there reads as 0), and a script's modifier word never carries the reply bits.
#include "base/core/strings.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/app.h"
#include "window/system/windows/server.h"

using namespace binding;

namespace {

using EventBind = Bind<CEvent>;

// ---- making ----

TPtr<CEvent> eventHeld(TPtr<CEvent> event) {
    HoldFields(*event);
    return event;
}

CEvent* newEventCopy(TPtr<CEvent> other) {
    return other ? MakeNew<CEvent>(std::move(other)) : nullptr;
}

CEvent* newEventByCode(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg) {
    if (receiver && !dynamic_cast<CReceiver*>(receiver)) return nullptr;
    CEvent* event = MakeNew<CEvent>(receiver, sender, what, item, arg);
    if (event) HoldFields(*event);
    return event;
}

CEvent* newEventByName(CAtom* receiver, CAtom* sender, const char* name, CAtom* item,
                       uintptr_t arg) {
    if (receiver && !dynamic_cast<CReceiver*>(receiver)) return nullptr;
    CEvent* event = MakeNew<CEvent>(receiver, sender, name, item, arg);
    if (event) HoldFields(*event);
    return event;
}

CEvent* newEventOfAll(CAtom* receiver, CAtom* sender, uintptr_t window, uint32_t what, CAtom* item,
                      uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers,
                      int16_t clicks, TPtr<CRect> where) {
    if (receiver && !dynamic_cast<CReceiver*>(receiver)) return nullptr;
    CEvent* event = MakeNew<CEvent>(receiver, sender, window, what, item, arg, when, key,
                                    ScriptMods(modifiers), clicks, std::move(where));
    if (event) HoldFields(*event);
    return event;
}

// ---- fields ----

void eventSetReceiver(CEvent& event, CAtom* receiver) {
    event.SetReceiver(receiver);
    HoldFields(event);
}
void eventSetSender(CEvent& event, CAtom* sender) {
    event.SetSender(sender);
    HoldFields(event);
}
void eventSetItem(CEvent& event, CAtom* item) {
    event.SetItem(item);
    HoldFields(event);
}

uintptr_t eventWindow(CEvent& event) { return WindowWord(event.Window()); }

uintptr_t eventGetArg(CEvent& event) { return ArgNumber(event); }

// A number replaces a text reply: the reply's bit goes with it.
void eventSetArg(CEvent& event, uintptr_t arg) {
    event.SetArg(arg);
    event.SetMods(event.GetMods() & ~WDK_REPLYTEXT);
}

// The script's word, and the reply bits of the event as they are.
void eventSetMods(CEvent& event, uint32_t modifiers) {
    const uint32_t replies = event.GetMods() & (WDK_REPLYVALUE | WDK_REPLYTEXT);
    event.SetMods(ScriptMods(modifiers) | replies);
}

// ---- the loop ----

bool eventGetEvent(CEvent& event) { return LoopThread() && event.GetEvent(); }

bool eventOnEvent(CEvent& event) {
    return (!event.Receiver() || Deliverable(&event)) && event.OnEvent();
}

// ---- posting and sending ----

bool eventPostOwn(CEvent& event) {
    return CEvent::eventQ && CanReceive(event.Receiver(), event.What()) && event.Post();
}

bool eventPostByCode(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg) {
    if (!CEvent::eventQ || !CanReceive(receiver, what)) return false;
    return CEvent::Post(eventHeld(new CEvent(receiver, sender, what, item, arg)));
}

// A named event is delivered at once: the cells hold its objects meanwhile.
bool eventPostByName(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg) {
    return dynamic_cast<CReceiver*>(receiver) && CEvent::Post(receiver, sender, name, item, arg);
}

bool eventPostOfAll(CAtom* receiver, CAtom* sender, uintptr_t window, uint32_t what, CAtom* item,
                    uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                    TPtr<CRect> where) {
    if (!CEvent::eventQ || !dynamic_cast<CReceiver*>(receiver)) return false;
    return CEvent::Queue(eventHeld(new CEvent(receiver, sender, window, what, item, arg, when, key,
                                              ScriptMods(modifiers), clicks, std::move(where))));
}

// The quit is queued, not delivered.
bool eventSendOwn(TPtr<CEvent> event) {
    if (!event || !CanReceive(event->Receiver(), event->What())) return false;
    if (event->What() == WDE_QUIT && !CEvent::eventQ) return false;
    return CEvent::Send(std::move(event));
}

bool eventSendByCode(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg) {
    if (what == WDE_QUIT) {
        eventPostByCode(receiver, sender, what, item, arg);
        return false;
    }
    return dynamic_cast<CReceiver*>(receiver) && CEvent::Send(receiver, sender, what, item, arg);
}

bool eventSendByName(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg) {
    return dynamic_cast<CReceiver*>(receiver) && CEvent::Send(receiver, sender, name, item, arg);
}

bool eventSendOfAll(CAtom* receiver, CAtom* sender, uintptr_t window, uint32_t what, CAtom* item,
                    uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                    TPtr<CRect> where) {
    return dynamic_cast<CReceiver*>(receiver) &&
           CEvent::Send(receiver, sender, window, what, item, arg, when, key, ScriptMods(modifiers),
                        clicks, std::move(where));
}

// ---- the start-up's calls ----

// The start-up makes the queue and names the GUI thread: once made, a script's call leaves
// both as they are.
void eventInitialize() {
    if (!CEvent::eventQ) CEvent::Initialize();
}

bool eventQuit() { return CEvent::eventQ && CEvent::Quit(); }

// The channel keeps its servers as plain pointers: a receiver a script registers is held by
// its entry (the application holds its own list, and is not held by it).
bool eventInitServer(CAtom* server, uint32_t first, uint32_t second) {
    if (!dynamic_cast<CReceiver*>(server) || !CEvent::InitServer(server, first, second)) {
        return false;
    }
    CApplication* app = CApplication::App();
    if (server != app) static_cast<CServerInfo*>(app->GetServers()->TailRaw())->KeepServer();
    return true;
}

const aSlot kEventSlots[] = {
    EventBind::Static<&eventInitialize>("Initialize"),
    EventBind::New<>(),
    EventBind::Make<&newEventCopy>(),
    EventBind::Make<&newEventByCode>(),
    EventBind::Make<&newEventByName>(),
    EventBind::Make<&newEventOfAll>(),
    EventBind::Ima(),
    EventBind::IAm(),
    EventBind::Isa(),
    EventBind::Fn<&CEvent::Flush>("Flush"),
    EventBind::Via<&eventGetEvent>("GetEvent"),
    EventBind::Via<&eventOnEvent>("OnEvent"),
    EventBind::Via<&eventSetReceiver>("SetReceiver"),
    EventBind::Fn<&CEvent::Receiver>("Receiver"),
    EventBind::Via<&eventSetSender>("SetSender"),
    EventBind::Fn<&CEvent::Sender>("Sender"),
    EventBind::Fn<&CEvent::SetWindow>("SetWindow"),
    EventBind::Via<&eventWindow>("Window"),
    EventBind::Fn<&CEvent::SetWhat>("SetWhat"),
    EventBind::Fn<&CEvent::What>("What"),
    EventBind::Via<&eventSetItem>("SetItem"),
    EventBind::Fn<&CEvent::Item>("Item"),
    EventBind::Via<&eventSetArg>("SetArg"),
    EventBind::Via<&eventGetArg>("GetArg"),
    EventBind::Fn<&CEvent::SetTime>("SetTime"),
    EventBind::Fn<&CEvent::Time>("Time"),
    EventBind::Fn<Pick<void(TPtr<CPoint>)>(&CEvent::SetWhere)>("SetWhere"),
    EventBind::Fn<Pick<void(TPtr<CRect>)>(&CEvent::SetRect)>("SetRect"),
    EventBind::Fn<Pick<void(int16_t, int16_t)>(&CEvent::SetWhere)>("SetWhere"),
    EventBind::Fn<Pick<void(int16_t, int16_t, int16_t, int16_t)>(&CEvent::SetRect)>("SetRect"),
    EventBind::Fn<&CEvent::GetPlace>("GetPlace"),
    EventBind::Fn<Pick<void(TPtr<CPoint>) const>(&CEvent::GetWhere)>("GetWhere"),
    EventBind::Fn<Pick<void(TPtr<CRect>) const>(&CEvent::GetRect)>("GetRect"),
    EventBind::Fn<Pick<TPtr<CRect>() const>(&CEvent::GetRect)>("GetRect"),
    EventBind::Fn<Pick<void(int16_t*, int16_t*) const>(&CEvent::GetWhere)>("GetWhere"),
    EventBind::Fn<Pick<void(int16_t*, int16_t*, int16_t*, int16_t*) const>(&CEvent::GetRect)>(
        "GetRect"),
    EventBind::Fn<&CEvent::SetKey>("SetKey"),
    EventBind::Fn<&CEvent::Key>("Key"),
    EventBind::Via<&eventSetMods>("SetMods"),
    EventBind::Fn<&CEvent::GetMods>("GetMods"),
    EventBind::Fn<&CEvent::SetClicks>("SetClicks"),
    EventBind::Fn<&CEvent::Clicks>("Clicks"),
    EventBind::Via<&eventPostOwn>("Post"),
    EventBind::Static<&eventPostByCode>("Post"),
    EventBind::Static<&eventPostByName>("Post"),
    EventBind::Static<&eventPostOfAll>("Post"),
    EventBind::Static<&eventSendOwn>("Send"),
    EventBind::Static<&eventSendByCode>("Send"),
    EventBind::Static<&eventSendByName>("Send"),
    EventBind::Static<&eventSendOfAll>("Send"),
    EventBind::Fn<Pick<void(uintptr_t)>(&CEvent::SetReply)>("SetReply"),
    EventBind::Fn<Pick<void(const char*)>(&CEvent::SetReply)>("SetReply"),
    EventBind::Static<&eventInitServer>("InitServer"),
    EventBind::Static<&eventQuit>("Quit"),
    EventBind::Fn<&CEvent::IsShift>("IsShift"),
    EventBind::Fn<&CEvent::IsCtrl>("IsCtrl"),
    EventBind::Fn<&CEvent::IsAlt>("IsAlt"),
    EventBind::Fn<&CEvent::IsMeta>("IsMeta"),
    EventBind::Fn<&CEvent::IsLeftButton>("IsLeftButton"),
    EventBind::Fn<&CEvent::IsRightButton>("IsRightButton"),
    EventBind::Fn<&CEvent::IsMiddleButton>("IsMiddleButton"),
};

}  // namespace

const aTable kEventTable = EventBind::Table(kEventSlots);

#include "language/bindings/eventguards.h"

#include "platform/gui/input.h"
#include "platform/gui/window.h"
#include "window/system/events/codes.h"
#include "window/system/events/receiver.h"

namespace binding {

namespace {

// What an event a script made names, counted.
class anEventHold : public CAtom {
public:
    anEventHold(CAtom* receiver, CAtom* sender, CAtom* item)
        : receiver_(receiver), sender_(sender), item_(item) {}

private:
    TPtr<CAtom> receiver_;
    TPtr<CAtom> sender_;
    TPtr<CAtom> item_;
};

}  // namespace

// A new hold each time: a copy the event posted before keeps the one it took. The event never
// holds itself, which would keep it for ever.
void HoldFields(CEvent& event) {
    const auto other = [&event](CAtom* object) { return object == &event ? nullptr : object; };
    event.Hold(
        new anEventHold(other(event.Receiver()), other(event.Sender()), other(event.Item())));
}

void HoldReceiver(CCommand& command) {
    command.Hold(TPtr<CAtom>(static_cast<CAtom*>(command.GetReceiver())));
}

bool CanReceive(CAtom* receiver, uint32_t what) {
    return receiver ? dynamic_cast<CReceiver*>(receiver) != nullptr : what == WDE_QUIT;
}

bool Deliverable(const CEvent* event) {
    return event && dynamic_cast<CReceiver*>(event->Receiver()) != nullptr;
}

bool LoopThread() { return CEvent::eventQ && gui::IsGuiThread(); }

uint32_t ScriptMods(uint32_t modifiers) { return modifiers & ~(WDK_REPLYVALUE | WDK_REPLYTEXT); }

namespace {

uintptr_t numberOf(uintptr_t word, bool address, uint32_t modifiers) {
    return address || (modifiers & WDK_REPLYTEXT) || word > UINT32_MAX ? 0 : word;
}

}  // namespace

uintptr_t ArgNumber(const CEvent& event) {
    return numberOf(event.GetArg(), event.ArgIsAddress(), event.GetMods());
}

uintptr_t ArgNumber(const CEventInfo& info) {
    return numberOf(info.Arg(), info.ArgIsAddress(), info.Modifiers());
}

uintptr_t ArgNumber(const CCommand& command) {
    return numberOf(command.GetArg(), command.ArgIsAddress(), 0);
}

uintptr_t WindowWord(uintptr_t word) { return gui::IsWindow(word) ? word : 0; }

}  // namespace binding

// Module "CKEYBOARDEVENT": the keyboard event, CKeyboardEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using KeyboardEventBind = Bind<CKeyboardEvent>;

// New takes no arguments, so a script makes a bare event and passes the details through
// InitKeyboardEvent; no row here sets a single field afterwards. The quoted text is the name a
// script calls, and the compiler checks the member beside it but not the spelling of the text.
const aSlot kKeyboardEventSlots[] = {
    KeyboardEventBind::New<>(),
    KeyboardEventBind::Ima(),
    KeyboardEventBind::IAm(),
    KeyboardEventBind::Isa(),
    KeyboardEventBind::Proc<&CKeyboardEvent::InitKeyboardEvent>("InitKeyboardEvent"),
    KeyboardEventBind::Fn<&CKeyboardEvent::KeyIdentifier>("KeyIdentifier"),
    KeyboardEventBind::Fn<&CKeyboardEvent::KeyLocation>("KeyLocation"),
    KeyboardEventBind::Fn<&CKeyboardEvent::CtrlKey>("CtrlKey"),
    KeyboardEventBind::Fn<&CKeyboardEvent::ShiftKey>("ShiftKey"),
    KeyboardEventBind::Fn<&CKeyboardEvent::AltKey>("AltKey"),
    KeyboardEventBind::Fn<&CKeyboardEvent::MetaKey>("MetaKey"),
    KeyboardEventBind::Fn<&CKeyboardEvent::GetModifierState>("GetModifierState"),
};

}  // namespace

// Stands after the slot array because the table is built from it.
const aTable kKeyboardEventTable = KeyboardEventBind::Table(kKeyboardEventSlots);

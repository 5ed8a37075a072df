// Module "CTEXTEVENT": the text input event, CTextEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TextEventBind = Bind<CTextEvent>;

// Proc binds InitTextEvent with its result dropped, so a script gets nothing back from it, while
// Data goes through Fn and its result is converted by its declared type.
const aSlot kTextEventSlots[] = {
    TextEventBind::New<>(),
    TextEventBind::Ima(),
    TextEventBind::IAm(),
    TextEventBind::Isa(),
    TextEventBind::Proc<&CTextEvent::InitTextEvent>("InitTextEvent"),
    TextEventBind::Fn<&CTextEvent::Data>("Data"),
};

}  // namespace

const aTable kTextEventTable = TextEventBind::Table(kTextEventSlots);

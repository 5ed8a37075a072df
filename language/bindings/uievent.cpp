// Module "CUIEVENT": the user-interface event, CUIEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using UIEventBind = Bind<CUIEvent>;

// The one constructor row takes no arguments, so a script can pass values only afterwards, through
// InitUIEvent. Neither bound member needs Pick to choose among overloads.
const aSlot kUIEventSlots[] = {
    UIEventBind::New<>(),
    UIEventBind::Ima(),
    UIEventBind::IAm(),
    UIEventBind::Isa(),
    UIEventBind::Proc<&CUIEvent::InitUIEvent>("InitUIEvent"),
    UIEventBind::Fn<&CUIEvent::Detail>("Detail"),
};

}  // namespace

const aTable kUIEventTable = UIEventBind::Table(kUIEventSlots);

// Module "CMOUSEEVENT": the mouse event, CMouseEvent.
#include "base/dom/events.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using MouseEventBind = Bind<CMouseEvent>;

// A script makes a bare event and passes the details through InitMouseEvent. Afterwards the client
// position can still be changed, one coordinate at a time, through SetClientX and SetClientY; the
// screen position, the keys and the button have readers here but no setters of their own.
const aSlot kMouseEventSlots[] = {
    MouseEventBind::New<>(),
    MouseEventBind::Ima(),
    MouseEventBind::IAm(),
    MouseEventBind::Isa(),
    MouseEventBind::Proc<&CMouseEvent::InitMouseEvent>("InitMouseEvent"),
    MouseEventBind::Fn<&CMouseEvent::ScreenX>("ScreenX"),
    MouseEventBind::Fn<&CMouseEvent::ScreenY>("ScreenY"),
    MouseEventBind::Fn<&CMouseEvent::ClientX>("ClientX"),
    MouseEventBind::Fn<&CMouseEvent::ClientY>("ClientY"),
    MouseEventBind::Fn<&CMouseEvent::CtrlKey>("CtrlKey"),
    MouseEventBind::Fn<&CMouseEvent::ShiftKey>("ShiftKey"),
    MouseEventBind::Fn<&CMouseEvent::AltKey>("AltKey"),
    MouseEventBind::Fn<&CMouseEvent::MetaKey>("MetaKey"),
    MouseEventBind::Fn<&CMouseEvent::Button>("Button"),
    MouseEventBind::Fn<&CMouseEvent::RelatedTarget>("RelatedTarget"),
    MouseEventBind::Proc<&CMouseEvent::SetClientX>("SetClientX"),
    MouseEventBind::Proc<&CMouseEvent::SetClientY>("SetClientY"),
};

}  // namespace

// Built from the slots above, so it has to follow them.
const aTable kMouseEventTable = MouseEventBind::Table(kMouseEventSlots);

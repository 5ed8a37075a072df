// Module "CSUBSCRIBER": a subscriber of an event group, CSubscriber, which holds its receiver.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using SubscriberBind = Bind<CSubscriber>;

const aSlot kSubscriberSlots[] = {
    SubscriberBind::New<TPtr<CReceiver>>(),
    SubscriberBind::Ima(),
    SubscriberBind::IAm(),
    SubscriberBind::Isa(),
};

}  // namespace

const aTable kSubscriberTable = SubscriberBind::Table(kSubscriberSlots);

// Module "CKEYDOWNNOTIFY": the payload of a key press, CKeyDownNotify; its first data word is a
// script's number.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/notify.h"
#include "window/system/events/receiver.h"

using namespace binding;

namespace {

using KeyDownBind = Bind<CKeyDownNotify>;

CKeyDownNotify* newKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key,
                                 uint32_t modifiers, uintptr_t word) {
    CKeyDownNotify* notify =
        MakeNew<CKeyDownNotify>(sender, std::move(point), key, modifiers, word);
    if (notify) notify->SetNumberWords();
    return notify;
}

const aSlot kKeyDownNotifySlots[] = {
    KeyDownBind::Make<&newKeyDownNotify>(),
    KeyDownBind::Ima(),
    KeyDownBind::IAm(),
    KeyDownBind::Isa(),
};

}  // namespace

const aTable kKeyDownNotifyTable = KeyDownBind::Table(kKeyDownNotifySlots);

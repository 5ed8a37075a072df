// Module "CDOMEXCEPTION": a DOM error record, CDOMException. Scripts get one from a document.
#include "base/dom/domrules.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DOMExceptionBind = Bind<CDOMException>;

const aSlot kDOMExceptionSlots[] = {
    DOMExceptionBind::Ima(),
    DOMExceptionBind::IAm(),
    DOMExceptionBind::Isa(),
    DOMExceptionBind::Fn<&CDOMException::Code>("Code"),
    DOMExceptionBind::Fn<&CDOMException::Message>("Message"),
    DOMExceptionBind::Fn<&CDOMException::Line>("Line"),
};

}  // namespace

const aTable kDOMExceptionTable = DOMExceptionBind::Table(kDOMExceptionSlots);

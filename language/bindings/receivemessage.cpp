// Module "CRECEIVEMESSAGE": the payload of a receive command; its constructor comes last.
#include "base/comm/commresult.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ReceiveMessageBind = Bind<CReceiveMessage>;

// A payload names its session: nil without an id.
CReceiveMessage* newReceiveMessage(const char* sessionID, bool request) {
    return StrEmpty(sessionID) ? nullptr : new CReceiveMessage(sessionID, request);
}

const aSlot kReceiveMessageSlots[] = {
    ReceiveMessageBind::Ima(),
    ReceiveMessageBind::IAm(),
    ReceiveMessageBind::Isa(),
    ReceiveMessageBind::Make<&newReceiveMessage>(),
};

}  // namespace

const aTable kReceiveMessageTable = ReceiveMessageBind::Table(kReceiveMessageSlots);

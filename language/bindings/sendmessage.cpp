// Module "CSENDMESSAGE": the payload of a send command.
#include "base/comm/commresult.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SendMessageBind = Bind<CSendMessage>;

// A payload names its session: nil without an id.
CSendMessage* newSendMessage(const char* sessionID, const char* type, const char* command,
                             const char* argument, const char* bodyType, TPtr<CBlock> signature,
                             TPtr<CAtom> body, disposition disp) {
    // Only the session id is checked, and the other arguments go to the constructor as they came.
    // A refused call returns before the moves, so signature and body are released with the
    // parameters.
    if (StrEmpty(sessionID)) return nullptr;
    return new CSendMessage(sessionID, type, command, argument, bodyType, std::move(signature),
                            std::move(body), disp);
}

// The payload is complete once made, as no setter is bound. The Send slot of the session module
// takes such an object.
const aSlot kSendMessageSlots[] = {
    SendMessageBind::Make<&newSendMessage>(),
    SendMessageBind::Ima(),
    SendMessageBind::IAm(),
    SendMessageBind::Isa(),
};

}  // namespace

const aTable kSendMessageTable = SendMessageBind::Table(kSendMessageSlots);

// Module "CCLOSESESSION": the payload of a close command.
#include "base/comm/commresult.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CloseSessionBind = Bind<CCloseSession>;

// A payload names its session: nil without an id.
CCloseSession* newCloseSession(const char* sessionID) {
    return StrEmpty(sessionID) ? nullptr : new CCloseSession(sessionID);
}

const aSlot kCloseSessionSlots[] = {
    CloseSessionBind::Make<&newCloseSession>(),
    CloseSessionBind::Ima(),
    CloseSessionBind::IAm(),
    CloseSessionBind::Isa(),
};

}  // namespace

const aTable kCloseSessionTable = CloseSessionBind::Table(kCloseSessionSlots);

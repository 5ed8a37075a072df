// Module "COPENCONNECT": the payload of a connect command.
#include "base/comm/commresult.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using OpenConnectBind = Bind<COpenConnect>;

// A payload names its session: nil without an id.
COpenConnect* newOpenConnect(const char* sessionID) {
    return StrEmpty(sessionID) ? nullptr : new COpenConnect(sessionID);
}

const aSlot kOpenConnectSlots[] = {
    OpenConnectBind::Make<&newOpenConnect>(),
    OpenConnectBind::Ima(),
    OpenConnectBind::IAm(),
    OpenConnectBind::Isa(),
};

}  // namespace

const aTable kOpenConnectTable = OpenConnectBind::Table(kOpenConnectSlots);

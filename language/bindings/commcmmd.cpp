// Module "CCOMMCMMD": one command for a session's port.
#include "base/comm/commresult.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CommCmmdBind = Bind<CCommCmmd>;

// Lets scripts build a CCommCmmd and reach its result afterwards. The one New slot takes a number,
// an item and a result together; there is no shorter form.
const aSlot kCommCmmdSlots[] = {
    CommCmmdBind::New<uint32_t, TPtr<CItem>, TPtr<CCommResult>>(),
    CommCmmdBind::Ima(),
    CommCmmdBind::IAm(),
    CommCmmdBind::Isa(),
    CommCmmdBind::Fn<&CCommCmmd::SetResult>("SetResult"),
    CommCmmdBind::Fn<&CCommCmmd::GetResult>("GetResult"),
};

}  // namespace

const aTable kCommCmmdTable = CommCmmdBind::Table(kCommCmmdSlots);

// Module "CCOMMRESULT": the outcome of a session command, and the baton a caller waits on.
#include "base/comm/commresult.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CommResultBind = Bind<CCommResult>;

// Lets scripts create a CCommResult, with or without a starting bool, wait on it or release it,
// and set and get its result, code, message, head, type and body. Pick narrows Wait to the
// overload without arguments, so a script passes nothing to it.
const aSlot kCommResultSlots[] = {
    CommResultBind::New<>(),
    CommResultBind::New<bool>(),
    CommResultBind::Ima(),
    CommResultBind::IAm(),
    CommResultBind::Isa(),
    CommResultBind::Proc<Pick<bool()>(&CCommResult::Wait)>("Wait"),
    CommResultBind::Fn<&CCommResult::Release>("Release"),
    CommResultBind::Fn<&CCommResult::SetResult>("SetResult"),
    CommResultBind::Fn<&CCommResult::GetResult>("GetResult"),
    CommResultBind::Fn<&CCommResult::SetCode>("SetCode"),
    CommResultBind::Fn<&CCommResult::GetCode>("GetCode"),
    CommResultBind::Fn<&CCommResult::SetMssg>("SetMssg"),
    CommResultBind::Fn<&CCommResult::GetMssg>("GetMssg"),
    CommResultBind::Fn<&CCommResult::SetHead>("SetHead"),
    CommResultBind::Fn<&CCommResult::GetHead>("GetHead"),
    CommResultBind::Fn<&CCommResult::SetType>("SetType"),
    CommResultBind::Fn<&CCommResult::GetType>("GetType"),
    CommResultBind::Fn<&CCommResult::SetBody>("SetBody"),
    CommResultBind::Fn<&CCommResult::GetBody>("GetBody"),
};

}  // namespace

// Keep this below the slot array: within one file, globals are initialised in the order they are
// defined, and Table takes the array.
const aTable kCommResultTable = CommResultBind::Table(kCommResultSlots);

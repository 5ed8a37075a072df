// Module "CSESSIONDICT": sessions by id.
#include "base/comm/comm.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SessionDictBind = Bind<CSessionDict>;

// Nil is no session, and one that a list holds (another dictionary's, even as its only item)
// would be linked twice: the dictionary's lists would stop the process on either.
void dictInsert(CSessionDict& dict, const char* id, TPtr<CSession> session) {
    if (MayJoin(session.Ptr())) dict.InsertSession(id, std::move(session));
}

const aSlot kSessionDictSlots[] = {
    SessionDictBind::New<int16_t>(),
    SessionDictBind::Ima(),
    SessionDictBind::IAm(),
    SessionDictBind::Isa(),
    SessionDictBind::Via<&dictInsert>("InsertSession"),
    SessionDictBind::Fn<&CSessionDict::GetFirstSession>("GetFirstSession"),
    SessionDictBind::Fn<&CSessionDict::RemoveSession>("RemoveSession"),
};

}  // namespace

const aTable kSessionDictTable = SessionDictBind::Table(kSessionDictSlots);

// Module "CSESSIONDICT": sessions by id.
#include "base/comm/comm.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SessionDictBind = Bind<CSessionDict>;

// Nil is no session: the dictionary's lists would stop the process on it.
void dictInsert(CSessionDict& dict, const char* id, TPtr<CSession> session) {
    if (session) dict.InsertSession(id, std::move(session));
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

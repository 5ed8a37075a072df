// Module "CVARS": a table of variables by name, CVars.
#include "base/core/var.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VarsBind = Bind<CVars>;

struct VarsGiven {
    static bool Ready(CVars*, const TPtr<CVar>& var) { return bool(var); }
};

const aSlot kVarsSlots[] = {
    VarsBind::New<>(),
    VarsBind::New<TPtr<CVars>>(),
    VarsBind::Ima(),
    VarsBind::IAm(),
    VarsBind::Isa(),
    VarsBind::FnIf<Pick<TPtr<CVar>(TPtr<CVar>)>(&CVars::Variable), VarsGiven>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, int32_t)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, const char*)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, TPtr<CAtom>)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*)>(&CVars::Variable)>("Variable"),
};

}  // namespace

const aTable kVarsTable = VarsBind::Table(kVarsSlots);

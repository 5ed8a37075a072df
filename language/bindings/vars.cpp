// Module "CVARS": a table of variables by name, CVars.
#include <utility>

#include "base/core/var.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VarsBind = Bind<CVars>;

// A variable lies in one table at a time: one that a list holds is taken only when it is this
// table's own variable of its name, which the member takes out before storing it again.
TPtr<CVar> varsKeep(CVars& vars, TPtr<CVar> var) {
    if (!var) return TPtr<CVar>();
    if (!MayJoin(var.Ptr()) && vars.Variable(var->GetName()) != var) return TPtr<CVar>();
    return vars.Variable(std::move(var));
}

const aSlot kVarsSlots[] = {
    VarsBind::New<>(),
    VarsBind::New<TPtr<CVars>>(),
    VarsBind::Ima(),
    VarsBind::IAm(),
    VarsBind::Isa(),
    VarsBind::Via<&varsKeep>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, int32_t)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, const char*)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*, TPtr<CAtom>)>(&CVars::Variable)>("Variable"),
    VarsBind::Fn<Pick<TPtr<CVar>(const char*)>(&CVars::Variable)>("Variable"),
};

}  // namespace

const aTable kVarsTable = VarsBind::Table(kVarsSlots);

// Module "CVARS": a table of variables by name, CVars.
#include <utility>

#include "base/core/var.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VarsBind = Bind<CVars>;

TPtr<CVar> varsKeep(CVars& vars, TPtr<CVar> var) {
    return var ? vars.Variable(std::move(var)) : TPtr<CVar>();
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

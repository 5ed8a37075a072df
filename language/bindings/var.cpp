// Module "CVAR": a named variable with a stack of saved values, CVar.
#include <utility>

#include "base/core/var.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VarBind = Bind<CVar>;

CVar* newVarCopy(TPtr<CVar> other) { return other ? MakeNew<CVar>(std::move(other)) : nullptr; }

// A variable never pushed throws; the script gets false, as for a stack that is empty.
bool varPop(CVar& var) {
    try {
        return var.Pop();
    } catch (const char*) {
        return false;
    }
}

const aSlot kVarSlots[] = {
    VarBind::New<>(),
    VarBind::New<const char*>(),
    VarBind::New<const char*, const char*>(),
    VarBind::New<const char*, TPtr<CAtom>>(),
    VarBind::Make<&newVarCopy>(),
    VarBind::Ima(),
    VarBind::IAm(),
    VarBind::Isa(),
    VarBind::Fn<&CVar::IsEmpty>("IsEmpty"),
    VarBind::Proc<&CVar::Clear>("Clear"),
    VarBind::Proc<Pick<void(int32_t)>(&CVar::Value)>("Value"),
    VarBind::Proc<Pick<void(const char*)>(&CVar::Value)>("Value"),
    VarBind::Proc<Pick<void(TPtr<CAtom>)>(&CVar::Value)>("Value"),
    VarBind::Fn<Pick<TPtr<CAtom>() const>(&CVar::Value)>("Value"),
    VarBind::Fn<&CVar::ToString>("ToString"),
    VarBind::Proc<&CVar::Push>("Push"),
    VarBind::Via<&varPop>("Pop"),
    VarBind::Fn<&CVar::Itsa>("Itsa"),
};

}  // namespace

const aTable kVarTable = VarBind::Table(kVarSlots);

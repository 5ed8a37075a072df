// Module "CVAR": a named variable with a stack of saved values, CVar.
#include "base/core/var.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using VarBind = Bind<CVar>;

struct VarToCopy {
    static bool Ready(const TPtr<CVar>& other) { return bool(other); }
};

// A variable never pushed throws; the script gets false, as for a stack that is empty.
int32_t VarPop(aVar*& sp) {
    anObject self;
    CVar* var = nullptr;
    if (const int32_t answer = popReceiver<CVar>(sp, self, var)) return answer;
    bool popped = false;
    try {
        popped = var->Pop();
    } catch (const char*) {
        popped = false;
    }
    pushBool(sp, popped);
    return 0;
}

const aSlot kVarSlots[] = {
    VarBind::New<>(),
    VarBind::New<const char*>(),
    VarBind::New<const char*, const char*>(),
    VarBind::New<const char*, TPtr<CAtom>>(),
    VarBind::NewIf<VarToCopy, TPtr<CVar>>(),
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
    VarBind::Own<Ret<bool>>(VarPop, "Pop"),
    VarBind::Fn<&CVar::Itsa>("Itsa"),
};

}  // namespace

const aTable kVarTable = VarBind::Table(kVarSlots);

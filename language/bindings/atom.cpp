// Module "CATOM": the root class CAtom.
#include "base/core/atom.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using B = Bind<CAtom>;

const aSlot kAtomSlots[] = {
    B::Static<&CAtom::GetTypeName>("GetTypeName"),
    B::New<>(),
    B::New<TPtr<CAtom>>(),
    B::Ima(),
    B::IAm(),
    B::Isa(),
    B::Proc<&CAtom::SetError>("SetError"),
    B::Fn<&CAtom::Error>("Error"),
    B::Fn<&CAtom::Enter>("Enter"),
    B::Fn<&CAtom::Leave>("Leave"),
    B::Fn<&CAtom::CallBack, AsBool>("CallBack"),
    B::Fn<&CAtom::ToString>("ToString"),
    B::Fn<&CAtom::SetDirty>("SetDirty"),
    B::Fn<&CAtom::IsDirty>("IsDirty"),
    B::Fn<&CAtom::BlockTo>("BlockTo"),
    B::Fn<&CAtom::ToBlock>("ToBlock"),
    B::Fn<&CAtom::Id>("Id"),
    B::Fn<&CAtom::BookSize>("BookSize"),
    B::Fn<&CAtom::ReadFile>("ReadFile"),
    B::Fn<&CAtom::WriteFile>("WriteFile"),
    B::Fn<&CAtom::ReadRemote>("ReadRemote"),
    B::Fn<&CAtom::WriteRemote>("WriteRemote"),
    B::Fn<&CAtom::Load>("Load"),
    B::Fn<&CAtom::Save>("Save"),
};

}  // namespace

const aTable kAtomTable = B::Table(kAtomSlots);

// Module "CATOM": the root class CAtom.
#include "base/core/atom.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using AtomBind = Bind<CAtom>;

const aSlot kAtomSlots[] = {
    AtomBind::Static<&CAtom::GetTypeName>("GetTypeName"),
    AtomBind::New<>(),
    AtomBind::New<TPtr<CAtom>>(),
    AtomBind::Ima(),
    AtomBind::IAm(),
    AtomBind::Isa(),
    AtomBind::Proc<&CAtom::SetError>("SetError"),
    AtomBind::Fn<&CAtom::Error>("Error"),
    AtomBind::Fn<&CAtom::Enter>("Enter"),
    AtomBind::Fn<&CAtom::Leave>("Leave"),
    AtomBind::Fn<&CAtom::CallBack, AsBool>("CallBack"),
    AtomBind::Fn<&CAtom::ToString>("ToString"),
    AtomBind::Fn<&CAtom::SetDirty>("SetDirty"),
    AtomBind::Fn<&CAtom::IsDirty>("IsDirty"),
    AtomBind::Fn<&CAtom::BlockTo>("BlockTo"),
    AtomBind::Fn<&CAtom::ToBlock>("ToBlock"),
    AtomBind::Fn<&CAtom::Id>("Id"),
    AtomBind::Fn<&CAtom::BookSize>("BookSize"),
    AtomBind::Fn<&CAtom::ReadFile>("ReadFile"),
    AtomBind::Fn<&CAtom::WriteFile>("WriteFile"),
    AtomBind::Fn<&CAtom::ReadRemote>("ReadRemote"),
    AtomBind::Fn<&CAtom::WriteRemote>("WriteRemote"),
    AtomBind::Fn<&CAtom::Load>("Load"),
    AtomBind::Fn<&CAtom::Save>("Save"),
};

}  // namespace

const aTable kAtomTable = AtomBind::Table(kAtomSlots);

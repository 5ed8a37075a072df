// Module "CATOM": the root class CAtom.
#include "base/core/atom.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using AtomBind = Bind<CAtom>;

// The block and file forms run the object's own override, which needs an object to read or
// write: a list or a block seen as a root object is given no file or block it cannot use.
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
    AtomBind::Via<&BlockToOf<CAtom>>("BlockTo"),
    AtomBind::Via<&ToBlockOf<CAtom>>("ToBlock"),
    AtomBind::Fn<&CAtom::Id>("Id"),
    AtomBind::Fn<&CAtom::BookSize>("BookSize"),
    AtomBind::Via<&ReadFileOf<CAtom>>("ReadFile"),
    AtomBind::Via<&WriteFileOf<CAtom>>("WriteFile"),
    AtomBind::Via<&ReadRemoteOf<CAtom>>("ReadRemote"),
    AtomBind::Via<&WriteRemoteOf<CAtom>>("WriteRemote"),
    AtomBind::Fn<&CAtom::Load>("Load"),
    AtomBind::Fn<&CAtom::Save>("Save"),
};

}  // namespace

const aTable kAtomTable = AtomBind::Table(kAtomSlots);

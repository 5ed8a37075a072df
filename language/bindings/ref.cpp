// Module "CREF": a node reference, CRef.
#include "base/book/ref.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RefBind = Bind<CRef>;

// Loc is both setter and getter: Pick tells the overload that takes a uint32_t and returns nothing
// from the const one that takes nothing and returns the number.
const aSlot kRefSlots[] = {
    RefBind::New<>(),
    RefBind::New<TPtr<CRef>>(),
    RefBind::New<uint32_t>(),
    RefBind::Ima(),
    RefBind::IAm(),
    RefBind::Isa(),
    RefBind::Fn<&CRef::Clear>("Clear"),
    RefBind::Fn<Pick<void(uint32_t)>(&CRef::Loc)>("Loc"),
    RefBind::Fn<Pick<uint32_t() const>(&CRef::Loc)>("Loc"),
};

}  // namespace

const aTable kRefTable = RefBind::Table(kRefSlots);

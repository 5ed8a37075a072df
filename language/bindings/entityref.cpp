// Module "CENTITYREFERENCE": an entity reference, CEntityReference.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using EntityRefBind = Bind<CEntityReference>;

// Publishes CEntityReference to scripts with only the three common slots: no constructor and no
// members of its own, unlike CEntity, which has a constructor.
const aSlot kEntityRefSlots[] = {
    EntityRefBind::Ima(),
    EntityRefBind::IAm(),
    EntityRefBind::Isa(),
};

}  // namespace

const aTable kEntityReferenceTable = EntityRefBind::Table(kEntityRefSlots);

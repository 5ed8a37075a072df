// Module "CENTITY": an entity, which belongs to no document, CEntity.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using EntityBind = Bind<CEntity>;

const aSlot kEntitySlots[] = {
    EntityBind::New<const char*>(),
    EntityBind::Ima(),
    EntityBind::IAm(),
    EntityBind::Isa(),
};

}  // namespace

const aTable kEntityTable = EntityBind::Table(kEntitySlots);

// Module "CNOTATION": a notation, CNotation.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NotationBind = Bind<CNotation>;

// Only the type procedures are bound: without a constructor row, this module gives scripts no way
// to make a notation.
const aSlot kNotationSlots[] = {
    NotationBind::Ima(),
    NotationBind::IAm(),
    NotationBind::Isa(),
};

}  // namespace

const aTable kNotationTable = NotationBind::Table(kNotationSlots);

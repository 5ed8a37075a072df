// Module "CPROCESSINGINSTRUCTION": a processing instruction, CProcessingInstruction.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ProcInstrBind = Bind<CProcessingInstruction>;

// Like other node modules without a constructor row, this one binds just the type procedures, so a
// script cannot make a processing instruction through it.
const aSlot kProcInstrSlots[] = {
    ProcInstrBind::Ima(),
    ProcInstrBind::IAm(),
    ProcInstrBind::Isa(),
};

}  // namespace

const aTable kProcessingInstructionTable = ProcInstrBind::Table(kProcInstrSlots);

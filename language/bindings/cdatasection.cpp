// Module "CCDATASECTION": a CDATA section, CCDATASection.
#include "base/dom/chardata.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CDataSectionBind = Bind<CCDATASection>;

// Gives scripts CCDATASection with its type slots alone: there is no New or Make slot, so this
// table offers no way to construct one.
const aSlot kCDataSectionSlots[] = {
    CDataSectionBind::Ima(),
    CDataSectionBind::IAm(),
    CDataSectionBind::Isa(),
};

}  // namespace

const aTable kCDATASectionTable = CDataSectionBind::Table(kCDataSectionSlots);

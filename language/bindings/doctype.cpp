// Module "CDOCUMENTTYPE": a document type, CDocumentType.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DocTypeBind = Bind<CDocumentType>;

// There is no constructor row: scripts have DocType on a document and CreateDocumentType on
// CDOMImplementation to reach one.
const aSlot kDocTypeSlots[] = {
    DocTypeBind::Ima(),
    DocTypeBind::IAm(),
    DocTypeBind::Isa(),
};

}  // namespace

const aTable kDocumentTypeTable = DocTypeBind::Table(kDocTypeSlots);

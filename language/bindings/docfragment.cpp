// Module "CDOCUMENTFRAGMENT": a document fragment, CDocumentFragment.
#include "base/dom/othernodes.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DocFragmentBind = Bind<CDocumentFragment>;

// No New or Make row stands here, so a script cannot construct a fragment through this table;
// CreateDocumentFragment on a document is bound for that.
const aSlot kDocFragmentSlots[] = {
    DocFragmentBind::Ima(),
    DocFragmentBind::IAm(),
    DocFragmentBind::Isa(),
};

}  // namespace

const aTable kDocumentFragmentTable = DocFragmentBind::Table(kDocFragmentSlots);

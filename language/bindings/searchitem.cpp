// Module "CSEARCHITEM": a query word of the full-text search, CSearchItem.
#include "base/book/search.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SearchItemBind = Bind<CSearchItem>;

CSearchItem* newSearchItem(const char* key) {
    // The key is tested before anything is allocated, so an empty one gives nil and leaves nothing
    // to release.
    return StrEmpty(key) ? nullptr : MakeNew<CSearchItem>(key);
}

// No methods of the class are bound: a script can make an item and ask its identity, nothing more.
const aSlot kSearchItemSlots[] = {
    SearchItemBind::Make<&newSearchItem>(),
    SearchItemBind::Ima(),
    SearchItemBind::IAm(),
    SearchItemBind::Isa(),
};

}  // namespace

const aTable kSearchItemTable = SearchItemBind::Table(kSearchItemSlots);

// Module "CSEARCHITEM": a query word of the full-text search, CSearchItem.
#include "base/book/search.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SearchItemBind = Bind<CSearchItem>;

struct SearchItemWord {
    static bool Ready(const char* key) { return !StrEmpty(key); }
};

const aSlot kSearchItemSlots[] = {
    SearchItemBind::NewIf<SearchItemWord, const char*>(),
    SearchItemBind::Ima(),
    SearchItemBind::IAm(),
    SearchItemBind::Isa(),
};

}  // namespace

const aTable kSearchItemTable = SearchItemBind::Table(kSearchItemSlots);

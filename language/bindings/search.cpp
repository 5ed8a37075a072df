// Module "CSEARCH": the full-text search over a book, CSearch.
#include "base/book/search.h"
#include "base/book/book.h"
#include "base/book/findlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SearchBind = Bind<CSearch>;

struct SearchBookGiven {
    static bool Ready(const TPtr<CBook>& book) { return bool(book); }
};

const aSlot kSearchSlots[] = {
    SearchBind::NewIf<SearchBookGiven, TPtr<CBook>>(),
    SearchBind::Ima(),
    SearchBind::IAm(),
    SearchBind::Isa(),
    SearchBind::Fn<&CSearch::Search>("Search"),
    SearchBind::Fn<&CSearch::Error>("Error"),
    SearchBind::Proc<&CSearch::QueryError>("QueryError"),
};

}  // namespace

const aTable kSearchTable = SearchBind::Table(kSearchSlots);

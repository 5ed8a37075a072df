// Module "CSEARCH": the full-text search over a book, CSearch.
#include <utility>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "base/book/search.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SearchBind = Bind<CSearch>;

// Without a book the script gets nil and no CSearch is built. The handle is tested before
// std::move gives it away to the constructor.
CSearch* newSearch(TPtr<CBook> book) { return book ? MakeNew<CSearch>(std::move(book)) : nullptr; }

// Make is the only way to construct here, so the check in newSearch cannot be bypassed by a plain
// New.
const aSlot kSearchSlots[] = {
    SearchBind::Make<&newSearch>(),
    SearchBind::Ima(),
    SearchBind::IAm(),
    SearchBind::Isa(),
    SearchBind::Fn<&CSearch::Search>("Search"),
    SearchBind::Fn<&CSearch::Error>("Error"),
    SearchBind::Proc<&CSearch::QueryError>("QueryError"),
};

}  // namespace

const aTable kSearchTable = SearchBind::Table(kSearchSlots);

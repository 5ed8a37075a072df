/*
 * Looks for an error code left in a book's index and passes it up to the caller. LeftInBook does
 * the work for one book, and the hit list and path checks build on it, stopping at the first
 * nonzero code, so books further on are not looked at in that call.
 */
#include "language/bindings/topicguards.h"

#include "base/book/refs.h"
#include "language/bindings/bookchecks.h"

namespace binding {

uint32_t LeftInBook(CBook* book) {
    const TPtr<CRefs> index = book ? book->GetFile() : TPtr<CRefs>();
    const uint32_t left = index ? index->CAtom::Error() : 0;
    // Runs after the code is read into left, which the caller still needs.
    if (left) BookIndexClear(*book);
    return left;
}

uint32_t LeftIn(const TPtr<CFindList>& hits) {
    if (!hits) return 0;
    for (CItem* item = hits->HeadRaw(); item; item = item->NextRaw()) {
        const auto* hit = dynamic_cast<CFindItem*>(item);
        // An item that is no CFindItem counts as 0 and the walk goes on.
        if (const uint32_t left = hit ? LeftInBook(hit->GetBook().Ptr()) : 0) return left;
    }
    return 0;
}

bool PathBooksClear(CTPath& path, const TPtr<CTopic>& topic) {
    uint32_t left = LeftInBook(path.GetBook().Ptr());
    if (!left) left = LeftIn(topic);
    // A clear result leaves the path's error as it was.
    if (left) path.SetError(left);
    return left == 0;
}

}  // namespace binding

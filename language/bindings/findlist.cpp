// Module "CFINDLIST": a list of hits, CFindList.
#include <utility>

#include "base/book/findlist.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using FindListBind = Bind<CFindList>;

// The list's members take every item for a hit and stop the process at one that is not (the
// list module can put any item in).
bool findListAllHits(const CFindList& list) {
    for (const CItem* p = list.HeadRaw(); p; p = p->NextRaw()) {
        if (!p->Isa(iFindItem)) return false;
    }
    return true;
}

CFindList* newFindListCopy(TPtr<CFindList> other) {
    if (other && !findListAllHits(*other)) return nullptr;
    return MakeNew<CFindList>(std::move(other));
}

TPtr<CFindItem> findListItem(CFindList& list) {
    return findListAllHits(list) ? list.FindItem() : TPtr<CFindItem>();
}
TPtr<CFindItem> findListItemAt(CFindList& list, int32_t n) {
    return findListAllHits(list) ? list.FindItem(n) : TPtr<CFindItem>();
}
bool findListRef(CFindList& list, TPtr<CRef> ref) {
    return findListAllHits(list) && list.FindRef(std::move(ref));
}

// A search and the naming need a book.
bool findListKey(CFindList& list, TPtr<CBook> book, char kind, const char* key, bool cut) {
    return book && list.FindKey(std::move(book), kind, key, cut);
}
bool findListNames(CFindList& list, TPtr<CBook> book) {
    return book && findListAllHits(list) && list.GetNames(std::move(book));
}

// A hit is linked into a list once: linking it again would make this list a loop, or take over
// its place in another list.
bool findListInsert(CFindList& list, const TPtr<CFindItem>& hit) {
    return MayJoin(hit.Ptr()) && list.FindInsert(hit);
}

const aSlot kFindListSlots[] = {
    FindListBind::New<>(),
    FindListBind::Make<&newFindListCopy>(),
    FindListBind::Ima(),
    FindListBind::IAm(),
    FindListBind::Isa(),
    FindListBind::Fn<Pick<uint32_t()>(&CFindList::Error)>("Error"),
    FindListBind::Fn<Pick<void(uint32_t)>(&CFindList::Error)>("Error"),
    FindListBind::Via<&findListItem>("FindItem"),
    FindListBind::Via<&findListItemAt>("FindItem"),
    FindListBind::Via<&findListKey>("FindKey"),
    FindListBind::Via<&findListRef>("FindRef"),
    FindListBind::Via<&findListInsert>("FindInsert"),
    FindListBind::Fn<Pick<bool(const TPtr<CBook>&, const TPtr<CRef>&, const char*, uint32_t)>(
        &CFindList::FindInsert)>("FindInsert"),
    FindListBind::Via<&findListNames>("GetNames"),
};

}  // namespace

const aTable kFindListTable = FindListBind::Table(kFindListSlots);

// Module "CFINDLIST": a list of hits, CFindList.
#include "base/book/findlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using FindListBind = Bind<CFindList>;

// The list's members take every item for a hit and stop the process at one that is not (the
// list module can put any item in).
bool FindListAllHits(const CFindList* list) {
    for (const CItem* p = list->HeadRaw(); p; p = p->NextRaw()) {
        if (!p->Isa(iFindItem)) return false;
    }
    return true;
}
struct FindListOfHits {
    template <typename... A>
    static bool Ready(CFindList* list, const A&...) {
        return FindListAllHits(list);
    }
};
struct FindListToCopy {
    static bool Ready(const TPtr<CFindList>& other) {
        return !other || FindListAllHits(other.Ptr());
    }
};
// A search and the naming need a book.
struct FindListWithBook {
    static bool Ready(CFindList*, const TPtr<CBook>& book, char, const char*, bool) {
        return bool(book);
    }
    static bool Ready(CFindList* list, const TPtr<CBook>& book) {
        return book && FindListAllHits(list);
    }
};
// A hit is linked into a list once: linking it again would make this list a loop, or take over
// its neighbours in another list.
struct FindListLoneHit {
    static bool Ready(CFindList* list, const TPtr<CFindItem>& hit) {
        if (!hit || hit->PrevRaw() || hit->NextRaw()) return false;
        for (const CItem* p = list->HeadRaw(); p; p = p->NextRaw()) {
            if (p == hit.Ptr()) return false;
        }
        return true;
    }
};

const aSlot kFindListSlots[] = {
    FindListBind::New<>(),
    FindListBind::NewIf<FindListToCopy, TPtr<CFindList>>(),
    FindListBind::Ima(),
    FindListBind::IAm(),
    FindListBind::Isa(),
    FindListBind::Fn<Pick<uint32_t()>(&CFindList::Error)>("Error"),
    FindListBind::Fn<Pick<void(uint32_t)>(&CFindList::Error)>("Error"),
    FindListBind::FnIf<Pick<TPtr<CFindItem>()>(&CFindList::FindItem), FindListOfHits>("FindItem"),
    FindListBind::FnIf<Pick<TPtr<CFindItem>(int32_t)>(&CFindList::FindItem), FindListOfHits>(
        "FindItem"),
    FindListBind::FnIf<&CFindList::FindKey, FindListWithBook>("FindKey"),
    FindListBind::FnIf<&CFindList::FindRef, FindListOfHits>("FindRef"),
    FindListBind::FnIf<Pick<bool(const TPtr<CFindItem>&)>(&CFindList::FindInsert), FindListLoneHit>(
        "FindInsert"),
    FindListBind::Fn<Pick<bool(const TPtr<CBook>&, const TPtr<CRef>&, const char*, uint32_t)>(
        &CFindList::FindInsert)>("FindInsert"),
    FindListBind::FnIf<&CFindList::GetNames, FindListWithBook>("GetNames"),
};

}  // namespace

const aTable kFindListTable = FindListBind::Table(kFindListSlots);

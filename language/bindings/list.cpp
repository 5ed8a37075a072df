// Module "CLIST": the doubly linked list with a cursor.
#include "base/core/list.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ListBind = Bind<CList>;

// Items come from scripts: one already in a list, or of a class the list does not hold, is
// refused rather than linked twice.
bool listInsert(CList& list, TPtr<CItem> item, AtWhere where) {
    // The && stops at a refusal, so Insert never sees an item that Admits turned down and the
    // script gets false.
    return Admits(list, item.Ptr()) && list.Insert(item, where);
}

// The incoming item has to pass the same test as in listInsert, since a replacement also links it
// into this list.
bool listReplace(CList& list, TPtr<CItem> item) {
    return Admits(list, item.Ptr()) && list.Replace(item);
}

// The caller hands over a bare object and no item, so there is nothing to give Admits; the
// question here is whether the list takes items of any kind.
bool listPtrInsert(CList& list, TPtr<CAtom> object, AtWhere where) {
    return TakesAnyItem(list) && list.PtrInsert(object, where);
}

// Both tests come before the member runs: where must be a real place, and the list must not be one
// that keeps its items. Otherwise nothing is removed, discard has no effect and the script gets an
// empty pointer.
TPtr<CItem> listRemove(CList& list, AtWhere where, bool discard) {
    return IsPlace(where) && !KeepsItsItems(list) ? list.Remove(where, discard) : TPtr<CItem>();
}

// A list that keeps its items is left as it is, and the script is not told, as there is no result.
void listFlush(CList& list) {
    if (!KeepsItsItems(list)) list.Flush();
}

// Asks for the current item only when Where() is not 0; with a cursor at 0 the answer is an empty
// pointer.
TPtr<CItem> listItem(CList& list) { return list.Where() ? list.Item() : TPtr<CItem>(); }

// Item has two rows: without an argument it goes through listItem and its cursor test, with a
// number straight to the member.
const aSlot kListSlots[] = {
    ListBind::New<>(),
    ListBind::Ima(),
    ListBind::IAm(),
    ListBind::Isa(),
    ListBind::Fn<&CList::IsEmpty>("IsEmpty"),
    ListBind::Fn<&CList::Number>("Number"),
    ListBind::Fn<&CList::Length>("Length"),
    ListBind::Fn<&CList::Where>("Where"),
    ListBind::Fn<&CList::AtHead>("AtHead"),
    ListBind::Fn<&CList::AtTail>("AtTail"),
    ListBind::Fn<&CList::GotoItem>("GotoItem"),
    ListBind::Fn<&CList::GotoHead>("GotoHead"),
    ListBind::Fn<&CList::GotoTail>("GotoTail"),
    ListBind::Fn<&CList::GotoNext>("GotoNext"),
    ListBind::Fn<&CList::GotoPrev>("GotoPrev"),
    ListBind::Fn<&CList::GetHeadItem>("GetHeadItem"),
    ListBind::Fn<&CList::GetTailItem>("GetTailItem"),
    ListBind::Fn<&CList::FindWhere>("FindWhere"),
    ListBind::Via<&listInsert>("Insert"),
    ListBind::Via<&listRemove>("Remove"),
    ListBind::Via<&listItem>("Item"),
    ListBind::Fn<Pick<TPtr<CItem>(int32_t)>(&CList::Item)>("Item"),
    ListBind::Via<&listReplace>("Replace"),
    ListBind::Fn<&CList::SetDirty>("SetDirty"),
    ListBind::Fn<&CList::IsDirty>("IsDirty"),
    ListBind::Via<&listPtrInsert>("PtrInsert"),
    ListBind::Via<&listFlush>("Flush"),
    ListBind::Fn<&CList::Going>("Going"),
    ListBind::Fn<&CList::BookSize>("BookSize"),
    ListBind::Via<&ReadFileOf<CList>>("ReadFile"),
    ListBind::Via<&WriteFileOf<CList>>("WriteFile"),
    ListBind::Via<&ReadRemoteOf<CList>>("ReadRemote"),
    ListBind::Via<&WriteRemoteOf<CList>>("WriteRemote"),
    ListBind::Fn<&CList::Load>("Load"),
    ListBind::Fn<&CList::Save>("Save"),
};

}  // namespace

// modules.h declares this name extern, which lets code outside this file link to a const table.
const aTable kListTable = ListBind::Table(kListSlots);

// Module "CHSHLIST": a hash table of bucket lists keyed by a script's number.
#include <typeinfo>

#include "base/core/hshlist.h"
#include "base/core/riff.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using HshListBind = Bind<CHshList>;

// The key is the script's number carried in the pointer, as the table hashes it.
void* numberKey(int32_t key) { return reinterpret_cast<void*>(intptr_t(key)); }

// Only the plain table hashes a number: the map, variable tables and session dictionaries
// derived from it read a key as a text's address, so their key operations are refused.
bool hashesNumbers(const CHshList& table) { return typeid(table) == typeid(CHshList); }

// Items read a key their own way (a text, a search, a record) and a find asks each item of
// the bucket: only items that take the key as a number may be asked, those of the root item
// class (every key matches) and chunks (their id).
bool answersNumbers(const CList* bucket) {
    for (const CItem* item = bucket ? bucket->HeadRaw() : nullptr; item; item = item->NextRaw()) {
        if (typeid(*item) != typeid(CItem) && !dynamic_cast<const CChunk*>(item)) return false;
    }
    return true;
}

void insertKeyed(CHshList& table, int32_t key, TPtr<CItem> item, AtWhere where) {
    if (!hashesNumbers(table)) return;
    TPtr<CList> bucket = table.List(numberKey(key));
    // A bucket holds items of any class.
    if (MayJoin(*bucket, item.Ptr())) table.Insert(numberKey(key), item, where);
}

TPtr<CList> keyList(CHshList& table, int32_t key) {
    return hashesNumbers(table) ? table.List(numberKey(key)) : TPtr<CList>();
}

TPtr<CItem> firstKeyed(CHshList& table, int32_t key) {
    if (!hashesNumbers(table) || !answersNumbers(table.List(numberKey(key)).Ptr())) return {};
    return table.GetFirstItem(numberKey(key));
}

TPtr<CItem> nextKeyed(CHshList& table) {
    if (!hashesNumbers(table) || !answersNumbers(table.Current())) return {};
    return table.GetNextItem();
}

TPtr<CItem> removeCurrent(CHshList& table, AtWhere where, bool discard) {
    if (!IsPlace(where)) return {};
    return table.Remove(where, discard);
}

const aSlot kHshListSlots[] = {
    HshListBind::New<int16_t>(),
    HshListBind::Ima(),
    HshListBind::IAm(),
    HshListBind::Isa(),
    HshListBind::Via<&insertKeyed>("Insert"),
    HshListBind::Via<&keyList>("List"),
    HshListBind::Via<&firstKeyed>("GetFirstItem"),
    HshListBind::Via<&nextKeyed>("GetNextItem"),
    HshListBind::Via<&removeCurrent>("Remove"),
    HshListBind::Fn<&CHshList::Flush>("Flush"),
    HshListBind::Fn<&CHshList::TableSize>("TableSize"),
    HshListBind::Fn<&CHshList::GetList>("GetList"),
};

}  // namespace

const aTable kHshListTable = HshListBind::Table(kHshListSlots);

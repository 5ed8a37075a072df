// Module "CHASH": a key hash file, CHash.
#include <utility>

#include "base/book/hash.h"
#include "base/book/ref.h"
#include "base/core/errors.h"
#include "base/core/record.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using HashBind = Bind<CHash>;

// Scripts are outside input: what would stop the process at the hash's or the file's assertions
// is refused, the hash's error code saying why where one does.
bool hashRefused(CHash& hash, uint32_t code) {
    hash.SetError(code);
    return false;
}

// Made and opened only where the file may be: not a standard stream, not open in this thread.
template <bool (CHash::*Open)()>
bool hashOpen(CHash& hash) {
    if (hash.StdInOut() != notStd) return hashRefused(hash, errFileCreate);
    if (hash.OpenHere()) return hashRefused(hash, errFileOpen);
    return (hash.*Open)();
}

// Keys are looked up in an open table that has buckets.
bool hashUsable(CHash& hash) {
    if (!hash.FileIsOpen()) return hashRefused(hash, errNotOpen);
    return hash.NrBuckets() > 0 || hashRefused(hash, errHashSizes);
}
// A key's reference is filled or stored: there must be one.
template <bool (CHash::*Key)(char*, TPtr<CRef>)>
bool hashKey(CHash& hash, char* key, TPtr<CRef> ref) {
    return ref && hashUsable(hash) && (hash.*Key)(key, std::move(ref));
}

bool hashFirstKey(CHash& hash, TPtr<CRecord> record) {
    return record && (hash.NrBuckets() == 0 || hashUsable(hash)) &&
           hash.GetFirstKey(std::move(record));
}
// A walk goes on only after GetFirstKey, and only while the file stays open.
bool hashNextKey(CHash& hash, TPtr<CRecord> record) {
    return record && hash.Walking() && hashUsable(hash) && hash.GetNextKey(std::move(record));
}

const aSlot kHashSlots[] = {
    HashBind::New<uint32_t, const char*>(),
    HashBind::Ima(),
    HashBind::IAm(),
    HashBind::Isa(),
    HashBind::Proc<&CHash::SetSizes>("SetSizes"),
    HashBind::Fn<&CHash::SizeKey>("SizeKey"),
    HashBind::Via<&hashOpen<&CHash::Create>>("Create"),
    HashBind::Via<&hashOpen<&CHash::Open>>("Open"),
    HashBind::Fn<&CHash::myHash>("myHash"),
    HashBind::Via<&hashKey<&CHash::FindKey>>("FindKey"),
    HashBind::Via<&hashKey<&CHash::UpdateKey>>("UpdateKey"),
    HashBind::Via<&hashKey<&CHash::InsertKey>>("InsertKey"),
    HashBind::Via<&hashKey<&CHash::DeleteKey>>("DeleteKey"),
    HashBind::Via<&hashFirstKey>("GetFirstKey"),
    HashBind::Via<&hashNextKey>("GetNextKey"),
};

}  // namespace

const aTable kHashTable = HashBind::Table(kHashSlots);

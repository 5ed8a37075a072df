// Module "CHASH": a key hash file, CHash.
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
bool HashRefused(CHash* hash, uint32_t code) {
    hash->SetError(code);
    return false;
}

// Made and opened only where the file may be: not a standard stream, not open in this thread.
struct HashClosedHere {
    static bool Ready(CHash* hash) {
        if (hash->StdInOut() != notStd) return HashRefused(hash, errFileCreate);
        return !hash->OpenHere() || HashRefused(hash, errFileOpen);
    }
};

// Keys are looked up in an open table that has buckets.
bool HashUsable(CHash* hash) {
    if (!hash->FileIsOpen()) return HashRefused(hash, errNotOpen);
    return hash->NrBuckets() > 0 || HashRefused(hash, errHashSizes);
}
struct HashKeyWithRef {
    static bool Ready(CHash* hash, const char*, const TPtr<CRef>& ref) {
        return ref && HashUsable(hash);
    }
};
struct HashWalkStart {
    static bool Ready(CHash* hash, const TPtr<CRecord>& record) {
        return record && (hash->NrBuckets() == 0 || HashUsable(hash));
    }
};
// A walk goes on only after GetFirstKey, and only while the file stays open.
struct HashWalkGoesOn {
    static bool Ready(CHash* hash, const TPtr<CRecord>& record) {
        return record && hash->Walking() && HashUsable(hash);
    }
};

const aSlot kHashSlots[] = {
    HashBind::New<uint32_t, const char*>(),
    HashBind::Ima(),
    HashBind::IAm(),
    HashBind::Isa(),
    HashBind::Proc<&CHash::SetSizes>("SetSizes"),
    HashBind::Fn<&CHash::SizeKey>("SizeKey"),
    HashBind::FnIf<&CHash::Create, HashClosedHere>("Create"),
    HashBind::FnIf<&CHash::Open, HashClosedHere>("Open"),
    HashBind::Fn<&CHash::myHash>("myHash"),
    HashBind::FnIf<&CHash::FindKey, HashKeyWithRef>("FindKey"),
    HashBind::FnIf<&CHash::UpdateKey, HashKeyWithRef>("UpdateKey"),
    HashBind::FnIf<&CHash::InsertKey, HashKeyWithRef>("InsertKey"),
    HashBind::FnIf<&CHash::DeleteKey, HashKeyWithRef>("DeleteKey"),
    HashBind::FnIf<&CHash::GetFirstKey, HashWalkStart>("GetFirstKey"),
    HashBind::FnIf<&CHash::GetNextKey, HashWalkGoesOn>("GetNextKey"),
};

}  // namespace

const aTable kHashTable = HashBind::Table(kHashSlots);

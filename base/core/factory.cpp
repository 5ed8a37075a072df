/*
 * Turns a stored type code into a new empty object. MakeAtom tries the fixed switch of core kinds
 * first, then the table that AddKind fills; a code in neither gives an empty handle. The table
 * belongs to the process, not to the factory object, so added kinds outlast DeleteInstance.
 */
#include "base/core/factory.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/core/block.h"
#include "base/core/hshlist.h"
#include "base/core/inilist.h"
#include "base/core/map.h"
#include "base/core/record.h"
#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"

namespace {

// Built on the first call, so it is ready whatever the order of static initialization.
TPtr<CFactory>& theFactory() {
    static TPtr<CFactory> factory;
    return factory;
}

struct AddedKind {
    int16_t code;
    CFactory::Maker maker;
};

// A handful at most. Plain data, set before any code runs: the libraries add their kinds from
// their load-time start functions, in whatever order the loader runs those.
struct AddedKinds {
    std::array<AddedKind, 8> kinds;
    size_t count;
};
// constinit rules out a run-time initializer, which could run after another library's AddKind and
// wipe its entry.
constinit AddedKinds added{};

TPtr<CAtom> makeCore(int16_t code) {
    switch (code) {
        case iBlock:
        case iBlockAlias: return new CBlock;
        case iHshList: return new CHshList(CHshList::kDefaultSize);
        case iIniList: return new CIniList;
        case iList: return new CList;
        case iMap: return new CMap(CHshList::kDefaultSize);
        case iRecord: return new CRecord;
        case iRifList: return new CRifList;
        case iStrList: return new CStrList;
        case iTree: return new CTree;
        default: return TPtr<CAtom>();
    }
}

const AddedKind* addedKind(int16_t code) {
    for (size_t i = 0; i < added.count; ++i) {
        if (added.kinds[i].code == code) return &added.kinds[i];
    }
    return nullptr;
}

}  // namespace

bool CFactory::CreateInstance() {
    if (theFactory()) return false;
    theFactory() = new CFactory;
    return true;
}

CFactory* CFactory::GetInstance() { return theFactory().Ptr(); }

void CFactory::DeleteInstance() { theFactory() = nullptr; }

void CFactory::AddKind(int16_t code, Maker maker) {
    TL_ASSERT(maker);
    TL_ASSERT(!addedKind(code));
    TL_ASSERT(added.count < added.kinds.size());
    // With count 2 the kind lands in kinds[2] and count becomes 3, which brings it into
    // addedKind's search.
    added.kinds[added.count++] = {code, maker};
}

TPtr<CAtom> CFactory::MakeAtom(int16_t code) {
    if (TPtr<CAtom> made = makeCore(code)) return made;
    const AddedKind* kind = addedKind(code);
    return kind ? kind->maker() : TPtr<CAtom>();
}

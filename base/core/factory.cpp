#include "base/core/factory.h"

#include "base/core/block.h"
#include "base/core/hshlist.h"
#include "base/core/inilist.h"
#include "base/book/manifest.h"
#include "base/core/map.h"
#include "base/core/record.h"
#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"

namespace {

TPtr<CFactory>& theFactory() {
    static TPtr<CFactory> factory;
    return factory;
}

}  // namespace

bool CFactory::CreateInstance() {
    if (theFactory()) return false;
    theFactory() = new CFactory;
    return true;
}

CFactory* CFactory::GetInstance() { return theFactory().Ptr(); }

void CFactory::DeleteInstance() { theFactory() = nullptr; }

TPtr<CAtom> CFactory::MakeAtom(int16_t code) {
    switch (code) {
        case iManifest: return new CManifest;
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

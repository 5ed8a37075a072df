// Module "CSTEM": the word stemmer, CStem.
#include "base/book/stem.h"
#include "base/core/strlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using StemBind = Bind<CStem>;

struct StemLinesGiven {
    static bool Ready(CStem*, const TPtr<CStrList>& lines, int32_t) { return bool(lines); }
};

const aSlot kStemSlots[] = {
    StemBind::New<>(),
    StemBind::Ima(),
    StemBind::IAm(),
    StemBind::Isa(),
    StemBind::Fn<Pick<std::string(char*)>(&CStem::Stem)>("Stem"),
    StemBind::FnIf<Pick<bool(TPtr<CStrList>, int32_t)>(&CStem::Stem), StemLinesGiven>("Stem"),
    StemBind::Fn<Pick<bool(const char*, const char*, int32_t)>(&CStem::Stem)>("Stem"),
};

}  // namespace

const aTable kStemTable = StemBind::Table(kStemSlots);

// Module "CSTEM": the word stemmer, CStem.
#include <utility>

#include "base/book/stem.h"
#include "base/core/strlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using StemBind = Bind<CStem>;

// The null test has to come first: && then skips the call, so an empty handle gives false and
// never reaches the stemmer.
bool stemLines(CStem& stem, TPtr<CStrList> lines, int32_t field) {
    return lines && stem.Stem(std::move(lines), field);
}

// Two of the Stem rows need Pick to name an overload; the shim needs none, since its own call
// selects one.
const aSlot kStemSlots[] = {
    StemBind::New<>(),
    StemBind::Ima(),
    StemBind::IAm(),
    StemBind::Isa(),
    StemBind::Fn<Pick<std::string(char*)>(&CStem::Stem)>("Stem"),
    StemBind::Via<&stemLines>("Stem"),
    StemBind::Fn<Pick<bool(const char*, const char*, int32_t)>(&CStem::Stem)>("Stem"),
};

}  // namespace

const aTable kStemTable = StemBind::Table(kStemSlots);

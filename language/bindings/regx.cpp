// Module "CREGX": the regular expression.
#include <algorithm>
#include <cstring>

#include "base/core/block.h"
#include "base/core/regx.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RegXBind = Bind<CRegX>;

// The length of a script's text is held to the text, so the match reads nothing past it.
bool regxMatchPart(CRegX& rx, const char* text, uint32_t start, uint32_t length, uint32_t options) {
    // The minimum is taken in size_t before the cast, so a text longer than 32 bits can count is
    // held at UINT32_MAX instead of wrapping to a small number. With the text "abcdef", a length
    // of 100 is passed on as 6 and a length of 4 stays 4.
    const uint32_t size = uint32_t(std::min<size_t>(std::strlen(text), UINT32_MAX));
    return rx.Match(text, start, std::min(length, size), options);
}

// Match has six forms. The one with a text and three numbers goes through regxMatchPart for its
// length limit, and the other five call the member directly. IsRegExp is bound as Static and so
// needs no object.
const aSlot kRegXSlots[] = {
    RegXBind::Static<&CRegX::IsRegExp>("IsRegExp"),
    RegXBind::New<>(),
    RegXBind::New<const char*, uint32_t>(),
    RegXBind::Ima(),
    RegXBind::IAm(),
    RegXBind::Isa(),
    RegXBind::Via<&regxMatchPart>("Match"),
    RegXBind::Fn<Pick<bool(const char*, uint32_t)>(&CRegX::Match)>("Match"),
    RegXBind::Fn<Pick<bool(const char*, const char*, uint32_t)>(&CRegX::Match)>("Match"),
    RegXBind::Fn<Pick<bool(TPtr<CBlock>, uint32_t, uint32_t, uint32_t)>(&CRegX::Match)>("Match"),
    RegXBind::Fn<Pick<bool(TPtr<CBlock>, uint32_t)>(&CRegX::Match)>("Match"),
    RegXBind::Fn<Pick<bool(const char*, TPtr<CBlock>, uint32_t)>(&CRegX::Match)>("Match"),
    RegXBind::Fn<&CRegX::Number>("Number"),
    RegXBind::Fn<&CRegX::LeftChar>("LeftChar"),
    RegXBind::Fn<&CRegX::NextChar>("NextChar"),
    RegXBind::Fn<&CRegX::SubString>("SubString"),
    RegXBind::Fn<&CRegX::ErrorString>("ErrorString"),
    RegXBind::Fn<&CRegX::ErrorOffset>("ErrorOffset"),
};

}  // namespace

const aTable kRegXTable = RegXBind::Table(kRegXSlots);

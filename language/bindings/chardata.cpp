// Module "CCHARACTERDATA": text, CDATA sections and comments alike, CCharacterData.
#include "base/dom/chardata.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CharDataBind = Bind<CCharacterData>;

// Gives scripts the text operations of CCharacterData, with no slot that constructs one. Data
// stands twice under one name: one form takes nothing and returns an optional string, the other
// takes a const char* and returns nothing. Pick names the signature, as &CCharacterData::Data
// alone would be ambiguous.
const aSlot kCharDataSlots[] = {
    CharDataBind::Ima(),
    CharDataBind::IAm(),
    CharDataBind::Isa(),
    CharDataBind::Fn<Pick<std::optional<std::string>() const>(&CCharacterData::Data)>("Data"),
    CharDataBind::Fn<Pick<void(const char*)>(&CCharacterData::Data)>("Data"),
    CharDataBind::Fn<&CCharacterData::SubstringData>("SubstringData"),
    CharDataBind::Proc<&CCharacterData::AppendData>("AppendData"),
    CharDataBind::Proc<&CCharacterData::InsertData>("InsertData"),
    CharDataBind::Proc<&CCharacterData::DeleteData>("DeleteData"),
    CharDataBind::Proc<&CCharacterData::ReplaceData>("ReplaceData"),
};

}  // namespace

const aTable kCharacterDataTable = CharDataBind::Table(kCharDataSlots);

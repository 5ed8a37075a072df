// Module "CFILEITEM": one entry of a file set, CFileItem.
#include <string>

#include "base/config/fileset.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BFileItem = Bind<CFileItem>;

// Scripts are outside input: texts the entry's assertions would stop at are refused. A
// refused entry is nil; a refused setter leaves the field as it was.
bool fileItemFits(const char* seconds) {
    // The limit is inclusive and only the length counts: a text of exactly kSecondsDigits
    // characters fits, one more does not, and an empty text fits with length 0. The text must not
    // be null, as its length is counted up to the terminator.
    return std::char_traits<char>::length(seconds) <= CFileItem::kSecondsDigits;
}

CFileItem* newFileItem(const char* fromDir, const char* name, const char* createSecs,
                       const char* modifySecs, uint32_t size, FileType type) {
    // Both texts are tested before anything is made, so a refusal leaves no half-made entry. Empty
    // seconds pass here, though the setter below ignores them.
    if (!fileItemFits(createSecs) || !fileItemFits(modifySecs)) return nullptr;
    return MakeNew<CFileItem>(fromDir, name, createSecs, modifySecs, size, type);
}

// The setter is a template argument, so one body serves both the create and the modify seconds,
// and each use is a plain function that a Via slot can name.
template <void (CFileItem::*Set)(const char*)>
void setFileItemSeconds(CFileItem& entry, const char* seconds) {
    // An empty text is dropped first, so a script cannot clear the field this way.
    if (*seconds && fileItemFits(seconds)) (entry.*Set)(seconds);
}

template <void (CFileItem::*Set)(const char*)>
void setFileItemText(CFileItem& entry, const char* text) {
    // Only an empty text is refused; times and dates have no length limit here.
    if (*text) (entry.*Set)(text);
}

// Name, size and type have getters but no setters, so through this table a script gives them only
// when making the entry.
const aSlot kFileItemSlots[] = {
    BFileItem::New<>(),
    BFileItem::Make<&newFileItem>(),
    BFileItem::Ima(),
    BFileItem::IAm(),
    BFileItem::Isa(),
    BFileItem::Fn<&CFileItem::SetFromDir>("SetFromDir"),
    BFileItem::Fn<&CFileItem::GetFromDir>("GetFromDir"),
    BFileItem::Fn<&CFileItem::SetToDir>("SetToDir"),
    BFileItem::Fn<&CFileItem::GetToDir>("GetToDir"),
    BFileItem::Fn<&CFileItem::GetName>("GetName"),
    BFileItem::Via<&setFileItemSeconds<&CFileItem::SetCreateSecs>>("SetCreateSecs"),
    BFileItem::Via<&setFileItemText<&CFileItem::SetCreateTime>>("SetCreateTime"),
    BFileItem::Via<&setFileItemText<&CFileItem::SetCreateDate>>("SetCreateDate"),
    BFileItem::Fn<&CFileItem::GetCreateSecs>("GetCreateSecs"),
    BFileItem::Fn<&CFileItem::GetCreateTime>("GetCreateTime"),
    BFileItem::Fn<&CFileItem::GetCreateDate>("GetCreateDate"),
    BFileItem::Via<&setFileItemSeconds<&CFileItem::SetModifySecs>>("SetModifySecs"),
    BFileItem::Via<&setFileItemText<&CFileItem::SetModifyTime>>("SetModifyTime"),
    BFileItem::Via<&setFileItemText<&CFileItem::SetModifyDate>>("SetModifyDate"),
    BFileItem::Fn<&CFileItem::GetModifySecs>("GetModifySecs"),
    BFileItem::Fn<&CFileItem::GetModifyTime>("GetModifyTime"),
    BFileItem::Fn<&CFileItem::GetModifyDate>("GetModifyDate"),
    BFileItem::Fn<&CFileItem::GetSize>("GetSize"),
    BFileItem::Fn<&CFileItem::GetType>("GetType"),
};

}  // namespace

const aTable kFileItemTable = BFileItem::Table(kFileItemSlots);

// Module "CFILEITEM": one entry of a file set, CFileItem.
#include "base/config/fileset.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BFileItem = Bind<CFileItem>;

const aSlot kFileItemSlots[] = {
    BFileItem::New<>(),
    BFileItem::New<const char*, const char*, const char*, const char*, uint32_t, FileType>(),
    BFileItem::Ima(),
    BFileItem::IAm(),
    BFileItem::Isa(),
    BFileItem::Fn<&CFileItem::SetFromDir>("SetFromDir"),
    BFileItem::Fn<&CFileItem::GetFromDir>("GetFromDir"),
    BFileItem::Fn<&CFileItem::SetToDir>("SetToDir"),
    BFileItem::Fn<&CFileItem::GetToDir>("GetToDir"),
    BFileItem::Fn<&CFileItem::GetName>("GetName"),
    BFileItem::Fn<&CFileItem::SetCreateSecs>("SetCreateSecs"),
    BFileItem::Fn<&CFileItem::SetCreateTime>("SetCreateTime"),
    BFileItem::Fn<&CFileItem::SetCreateDate>("SetCreateDate"),
    BFileItem::Fn<&CFileItem::GetCreateSecs>("GetCreateSecs"),
    BFileItem::Fn<&CFileItem::GetCreateTime>("GetCreateTime"),
    BFileItem::Fn<&CFileItem::GetCreateDate>("GetCreateDate"),
    BFileItem::Fn<&CFileItem::SetModifySecs>("SetModifySecs"),
    BFileItem::Fn<&CFileItem::SetModifyTime>("SetModifyTime"),
    BFileItem::Fn<&CFileItem::SetModifyDate>("SetModifyDate"),
    BFileItem::Fn<&CFileItem::GetModifySecs>("GetModifySecs"),
    BFileItem::Fn<&CFileItem::GetModifyTime>("GetModifyTime"),
    BFileItem::Fn<&CFileItem::GetModifyDate>("GetModifyDate"),
    BFileItem::Fn<&CFileItem::GetSize>("GetSize"),
    BFileItem::Fn<&CFileItem::GetType>("GetType"),
};

}  // namespace

const aTable kFileItemTable = BFileItem::Table(kFileItemSlots);

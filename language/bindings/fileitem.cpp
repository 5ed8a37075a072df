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
bool FileItemFits(const char* seconds) {
    return std::char_traits<char>::length(seconds) <= CFileItem::kSecondsDigits;
}
struct FileItemSecondsFit {
    static bool Ready(const char*, const char*, const char* created, const char* modified, uint32_t,
                      FileType) {
        return FileItemFits(created) && FileItemFits(modified);
    }
};
struct FileItemSeconds {
    static bool Ready(CFileItem*, const char* seconds) { return *seconds && FileItemFits(seconds); }
};
struct FileItemText {
    static bool Ready(CFileItem*, const char* text) { return *text; }
};

const aSlot kFileItemSlots[] = {
    BFileItem::New<>(),
    BFileItem::NewIf<FileItemSecondsFit, const char*, const char*, const char*, const char*,
                     uint32_t, FileType>(),
    BFileItem::Ima(),
    BFileItem::IAm(),
    BFileItem::Isa(),
    BFileItem::Fn<&CFileItem::SetFromDir>("SetFromDir"),
    BFileItem::Fn<&CFileItem::GetFromDir>("GetFromDir"),
    BFileItem::Fn<&CFileItem::SetToDir>("SetToDir"),
    BFileItem::Fn<&CFileItem::GetToDir>("GetToDir"),
    BFileItem::Fn<&CFileItem::GetName>("GetName"),
    BFileItem::FnIf<&CFileItem::SetCreateSecs, FileItemSeconds>("SetCreateSecs"),
    BFileItem::FnIf<&CFileItem::SetCreateTime, FileItemText>("SetCreateTime"),
    BFileItem::FnIf<&CFileItem::SetCreateDate, FileItemText>("SetCreateDate"),
    BFileItem::Fn<&CFileItem::GetCreateSecs>("GetCreateSecs"),
    BFileItem::Fn<&CFileItem::GetCreateTime>("GetCreateTime"),
    BFileItem::Fn<&CFileItem::GetCreateDate>("GetCreateDate"),
    BFileItem::FnIf<&CFileItem::SetModifySecs, FileItemSeconds>("SetModifySecs"),
    BFileItem::FnIf<&CFileItem::SetModifyTime, FileItemText>("SetModifyTime"),
    BFileItem::FnIf<&CFileItem::SetModifyDate, FileItemText>("SetModifyDate"),
    BFileItem::Fn<&CFileItem::GetModifySecs>("GetModifySecs"),
    BFileItem::Fn<&CFileItem::GetModifyTime>("GetModifyTime"),
    BFileItem::Fn<&CFileItem::GetModifyDate>("GetModifyDate"),
    BFileItem::Fn<&CFileItem::GetSize>("GetSize"),
    BFileItem::Fn<&CFileItem::GetType>("GetType"),
};

}  // namespace

const aTable kFileItemTable = BFileItem::Table(kFileItemSlots);

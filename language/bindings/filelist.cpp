// Module "CFILELIST": the entries of a directory and the names among them that pass a mask.
#include "base/core/filelist.h"
#include "base/core/record.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using FileListBind = Bind<CFileList>;
using aFileListName = std::string();

// Publishes CFileList to scripts, from filling and masking the list to walking, loading and saving
// it. Pick selects the overloads of GetFirstName and GetNextName that take no arguments and return
// a std::string; a bare member pointer would be ambiguous there. A new overload of another bound
// member would need a Pick of its own.
const aSlot kFileListSlots[] = {
    FileListBind::New<>(),
    FileListBind::Ima(),
    FileListBind::IAm(),
    FileListBind::Isa(),
    FileListBind::Fn<&CFileList::GetFileNames>("GetFileNames"),
    FileListBind::Fn<&CFileList::SetMask>("SetMask"),
    FileListBind::Fn<&CFileList::MaskName>("MaskName"),
    FileListBind::Fn<&CFileList::TestName>("TestName"),
    FileListBind::Fn<&CFileList::Empty>("Empty"),
    FileListBind::Fn<&CFileList::Number>("Number"),
    FileListBind::Fn<Pick<aFileListName>(&CFileList::GetFirstName)>("GetFirstName"),
    FileListBind::Fn<Pick<aFileListName>(&CFileList::GetNextName)>("GetNextName"),
    FileListBind::Fn<&CFileList::GetFileInfo>("GetFileInfo"),
    FileListBind::Fn<&CFileList::Load>("Load"),
    FileListBind::Fn<&CFileList::Save>("Save"),
};

}  // namespace

const aTable kFileListTable = FileListBind::Table(kFileListSlots);

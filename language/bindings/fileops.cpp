// Module "CFILEOPS": file sets and the file-name and directory services, CFileOps.
#include "base/config/fileset.h"
#include "base/core/record.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BFileOps = Bind<CFileOps>;

// The third text is the member's result buffer of the given size; the path found goes with it.
// A size without room for a path finds nothing.
int32_t FileOpsFindInPath(aVar*& sp) {
    // The arguments come off the stack last first: size, buffer, directories, name, and then the
    // object itself. This is the reverse of the order in the slot's type list, so a change to one
    // must be matched in the other, or values are read as the wrong kind.
    Arg<int16_t> size;
    anOutBuffer found;
    Arg<const char*> directories;
    Arg<const char*> name;
    size.Pop(sp);
    found.Pop(sp);
    directories.Pop(sp);
    name.Pop(sp);
    anObject self;
    CFileOps* ops = nullptr;
    // A nonzero answer means there is no usable receiver: it is returned as it is, with no result
    // pushed and ops not used.
    if (const int32_t answer = popReceiver<CFileOps>(sp, self, ops)) return answer;
    const uint32_t room = anOutBuffer::Room(size.Get());
    // The room is tested first, so with a room of 0 the search is never called, the buffer is not
    // asked for, and false is pushed. Otherwise the buffer and the search get the same room, so
    // the search is told the size the buffer was asked for.
    pushBool(sp, room > 0 && ops->FindFileInPath(name.Get(), directories.Get(), found.Get(room),
                                                 int16_t(room)));
    return 0;
}

// FindFileInPath uses Own with its types written out, because its function takes only the stack
// pointer and so shows nothing of the script's arguments. The other member slots name a member
// pointer, whose type already carries the signature.
const aSlot kFileOpsSlots[] = {
    BFileOps::New<>(),
    BFileOps::Ima(),
    BFileOps::IAm(),
    BFileOps::Isa(),
    BFileOps::Fn<&CFileOps::CutFilePath>("CutFilePath"),
    BFileOps::Fn<&CFileOps::GetFilePath>("GetFilePath"),
    BFileOps::Fn<&CFileOps::CutExtension>("CutExtension"),
    BFileOps::Fn<&CFileOps::GetExtension>("GetExtension"),
    BFileOps::Fn<&CFileOps::CatFileName>("CatFileName"),
    BFileOps::Fn<&CFileOps::MakeFileName>("MakeFileName"),
    BFileOps::Fn<&CFileOps::GetMimeType>("GetMimeType"),
    BFileOps::Fn<&CFileOps::FindFile>("FindFile"),
    BFileOps::Own<Ret<bool>, Arg<const char*>, Arg<const char*>, anOutBuffer, Arg<int16_t>>(
        FileOpsFindInPath, "FindFileInPath"),
    BFileOps::Fn<&CFileOps::MatchPattern>("MatchPattern"),
    BFileOps::Fn<&CFileOps::CurrentDir>("CurrentDir"),
    BFileOps::Fn<&CFileOps::ChangeDisk>("ChangeDisk"),
    BFileOps::Fn<&CFileOps::MakeDir>("MakeDir"),
    BFileOps::Fn<&CFileOps::RemoveDir>("RemoveDir"),
    BFileOps::Fn<&CFileOps::ChangeDir>("ChangeDir"),
    BFileOps::Fn<&CFileOps::FileExists>("FileExists"),
    BFileOps::Fn<&CFileOps::RenameFile>("RenameFile"),
    BFileOps::Fn<&CFileOps::BackupFile>("BackupFile"),
    BFileOps::Fn<&CFileOps::RemoveFile>("RemoveFile"),
    BFileOps::Fn<&CFileOps::GetFileInfo>("GetFileInfo"),
    BFileOps::Fn<&CFileOps::GetFileNames>("GetFileNames"),
    BFileOps::Fn<&CFileOps::Union>("Union"),
    BFileOps::Fn<&CFileOps::Intersection>("Intersection"),
    BFileOps::Fn<&CFileOps::Difference>("Difference"),
    BFileOps::Fn<&CFileOps::Later>("Later"),
    BFileOps::Fn<&CFileOps::CopyFiles>("CopyFiles"),
    BFileOps::Fn<&CFileOps::CopyFileA>("CopyFileA"),
    BFileOps::Fn<&CFileOps::CompareFile>("CompareFile"),
    BFileOps::Proc<&CFileOps::Dump>("Dump"),
};

}  // namespace

const aTable kFileOpsTable = BFileOps::Table(kFileOpsSlots);

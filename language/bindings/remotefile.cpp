// Module "CREMOTEFILE": a file named by a URL, worked on through a local copy, CRemoteFile.
#include "base/book/remotefile.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BRemote = Bind<CRemoteFile>;

// IsOpen is named through CFile, unlike the other members, and works here because a CRemoteFile is
// also a CFile. A call through a member pointer still reaches an override if the member is
// virtual. These slots name members directly with no helper in between, so this binding adds no
// check of its own on the order of calls, such as opening before closing.
const aSlot kRemoteFileSlots[] = {
    BRemote::New<TPtr<CComm>, const char*, const char*>(),
    BRemote::Ima(),
    BRemote::IAm(),
    BRemote::Isa(),
    BRemote::Fn<&CRemoteFile::SendFile>("SendFile"),
    BRemote::Fn<&CRemoteFile::ReceiveFile>("ReceiveFile"),
    BRemote::Fn<&CRemoteFile::GetTransferCode>("GetTransferCode"),
    BRemote::Fn<&CRemoteFile::GetTransferMessage>("GetTransferMessage"),
    BRemote::Fn<&CRemoteFile::Exists>("Exists"),
    BRemote::Fn<&CRemoteFile::Rename>("Rename"),
    BRemote::Fn<&CRemoteFile::Backup>("Backup"),
    BRemote::Fn<&CRemoteFile::Delete>("Delete"),
    BRemote::Fn<&CRemoteFile::Create>("Create"),
    BRemote::Fn<&CFile::IsOpen>("IsOpen"),
    BRemote::Fn<&CRemoteFile::OpenInput>("OpenInput"),
    BRemote::Fn<&CRemoteFile::OpenOutput>("OpenOutput"),
    BRemote::Fn<&CRemoteFile::OpenAppend>("OpenAppend"),
    BRemote::Fn<&CRemoteFile::OpenUpdate>("OpenUpdate"),
    BRemote::Fn<&CRemoteFile::Close>("Close"),
    BRemote::Fn<&CRemoteFile::Lock>("Lock"),
    BRemote::Fn<&CRemoteFile::Unlock>("Unlock"),
};

}  // namespace

const aTable kRemoteFileTable = BRemote::Table(kRemoteFileSlots);

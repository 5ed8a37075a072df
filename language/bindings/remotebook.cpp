// Module "CREMOTEBOOK": the book behind a book server's address, CRemoteBook.
#include "base/book/remotebook.h"
#include "language/bindings/bookchecks.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RemoteBookBind = Bind<CRemoteBook>;

// The one constructor takes a CComm handle and two texts, so a script has no form without
// arguments. FindBookKey and Search go through the free functions BookFindKey and BookSearch
// instead of naming a CRemoteBook member, so a change to how scripts call those two starts there.
// CallBack has AsBool as a second argument, which selects how its result is handed to the script.
// MakeBookKey, IfBookKey, DeleteBookKey and HasTargets share the KindFn binding, and the other
// members use plain Fn.
const aSlot kRemoteBookSlots[] = {
    RemoteBookBind::New<TPtr<CComm>, const char*, const char*>(),
    RemoteBookBind::Ima(),
    RemoteBookBind::IAm(),
    RemoteBookBind::Isa(),
    RemoteBookBind::Fn<&CRemoteBook::CallBack, AsBool>("CallBack"),
    RemoteBookBind::Fn<&CRemoteBook::Slow>("Slow"),
    RemoteBookBind::Fn<&CRemoteBook::GetTLL>("GetTLL"),
    RemoteBookBind::Fn<&CRemoteBook::Open>("Open"),
    RemoteBookBind::Fn<&CRemoteBook::Close>("Close"),
    RemoteBookBind::Fn<&CRemoteBook::Lock>("Lock"),
    RemoteBookBind::Fn<&CRemoteBook::Unlock>("Unlock"),
    RemoteBookBind::Fn<&CRemoteBook::Touch>("Touch"),
    RemoteBookBind::KindFn<&CRemoteBook::MakeBookKey>("MakeBookKey"),
    RemoteBookBind::KindFn<&CRemoteBook::IfBookKey>("IfBookKey"),
    RemoteBookBind::Via<&BookFindKey>("FindBookKey"),
    RemoteBookBind::KindFn<&CRemoteBook::DeleteBookKey>("DeleteBookKey"),
    RemoteBookBind::Fn<&CRemoteBook::RenameNode>("RenameNode"),
    RemoteBookBind::Via<&BookSearch>("Search"),
    RemoteBookBind::Fn<&CRemoteBook::ReadPart>("ReadPart"),
    RemoteBookBind::Fn<&CRemoteBook::WritePart>("WritePart"),
    RemoteBookBind::Fn<&CRemoteBook::CreateNode>("CreateNode"),
    RemoteBookBind::Fn<&CRemoteBook::GetManifest>("GetManifest"),
    RemoteBookBind::KindFn<&CRemoteBook::HasTargets>("HasTargets"),
};

}  // namespace

const aTable kRemoteBookTable = RemoteBookBind::Table(kRemoteBookSlots);

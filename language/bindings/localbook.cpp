// Module "CLOCALBOOK": the book kept in one file, CLocalBook.
#include "base/book/localbook.h"
#include "language/bindings/bookchecks.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using LocalBookBind = Bind<CLocalBook>;

// The constructor takes one text. Error, SetError, StoreError and GetFile are bound straight to
// the class, while the rows that open, lock, read or change the book go through the free Book
// functions; a new row of that kind should follow them, or it would bypass what they do. Error is
// overloaded, so Pick names the signature wanted: the one without arguments reads the code, the
// one taking a uint32_t stores it.
const aSlot kLocalBookSlots[] = {
    LocalBookBind::New<const char*>(),
    LocalBookBind::Ima(),
    LocalBookBind::IAm(),
    LocalBookBind::Isa(),
    LocalBookBind::Fn<Pick<uint32_t()>(&CLocalBook::Error)>("Error"),
    LocalBookBind::Proc<&CLocalBook::SetError>("SetError"),
    // The same effect as SetError without the virtual call; scripts need a name of its own.
    LocalBookBind::Fn<Pick<void(uint32_t)>(&CLocalBook::Error)>("StoreError"),
    LocalBookBind::Via<&BookUpdateInfo>("UpdateInfo"),
    LocalBookBind::Via<&BookCreate>("Create"),
    LocalBookBind::Via<&BookOpen>("Open"),
    LocalBookBind::Via<&BookClose>("Close"),
    LocalBookBind::Via<&BookLock>("Lock"),
    LocalBookBind::Via<&BookUnlock>("Unlock"),
    LocalBookBind::Fn<&CLocalBook::GetFile>("GetFile"),
    LocalBookBind::Via<&BookGetDesc>("GetDesc"),
    LocalBookBind::Via<&BookMakeKey>("MakeBookKey"),
    LocalBookBind::Via<&BookIfKey>("IfBookKey"),
    LocalBookBind::Via<&BookFindKey>("FindBookKey"),
    LocalBookBind::Via<&BookDeleteKey>("DeleteBookKey"),
    LocalBookBind::Via<&BookRenameNode>("RenameNode"),
    LocalBookBind::Via<&BookReadPart>("ReadPart"),
    LocalBookBind::Via<&BookWritePart>("WritePart"),
    LocalBookBind::Via<&BookCreateNode>("CreateNode"),
    LocalBookBind::Via<&BookGetManifest>("GetManifest"),
    LocalBookBind::Via<&BookGetContent>("GetContent"),
};

}  // namespace

// The slots must be defined above this line, since the table is built from them.
const aTable kLocalBookTable = LocalBookBind::Table(kLocalBookSlots);

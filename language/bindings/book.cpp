// Module "CBOOK": a book of any kind, CBook; the book's own class answers every virtual row.
#include "base/book/book.h"
#include "language/bindings/bookchecks.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BookBind = Bind<CBook>;

// A header field has a name.
bool bookPutInfoField(CBook& book, const char* name, const char* value) {
    // The empty-name test runs first, so PutInfoField is never called with "" and the script gets
    // false, the same answer as a refused write. The test reads name[0], so name must point at a
    // text. The value is passed on as it is, even when it is empty.
    return name[0] != '\0' && book.PutInfoField(name, value);
}

// Most Via rows lead to the shims that first ask BookIndexClear, so a leftover index error refuses
// the call before the book's member runs; bookPutInfoField checks just the name. Fn and Proc rows
// reach the member with no such check. NrParts has two rows, one taking a count and one reading
// it, and Pick selects the overload by its signature.
const aSlot kBookSlots[] = {
    BookBind::New<const char*>(),
    BookBind::Ima(),
    BookBind::IAm(),
    BookBind::Isa(),
    BookBind::Fn<&CBook::Path>("Path"),
    BookBind::Fn<&CBook::Name>("Name"),
    BookBind::Fn<&CBook::Zero>("Zero"),
    BookBind::Fn<&CBook::SetManifestTemplate>("SetManifestTemplate"),
    BookBind::Fn<&CBook::GetManifestTemplate>("GetManifestTemplate"),
    BookBind::Fn<&CBook::GetTLL>("GetTLL"),
    BookBind::Fn<&CBook::Slow>("Slow"),
    BookBind::Proc<Pick<bool(int16_t)>(&CBook::NrParts)>("NrParts"),
    BookBind::Fn<Pick<int16_t() const>(&CBook::NrParts)>("NrParts"),
    BookBind::Via<&bookPutInfoField>("PutInfoField"),
    BookBind::Fn<Pick<std::string(const char*) const>(&CBook::GetInfoField)>("GetInfoField"),
    BookBind::Via<&BookUpdateInfo>("UpdateInfo"),
    BookBind::Via<&BookCreate>("Create"),
    BookBind::Via<&BookOpen>("Open"),
    BookBind::Via<&BookClose>("Close"),
    BookBind::Via<&BookLock>("Lock"),
    BookBind::Via<&BookUnlock>("Unlock"),
    BookBind::Fn<&CBook::GetBookInfo>("GetBookInfo"),
    BookBind::Fn<&CBook::GetFile>("GetFile"),
    BookBind::Via<&BookGetDesc>("GetDesc"),
    BookBind::Via<&BookMakeKey>("MakeBookKey"),
    BookBind::Via<&BookIfKey>("IfBookKey"),
    BookBind::Via<&BookFindKey>("FindBookKey"),
    BookBind::Via<&BookDeleteKey>("DeleteBookKey"),
    BookBind::Via<&BookRenameNode>("RenameNode"),
    BookBind::Via<&BookSearch>("Search"),
    BookBind::Via<&BookReadPart>("ReadPart"),
    BookBind::Via<&BookWritePart>("WritePart"),
    BookBind::Via<&BookCreateNode>("CreateNode"),
    BookBind::Via<&BookGetManifest>("GetManifest"),
    BookBind::Via<&BookGetContent>("GetContent"),
    BookBind::Via<&BookHasTargets>("HasTargets"),
};

}  // namespace

// The slot array is local to this file, so other files reach these rows through this table.
const aTable kBookTable = BookBind::Table(kBookSlots);

// Module "CBOOK": a book of any kind, CBook; the book's own class answers every virtual row.
#include "base/book/book.h"
#include "language/bindings/bookchecks.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BookBind = Bind<CBook>;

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
    BookBind::FnIf<&CBook::PutInfoField, BookFieldNamed>("PutInfoField"),
    BookBind::Fn<Pick<std::string(const char*) const>(&CBook::GetInfoField)>("GetInfoField"),
    BookBind::FnIf<&CBook::UpdateInfo, BookReady>("UpdateInfo"),
    BookBind::FnIf<&CBook::Create, BookReady>("Create"),
    BookBind::FnIf<&CBook::Open, BookReady>("Open"),
    BookBind::FnIf<&CBook::Close, BookReady>("Close"),
    BookBind::FnIf<&CBook::Lock, BookReady>("Lock"),
    BookBind::FnIf<&CBook::Unlock, BookReady>("Unlock"),
    BookBind::Fn<&CBook::GetBookInfo>("GetBookInfo"),
    BookBind::Fn<&CBook::GetFile>("GetFile"),
    BookBind::FnIf<&CBook::GetDesc, BookWithRecord>("GetDesc"),
    BookBind::KindFn<&CBook::MakeBookKey, BookReady>("MakeBookKey"),
    BookBind::KindFn<&CBook::IfBookKey, BookReady>("IfBookKey"),
    BookBind::KindFn<&CBook::FindBookKey, BookKeyWithHits>("FindBookKey"),
    BookBind::KindFn<&CBook::DeleteBookKey, BookReady>("DeleteBookKey"),
    BookBind::FnIf<&CBook::RenameNode, BookReady>("RenameNode"),
    BookBind::FnIf<&CBook::Search, BookSearchWithHits>("Search"),
    BookBind::FnIf<&CBook::ReadPart, BookReady>("ReadPart"),
    BookBind::FnIf<&CBook::WritePart, BookReady>("WritePart"),
    BookBind::FnIf<&CBook::CreateNode, BookReady>("CreateNode"),
    BookBind::FnIf<&CBook::GetManifest, BookReady>("GetManifest"),
    BookBind::FnIf<&CBook::GetContent, BookReady>("GetContent"),
    BookBind::KindFn<&CBook::HasTargets, BookReady>("HasTargets"),
};

}  // namespace

const aTable kBookTable = BookBind::Table(kBookSlots);

// Module "CLOCALBOOK": the book kept in one file, CLocalBook.
#include "base/book/localbook.h"
#include "language/bindings/bookchecks.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using LocalBookBind = Bind<CLocalBook>;

const aSlot kLocalBookSlots[] = {
    LocalBookBind::New<const char*>(),
    LocalBookBind::Ima(),
    LocalBookBind::IAm(),
    LocalBookBind::Isa(),
    LocalBookBind::Fn<Pick<uint32_t()>(&CLocalBook::Error)>("Error"),
    LocalBookBind::Proc<&CLocalBook::SetError>("SetError"),
    // The same effect as SetError without the virtual call; scripts need a name of its own.
    LocalBookBind::Fn<Pick<void(uint32_t)>(&CLocalBook::Error)>("StoreError"),
    LocalBookBind::FnIf<&CLocalBook::UpdateInfo, BookReady>("UpdateInfo"),
    LocalBookBind::FnIf<&CLocalBook::Create, BookReady>("Create"),
    LocalBookBind::FnIf<&CLocalBook::Open, BookReady>("Open"),
    LocalBookBind::FnIf<&CLocalBook::Close, BookReady>("Close"),
    LocalBookBind::FnIf<&CLocalBook::Lock, BookReady>("Lock"),
    LocalBookBind::FnIf<&CLocalBook::Unlock, BookReady>("Unlock"),
    LocalBookBind::Fn<&CLocalBook::GetFile>("GetFile"),
    LocalBookBind::FnIf<&CLocalBook::GetDesc, BookWithRecord>("GetDesc"),
    LocalBookBind::KindFn<&CLocalBook::MakeBookKey, BookReady>("MakeBookKey"),
    LocalBookBind::KindFn<&CLocalBook::IfBookKey, BookReady>("IfBookKey"),
    LocalBookBind::KindFn<&CLocalBook::FindBookKey, BookKeyWithHits>("FindBookKey"),
    LocalBookBind::KindFn<&CLocalBook::DeleteBookKey, BookReady>("DeleteBookKey"),
    LocalBookBind::FnIf<&CLocalBook::RenameNode, BookReady>("RenameNode"),
    LocalBookBind::FnIf<&CLocalBook::ReadPart, BookReady>("ReadPart"),
    LocalBookBind::FnIf<&CLocalBook::WritePart, BookReady>("WritePart"),
    LocalBookBind::FnIf<&CLocalBook::CreateNode, BookReady>("CreateNode"),
    LocalBookBind::FnIf<&CLocalBook::GetManifest, BookReady>("GetManifest"),
    LocalBookBind::FnIf<&CLocalBook::GetContent, BookReady>("GetContent"),
};

}  // namespace

const aTable kLocalBookTable = LocalBookBind::Table(kLocalBookSlots);

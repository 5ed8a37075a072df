// Module "CBOOKINFO": a book's header record, CBookInfo.
#include "base/book/bookinfo.h"
#include "base/core/file.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BookInfoBind = Bind<CBookInfo>;

// The header goes through an open file, and an area of no bytes holds no header: either would
// stop the process in the record's file members.
struct BookInfoFileOpen {
    static bool Ready(CBookInfo* info, const TPtr<CAtom>& target, bool) {
        const CFile* file = asClass<CFile>(target.Ptr());
        return file && file->FileIsOpen() && info->HeaderSize() > 0;
    }
};

const aSlot kBookInfoSlots[] = {
    BookInfoBind::New<uint16_t>(),
    BookInfoBind::Ima(),
    BookInfoBind::IAm(),
    BookInfoBind::Isa(),
    BookInfoBind::FnIf<&CBookInfo::ReadFile, BookInfoFileOpen>("ReadFile"),
    BookInfoBind::FnIf<&CBookInfo::WriteFile, BookInfoFileOpen>("WriteFile"),
};

}  // namespace

const aTable kBookInfoTable = BookInfoBind::Table(kBookInfoSlots);

// Module "CBOOKINFO": a book's header record, CBookInfo.
#include <utility>

#include "base/book/bookinfo.h"
#include "base/core/file.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BookInfoBind = Bind<CBookInfo>;

// The header goes through an open file, and an area of no bytes holds no header: either would
// stop the process in the record's file members.
bool bookInfoFileOpen(const CBookInfo& info, const TPtr<CAtom>& target) {
    const CFile* file = asClass<CFile>(target.Ptr());
    return file && file->FileIsOpen() && info.HeaderSize() > 0;
}
bool readBookInfo(CBookInfo& info, TPtr<CAtom> source, bool flag) {
    return bookInfoFileOpen(info, source) && info.ReadFile(std::move(source), flag);
}
bool writeBookInfo(CBookInfo& info, TPtr<CAtom> target, bool flag) {
    return bookInfoFileOpen(info, target) && info.WriteFile(std::move(target), flag);
}

const aSlot kBookInfoSlots[] = {
    BookInfoBind::New<uint16_t>(),
    BookInfoBind::Ima(),
    BookInfoBind::IAm(),
    BookInfoBind::Isa(),
    BookInfoBind::Via<&readBookInfo>("ReadFile"),
    BookInfoBind::Via<&writeBookInfo>("WriteFile"),
};

}  // namespace

const aTable kBookInfoTable = BookInfoBind::Table(kBookInfoSlots);

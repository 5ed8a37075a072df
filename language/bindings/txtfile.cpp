// Module "CTXTFILE": a text file read line by line, CTXTFile.
#include "base/xtext/txtfile.h"
#include "base/core/block.h"
#include "base/core/file.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TXTFileBind = Bind<CTXTFile>;

// A script can make the object from two strings or from a file handle; the parameter types alone
// tell the two New rows apart. GetLine is the one reading member offered.
const aSlot kTXTFileSlots[] = {
    TXTFileBind::New<const char*, const char*>(),
    TXTFileBind::New<TPtr<CFile>>(),
    TXTFileBind::Ima(),
    TXTFileBind::IAm(),
    TXTFileBind::Isa(),
    TXTFileBind::Fn<&CTXTFile::GetLine>("GetLine"),
};

}  // namespace

const aTable kTXTFileTable = TXTFileBind::Table(kTXTFileSlots);

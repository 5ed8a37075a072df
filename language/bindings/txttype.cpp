// Module "CTXTTYPE": tells plain text, HTML and XML apart, CTXTType.
#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/xtext/txtfile.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TXTTypeBind = Bind<CTXTType>;

// The five Type rows share one script name and differ only in their parameters. The member is
// overloaded, so Pick must spell out each signature for its address to be unambiguous. One string
// and two strings are separate rows, and each row answers an int32_t.
const aSlot kTXTTypeSlots[] = {
    TXTTypeBind::New<>(),
    TXTTypeBind::Ima(),
    TXTTypeBind::IAm(),
    TXTTypeBind::Isa(),
    TXTTypeBind::Fn<Pick<int32_t(const char*)>(&CTXTType::Type)>("Type"),
    TXTTypeBind::Fn<Pick<int32_t(TPtr<CBlock>)>(&CTXTType::Type)>("Type"),
    TXTTypeBind::Fn<Pick<int32_t(TPtr<CStrList>)>(&CTXTType::Type)>("Type"),
    TXTTypeBind::Fn<Pick<int32_t(TPtr<CFile>)>(&CTXTType::Type)>("Type"),
    TXTTypeBind::Fn<Pick<int32_t(const char*, const char*)>(&CTXTType::Type)>("Type"),
};

}  // namespace

const aTable kTXTTypeTable = TXTTypeBind::Table(kTXTTypeSlots);

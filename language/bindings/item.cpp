// Module "CITEM": the list element.
#include "base/core/list.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ItemBind = Bind<CItem>;

// The rows read an element's neighbours and offer no way to link or unlink it; a script does that
// through the list's rows, which can refuse.
const aSlot kItemSlots[] = {
    ItemBind::New<>(),
    ItemBind::Ima(),
    ItemBind::IAm(),
    ItemBind::Isa(),
    ItemBind::Fn<&CItem::PrevSibItem>("PrevSibItem"),
    ItemBind::Fn<&CItem::NextSibItem>("NextSibItem"),
    ItemBind::Fn<&CItem::HandleEvent>("HandleEvent"),
};

}  // namespace

const aTable kItemTable = ItemBind::Table(kItemSlots);

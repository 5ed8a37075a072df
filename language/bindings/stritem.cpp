// Module "CSTRITEM": the list item that holds one text.
#include "base/core/strlist.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using StrItemBind = Bind<CStrItem>;

// The copy from a plain pointer takes the same argument as the copy from a handle, so scripts
// call it by a name of its own.
CStrItem* strItemFromItem(CStrItem* other) { return new CStrItem(other); }

const aSlot kStrItemSlots[] = {
    StrItemBind::New<>(),
    StrItemBind::New<const char*>(),
    StrItemBind::New<TPtr<CStrItem>>(),
    StrItemBind::Static<&strItemFromItem>("FromItem"),
    StrItemBind::Ima(),
    StrItemBind::IAm(),
    StrItemBind::Isa(),
    StrItemBind::Fn<&CStrItem::CopyItem>("CopyItem"),
    StrItemBind::Fn<&CStrItem::StrSize>("StrSize"),
    StrItemBind::Fn<&CStrItem::SetString>("SetString"),
    StrItemBind::Fn<&CStrItem::GetString>("GetString"),
    StrItemBind::Fn<&CStrItem::BookSize>("BookSize"),
    StrItemBind::Via<&ReadFileOf<CStrItem>>("ReadFile"),
    StrItemBind::Via<&WriteFileOf<CStrItem>>("WriteFile"),
    StrItemBind::Fn<&CStrItem::Load>("Load"),
    StrItemBind::Fn<&CStrItem::Save>("Save"),
};

}  // namespace

const aTable kStrItemTable = StrItemBind::Table(kStrItemSlots);

// Module "CFINDITEM": one hit of a key search, CFindItem.
#include "base/book/findlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using FindItemBind = Bind<CFindItem>;

// A hit always has a reference, and a copy needs a hit to copy: nil would stop the process.
struct FindItemWithRef {
    static bool Ready(const TPtr<CBook>&, const TPtr<CRef>& ref, const char*, uint32_t) {
        return bool(ref);
    }
};
struct FindItemToCopy {
    static bool Ready(const TPtr<CFindItem>& other) { return bool(other); }
};

const aSlot kFindItemSlots[] = {
    FindItemBind::NewIf<FindItemWithRef, TPtr<CBook>, TPtr<CRef>, const char*, uint32_t>(),
    FindItemBind::NewIf<FindItemToCopy, TPtr<CFindItem>>(),
    FindItemBind::Ima(),
    FindItemBind::IAm(),
    FindItemBind::Isa(),
    FindItemBind::Fn<&CFindItem::SetName>("SetName"),
    FindItemBind::Fn<Pick<std::string() const>(&CFindItem::GetName)>("GetName"),
    FindItemBind::Fn<&CFindItem::GetBook>("GetBook"),
    FindItemBind::Fn<&CFindItem::SetBook>("SetBook"),
    FindItemBind::Fn<Pick<void(TPtr<CRef>) const>(&CFindItem::GetRef)>("GetRef"),
    FindItemBind::Fn<Pick<const TPtr<CRef>&() const>(&CFindItem::GetRef)>("GetRef"),
    FindItemBind::Fn<&CFindItem::SetRef>("SetRef"),
    FindItemBind::Fn<&CFindItem::RefEquals>("RefEquals"),
    FindItemBind::Fn<&CFindItem::SetPosition>("SetPosition"),
    FindItemBind::Fn<&CFindItem::GetPosition>("GetPosition"),
};

}  // namespace

const aTable kFindItemTable = FindItemBind::Table(kFindItemSlots);

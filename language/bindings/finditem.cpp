// Module "CFINDITEM": one hit of a key search, CFindItem.
#include <utility>

#include "base/book/findlist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using FindItemBind = Bind<CFindItem>;

// A hit always has a reference, and a copy needs a hit to copy: nil would stop the process.
CFindItem* newFindItem(TPtr<CBook> book, TPtr<CRef> ref, const char* name, uint32_t position) {
    return ref ? MakeNew<CFindItem>(std::move(book), std::move(ref), name, position) : nullptr;
}
CFindItem* newFindItemCopy(TPtr<CFindItem> other) {
    return other ? MakeNew<CFindItem>(std::move(other)) : nullptr;
}

const aSlot kFindItemSlots[] = {
    FindItemBind::Make<&newFindItem>(),
    FindItemBind::Make<&newFindItemCopy>(),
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

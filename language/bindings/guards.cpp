#include "language/bindings/guards.h"

#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"

namespace binding {

bool IsFile(const TPtr<CAtom>& object) { return dynamic_cast<CFile*>(object.Ptr()) != nullptr; }

bool HoldsOwnItems(const CList& list) {
    return dynamic_cast<const CTree*>(&list) || dynamic_cast<const CStrList*>(&list);
}

bool Admits(CList& list, CItem* item) {
    if (!item || item == &list || item->NextRaw() || item->PrevRaw()) return false;
    // A node's only child has no neighbours, but it has its parent.
    auto* node = dynamic_cast<CTree*>(item);
    if (node && !node->IsRoot()) return false;
    if (auto* tree = dynamic_cast<CTree*>(&list)) return node && tree->GetRoot().Ptr() != node;
    if (dynamic_cast<CStrList*>(&list)) return dynamic_cast<CStrItem*>(item) != nullptr;
    return true;
}

}  // namespace binding

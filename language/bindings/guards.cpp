#include "language/bindings/guards.h"

#include <typeinfo>

#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "base/dom/node.h"

namespace binding {

bool IsOpenFile(const TPtr<CAtom>& object) {
    const auto* file = dynamic_cast<const CFile*>(object.Ptr());
    return file && file->IsOpen();
}

bool TakesAnyItem(const CList& list) { return typeid(list) == typeid(CList); }

bool KeepsItsItems(const CList& list) { return dynamic_cast<const CNode*>(&list) != nullptr; }

bool MayJoin(const CItem* item) {
    // An item alone in its list has no neighbours, so the list's own mark tells. The type test
    // is the list's own: a named node map is a list in C++ but answers as no item.
    if (!item || item->InList() || !item->Isa(iItem)) return false;
    const auto* joining = dynamic_cast<const CList*>(item);
    return !joining || !KeepsItsItems(*joining);
}

bool Admits(CList& list, CItem* item) {
    if (!MayJoin(list, item) || KeepsItsItems(list)) return false;
    if (TakesAnyItem(list)) return true;
    auto* node = dynamic_cast<CTree*>(item);
    // A tree walks its children as nodes of its own class (a window's are windows, a document
    // node's are document nodes).
    if (auto* tree = dynamic_cast<CTree*>(&list)) {
        return node && typeid(*node) == typeid(*tree) && tree->GetRoot().Ptr() != node;
    }
    // Derived string lists (a compiler's method list) keep lines of classes of their own.
    if (typeid(list) == typeid(CStrList)) return dynamic_cast<CStrItem*>(item) != nullptr;
    return false;
}

}  // namespace binding

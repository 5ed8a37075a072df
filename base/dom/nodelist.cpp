#include "base/dom/nodelist.h"

CNodeList::CNodeList() { SetTypeCode(kType); }

// A node's own child list holds the nodes themselves; other lists hold them in pointer items.
// Any other item is passed over: a script can hand any list here.
CNodeList::CNodeList(CList* list) : CNodeList() {
    if (!list) return;
    for (TPtr<CItem> item = list->GetHeadItem(); item; item = item->NextSibItem()) {
        CAtom* node = item.Ptr();
        if (item->Isa(iPtrItem)) node = static_cast<CAtom*>(static_cast<CPtrItem*>(node)->GetPtr());
        if (node && node->Isa(iNode)) Append(static_cast<CNode*>(node));
    }
}

CNodeList::CNodeList(TPtr<CNodeList> other) : CNodeList() {
    if (other) nodes_ = other->nodes_;
}

TPtr<CNode> CNodeList::Item(uint32_t index) const { return ItemPtr(index); }

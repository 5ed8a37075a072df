#include "base/dom/nodelist.h"

CNodeList::CNodeList() { SetTypeCode(kType); }

CNodeList::CNodeList(CList* list) : CNodeList() {
    if (!list) return;
    for (TPtr<CItem> item = list->GetHeadItem(); item; item = item->NextSibItem()) {
        TL_ASSERT_AS(item->Isa(iPtrItem), "PtrItem");
        auto* node = static_cast<CAtom*>(static_cast<CPtrItem*>(item.Ptr())->GetPtr());
        TL_ASSERT_AS(node && node->Isa(iNode), "node");
        Append(static_cast<CNode*>(node));
    }
}

CNodeList::CNodeList(TPtr<CNodeList> other) : CNodeList() {
    if (other) nodes_ = other->nodes_;
}

TPtr<CNode> CNodeList::Item(uint32_t index) const { return ItemPtr(index); }

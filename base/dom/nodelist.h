// CNodeList: an ordered snapshot of nodes (children, XPath selections, event paths). The list
// holds a counted reference to every node in it, so its nodes live at least as long as the
// list; later changes of the tree do not show in it. A node may appear more than once.
#pragma once
#include <cstdint>
#include <vector>

#include "base/dom/node.h"

class CNodeList : public CAtom {
    TL_TYPE(NodeList, CAtom)
public:
    CNodeList();
    // The nodes of a list in the list's order: the children of a node given as its child list,
    // or pointer items each holding a node. Items holding no node are left out.
    explicit CNodeList(CList* list);
    // The nodes of another node list, in order.
    explicit CNodeList(TPtr<CNodeList> other);

    // A null node is not appended.
    void Append(TPtr<CNode> node) {
        if (node) nodes_.push_back(node);
    }
    uint32_t Length() const { return uint32_t(nodes_.size()); }
    // Zero-based; null when the index is not below Length().
    TPtr<CNode> Item(uint32_t index) const;
    CNode* ItemPtr(uint32_t index) const {
        return index < nodes_.size() ? nodes_[index].Ptr() : nullptr;
    }

private:
    std::vector<TPtr<CNode>> nodes_;
};

/*
 * Keeps an element's attributes, or any nodes of a free-standing map, in insertion order and sets,
 * finds and removes them by name or by namespace. A lookup leaves the list cursor on its match,
 * and the steps after it read or take the node there, so nothing may move the cursor in between.
 * Sets clear the error record, pass the refusal checks, search, and then go through one shared
 * routine that swaps the node and keeps the element's id bookkeeping in step. The rest handles
 * storage from the arena and what happens when the owner element goes away first.
 */
#include "base/dom/namednodemap.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/core/blockarena.h"
#include "base/dom/element.h"

namespace {

// Null and empty count as the same text, so a node without a namespace is found with either.
bool equalText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The map's owner as an element, when it is one.
CElement* asElement(CNode* node) {
    return tlAs<CElement>(node);
}

}  // namespace

// ---- CNamedNodeMapItem ----

CNamedNodeMapItem::CNamedNodeMapItem(TPtr<CNode> node)
    : node_(std::move(node)), carved_(BlockArena::JustCarved(this)) {
    SetTypeCode(kType);
}

void* CNamedNodeMapItem::operator new(size_t size) { return BlockArena::New(size); }

void CNamedNodeMapItem::operator delete(void* p) { BlockArena::Abandon(p); }

// A destroying delete runs before the destructor, so the item's flag can still be read here and
// handed on with the item.
void CNamedNodeMapItem::operator delete(CNamedNodeMapItem* item, std::destroying_delete_t) {
    BlockArena::Destroy(item, item->carved_);
}

// The key goes on to the wrapped node; an item without a node matches nothing.
bool CNamedNodeMapItem::match(void* key) { return node_ && node_->match(key); }

// ---- CNamedNodeMap ----

CNamedNodeMap::CNamedNodeMap() : carved_(BlockArena::JustCarved(this)) { SetTypeCode(kType); }

void* CNamedNodeMap::operator new(size_t size) { return BlockArena::New(size); }

void CNamedNodeMap::operator delete(void* p) { BlockArena::Abandon(p); }

void CNamedNodeMap::operator delete(CNamedNodeMap* map, std::destroying_delete_t) {
    BlockArena::Destroy(map, map->carved_);
}

bool CNamedNodeMap::shared() const { return this == CNode::noAttributes({}); }

TPtr<CDOMException> CNamedNodeMap::GetError() {
    // Nothing is stored in the shared map: each call gets a new record, so one caller's changes
    // never reach another.
    if (shared()) return new CDOMException;
    if (!error_) error_ = new CDOMException;
    return error_;
}

void CNamedNodeMap::setError(uint32_t code, const char* message, uint32_t line) {
    TL_ASSERT(!shared());
    GetError()->Set(code, message, line);
}

CNamedNodeMap::CNamedNodeMap(CNode* ownerElement) : CNamedNodeMap() {
    ownerElement_ = ownerElement;
    // Fixes how list items are read: with an element they are the nodes themselves, without one
    // they are wrappers.
    direct_ = ownerElement != nullptr;
}

CNamedNodeMap::~CNamedNodeMap() { clearOwner(); }

void CNamedNodeMap::clearOwner() {
    // Without an owner there is nothing to clear (a map that lost its element comes here once
    // more from its destructor).
    if (!ownerElement_) return;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        CNode* node = NodeOf(item);
        // Only nodes that still name this element are cleared; an owner set to something else
        // stays.
        if (node->OwnerElementPtr() == ownerElement_) node->setOwnerElement(nullptr);
    }
    ownerElement_ = nullptr;
}

void CNamedNodeMap::forgetOwner() {
    clearOwner();
    // The element's own hold is gone already: a map nobody else holds goes next.
    if (direct_ && RefCount() > 1) wrapNodes();
}

// The handles in the vector keep the nodes alive between leaving the list and getting their
// wrappers. The flag changes while the list is empty, because NodeOf casts each item by it and
// would misread items of the other form.
void CNamedNodeMap::wrapNodes() {
    std::vector<TPtr<CNode>> nodes;
    nodes.reserve(size_t(Number()));
    releaseItems([&](TPtr<CItem> item) { nodes.emplace_back(static_cast<CNode*>(item.Ptr())); });
    direct_ = false;
    for (TPtr<CNode>& node : nodes) insertItem(new CNamedNodeMapItem(node), atTail);
    SetDirty(false, depthSelf);
}

TPtr<CNode> CNamedNodeMap::Item(uint32_t index) { return ItemPtr(index); }

CNode* CNamedNodeMap::ItemPtr(uint32_t index) {
    if (index >= Length()) return nullptr;
    // The list counts from one: with three nodes, index 2 asks for item 3, and index 3 was turned
    // away above.
    TPtr<CItem> item = CList::Item(int32_t(index + 1));
    return item ? NodeOf(item.Ptr()) : nullptr;
}

TPtr<CNode> CNamedNodeMap::GetNamedItem(const char* name) {
    clearError();
    if (!name || !FindFirst(const_cast<char*>(name))) return nullptr;
    return cursorNode();
}

// Walks from the head and stops at the first match, with the cursor on it for the caller.
bool CNamedNodeMap::findNS(const char* namespaceURI, const char* localName) {
    if (!GotoHead()) return false;
    do {
        CNode* node = cursorNode();
        if (equalText(node->NamespaceURIPtr(), namespaceURI) &&
            equalText(node->LocalNamePtr(), localName)) {
            return true;
        }
    } while (GotoNext());
    return false;
}

TPtr<CNode> CNamedNodeMap::GetNamedItemNS(const char* namespaceURI, const char* localName) {
    clearError();
    if (!findNS(namespaceURI, localName)) return nullptr;
    return cursorNode();
}

// Codes 4, 7, 3 and 10 in this order; false when the node may be set.
bool CNamedNodeMap::refuseSet(CNode* node) {
    if (ownerElement_ && node->OwnerDocumentPtr() != ownerElement_->OwnerDocumentPtr()) {
        setError(WRONG_DOCUMENT_ERR);
        return true;
    }
    if (readOnly_) {
        setError(NO_MODIFICATION_ALLOWED_ERR);
        return true;
    }
    if (ownerElement_ && node->NodeType() != ATTRIBUTE_NODE) {
        setError(HIERARCHY_REQUEST_ERR);
        return true;
    }
    // Only attributes are asked for an owner. One that already belongs to this map's element
    // passes, so it can be set again.
    CNode* owner = node->NodeType() == ATTRIBUTE_NODE ? node->OwnerElementPtr() : nullptr;
    if (owner && owner != ownerElement_) {
        setError(INUSE_ATTRIBUTE_ERR);
        return true;
    }
    return false;
}

// Takes the cursor item out; the node leaves the element.
TPtr<CNode> CNamedNodeMap::takeCursor() {
    // This handle is taken before the removal so that the node outlives its place in the list. The
    // element is told while the node still names it as owner; the owner is cleared after that.
    TPtr<CNode> node = cursorNode();
    Remove(atBefore, false);
    if (CElement* element = asElement(ownerElement_)) element->attributeLeft(node);
    if (node->OwnerElementPtr() == ownerElement_) node->setOwnerElement(nullptr);
    return node;
}

// With found true the cursor must stand on the item to replace. Null comes back both for a plain
// addition and for a refused id; only the error code tells them apart.
TPtr<CNode> CNamedNodeMap::setItem(CNode* node, bool found) {
    TL_ASSERT(!shared());
    CElement* element = asElement(ownerElement_);
    TPtr<CNode> replaced = found ? cursorNode() : nullptr;
    // An id value that another element holds is refused before anything changes. A node that
    // replaces none claims its id in the same step.
    if (element && !(found ? element->idAvailable(node) : element->claimId(node))) {
        setError(INUSE_ATTRIBUTE_ERR);
        return nullptr;
    }
    if (found) takeCursor();
    // Must follow takeCursor: when an attribute replaces itself, taking it out has just cleared
    // its owner.
    node->setOwnerElement(ownerElement_);
    insertItem(direct_ ? static_cast<CItem*>(node) : new CNamedNodeMapItem(node), atTail);
    // Only a replacement is announced here, once the old node has left; a new node went through
    // claimId above.
    if (element && found) element->attributeEntered(node);
    return replaced;
}

TPtr<CNode> CNamedNodeMap::setNew(CNode* node) {
    clearError();
    if (!node || refuseSet(node)) return nullptr;
    return setItem(node, false);
}

TPtr<CNode> CNamedNodeMap::SetNamedItem(TPtr<CNode> node) { return setNamedItem(node); }

TPtr<CNode> CNamedNodeMap::setNamedItem(CNode* node) {
    clearError();
    if (!node || refuseSet(node)) return nullptr;
    return setItem(node, FindFirst(const_cast<char*>(node->NodeNamePtr())));
}

TPtr<CNode> CNamedNodeMap::SetNamedItemNS(TPtr<CNode> node) {
    clearError();
    if (!node || refuseSet(node)) return nullptr;
    return setItem(node, findNS(node->NamespaceURIPtr(), node->LocalNamePtr()));
}

TPtr<CNode> CNamedNodeMap::RemoveNamedItem(const char* name) {
    clearError();
    // The search comes before the read-only test, so a missing name gives NOT_FOUND_ERR even on a
    // read-only map.
    if (!name || !FindFirst(const_cast<char*>(name))) {
        setError(NOT_FOUND_ERR);
        return nullptr;
    }
    if (readOnly_) {
        setError(NO_MODIFICATION_ALLOWED_ERR);
        return nullptr;
    }
    return takeCursor();
}

TPtr<CNode> CNamedNodeMap::RemoveNamedItemNS(const char* namespaceURI, const char* localName) {
    clearError();
    if (!findNS(namespaceURI, localName)) {
        setError(NOT_FOUND_ERR);
        return nullptr;
    }
    if (readOnly_) {
        setError(NO_MODIFICATION_ALLOWED_ERR);
        return nullptr;
    }
    return takeCursor();
}

// CNamedNodeMap: the attribute map of an element, found by name or by namespace URI and local
// name. Items keep insertion order; a set that replaces an item puts the new one last. The map
// keeps its own error record, cleared by every member.
//
// An element's map links its attribute nodes themselves (an attribute is never a tree child,
// nor in two elements' maps); a map made without an element, which may hold any node, wraps
// each in a CNamedNodeMapItem. Walks read a list item's node through NodeOf.
#pragma once
#include <cstdint>
#include <new>

#include "base/dom/node.h"

// One node of a map.
class CNamedNodeMapItem : public CItem {
    TL_TYPE(NamedNodeMapItem, CItem)
public:
    explicit CNamedNodeMapItem(TPtr<CNode> node);

    // Carved beside the nodes while a loader's arena is current (base/core/blockarena.h).
    static void* operator new(size_t size);
    static void operator delete(void* p);
    void operator delete(CNamedNodeMapItem* item, std::destroying_delete_t);

    TPtr<CNode> Node() const { return node_; }
    TPtr<CNode> GetNode() const { return Node(); }
    CNode* NodePtr() const { return node_.Ptr(); }
    // The key is a text: true when it equals the node name exactly.
    bool match(void* key) override;

private:
    TPtr<CNode> node_;
    bool carved_;
};

class CNamedNodeMap : public CList {
public:
    // The type test answers only for the map's own code and CAtom's, not for the list's.
    static constexpr int16_t kType = iNamedNodeMap;
    static constexpr const char* kTypeName = "NamedNodeMap";
    int16_t Ima() const override { return kType; }
    bool Isa(int16_t code) const override { return code == kType || CAtom::Isa(code); }
    std::string IAm() override { return "#type"; }

    CNamedNodeMap();
    // The element whose attributes the map holds.
    explicit CNamedNodeMap(CNode* ownerElement);
    // Its nodes no longer point at an owner element.
    ~CNamedNodeMap() override;

    // Carved beside the nodes while a loader's arena is current (base/core/blockarena.h).
    static void* operator new(size_t size);
    static void operator delete(void* p);
    void operator delete(CNamedNodeMap* map, std::destroying_delete_t);

    uint32_t Length() const { return uint32_t(Number()); }
    // The node of one of the map's list items.
    CNode* NodeOf(CItem* item) const {
        return direct_ ? static_cast<CNode*>(item)
                       : static_cast<CNamedNodeMapItem*>(item)->NodePtr();
    }
    // Zero-based; null when out of range.
    TPtr<CNode> Item(uint32_t index);
    CNode* ItemPtr(uint32_t index);
    TPtr<CNode> GetNamedItem(const char* name);
    // A node built without a namespace has no namespace URI: it matches only an empty or null
    // URI; its local name is its node name.
    TPtr<CNode> GetNamedItemNS(const char* namespaceURI, const char* localName);
    // Adds or replaces by name; the replaced node, or null. Codes WRONG_DOCUMENT_ERR,
    // NO_MODIFICATION_ALLOWED_ERR, INUSE_ATTRIBUTE_ERR (the attribute belongs to another
    // element, or it is an "id" whose value another element holds); an element's map takes
    // only attributes (HIERARCHY_REQUEST_ERR).
    TPtr<CNode> SetNamedItem(TPtr<CNode> node);
    TPtr<CNode> SetNamedItemNS(TPtr<CNode> node);
    // The removed node; NOT_FOUND_ERR or NO_MODIFICATION_ALLOWED_ERR and null otherwise. A node
    // that leaves the map no longer has an owner element.
    TPtr<CNode> RemoveNamedItem(const char* name);
    TPtr<CNode> RemoveNamedItemNS(const char* namespaceURI, const char* localName);

    CNode* OwnerElement() const { return ownerElement_; }
    bool ReadOnly() const { return readOnly_; }
    void ReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The record is made on first need: most maps never refuse anything. The shared empty map
    // of elements without attributes keeps none and answers a fresh, clear record.
    TPtr<CDOMException> GetError();
    // The recorded code, without making a record.
    uint32_t ErrorCode() const { return error_ ? error_->Code() : 0; }
    void clearError() {
        if (error_) error_->Clear();
    }
    // Changing the shared empty map is a programmer's error: an element changes its attributes
    // through a map of its own.
    void setError(uint32_t code, const char* message = nullptr, uint32_t line = 0);

private:
    friend class CNode;
    friend class CElement;
    // SetNamedItem without a handle of its own: the caller holds the node.
    TPtr<CNode> setNamedItem(CNode* node);
    // The same for a node whose name the map is known not to hold.
    TPtr<CNode> setNew(CNode* node);
    // The element is going away; a map that others still hold wraps its nodes from then on,
    // so that they are free to join other maps.
    void forgetOwner();
    void clearOwner();
    void wrapNodes();
    // The node at the cursor.
    CNode* cursorNode() { return NodeOf(Cur()); }
    // Whether this is the shared empty map, which nothing may change.
    bool shared() const;
    bool findNS(const char* namespaceURI, const char* localName);
    TPtr<CNode> setItem(CNode* node, bool found);
    bool refuseSet(CNode* node);
    TPtr<CNode> takeCursor();

    // The flags first, in the room the list leaves after its last field.
    bool readOnly_ = false;
    bool carved_;
    // Whether the list links the nodes themselves.
    bool direct_ = false;
    CNode* ownerElement_ = nullptr;
    TPtr<CDOMException> error_;
};

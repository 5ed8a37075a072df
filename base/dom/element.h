// CElement: an element with its attribute map. The owner document's id dictionary maps the
// value of each element's attribute named exactly "id" to the element; the attribute
// operations keep it consistent, and a value that another element already holds is refused.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/dom/node.h"

class CAttr;

// The attribute whose value an element's id takes.
constexpr const char* kIdAttribute = "id";

class CElement : public CNode {
    TL_TYPE(Element, CNode)
public:
    explicit CElement(const char* tagName);
    CElement(const char* namespaceURI, const char* qualifiedName);

    std::string TagName() const { return NodeName(); }

    // ---- reading ----
    // The empty text when there is no such attribute; nullopt when the attribute holds no
    // stored bytes.
    std::optional<std::string> GetAttribute(const char* name);
    std::optional<std::string> GetAttributeNS(const char* namespaceURI, const char* localName);
    // The stored value without a copy; null when absent or empty. Records nothing.
    const char* GetAttributePtr(const char* name) const;
    TPtr<CAttr> GetAttributeNode(const char* name);
    TPtr<CAttr> GetAttributeNodeNS(const char* namespaceURI, const char* localName);
    TPtr<CAttr> GetAttributeNodeByNdx(uint32_t index);
    bool HasAttribute(const char* name);
    bool HasAttributeNS(const char* namespaceURI, const char* localName);
    // Pre-order from this element itself; "*" matches every element.
    TPtr<CNodeList> GetElementsByTagName(const char* name);
    // Null for an empty namespace URI or local name.
    TPtr<CNodeList> GetElementsByTagNameNS(const char* namespaceURI, const char* localName);

    // ---- changing; each false (or null) on refusal ----
    // INVALID_CHARACTER_ERR for a name that the markup could not write here (a prefix that no
    // declaration in force binds, see CNode::plainNameRefusal), NO_MODIFICATION_ALLOWED_ERR;
    // for "id", INUSE_ATTRIBUTE_ERR when another element holds the value.
    virtual bool SetAttribute(const char* name, const char* value);
    // NOT_FOUND_ERR when absent, NO_MODIFICATION_ALLOWED_ERR.
    virtual bool RemoveAttribute(const char* name);
    // The attribute passed in; NOT_FOUND_ERR, WRONG_DOCUMENT_ERR, NO_MODIFICATION_ALLOWED_ERR,
    // INUSE_ATTRIBUTE_ERR (held by another element, or an id value another element holds).
    virtual TPtr<CAttr> SetAttributeNode(TPtr<CAttr> attr);
    virtual TPtr<CAttr> RemoveAttributeNode(TPtr<CAttr> attr);
    // Invalid characters, a name that is no qualified name and a read-only element set the
    // element's own error code; a qualified name malformed for its namespace, or in one the
    // markup keeps for itself, records NAMESPACE_ERR.
    virtual bool SetAttributeNS(const char* namespaceURI, const char* qualifiedName,
                                const char* value);
    virtual bool RemoveAttributeNS(const char* namespaceURI, const char* localName);
    // Not provided: NOT_SUPPORTED_ERR and null.
    virtual TPtr<CAttr> SetAttributeNodeNS(TPtr<CAttr> attr);
    // SetAttribute of "id"; the flag is not used.
    virtual bool SetIdAttribute(const char* value, bool isId);
    // Not provided: NOT_SUPPORTED_ERR and false.
    virtual bool SetIdAttributeNS(const char* namespaceURI, const char* localName, bool isId);
    virtual bool SetIdAttributeNode(TPtr<CAttr> attr, bool isId);

    TPtr<CNode> CloneNode(bool deep) override;
    // Node equality and, in addition, equal attributes (by name and value, in any order).
    bool Equals(TPtr<CNode> other, bool deep) override;

protected:
    void joinedDocument(CDocument* document) override;
    void leavingDocument(CDocument* document) override;

private:
    friend class CAttr;
    friend class CNamedNodeMap;
    // The id dictionary follows a change of this element's "id" value; false (nothing changed,
    // INUSE_ATTRIBUTE_ERR recorded) when another element holds the new value.
    bool changeId(const char* oldValue, const char* newValue);
    // The document whose dictionary holds this element's id; none while the element, replaced,
    // is out of the tree.
    CDocument* idDocument() const;
    // Whether another element of the document holds the value as its id.
    bool idHeldByOther(const char* value) const;
    // The map asks before it stores an attribute, and reports what entered and left it.
    bool idAvailable(CNode* attr) const;
    void attributeEntered(CNode* attr);
    // Both at once for an attribute that replaces none: its id, if it is one, enters the
    // dictionary unless another element holds it (false then, nothing changed).
    bool claimId(CNode* attr);
    void attributeLeft(CNode* attr);
    // The map's refusal, copied into the record that serves this element.
    bool mapRefused();
    void collect(CNodeList& list, const char* namespaceURI, const char* localName, bool ns);
    bool sameAttributes(CNode& other);
};

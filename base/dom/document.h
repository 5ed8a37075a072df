// CDocument: the root node of a DOM tree. It owns the DOM exception record, the structure
// rules and the id dictionary that serve its nodes, and creates every other node kind; each
// new node belongs to the document that made it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/dom/attr.h"
#include "base/dom/chardata.h"
#include "base/dom/domimpl.h"
#include "base/dom/element.h"
#include "base/dom/iddict.h"
#include "base/dom/node.h"
#include "base/dom/nodelist.h"
#include "base/dom/othernodes.h"

class CDocument : public CNode {
    TL_TYPE(Document, CNode)
public:
    CDocument();
    ~CDocument() override;

    // ---- accessors ----
    TPtr<CDocumentType> DocType() const;
    // Made on first call, without a namespace list.
    TPtr<CDOMImplementation> Implementation();
    // The document's element child; null when it has none.
    TPtr<CElement> DocumentElement() const;
    CElement* DocumentElementPtr() const { return documentElement_; }
    TPtr<CidDict> GetIdDict() const { return idDict_; }
    TPtr<CElement> GetElementById(const char* id);
    bool PreserveWhiteSpace() const { return preserveWhiteSpace_; }
    void PreserveWhiteSpace(bool preserve) { preserveWhiteSpace_ = preserve; }
    // While true, DispatchEvent delivers nothing.
    bool Loading() const { return loading_; }
    bool TestRelation(uint16_t parent, uint16_t child) const;
    bool SetRelation(uint16_t parent, uint16_t child);
    // The document element's, or null without one.
    TPtr<CNodeList> GetElementsByTagName(const char* name);
    // The document element's, or an empty list without one.
    TPtr<CNodeList> GetElementsByTagNameNS(const char* namespaceURI, const char* localName);

    // ---- creation: each clears the exception first ----
    // A name with a byte outside the name set sets the document's own error code
    // (INVALID_CHARACTER_ERR) and gives null.
    virtual TPtr<CElement> CreateElement(const char* tagName);
    // As CreateElement, and NAMESPACE_ERR in the exception for a malformed qualified name.
    virtual TPtr<CElement> CreateElementNS(const char* namespaceURI, const char* qualifiedName);
    TPtr<CDocumentFragment> CreateDocumentFragment();
    TPtr<CText> CreateTextNode(const char* data);
    TPtr<CComment> CreateComment(const char* data);
    TPtr<CCDATASection> CreateCDATASection(const char* data);
    TPtr<CProcessingInstruction> CreateProcessingInstruction(const char* target, const char* data);
    TPtr<CAttr> CreateAttribute(const char* name);
    TPtr<CAttr> CreateAttributeNS(const char* namespaceURI, const char* qualifiedName);
    TPtr<CEntityReference> CreateEntityReference(const char* name);
    // Node types 1, 2, 3, 4, 5, 7, 8 and 11; any other type creates nothing and records
    // NOT_SUPPORTED_ERR.
    TPtr<CNode> CreateNode(uint16_t type, const char* name, const char* namespaceURI);
    // An event by its interface name, without regard to case; null for an unknown name.
    TPtr<CAtom> CreateEventA(const char* interfaceName);

protected:
    // Set by the loader around a parse.
    void setLoading(bool loading) { loading_ = loading; }
    // The implementation and document type that CDOMImplementation::CreateDocument records.
    void setImplementation(TPtr<CDOMImplementation> implementation);
    void setDocType(TPtr<CNode> docType) { docType_ = docType; }

private:
    friend class CNode;
    friend class CDOMImplementation;
    // Keeps the document element an element child of the document.
    void childLinked(CNode* child);
    void childUnlinked(CNode* child);
    // Gives a new node this document; a null node stays null.
    template <class T>
    TPtr<T> adopt(T* node);
    // A refusal in the document's own error code, or in the DOM exception.
    std::nullptr_t refuseOwn(uint32_t code);
    std::nullptr_t refuseDom(uint32_t code);

    TPtr<CdomRelations> relations_;
    TPtr<CNode> docType_;
    TPtr<CDOMImplementation> implementation_;
    TPtr<CidDict> idDict_;
    CElement* documentElement_ = nullptr;
    bool preserveWhiteSpace_ = false;
    bool loading_ = false;
};

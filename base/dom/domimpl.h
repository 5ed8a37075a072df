// CDOMImplementation: answers feature questions and makes documents and document types. It
// keeps its own error record; no member clears it, so a code stays until clearError() or the
// next failure.
#pragma once

#include "base/dom/namespace.h"
#include "base/dom/node.h"

class CDocument;
class CDocumentType;

class CDOMImplementation : public CAtom {
    TL_TYPE(DOMImplementation, CAtom)
public:
    CDOMImplementation();
    explicit CDOMImplementation(TPtr<CNamespace> namespaces);

    TPtr<CNamespace> Namespaces() const { return namespaces_; }
    void SetNamespace(TPtr<CNamespace> namespaces) { namespaces_ = namespaces; }
    TPtr<CNamespace> GetNamespace() const { return Namespaces(); }
    // Feature and version are trimmed and compared in upper case. False for a text of 128
    // bytes or more.
    bool HasFeature(const char* feature, const char* version);
    // INVALID_CHARACTER_ERR or NAMESPACE_ERR and null for a bad name.
    TPtr<CDocumentType> CreateDocumentType(const char* qualifiedName, const char* publicId,
                                           const char* systemId);
    // A document recording this implementation and the document type; with a namespace URI
    // and a qualified name it gets its document element.
    virtual TPtr<CDocument> CreateDocument(const char* namespaceURI, const char* qualifiedName,
                                           TPtr<CDocumentType> docType);

    TPtr<CDOMException> GetError() const { return error_; }
    void clearError() { error_->Clear(); }
    void setError(uint32_t code, const char* message = nullptr, uint32_t line = 0) {
        error_->Set(code, message, line);
    }

private:
    TPtr<CNamespace> namespaces_;
    TPtr<CDOMException> error_;
};

/*
 * Answers DOM feature queries and builds document types and documents from names that are checked
 * first. A refused name leaves a code in the error record this object owns and gives the caller
 * null. A new document gets this implementation and its document type before its root element is
 * made and appended.
 */
#include "base/dom/domimpl.h"

#include <cstring>

#include "base/core/strings.h"
#include "base/dom/document.h"
#include "base/dom/element.h"
#include "base/dom/namespace.h"
#include "base/dom/othernodes.h"

namespace {

// The text trimmed and in upper case; false when it does not fit a name buffer.
bool normalised(const char* text, char (&buffer)[sizeName]) {
    // The length is tested before trimming, so blanks count towards the limit. Null is treated as
    // empty text, and the n + 1 bytes copied include the terminator, which is why n may be at most
    // sizeName - 1.
    const size_t n = text ? std::strlen(text) : 0;
    if (n >= sizeName) return false;
    std::memcpy(buffer, text ? text : "", n + 1);
    Trim(buffer, weBoth);
    CapStr(buffer);
    return true;
}

bool oneOf(const char* feature, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (std::strcmp(feature, name) == 0) return true;
    }
    return false;
}

}  // namespace

CDOMImplementation::CDOMImplementation() : error_(new CDOMException) { SetTypeCode(kType); }

// Delegates to the default constructor so that the error record exists here too; setError() and
// clearError() use it without a null test.
CDOMImplementation::CDOMImplementation(TPtr<CNamespace> namespaces) : CDOMImplementation() {
    namespaces_ = namespaces;
}

bool CDOMImplementation::HasFeature(const char* feature, const char* version) {
    char f[sizeName];
    char v[sizeName];
    if (!normalised(feature, f) || !normalised(version, v)) return false;
    // The first character alone picks the list: " 2.0 " is trimmed to "2.0" and takes case '2',
    // where "Events" matches as "EVENTS".
    switch (v[0]) {
        case '1': return oneOf(f, {"XML"});
        case '2': return oneOf(f, {"CORE", "EVENTS", "UIEVENTS", "MOUSEEVENTS"});
        case '3': return oneOf(f, {"MUTATIONEVENTS", "MUTATIONNAMEEVENTS"});
        default: return true;
    }
}

TPtr<CDocumentType> CDOMImplementation::CreateDocumentType(const char* qualifiedName, const char*,
                                                           const char*) {
    if (CNode::invalidChar(qualifiedName)) {
        setError(INVALID_CHARACTER_ERR);
        return nullptr;
    }
    const char* colon = StrEmpty(qualifiedName) ? nullptr : std::strchr(qualifiedName, ':');
    // At most one colon may separate prefix and local name: "a:b" passes, while "a:b:c" has a
    // second colon after the first and is refused.
    if (StrEmpty(qualifiedName) || (colon && std::strchr(colon + 1, ':'))) {
        setError(NAMESPACE_ERR);
        return nullptr;
    }
    return new CDocumentType(qualifiedName);
}

TPtr<CDocument> CDOMImplementation::CreateDocument(const char* namespaceURI,
                                                   const char* qualifiedName,
                                                   TPtr<CDocumentType> docType) {
    TPtr<CDocument> document = new CDocument;
    document->setImplementation(this);
    document->setDocType(docType.Ptr());
    // Without both names the document is returned as it stands, with no root element and no error.
    if (StrEmpty(namespaceURI) || StrEmpty(qualifiedName)) return document;
    if (CNode::invalidChar(qualifiedName)) {
        setError(INVALID_CHARACTER_ERR);
        return nullptr;
    }
    if (CNode::malformedQName(namespaceURI, qualifiedName)) {
        setError(NAMESPACE_ERR);
        return nullptr;
    }
    if (TPtr<CElement> element = document->CreateElementNS(namespaceURI, qualifiedName)) {
        document->AppendChild(element.Ptr());
    }
    return document;
}

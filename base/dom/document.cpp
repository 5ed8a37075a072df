/*
 * Builds nodes and binds them to a document, and keeps the document's quick ways to its element
 * and ids. A creation call clears the old error, judges the name where the node has one given by
 * the caller, constructs the node, and passes it through adopt, which takes the first hold and
 * sets the owner. Refusals leave by two roads, the document's own error code or the DOM exception,
 * so a caller that gets null may need to look at both. Nodes hold a shared owner link rather than
 * the document itself, and the destructor cuts that link. The loading flag changes how adopt
 * counts holds on the link.
 */
#include "base/dom/document.h"

#include <cstring>

#include "base/core/blockarena.h"
#include "base/core/strings.h"
#include "base/dom/attr.h"
#include "base/dom/chardata.h"
#include "base/dom/domimpl.h"
#include "base/dom/domtables.h"
#include "base/dom/element.h"
#include "base/dom/events.h"
#include "base/dom/iddict.h"
#include "base/dom/nodelist.h"
#include "base/dom/othernodes.h"
#include "base/dom/xmlname.h"

namespace {

constexpr int16_t kIdBuckets = 64;

// Splits a qualified name into prefix and local name on the node, as the namespace-aware
// creation operations do.
void splitQName(CNode& node, const char* namespaceURI, const char* qualifiedName) {
    node.SetNamespaceURI(namespaceURI);
    // The first colon splits: "a:b" gives prefix "a" and local name "b", while "b" sets a local
    // name alone. A colon in first place is no separator, so the whole text becomes the local
    // name. An empty name sets neither part. The name must not be null, since strchr reads it.
    const char* colon = std::strchr(qualifiedName, ':');
    if (colon && colon > qualifiedName) {
        node.SetPrefix(std::string(qualifiedName, size_t(colon - qualifiedName)).c_str());
        node.SetLocalName(colon + 1);
    } else if (*qualifiedName) {
        node.SetLocalName(qualifiedName);
    }
}

}  // namespace

CDocument::CDocument() : CNode("#document", static_cast<const char*>(nullptr), DOCUMENT_NODE) {
    SetTypeCode(kType);
    // Nodes share this link instead of holding the document, so a node that is still held does not
    // keep the document alive.
    owner_ = new COwnerLink(this);
    relations_ = new CdomRelations;
    // The dictionary's buckets grow with its ids: a document with few ids keeps few.
    idDict_ = new CidDict(kIdBuckets);
    ownRecord();
}

CDocument::~CDocument() {
    // Nodes that outlive the document find no document from now on.
    dropLinkHoldsAhead();
    // The holds taken ahead go back before this, while owner_ is still in use for them.
    owner_->Forget();
    documentElement_ = nullptr;
    // Nodes carved from it stay: each block goes with its last node.
    delete attributeArena_.load(std::memory_order_acquire);
}

// Threads may race here without a lock. The one whose exchange succeeds publishes its arena; a
// loser finds the winner's pointer written into current by the failed exchange, deletes its own
// arena and returns the winner's. The acquire load pairs with the release half of the exchange, so
// a reader sees a fully built arena.
SharedArena& CDocument::attributeArena() {
    SharedArena* current = attributeArena_.load(std::memory_order_acquire);
    if (current) return *current;
    auto* fresh = new SharedArena;
    if (attributeArena_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) {
        return *fresh;
    }
    delete fresh;
    return *current;
}

// ---- accessors ----

TPtr<CDocumentType> CDocument::DocType() const { return tlCast<CDocumentType>(docType_); }

TPtr<CDOMImplementation> CDocument::Implementation() {
    if (!implementation_) implementation_ = new CDOMImplementation;
    return implementation_;
}

void CDocument::setImplementation(TPtr<CDOMImplementation> implementation) {
    implementation_ = implementation;
}

void CDocument::Implementation(TPtr<CDOMImplementation> implementation) {
    setImplementation(implementation);
}

TPtr<CElement> CDocument::DocumentElement() const { return documentElement_; }

TPtr<CElement> CDocument::GetElementById(const char* id) { return idDict_->GetElementById(id); }

bool CDocument::TestRelation(uint16_t parent, uint16_t child) const {
    return relations_->TestRelation(parent, child);
}

bool CDocument::SetRelation(uint16_t parent, uint16_t child) {
    return relations_->SetRelation(parent, child);
}

TPtr<CNodeList> CDocument::GetElementsByTagName(const char* name) {
    return documentElement_ ? documentElement_->GetElementsByTagName(name) : nullptr;
}

TPtr<CNodeList> CDocument::GetElementsByTagNameNS(const char* namespaceURI, const char* localName) {
    if (!documentElement_) return new CNodeList;
    return documentElement_->GetElementsByTagNameNS(namespaceURI, localName);
}

// The first element linked stays the document element: another one linked later, even in front of
// it, does not replace it.
void CDocument::childLinked(CNode* child) {
    if (!documentElement_ && child->NodeType() == ELEMENT_NODE) {
        documentElement_ = static_cast<CElement*>(child);
    }
}

// Must run once the child is out of the list, or the scan could pick the same child again. With a
// comment, element a and element b as children, removing a makes b the document element; removing
// b changes nothing.
void CDocument::childUnlinked(CNode* child) {
    if (child != documentElement_) return;
    documentElement_ = nullptr;
    for (CNode* c = FirstChildPtr(); c; c = c->NextSiblingPtr()) {
        if (c->NodeType() == ELEMENT_NODE) {
            documentElement_ = static_cast<CElement*>(c);
            return;
        }
    }
}

// ---- creation ----

std::nullptr_t CDocument::refuseOwn(uint32_t code) {
    SetError(code);
    return nullptr;
}

std::nullptr_t CDocument::refuseDom(uint32_t code) {
    setError(code);
    return nullptr;
}

// The node is new: nothing else can count it yet, and its first hold takes no locked step. A
// load hands each node one of the holds on the owner link that it took ahead.
template <class T>
TPtr<T> CDocument::adopt(T* node) {
    TPtr<T> handle;
    if (!node) return handle;
    // The uncounted first hold is tried first, with RegRef as the fallback; either way one hold
    // exists, and the handle takes it over without adding another.
    if (!node->AddHoldsAlone(0, 1)) node->RegRef();
    handle.Adopt(node);
    if (!loading_) {
        node->owner_ = owner_;
        return handle;
    }
    // The first node of a load takes 256 holds in one step and uses one, leaving 255; the 257th
    // node takes the next batch. A load of 10 nodes gives 246 back at its end.
    if (linkHoldsAhead_ == 0) {
        owner_->AddHolds(kLinkHoldsAhead);
        linkHoldsAhead_ = kLinkHoldsAhead;
    }
    --linkHoldsAhead_;
    // Adopt takes over a hold already counted, so it must go with exactly one decrement. A plain
    // assignment here would count the link a second time, and the link would outlive its users.
    node->owner_.Adopt(owner_.Ptr());
    return handle;
}

void CDocument::dropLinkHoldsAhead() {
    if (linkHoldsAhead_ > 0) owner_->DropHolds(linkHoldsAhead_);
    // Zeroing the count makes a second call harmless, as when the end of a load and then the
    // destructor both come here.
    linkHoldsAhead_ = 0;
}

TPtr<CElement> CDocument::CreateElement(const char* tagName) {
    clearError();
    // The namespace-aware form has judged the name already (its prefix comes with a
    // namespace), and so has the loader for a name it met before; any other name that a
    // derived document makes an element of on its way is judged here.
    const bool judged = tagName && tagName == judgedName_;
    const uint32_t refusal = judged ? 0 : plainNameRefusal(tagName, false, nullptr, this);
    if (refusal) return refuseOwn(refusal);
    return adopt(new CElement(tagName));
}

bool CDocument::refuseNamespaced(const char* namespaceURI, const char* qualifiedName,
                                 bool attribute) {
    // The order decides the code: a name with a bad character gives INVALID_CHARACTER_ERR even
    // when it is malformed as well. NAMESPACE_ERR goes to the exception whichever check yields it.
    const uint32_t code = invalidChar(qualifiedName) ? INVALID_CHARACTER_ERR
                          : malformedQName(namespaceURI, qualifiedName)
                              ? NAMESPACE_ERR
                              : namespacedNameRefusal(namespaceURI, qualifiedName, attribute);
    // A malformed name goes to the exception, one the markup cannot hold to the own code.
    if (code == NAMESPACE_ERR) {
        refuseDom(code);
    } else if (code) {
        refuseOwn(code);
    }
    return code != 0;
}

TPtr<CElement> CDocument::CreateElementNS(const char* namespaceURI, const char* qualifiedName) {
    clearError();
    if (refuseNamespaced(namespaceURI, qualifiedName, false)) return nullptr;
    // CreateElement is virtual, so a derived document can still choose the element made here. The
    // mark covers just this call: left set, it would let a later name at the same address go
    // unjudged.
    judgedName_ = qualifiedName;
    TPtr<CElement> element = CreateElement(qualifiedName);
    judgedName_ = nullptr;
    if (element) splitQName(*element, namespaceURI, qualifiedName);
    return element;
}

TPtr<CDocumentFragment> CDocument::CreateDocumentFragment() {
    clearError();
    return adopt(new CDocumentFragment);
}

TPtr<CText> CDocument::CreateTextNode(const char* data) {
    clearError();
    return adopt(new CText(data));
}

// The parser hands over no NUL, and the load clears the exception record at its end.
TPtr<CText> CDocument::loadedText(std::string_view data) { return adopt(new CText(data)); }

TPtr<CComment> CDocument::CreateComment(const char* data) {
    clearError();
    return adopt(new CComment(data));
}

TPtr<CCDATASection> CDocument::CreateCDATASection(const char* data) {
    clearError();
    return adopt(new CCDATASection(data));
}

TPtr<CProcessingInstruction> CDocument::CreateProcessingInstruction(const char* target,
                                                                    const char* data) {
    clearError();
    // A null target is judged as empty text.
    if (!xmlname::Target(target ? target : "")) return refuseOwn(INVALID_CHARACTER_ERR);
    return adopt(new CProcessingInstruction(target, data));
}

TPtr<CAttr> CDocument::CreateAttribute(const char* name) {
    clearError();
    if (const uint32_t refusal = plainNameRefusal(name, true, nullptr, this)) {
        return refuseOwn(refusal);
    }
    return adopt(new CAttr(name, ""));
}

TPtr<CAttr> CDocument::CreateAttributeNS(const char* namespaceURI, const char* qualifiedName) {
    clearError();
    if (refuseNamespaced(namespaceURI, qualifiedName, true)) return nullptr;
    TPtr<CAttr> attr = adopt(new CAttr(qualifiedName, ""));
    splitQName(*attr, namespaceURI, qualifiedName);
    return attr;
}

TPtr<CEntityReference> CDocument::CreateEntityReference(const char* name) {
    clearError();
    // Only the characters are judged; a prefix is not looked up as it is for elements.
    if (invalidChar(name)) return refuseOwn(INVALID_CHARACTER_ERR);
    return adopt(new CEntityReference(name));
}

TPtr<CNode> CDocument::CreateNode(uint16_t type, const char* name, const char* namespaceURI) {
    // Having an implementation selects the namespace-aware forms; without one, namespaceURI is
    // ignored. Implementation() makes one on first call, so merely asking for it changes what
    // later calls here do.
    const bool plain = !implementation_;
    switch (type) {
        case ELEMENT_NODE:
            return plain ? TPtr<CNode>(CreateElement(name))
                         : TPtr<CNode>(CreateElementNS(namespaceURI, name));
        case ATTRIBUTE_NODE:
            return plain ? TPtr<CNode>(CreateAttribute(name))
                         : TPtr<CNode>(CreateAttributeNS(namespaceURI, name));
        case TEXT_NODE: return CreateTextNode("");
        case CDATA_SECTION_NODE: return CreateCDATASection("");
        case ENTITY_REFERENCE_NODE: return CreateEntityReference(name);
        case PROCESSING_INSTRUCTION_NODE: return CreateProcessingInstruction(name, "");
        case COMMENT_NODE: return CreateComment("");
        case DOCUMENT_FRAGMENT_NODE: return CreateDocumentFragment();
        default:
            // The other cases leave the clearing to the creator they call; no creator runs here.
            clearError();
            setError(NOT_SUPPORTED_ERR);
            return nullptr;
    }
}

// Being static, it has no document to adopt the event into and no error record to write, so null
// is the only sign of failure.
TPtr<CAtom> CDocument::CreateEventA(const char* interfaceName) {
    if (!interfaceName) return nullptr;
    if (EqualNoCase(interfaceName, "UIEvent")) return new CUIEvent;
    if (EqualNoCase(interfaceName, "MouseEvent")) return new CMouseEvent;
    if (EqualNoCase(interfaceName, "KeyboardEvent")) return new CKeyboardEvent;
    if (EqualNoCase(interfaceName, "TextEvent")) return new CTextEvent;
    if (EqualNoCase(interfaceName, "MutationEvent")) return new CMutationEvent;
    if (EqualNoCase(interfaceName, "MutationNameEvent")) return new CMutationNameEvent;
    if (EqualNoCase(interfaceName, "CustomEvent")) return new CCustomEvent;
    return nullptr;
}

// ---- not provided ----

TPtr<CEntity> CDocument::CreateEntity() {
    clearError();
    return refuseDom(NOT_SUPPORTED_ERR);
}

TPtr<CNode> CDocument::ImportNode(TPtr<CNode>, bool) {
    clearError();
    return refuseDom(NOT_SUPPORTED_ERR);
}

TPtr<CNode> CDocument::AdoptNode(TPtr<CNode>) {
    clearError();
    return refuseDom(NOT_SUPPORTED_ERR);
}

void CDocument::NormalizeDocument() {
    clearError();
    // There is no result to return, so the exception is the only sign of the refusal.
    refuseDom(NOT_SUPPORTED_ERR);
}

TPtr<CNode> CDocument::RenameNode(TPtr<CNode>, const char*, const char*) {
    clearError();
    return refuseDom(NOT_SUPPORTED_ERR);
}

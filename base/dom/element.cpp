/*
 * Implements elements: attribute access by name, namespace or node, tag name searches, id
 * registration, cloning and comparison. Adding or removing an attribute follows one pattern: clear
 * the error record, test the arguments and the read-only state, let the attribute map make the
 * change, then read the map's error code. Where a modification event is sent for it, that happens
 * only after the map has accepted the change. The id methods keep the document's id dictionary in
 * step with the id attribute.
 */
#include "base/dom/element.h"

#include <cstring>

#include "base/core/strings.h"
#include "base/dom/attr.h"
#include "base/dom/document.h"
#include "base/dom/domtables.h"
#include "base/dom/events.h"
#include "base/dom/iddict.h"
#include "base/dom/namednodemap.h"
#include "base/dom/nodelist.h"

namespace {

bool isId(const CNode* attr) { return std::strcmp(attr->NodeNamePtr(), kIdAttribute) == 0; }

// The Isa test comes before the cast because the map hands out plain nodes; null or another kind
// of node gives null.
TPtr<CAttr> asAttr(CNode* node) {
    return node && node->Isa(iAttr) ? TPtr<CAttr>(static_cast<CAttr*>(node)) : nullptr;
}

bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// "*" matches any text, null included; otherwise null counts as empty. The pattern itself must not
// be null, and the public searches test it first.
bool matches(const char* pattern, const char* text) {
    return std::strcmp(pattern, "*") == 0 || sameText(pattern, text);
}

// The next element after node in pre-order below top, entering elements only.
CNode* nextElement(CNode* node, const CNode* top) {
    // Down first, then sideways, then up. Stopping at top before looking at its siblings keeps the
    // walk inside the subtree, so a top without element children ends it at once.
    for (CNode* c = node->FirstChildPtr(); c; c = c->NextSiblingPtr()) {
        if (c->NodeType() == ELEMENT_NODE) return c;
    }
    for (; node && node != top; node = node->ParentPtr()) {
        for (CNode* s = node->NextSiblingPtr(); s; s = s->NextSiblingPtr()) {
            if (s->NodeType() == ELEMENT_NODE) return s;
        }
    }
    return nullptr;
}

}  // namespace

CElement::CElement(const char* tagName)
    : CNode(tagName, static_cast<const char*>(nullptr), ELEMENT_NODE) {
    SetTypeCode(kType);
}

CElement::CElement(const char* namespaceURI, const char* qualifiedName)
    : CNode(namespaceURI, qualifiedName, nullptr, ELEMENT_NODE) {
    SetTypeCode(kType);
}

// ---- the id dictionary ----

CDocument* CElement::idDocument() const { return idsReleased() ? nullptr : OwnerDocumentPtr(); }

bool CElement::idHeldByOther(const char* value) const {
    CDocument* document = idDocument();
    if (!document || StrEmpty(value)) return false;
    TPtr<CElement> holder = document->IdDictPtr()->GetElementById(value);
    // An element that holds the id itself is no conflict, so setting an id again to its present
    // value is allowed.
    return holder && holder.Ptr() != this;
}

bool CElement::idAvailable(CNode* attr) const {
    return !isId(attr) || !idHeldByOther(attr->NodeValuePtr());
}

void CElement::attributeEntered(CNode* attr) {
    CDocument* document = idDocument();
    if (document && isId(attr)) document->IdDictPtr()->InsertId(attr->NodeValuePtr(), this);
}

void CElement::attributeLeft(CNode* attr) {
    CDocument* document = idDocument();
    if (document && isId(attr)) document->IdDictPtr()->RemoveIdOf(attr->NodeValuePtr(), this);
}

// True when there is nothing to claim (no document, another attribute, an empty value) or when
// this element ends up as the holder. A failed insert alone is not a refusal, since the id may
// already be registered for this element.
bool CElement::claimId(CNode* attr) {
    CDocument* document = idDocument();
    const char* value = attr->NodeValuePtr();
    if (!document || !isId(attr) || StrEmpty(value)) return true;
    CidDict* ids = document->IdDictPtr();
    return ids->InsertId(value, this) || ids->GetElementById(value).Ptr() == this;
}

bool CElement::changeId(const char* oldValue, const char* newValue) {
    CDocument* document = idDocument();
    if (!document) return true;
    // The test precedes the removal so that a refused change keeps the old id: going from "a" to a
    // "b" held elsewhere returns false with "a" still registered.
    if (idHeldByOther(newValue)) {
        setError(INUSE_ATTRIBUTE_ERR);
        return false;
    }
    document->IdDictPtr()->RemoveIdOf(oldValue, this);
    document->IdDictPtr()->InsertId(newValue, this);
    return true;
}

void CElement::joinedDocument(CDocument* document) {
    // An id that another element of the document holds stays with that element; this one
    // takes it over when that element gives it up.
    if (const char* id = GetAttributePtr(kIdAttribute)) document->IdDictPtr()->JoinId(id, this);
}

// Works on the document passed in, not on idDocument(), so neither the owner pointer nor the
// released state plays a part here.
void CElement::leavingDocument(CDocument* document) {
    if (const char* id = GetAttributePtr(kIdAttribute)) document->IdDictPtr()->RemoveIdOf(id, this);
}

// The map reports a refusal through its own error code, so callers ask right after a map change,
// and the code is copied to this element's record. The map must exist by then.
bool CElement::mapRefused() {
    const uint32_t code = AttributesPtr()->ErrorCode();
    if (code) setError(code);
    return code != 0;
}

// ---- reading ----

// Walks the map without its cursor, so that threads reading one document share nothing they
// write.
const char* CElement::GetAttributePtr(const char* name) const {
    if (!name) return nullptr;
    // Loaded attributes are read as they are, without making their nodes.
    if (const LoadedAttributes* loaded = loadedAttributes()) {
        for (const LoadedAttribute& pair : *loaded) {
            // An empty loaded value reads as null, the same answer as for a missing attribute. The
            // text is returned without a copy.
            if (std::strcmp(pair.name, name) == 0) return *pair.value ? pair.value : nullptr;
        }
        return nullptr;
    }
    const CNamedNodeMap* map = AttributesPtr();
    if (!map) return nullptr;
    for (CItem* item = map->HeadRaw(); item; item = item->NextRaw()) {
        if (item->match(const_cast<char*>(name))) return map->NodeOf(item)->NodeValuePtr();
    }
    return nullptr;
}

// A missing attribute gives empty text rather than an empty optional.
std::optional<std::string> CElement::GetAttribute(const char* name) {
    TPtr<CAttr> attr = GetAttributeNode(name);
    return attr ? attr->Value() : std::string();
}

std::optional<std::string> CElement::GetAttributeNS(const char* namespaceURI,
                                                    const char* localName) {
    TPtr<CAttr> attr = GetAttributeNodeNS(namespaceURI, localName);
    return attr ? attr->Value() : std::string();
}

TPtr<CAttr> CElement::GetAttributeNode(const char* name) {
    // Because a lookup clears the record, callers in this class must look an attribute up before
    // they record an error; a later lookup would wipe it.
    clearError();
    return AttributesPtr() ? asAttr(AttributesPtr()->GetNamedItem(name)) : nullptr;
}

TPtr<CAttr> CElement::GetAttributeNodeNS(const char* namespaceURI, const char* localName) {
    clearError();
    return AttributesPtr() ? asAttr(AttributesPtr()->GetNamedItemNS(namespaceURI, localName))
                           : nullptr;
}

TPtr<CAttr> CElement::GetAttributeNodeByNdx(uint32_t index) {
    clearError();
    return AttributesPtr() ? asAttr(AttributesPtr()->ItemPtr(index)) : nullptr;
}

bool CElement::HasAttribute(const char* name) {
    TPtr<CAttr> attr = GetAttributeNode(name);
    return attr && (attr->Specified() || attr->NodeValuePtr());
}

bool CElement::HasAttributeNS(const char* namespaceURI, const char* localName) {
    return GetAttributeNodeNS(namespaceURI, localName);
}

void CElement::collect(CNodeList& list, const char* namespaceURI, const char* localName, bool ns) {
    // Starts at this element, so it is listed itself when it matches. The hits follow in document
    // order.
    for (CNode* node = this; node; node = nextElement(node, this)) {
        const bool hit = ns ? matches(namespaceURI, node->NamespaceURIPtr()) &&
                                  matches(localName, node->LocalNamePtr())
                            : matches(localName, node->NodeNamePtr());
        if (hit) list.Append(node);
    }
}

TPtr<CNodeList> CElement::GetElementsByTagName(const char* name) {
    clearError();
    TPtr<CNodeList> list = new CNodeList;
    // A null name gives an empty list; the namespace form below answers missing arguments with
    // null instead.
    if (name) collect(*list, nullptr, name, false);
    return list;
}

TPtr<CNodeList> CElement::GetElementsByTagNameNS(const char* namespaceURI, const char* localName) {
    clearError();
    if (StrEmpty(namespaceURI) || StrEmpty(localName)) return nullptr;
    TPtr<CNodeList> list = new CNodeList;
    collect(*list, namespaceURI, localName, true);
    return list;
}

// ---- changing ----

bool CElement::SetAttribute(const char* name, const char* value) {
    clearError();
    if (const uint32_t refusal = plainNameRefusal(name, true, this, OwnerDocumentPtr())) {
        return fail(refusal);
    }
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    TPtr<CAttr> attr = GetAttributeNode(name);
    // A present attribute takes the value with its own modification event.
    if (attr) return attr->Value(value);
    attr = new CAttr(name, value);
    // The attribute has its owner document before it enters the map, and the event waits until the
    // map has accepted it.
    attr->setOwnerDocument(OwnerDocumentPtr());
    ownAttributes()->setNew(attr.Ptr());
    if (mapRefused()) return false;
    if (Heard()) DispatchEvent(attr->initAttrModifiedEvent(attrAddition, value));
    return true;
}

bool CElement::RemoveAttribute(const char* name) {
    clearError();
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    TPtr<CAttr> attr = GetAttributeNode(name);
    if (!attr) return fail(NOT_FOUND_ERR);
    // Made while the attribute is still in the map, but sent only after the map has let it go.
    TPtr<CAtom> event = Heard() ? attr->initAttrModifiedEvent(attrRemoval, "") : nullptr;
    AttributesPtr()->RemoveNamedItem(name);
    if (mapRefused()) return false;
    if (event) DispatchEvent(event);
    return true;
}

TPtr<CAttr> CElement::SetAttributeNode(TPtr<CAttr> attr) {
    clearError();
    if (!attr || attr->NodeType() != ATTRIBUTE_NODE) return refuse(NOT_FOUND_ERR);
    if (attr->OwnerDocumentPtr() != OwnerDocumentPtr()) return refuse(WRONG_DOCUMENT_ERR);
    if (ReadOnly()) return refuse(NO_MODIFICATION_ALLOWED_ERR);
    // A parent marks an attribute that is already placed, so it is refused even when that parent
    // is this element.
    if (attr->ParentPtr()) return refuse(INUSE_ATTRIBUTE_ERR);
    ownAttributes()->SetNamedItem(attr.Ptr());
    if (mapRefused()) return nullptr;
    if (Heard()) {
        DispatchEvent(attr->initAttrModifiedEvent(attrAddition, attr->NodeValuePtr()));
    }
    return attr;
}

TPtr<CAttr> CElement::RemoveAttributeNode(TPtr<CAttr> attr) {
    clearError();
    if (ReadOnly()) return refuse(NO_MODIFICATION_ALLOWED_ERR);
    if (!attr || attr->NodeType() != ATTRIBUTE_NODE) return refuse(NOT_FOUND_ERR);
    // Only the attribute itself is removed, not another of the same name.
    if (GetAttributeNode(attr->NodeNamePtr()) != attr) return refuse(NOT_FOUND_ERR);
    TPtr<CAtom> event = Heard() ? attr->initAttrModifiedEvent(attrRemoval, "") : nullptr;
    AttributesPtr()->RemoveNamedItem(attr->NodeNamePtr());
    if (mapRefused()) return nullptr;
    if (event) DispatchEvent(event);
    return attr;
}

bool CElement::SetAttributeNS(const char* namespaceURI, const char* qualifiedName,
                              const char* value) {
    clearError();
    if (StrEmpty(qualifiedName) || invalidChar(qualifiedName)) {
        SetError(INVALID_CHARACTER_ERR);
        return false;
    }
    if (ReadOnly()) {
        SetError(NO_MODIFICATION_ALLOWED_ERR);
        return false;
    }
    if (malformedQName(namespaceURI, qualifiedName)) return fail(NAMESPACE_ERR);
    // A name the markup could not write: its own code, as an invalid character's.
    if (const uint32_t refusal = namespacedNameRefusal(namespaceURI, qualifiedName, true)) {
        if (refusal == NAMESPACE_ERR) return fail(refusal);
        SetError(refusal);
        return false;
    }
    const char* colon = std::strchr(qualifiedName, ':');
    // Only a prefixed name looks for an existing attribute: "x:lang" is sought as "lang" in the
    // namespace. An unprefixed name goes straight to the map below.
    TPtr<CAttr> attr = colon ? GetAttributeNodeNS(namespaceURI, colon + 1) : nullptr;
    if (attr) {
        if (attr->ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
        // The prefixed name is never "id": an unprefixed "id" leaves the dictionary.
        attributeLeft(attr);
        // The dictionary step has to come before the rename because attributeLeft() recognises an
        // id by its node name. For "x:lang" the prefix is the one character before the colon, "x".
        attr->SetPrefix(std::string(qualifiedName, size_t(colon - qualifiedName)).c_str());
        attr->SetText(qualifiedName);
        return attr->Value(value);
    }
    attr = new CAttr(namespaceURI, qualifiedName, value);
    attr->setOwnerDocument(OwnerDocumentPtr());
    ownAttributes()->SetNamedItemNS(attr.Ptr());
    if (mapRefused()) return false;
    if (Heard()) DispatchEvent(attr->initAttrModifiedEvent(attrAddition, value));
    return true;
}

bool CElement::RemoveAttributeNS(const char* namespaceURI, const char* localName) {
    clearError();
    TPtr<CAttr> attr = GetAttributeNodeNS(namespaceURI, localName);
    // Absence is answered by false alone, with no code recorded, whereas RemoveAttribute() records
    // NOT_FOUND_ERR.
    if (!attr) return false;
    if (ReadOnly() || attr->ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    AttributesPtr()->RemoveNamedItemNS(namespaceURI, localName);
    return !mapRefused();
}

TPtr<CAttr> CElement::SetAttributeNodeNS(TPtr<CAttr>) {
    clearError();
    setError(NOT_SUPPORTED_ERR);
    return nullptr;
}

// Takes the id value itself and goes through SetAttribute(), so the same refusals and events
// apply; the flag has no effect.
bool CElement::SetIdAttribute(const char* value, bool) { return SetAttribute(kIdAttribute, value); }

bool CElement::SetIdAttributeNS(const char*, const char*, bool) {
    clearError();
    setError(NOT_SUPPORTED_ERR);
    return false;
}

bool CElement::SetIdAttributeNode(TPtr<CAttr>, bool) {
    clearError();
    setError(NOT_SUPPORTED_ERR);
    return false;
}

// ---- cloning and comparison ----

// The clone takes the tag name and the attributes by name and value, and joins the document
// only then, so that its id enters the dictionary as any element's does.
TPtr<CNode> CElement::CloneNode(bool deep) {
    if (!permitted(mbrCloneNode)) return nullptr;
    TPtr<CElement> clone = new CElement(NodeNamePtr());
    const uint32_t n = AttributesPtr()->Length();
    for (uint32_t i = 0; i < n; ++i) {
        CNode* attr = AttributesPtr()->ItemPtr(i);
        // Going through SetAttribute() makes a new attribute node for the clone, so the two
        // elements share none.
        clone->SetAttribute(attr->NodeNamePtr(), attr->NodeValuePtr());
    }
    clone->setOwnerDocument(OwnerDocumentPtr());
    cloneChildren(clone, deep);
    return clone;
}

bool CElement::sameAttributes(CNode& other) {
    CNamedNodeMap* theirs = other.AttributesPtr();
    const uint32_t n = AttributesPtr()->Length();
    // With equal lengths, finding each of mine among theirs is enough, as long as the names within
    // a map differ. Order plays no part: a=1 b=2 equals b=2 a=1.
    if (!theirs || theirs->Length() != n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        CNode* mine = AttributesPtr()->ItemPtr(i);
        TPtr<CNode> match = theirs->GetNamedItem(mine->NodeNamePtr());
        if (!match || !mine->SameValue(*match)) return false;
    }
    return true;
}

bool CElement::Equals(TPtr<CNode> other, bool deep) {
    // The base comparison must come first, as other is dereferenced only after it has been
    // accepted there. Attributes are compared even when deep is false.
    return CNode::Equals(other, deep) && sameAttributes(*other);
}

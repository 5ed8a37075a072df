/*
 * Attribute nodes store their text through CNode and involve the owner element when there is one.
 * Setting a value runs in a fixed order: read-only check, id change, event creation, store,
 * dispatch. An attribute without an owner skips the id and event steps. The owner link is accepted
 * only after the element's own map confirms it.
 */
#include "base/dom/attr.h"

#include <cstring>

#include "base/core/strings.h"
#include "base/dom/domtables.h"
#include "base/dom/element.h"
#include "base/dom/events.h"
#include "base/dom/namednodemap.h"

CAttr::CAttr(const char* name, const char* value) : CNode(name, value, ATTRIBUTE_NODE) {
    SetTypeCode(kType);
}

CAttr::CAttr(const char* namespaceURI, const char* qualifiedName, const char* value)
    : CNode(namespaceURI, qualifiedName, value, ATTRIBUTE_NODE) {
    SetTypeCode(kType);
}

std::optional<std::string> CAttr::Value() const {
    // A null pointer means no stored value, which callers can tell from an empty string.
    if (!NodeValuePtr()) return std::nullopt;
    return std::string(NodeValuePtr());
}

bool CAttr::Value(const char* value) {
    clearError();
    TPtr<CElement> owner = OwnerElement();
    if (ReadOnly() || (owner && owner->ReadOnly())) return fail(NO_MODIFICATION_ALLOWED_ERR);
    if (!owner) {
        storeText(value);
        return true;
    }
    // Runs before the store, while the old id is still at hand; a refusal returns with the text
    // untouched.
    if (std::strcmp(NodeNamePtr(), kIdAttribute) == 0 && !owner->changeId(NodeValuePtr(), value)) {
        return false;
    }
    // Built before the new text is stored but sent after it, so listeners that read the attribute
    // see the new value. With nobody listening, no event is made.
    TPtr<CAtom> event = owner->Heard() ? initAttrModifiedEvent(attrModification, value) : nullptr;
    storeText(value);
    if (event) owner->DispatchEvent(event);
    return true;
}

TPtr<CElement> CAttr::OwnerElement() const {
    CNode* owner = OwnerElementPtr();
    return owner && owner->Isa(iElement) ? TPtr<CElement>(static_cast<CElement*>(owner)) : nullptr;
}

bool CAttr::OwnerElement(TPtr<CElement> element) {
    // Only the element whose map holds the attribute can own it, so the link never outlives
    // the element.
    CNamedNodeMap* map = element ? element->AttributesPtr() : nullptr;
    // Finding the name isn't enough: the map must hold this very node, not another attribute of
    // the same name.
    if (!map || map->GetNamedItem(NodeNamePtr()).Ptr() != this) return false;
    setOwnerElement(element.Ptr());
    return true;
}

bool CAttr::IsId() const { return EqualNoCase(NodeNamePtr(), kIdAttribute); }

TPtr<CNode> CAttr::CloneNode(bool) {
    if (!permitted(mbrCloneNode)) return nullptr;
    // Name and value only, as an element's clone takes its attributes.
    TPtr<CAttr> clone = new CAttr(NodeNamePtr(), NodeValuePtr());
    // The clone gets the owner document but no owner element, so it stays unowned until an
    // element's map takes it.
    clone->specified(true);
    clone->setOwnerDocument(OwnerDocumentPtr());
    return clone;
}

// CAttr: an attribute node. Its owner element is the element whose attribute map holds it.
#pragma once
#include <optional>
#include <string>

#include "base/dom/node.h"

class CElement;

class CAttr : public CNode {
    TL_TYPE(Attr, CNode)
public:
    CAttr(const char* name, const char* value);
    // Namespace-aware, as CNode's namespace constructor.
    CAttr(const char* namespaceURI, const char* qualifiedName, const char* value);

    std::string Name() const { return NodeName(); }
    // nullopt when the attribute holds no stored bytes.
    std::optional<std::string> Value() const;
    // Replaces the value and tells the owner element (id dictionary, modification event).
    // False, changing nothing, when the owner element refuses the value as an id that another
    // element holds, or when the attribute or its element is read-only.
    bool Value(const char* value);
    // True only for an attribute made by cloning.
    bool Specified() const { return specified(); }
    TPtr<CElement> OwnerElement() const;
    // Accepted only from the element whose attribute map holds the attribute; false else.
    bool OwnerElement(TPtr<CElement> element);
    // The name is "id" without regard to case.
    bool IsId() const;

    TPtr<CNode> CloneNode(bool deep) override;
};

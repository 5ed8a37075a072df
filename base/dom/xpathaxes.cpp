// The thirteen axes and the node tests. Every walk follows the tree's raw links: it takes no
// references and never recurses, so no depth of document can exhaust the stack.
//
// The system's own axes, kept on purpose: following and preceding cover only the node's
// siblings and their subtrees, not those of its ancestors; preceding lists in reverse document
// order. Elements are entered by the descendant walks; every other node is a leaf.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "base/dom/xpath.h"

namespace {

CNode* firstChild(const CNode* n) { return static_cast<CNode*>(n->HeadRaw()); }
CNode* parentOf(const CNode* n) { return static_cast<CNode*>(n->ParentRaw()); }
CNode* nextSibling(const CNode* n) {
    return n->ParentRaw() ? static_cast<CNode*>(n->NextRaw()) : nullptr;
}
CNode* previousSibling(const CNode* n) {
    return n->ParentRaw() ? static_cast<CNode*>(n->PrevRaw()) : nullptr;
}
bool isElement(const CNode* n) { return n->NodeType() == ELEMENT_NODE; }

// The name begins with the prefix and a colon.
bool hasPrefix(const char* name, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 && name[length] == ':';
}

}  // namespace

// ---- decoding the fields ----

CXPath::Axis CXPath::axisOf(const std::string& name) {
    struct Named {
        std::string_view name;
        Axis axis;
    };
    static constexpr Named kAxes[] = {
        {"ancestor", Axis::ancestor},
        {"ancestor-or-self", Axis::ancestorOrSelf},
        {"attribute", Axis::attribute},
        {"child", Axis::child},
        {"descendant", Axis::descendant},
        {"descendant-or-self", Axis::descendantOrSelf},
        {"following", Axis::following},
        {"following-sibling", Axis::followingSibling},
        {"namespace", Axis::nameSpace},
        {"parent", Axis::parent},
        {"preceding", Axis::preceding},
        {"preceding-sibling", Axis::precedingSibling},
        {"self", Axis::self},
    };
    for (const Named& a : kAxes) {
        if (a.name == name) return a.axis;
    }
    return Axis::unknown;
}

CXPath::Test CXPath::testOf(uint8_t code, const std::string& text) {
    switch (code) {
        case XP_ANYNAME: return Test::anyName;
        case XP_PREFIX: return Test::prefix;
        case XP_NAME: return Test::name;
        default: break;
    }
    if (text == "text()") return Test::text;
    if (text == "comment()") return Test::comment;
    if (text == "node()") return Test::node;
    if (text == "*") return Test::anyName;
    return Test::none;
}

bool CXPath::passes(const CNode* node, const NodeTest& test) {
    switch (test.kind) {
        case Test::text: return node->NodeType() == TEXT_NODE;
        case Test::comment: return node->NodeType() == COMMENT_NODE;
        case Test::anyName: return isElement(node);
        case Test::node: return true;
        case Test::name:
            return isElement(node) && std::strcmp(node->NodeNamePtr(), test.name) == 0;
        case Test::prefix: return isElement(node) && hasPrefix(node->NodeNamePtr(), test.name);
        case Test::none: return false;
    }
    return false;
}

// On the attribute axis "*" passes every attribute and a name the attribute of that name.
bool CXPath::passesAttribute(const CNode* attribute, const NodeTest& test) {
    switch (test.kind) {
        case Test::anyName:
        case Test::node: return true;
        case Test::name: return std::strcmp(attribute->NodeNamePtr(), test.name) == 0;
        case Test::prefix: return hasPrefix(attribute->NodeNamePtr(), test.name);
        default: return false;
    }
}

// ---- the axes ----

void CXPath::travelOnAxis(CNode* node, Axis axis, const NodeTest& test, Nodes& list) {
    switch (axis) {
        case Axis::ancestor: ancestor(node, test, list); return;
        case Axis::ancestorOrSelf: ancestorOrSelf(node, test, list); return;
        case Axis::attribute: attribute(node, test, list); return;
        case Axis::child: child(node, test, list); return;
        case Axis::descendant: descendant(node, test, list); return;
        case Axis::descendantOrSelf: descendantOrSelf(node, test, list); return;
        case Axis::following: following(node, test, list); return;
        case Axis::followingSibling: followingSibling(node, test, list); return;
        case Axis::nameSpace: nameSpace(node, test, list); return;
        case Axis::parent: parent(node, test, list); return;
        case Axis::preceding: preceding(node, test, list); return;
        case Axis::precedingSibling: precedingSibling(node, test, list); return;
        case Axis::self: self(node, test, list); return;
        case Axis::unknown: break;
    }
    throw XPE_BADAXIS;
}

void CXPath::self(CNode* node, const NodeTest& test, Nodes& list) {
    if (passes(node, test)) list.push_back(node);
}

void CXPath::child(CNode* node, const NodeTest& test, Nodes& list) {
    const uint32_t before = list.size();
    for (CNode* c = firstChild(node); c; c = static_cast<CNode*>(c->NextRaw())) {
        if (passes(c, test)) list.push_back(c);
    }
    if (createMissing_ && list.size() == before) {
        if (CNode* made = createChild(node, test)) list.push_back(made);
    }
}

void CXPath::attribute(CNode* node, const NodeTest& test, Nodes& list) {
    const uint32_t before = list.size();
    if (const CNamedNodeMap* map = node->AttributesPtr()) {
        for (CItem* item = map->HeadRaw(); item; item = item->NextRaw()) {
            CNode* a = static_cast<CNamedNodeMapItem*>(item)->NodePtr();
            if (passesAttribute(a, test)) list.push_back(a);
        }
    }
    if (createMissing_ && list.size() == before) {
        if (CNode* made = createAttribute(node, test)) list.push_back(made);
    }
}

void CXPath::parent(CNode* node, const NodeTest& test, Nodes& list) {
    CNode* up = parentOf(node);
    if (up && passes(up, test)) list.push_back(up);
}

void CXPath::ancestor(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* up = parentOf(node); up; up = parentOf(up)) {
        if (passes(up, test)) list.push_back(up);
    }
}

void CXPath::ancestorOrSelf(CNode* node, const NodeTest& test, Nodes& list) {
    self(node, test, list);
    ancestor(node, test, list);
}

void CXPath::followingSibling(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = nextSibling(node); s; s = nextSibling(s)) {
        if (passes(s, test)) list.push_back(s);
    }
}

void CXPath::precedingSibling(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = previousSibling(node); s; s = previousSibling(s)) {
        if (passes(s, test)) list.push_back(s);
    }
}

// The children in order, each followed by its own subtree: the subtree in document order.
void CXPath::descendant(CNode* node, const NodeTest& test, Nodes& list) {
    downInDocOrder(list, node, test);
}

void CXPath::descendantOrSelf(CNode* node, const NodeTest& test, Nodes& list) {
    self(node, test, list);
    if (isElement(node) || node->NodeType() == DOCUMENT_NODE) downInDocOrder(list, node, test);
}

void CXPath::following(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = nextSibling(node); s; s = nextSibling(s)) {
        if (passes(s, test)) list.push_back(s);
        if (isElement(s)) downInDocOrder(list, s, test);
    }
}

void CXPath::preceding(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = previousSibling(node); s; s = previousSibling(s)) {
        if (isElement(s)) downInBackOrder(list, s, test);
        if (passes(s, test)) list.push_back(s);
    }
}

void CXPath::nameSpace(CNode*, const NodeTest&, Nodes&) {}

CNode* CXPath::nextBelow(const CNode* n, const CNode* top) {
    if (isElement(n) || n == top) {
        if (CNode* child = firstChild(n)) return child;
    }
    while (n != top) {
        if (CNode* next = static_cast<CNode*>(n->NextRaw())) return next;
        n = parentOf(n);
    }
    return nullptr;
}

void CXPath::downInDocOrder(Nodes& list, CNode* node, const NodeTest& test) {
    for (CNode* n = nextBelow(node, node); n; n = nextBelow(n, node)) {
        if (passes(n, test)) list.push_back(n);
    }
}

void CXPath::downInBackOrder(Nodes& list, CNode* node, const NodeTest& test) {
    const uint32_t begin = list.size();
    downInDocOrder(list, node, test);
    std::reverse(list.begin() + begin, list.end());
}

// ---- making missing nodes ----

CNode* CXPath::createChild(CNode* node, const NodeTest& test) {
    CDocument* document = node->OwnerDocumentPtr();
    if (test.kind != Test::name || !document) return nullptr;
    TPtr<CElement> element = document->CreateElement(test.name);
    if (!element || !node->AppendChild(element)) return nullptr;
    return element;
}

// Only an element takes attributes; on any other node nothing is made.
CNode* CXPath::createAttribute(CNode* node, const NodeTest& test) {
    CDocument* document = node->OwnerDocumentPtr();
    if (test.kind != Test::name || !document || !node->Isa(iElement)) return nullptr;
    TPtr<CAttr> attr = document->CreateAttribute(test.name);
    if (!attr) return nullptr;
    tlCast<CElement>(node)->SetAttributeNode(attr);
    return attr->OwnerElement() ? attr.Ptr() : nullptr;
}

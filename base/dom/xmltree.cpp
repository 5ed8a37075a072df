#include "base/dom/xmltree.h"

#include <string>

namespace {

// Parts of a path, and names, longer than these are cut before the lookup.
constexpr size_t kPartCut = maxSizeField - 1;
constexpr size_t kNameCut = sizeName - 1;

std::string cut(std::string text, size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

// The child of the node whose text is the name, ignoring case; null when there is none.
CXMLTree* childNamed(CTree& node, const std::string& name) {
    if (!node.FindFirstText(name.c_str())) return nullptr;
    CItem* child = node.CList::Item().Ptr();
    TL_ASSERT_AS(child->Isa(iXMLTree), "XMLTree");
    return static_cast<CXMLTree*>(child);
}

}  // namespace

CXMLTree::CXMLTree() : CTree("", 0) { SetTypeCode(kType); }

CXMLTree::CXMLTree(const char* text, uint32_t state, int16_t type)
    : CTree(text, state), type_(type) {
    SetTypeCode(kType);
}

CXMLTree::CXMLTree(const char* text, uint32_t state, int16_t type, uintptr_t value)
    : CTree(text, state), type_(type), value_(value) {
    SetTypeCode(kType);
}

CXMLTree::~CXMLTree() { value_ = 0; }

void CXMLTree::SetValue(int16_t type, uintptr_t value) {
    type_ = type;
    value_ = value;
}

TPtr<CXMLTree> CXMLTree::FindPath(const char* path) {
    if (!path) return nullptr;
    TPtr<CRecord> parts = new CRecord(2, ":");
    parts->SetQuotes(false);
    if (!parts->NewRecord(path, ":")) return nullptr;
    const std::string tags = cut(parts->GetField(1), kPartCut);
    const std::string attr = cut(parts->GetField(2), kPartCut);
    TPtr<CRecord> names = new CRecord(1, ".");
    names->SetQuotes(false);
    if (!names->NewRecord(tags.c_str(), ".")) return nullptr;
    TPtr<CXMLTree> node = findTag(names);
    if (!node || attr.empty()) return node;
    // The value is the address of the node's attribute tree, or 0 when it has none.
    auto* attributes = reinterpret_cast<CXMLTree*>(node->GetValue());
    return attributes ? attributes->findAttr(attr.c_str()) : nullptr;
}

TPtr<CXMLTree> CXMLTree::findTag(TPtr<CRecord> names) {
    CXMLTree* node = this;
    const int16_t n = names ? names->Number() : 0;
    for (int16_t i = 1; i <= n && node; ++i) {
        node = childNamed(*node, cut(names->GetField(i), kNameCut));
    }
    return node;
}

TPtr<CXMLTree> CXMLTree::findAttr(const char* name) {
    if (!name) return nullptr;
    return childNamed(*this, name);
}

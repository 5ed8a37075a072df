// The XPath engine's values, their stack and the conversions between value types.
#include "base/dom/xpathvalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "base/core/strings.h"
#include "base/dom/nodelist.h"

// ---- XPathNodes ----

XPathNodes::XPathNodes(const XPathNodes& other) { append(other); }

// The source is left empty, so that its destructor does not free the array that now belongs to
// this object.
XPathNodes::XPathNodes(XPathNodes&& other) noexcept
    : nodes_(other.nodes_), size_(other.size_), capacity_(other.capacity_) {
    other.nodes_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

XPathNodes& XPathNodes::operator=(const XPathNodes& other) {
    // Without this test a self-assignment would clear the nodes before they are copied.
    if (this != &other) {
        clear();
        append(other);
    }
    return *this;
}

XPathNodes& XPathNodes::operator=(XPathNodes&& other) noexcept {
    // On self-assignment the array would otherwise be freed and then taken over again.
    if (this != &other) {
        std::free(nodes_);
        nodes_ = other.nodes_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.nodes_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

// Frees the array alone; the nodes it points to are not released here.
XPathNodes::~XPathNodes() { std::free(nodes_); }

void XPathNodes::append(const XPathNodes& other) {
    for (CNode* node : other) push_back(node);
}

// Capacities run 16, 32, 64 and so on; the first test stops the doubling before it overflows 32
// bits. When realloc fails the old block stays valid, and because nodes_ is assigned after the
// check, the list is unchanged when bad_alloc is thrown.
void XPathNodes::grow() {
    if (capacity_ > UINT32_MAX / 2) throw std::bad_alloc();
    const uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
    void* grown = std::realloc(nodes_, size_t(capacity) * sizeof(CNode*));
    if (!grown) throw std::bad_alloc();
    nodes_ = static_cast<CNode**>(grown);
    capacity_ = capacity;
}

// ---- CXPathItem ----

CXPathItem::CXPathItem() { SetTypeCode(kType); }

CXPathItem::CXPathItem(bool value) : CXPathItem() { Set(value); }

CXPathItem::CXPathItem(double value) : CXPathItem() { Set(value); }

CXPathItem::CXPathItem(const char* text) : CXPathItem() { Set(text); }

CXPathItem::CXPathItem(std::string text) : CXPathItem() { Set(std::move(text)); }

CXPathItem::CXPathItem(TPtr<CNodeList> nodes) : CXPathItem() {
    Set(std::move(nodes));
    // Set() has replaced a null list by an empty one, so nodes_ can be used here. The first node
    // becomes the context, at position 1.
    size_ = nodes_->Length();
    if (size_ > 0) {
        node_ = nodes_->ItemPtr(0);
        position_ = 1;
    }
}

CXPathItem::CXPathItem(TPtr<CNode> node) : CXPathItem() { MakeContext(std::move(node), 1, 1); }

// Copies the value and the context. A node set gets a list of its own, so that adding to one
// item's list does not change the other's, and NodeCount() and NodeAt() read it in whichever form
// the source holds it.
CXPathItem::CXPathItem(TPtr<CXPathItem> other) : CXPathItem() {
    TL_ASSERT(other);
    node_ = other->node_;
    position_ = other->position_;
    size_ = other->size_;
    type_ = other->type_;
    boolean_ = other->boolean_;
    number_ = other->number_;
    string_ = other->string_;
    if (other->type_ == XP_NODESET) {
        nodes_ = new CNodeList;
        for (uint32_t i = 0; i < other->NodeCount(); ++i) nodes_->Append(other->NodeAt(i));
    }
}

CXPathItem::~CXPathItem() = default;

// The Set() overloads switch the type and store the matching value. Values of other types stay
// behind until clear() or reset() drops them.
void CXPathItem::Set(bool value) {
    type_ = XP_BOOLEAN;
    boolean_ = value;
}

void CXPathItem::Set(double value) {
    type_ = XP_NUMBER;
    number_ = value;
}

// This overload is needed for literals: a const char* converts to bool in preference to
// std::string. Null is stored as the empty string.
void CXPathItem::Set(const char* text) {
    type_ = XP_STRING;
    string_.assign(text ? text : "");
}

void CXPathItem::Set(std::string text) {
    type_ = XP_STRING;
    string_ = std::move(text);
}

void CXPathItem::Set(TPtr<CNodeList> nodes) {
    type_ = XP_NODESET;
    nodes_ = nodes ? std::move(nodes) : TPtr<CNodeList>(new CNodeList);
    // Drops the raw nodes and frees their array, so that the new list is the one source of the
    // set.
    raw_ = XPathNodes();
    rawSet_ = false;
}

bool CXPathItem::Boolean() const {
    TL_ASSERT_AS(type_ == XP_BOOLEAN, "type == XP_BOOLEAN");
    return boolean_;
}

double CXPathItem::Number() const {
    TL_ASSERT_AS(type_ == XP_NUMBER, "type == XP_NUMBER");
    return number_;
}

std::string CXPathItem::String() const { return StringPtr(); }

// The pointer belongs to string_ and is good until the string changes or the item goes away.
const char* CXPathItem::StringPtr() const {
    TL_ASSERT_AS(type_ == XP_STRING, "type == XP_STRING");
    return string_.c_str();
}

TPtr<CNodeList> CXPathItem::NodeSet() const { return NodeSetPtr(); }

CNodeList* CXPathItem::NodeSetPtr() const {
    TL_ASSERT_AS(type_ == XP_NODESET, "type == XP_NODESET");
    return list();
}

// A node set has three forms, tried in this order: the list, the raw nodes between beginNodes()
// and the first call of list(), or just the context node. The list comes first because list()
// leaves raw_ in place after copying it.
uint32_t CXPathItem::NodeCount() const {
    if (type_ != XP_NODESET) return 0;
    if (nodes_) return nodes_->Length();
    if (rawSet_) return uint32_t(raw_.size());
    return node_ ? 1 : 0;
}

CNode* CXPathItem::NodeAt(uint32_t index) const {
    if (type_ != XP_NODESET) return nullptr;
    if (nodes_) return nodes_->ItemPtr(index);
    if (rawSet_) return index < raw_.size() ? raw_[index] : nullptr;
    return index == 0 ? node_.Ptr() : nullptr;
}

// Builds the list on first demand, so sets that are just counted or indexed do without one. From
// then on NodeCount() and NodeAt() read the list, and later changes to raw_ are not seen.
CNodeList* CXPathItem::list() const {
    if (!nodes_) {
        nodes_ = new CNodeList;
        if (rawSet_) {
            for (CNode* node : raw_) nodes_->Append(node);
        } else {
            nodes_->Append(node_);
        }
    }
    return nodes_.Ptr();
}

void CXPathItem::clear() {
    if (type_ != XP_BOOLEAN) boolean_ = false;
    if (type_ != XP_NUMBER) number_ = 0;
    // Swapping with a temporary also gives the memory back, which string_.clear() need not do.
    if (type_ != XP_STRING) std::string().swap(string_);
    if (type_ == XP_NODESET) {
        // Must run before raw_ is emptied below, since the list may still have to be built from
        // it.
        list();
    } else {
        nodes_ = nullptr;
    }
    raw_ = XPathNodes();
    rawSet_ = false;
}

// Turns the item into an empty node set and lends out raw_ to be filled; endNodes() must follow to
// set the context. rawSet_ is raised last because MakeContext() lowers it.
XPathNodes& CXPathItem::beginNodes() {
    MakeContext(nullptr, 0, 0);
    rawSet_ = true;
    return raw_;
}

void CXPathItem::endNodes() {
    size_ = uint32_t(raw_.size());
    // An empty result keeps the null node and zero position that beginNodes() set.
    if (size_ > 0) SetContext(raw_[0], 1, size_);
}

void CXPathItem::reset() {
    MakeContext(nullptr, 0, 0);
    // Must follow MakeContext(), which sets the type to XP_NODESET.
    type_ = XP_NOTYPE;
    boolean_ = false;
    number_ = 0;
    string_.clear();
}

TPtr<CNode> CXPathItem::Node() const { return node_; }

// Changes the context alone and leaves the value and its type as they are. Positions count from 1.
void CXPathItem::SetContext(TPtr<CNode> node, uint32_t position, uint32_t size) {
    node_ = std::move(node);
    position_ = position;
    size_ = size;
}

// Makes the item a node set of the context node alone, without building a list; with a null node
// NodeCount() gives 0.
void CXPathItem::MakeContext(TPtr<CNode> node, uint32_t position, uint32_t size) {
    type_ = XP_NODESET;
    nodes_ = nullptr;
    raw_.clear();
    rawSet_ = false;
    SetContext(std::move(node), position, size);
}

// ---- CXPathStack ----

CXPathStack::CXPathStack() { SetTypeCode(kType); }

void CXPathStack::Init() { items_.clear(); }

// The pointer is borrowed: the stack keeps its reference, and the item may be gone after a Pop()
// or Init().
CXPathItem* CXPathStack::TOS() const {
    if (items_.empty()) throw XPE_STACKEMPTY;
    return items_.back().Ptr();
}

TPtr<CXPathItem> CXPathStack::Pop() {
    if (items_.empty()) throw XPE_STACKEMPTY;
    // The reference is moved out first, so the item survives pop_back().
    TPtr<CXPathItem> item = std::move(items_.back());
    items_.pop_back();
    return item;
}

TPtr<CXPathItem> CXPathStack::ItemAtTOS() const { return TOS(); }

int16_t CXPathStack::TypeAtTOS() const { return TOS()->type_; }

// This and the readers beside it take the field as it stands, without the type check of Boolean()
// or Number(), so the caller should look at TypeAtTOS() first.
bool CXPathStack::BoolAtTOS() const { return TOS()->boolean_; }

double CXPathStack::DblAtTOS() const { return TOS()->number_; }

const char* CXPathStack::StrAtTOS() const { return TOS()->string_.c_str(); }

// For a node set the list is built if need be. For another type the result is whatever list the
// item still holds, which may be none.
TPtr<CNodeList> CXPathStack::NodesAtTOS() const {
    CXPathItem* item = TOS();
    return item->type_ == XP_NODESET ? item->list() : item->nodes_.Ptr();
}

CXPathItem* CXPathStack::PushB(bool value) { return PushX(new CXPathItem(value)); }

CXPathItem* CXPathStack::PushD(double value) { return PushX(new CXPathItem(value)); }

CXPathItem* CXPathStack::PushS(const char* text) { return PushX(new CXPathItem(text)); }

CXPathItem* CXPathStack::PushS(std::string text) { return PushX(new CXPathItem(std::move(text))); }

CXPathItem* CXPathStack::PushNL(TPtr<CNodeList> nodes) {
    return PushX(new CXPathItem(std::move(nodes)));
}

CXPathItem* CXPathStack::PushN(TPtr<CNode> node) { return PushX(new CXPathItem(std::move(node))); }

CXPathItem* CXPathStack::PushX(TPtr<CXPathItem> item) {
    TL_ASSERT_AS(item && item->Isa(iItem), "Item");
    items_.push_back(std::move(item));
    // item has been moved from by now, so the pointer is taken from the stack.
    return items_.back().Ptr();
}

CXPathItem* CXPathStack::PushV() { return PushX(new CXPathItem); }

// Pushes an item that serves as a mark and holds no value, with a type of its own to be recognized
// by.
CXPathItem* CXPathStack::PushL() {
    CXPathItem* marker = PushX(new CXPathItem);
    marker->type_ = XP_ARGMARK;
    return marker;
}

// The TPtr is spelled out to select the copying constructor: a plain CXPathItem* would convert to
// bool and push a boolean.
CXPathItem* CXPathStack::Dup() { return PushX(new CXPathItem(TPtr<CXPathItem>(TOS()))); }

// The SetTOS() overloads change the top item in place. Its context stays, and others who hold the
// same item see the new value.
void CXPathStack::SetTOS(bool value) { TOS()->Set(value); }

void CXPathStack::SetTOS(double value) { TOS()->Set(value); }

void CXPathStack::SetTOS(const char* text) { TOS()->Set(text); }

void CXPathStack::SetTOS(TPtr<CNodeList> nodes) { TOS()->Set(std::move(nodes)); }

// ---- conversions ----

namespace {

// Calls visit with the value of each descendant text node of top in document order: elements
// are entered, every other node is a leaf. A walk without recursion, so no depth of document
// exhausts the stack.
template <class Visit>
void visitTexts(const CNode* top, Visit visit) {
    const CNode* n = static_cast<const CNode*>(top->HeadRaw());
    while (n) {
        if (n->NodeType() == TEXT_NODE) {
            if (n->NodeValuePtr()) visit(n->NodeValueView());
        } else if (n->NodeType() == ELEMENT_NODE && n->HeadRaw()) {
            n = static_cast<const CNode*>(n->HeadRaw());
            continue;
        }
        // Climbs until a node has a next sibling. Reaching top ends the walk before top's own
        // siblings are looked at; otherwise it would run on outside the subtree.
        while (!n->NextRaw() && n != top) {
            n = static_cast<const CNode*>(n->ParentRaw());
            if (n == top) return;
        }
        n = static_cast<const CNode*>(n->NextRaw());
    }
}

}  // namespace

// The view points either into a node's own text or into buffer, so both must outlive it. Copying
// is saved when at most one text is non-empty.
std::string_view stringView(const CNode* node, std::string& buffer) {
    if (!node) throw XPE_NOCONTEXT;
    const uint16_t type = node->NodeType();
    // A value's view ends at its NUL, as readers of data() expect; so does the empty text's.
    if (type != ELEMENT_NODE && type != DOCUMENT_NODE) {
        return node->NodeValuePtr() ? node->NodeValueView() : "";
    }
    // The first non-empty text is viewed where it lies; a second one moves both to the buffer.
    std::string_view first = "";
    bool joined = false;
    visitTexts(node, [&](std::string_view value) {
        // With the texts "ab", "" and "cd", first becomes "ab", the empty one is passed over, and
        // "cd" makes the buffer "abcd". assign() discards whatever the caller left in the buffer.
        if (joined) {
            buffer += value;
        } else if (first.empty()) {
            first = value;
        } else if (!value.empty()) {
            buffer.assign(first);
            buffer += value;
            joined = true;
        }
    });
    return joined ? std::string_view(buffer) : first;
}

std::string stringValue(const CNode* node) {
    std::string buffer;
    const std::string_view value = stringView(node, buffer);
    // Equal pointers mean that the text was joined in buffer, which can then be returned without a
    // second copy.
    if (value.data() == buffer.data()) return buffer;
    return std::string(value);
}

double numberValue(const CNode* node) {
    std::string buffer;
    // StrToDouble() gets a bare pointer and relies on the NUL that ends each view of stringView().
    return StrToDouble(stringView(node, buffer).data());
}

std::string numberText(double value) {
    // Comparing with 0 also catches negative zero, which "%G" would print as "-0".
    if (value == 0 || std::isnan(value)) return "0";
    char text[32];
    // "%G" keeps six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457E+06". The
    // longest results, such as "-1.23457E+308", fit the buffer easily.
    std::snprintf(text, sizeof text, "%G", value);
    return text;
}

bool booleanOf(const CXPathItem* item) {
    if (!item) return false;
    switch (item->Type()) {
        case XP_NOTYPE: tlAssert("false", __FILE_NAME__, __LINE__);
        case XP_BOOLEAN: return item->Boolean();
        // NaN needs its own test, since it compares unequal to 0 and would count as true.
        case XP_NUMBER: return item->Number() != 0 && !std::isnan(item->Number());
        // Any non-empty text is true, even "0" or "false".
        case XP_STRING: return *item->StringPtr() != '\0';
        case XP_NODESET: return item->NodeCount() > 0;
        default: return false;
    }
}

double numberOf(const CXPathItem* item) {
    TL_ASSERT(item);
    switch (item->Type()) {
        case XP_NOTYPE: tlAssert("false", __FILE_NAME__, __LINE__);
        case XP_BOOLEAN: return item->Boolean() ? 1.0 : 0.0;
        case XP_NUMBER: return item->Number();
        case XP_STRING: return StrToDouble(item->StringPtr());
        // The first node of the set alone decides the number, and an empty set gives 0, not NaN.
        // NodeAt() avoids building a list for this.
        case XP_NODESET: return item->NodeCount() > 0 ? numberValue(item->NodeAt(0)) : 0.0;
        default: return 0.0;
    }
}

std::string stringOf(const CXPathItem* item) {
    TL_ASSERT(item);
    switch (item->Type()) {
        case XP_NOTYPE: tlAssert("false", __FILE_NAME__, __LINE__);
        case XP_BOOLEAN: return item->Boolean() ? "true" : "false";
        case XP_NUMBER: return numberText(item->Number());
        case XP_STRING: return item->String();
        // Again the first node stands for the whole set, and an empty set gives the empty string.
        case XP_NODESET: return item->NodeCount() > 0 ? stringValue(item->NodeAt(0)) : "";
        default: return "";
    }
}

// The three convertTo functions return a new item and leave the one passed in unchanged.
TPtr<CXPathItem> convertToBoolean(const CXPathItem* item) {
    return new CXPathItem(booleanOf(item));
}

TPtr<CXPathItem> convertToNumber(const CXPathItem* item) { return new CXPathItem(numberOf(item)); }

TPtr<CXPathItem> convertToString(const CXPathItem* item) { return new CXPathItem(stringOf(item)); }

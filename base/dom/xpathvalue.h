// The XPath engine's values: CXPathItem, a boolean, a number, a string or a node set, which
// also carries the context (node, position, size) of a step or a predicate; CXPathStack, the
// stack of items on which the evaluator keeps its contexts and its operands; and the
// conversions between the value types.
//
// The engine's own conversions, kept on purpose: a number prints with "%G" (1E+06, 0.0001),
// and 0, -0 and NaN print as "0"; a string becomes a number through its longest leading number
// (StrToDouble), so text that does not begin with one is 0, never NaN.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/list.h"
#include "base/dom/xpathcode.h"

class CNode;
class CNodeList;
class XPathEngine;

// Item types.
enum : int16_t {
    XP_NOTYPE = 0,
    XP_BOOLEAN = 1,
    XP_NUMBER = 2,
    XP_STRING = 3,
    XP_NODESET = 4,
    // The argument marker that a function call's arguments lie above; it carries no value.
    XP_ARGMARK = XP_LPAREN,
};

// The evaluator's own node sets: node pointers that the document holds while an evaluation
// runs. The array grows in place (realloc): a node set of a large document reaches megabytes,
// and copying it into fresh pages at every doubling would cost more than the walk that fills it.
class XPathNodes {
public:
    XPathNodes() = default;
    XPathNodes(const XPathNodes& other);
    XPathNodes(XPathNodes&& other) noexcept;
    XPathNodes& operator=(const XPathNodes& other);
    XPathNodes& operator=(XPathNodes&& other) noexcept;
    ~XPathNodes();

    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    CNode* operator[](uint32_t i) const { return nodes_[i]; }
    CNode** begin() const { return nodes_; }
    CNode** end() const { return nodes_ + size_; }
    void push_back(CNode* node) {
        if (size_ == capacity_) grow();
        nodes_[size_++] = node;
    }
    void append(const XPathNodes& other);
    void set(uint32_t i, CNode* node) { nodes_[i] = node; }
    // Keeps the first size nodes and the memory.
    void truncate(uint32_t size) {
        if (size < size_) size_ = size;
    }
    // Empties the set and keeps its memory.
    void clear() { size_ = 0; }

private:
    void grow();

    CNode** nodes_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

class CXPathItem : public CItem {
    TL_TYPE(XPathItem, CItem)
public:
    // No type; every value cleared.
    CXPathItem();
    explicit CXPathItem(bool value);
    explicit CXPathItem(double value);
    // A null text is the empty string.
    explicit CXPathItem(const char* text);
    explicit CXPathItem(std::string text);
    // A node set sharing the list: size is its length; node and position 1 are its first node
    // when it has one, else position is 0. An empty handle is an empty node set.
    explicit CXPathItem(TPtr<CNodeList> nodes);
    // A context item: a node set of that one node, position 1, size 1.
    explicit CXPathItem(TPtr<CNode> node);
    // A copy: the string copied, the node list copied (its nodes shared).
    explicit CXPathItem(TPtr<CXPathItem> other);
    // A raw node or list pointer would otherwise become a boolean.
    template <class T>
    explicit CXPathItem(T*) = delete;
    ~CXPathItem() override;

    // Each sets the type and its value; the other fields stay (clear() drops them).
    void Set(bool value);
    void Set(double value);
    void Set(const char* text);
    void Set(std::string text);
    // Shares the list; node, position and size stay.
    void Set(TPtr<CNodeList> nodes);
    template <class T>
    void Set(T*) = delete;

    int16_t Type() const { return type_; }
    // The typed values; each asserts the type.
    bool Boolean() const;
    double Number() const;
    std::string String() const;
    // The item's own text.
    const char* StringPtr() const;
    // Shared, not copied.
    TPtr<CNodeList> NodeSet() const;
    CNodeList* NodeSetPtr() const;
    // The nodes of a node set, without asserting the type (0 for an item of another type);
    // reading them makes no list.
    uint32_t NodeCount() const;
    CNode* NodeAt(uint32_t index) const;

    // Resets every value field that does not belong to the type.
    void clear();

    // The context that the item stands for while it is the top of the context stack.
    TPtr<CNode> Node() const;
    CNode* NodePtr() const { return node_.Ptr(); }
    uint32_t Position() const { return position_; }
    uint32_t Size() const { return size_; }
    direction Direction() const { return direction_; }
    void SetContext(TPtr<CNode> node, uint32_t position, uint32_t size);
    // The item becomes the context item of that one node, as the node constructor makes it,
    // with the given position and size.
    void MakeContext(TPtr<CNode> node, uint32_t position, uint32_t size);

private:
    friend class XPathEngine;
    friend class CXPathStack;
    // The evaluator's own node sets hold their nodes without counting them: the document holds
    // them while an evaluation runs, and the list is made, counted, when anyone asks for it.
    // The item becomes such a node set, empty, and the evaluator fills it; then endNodes()
    // sets the context fields as the list constructor does.
    XPathNodes& beginNodes();
    void endNodes();
    // A context item likewise makes its one-node list only when someone asks for it.
    CNodeList* list() const;
    // Back to an item without type, every value cleared.
    void reset();

    TPtr<CNode> node_;
    direction direction_ = dirForward;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    int16_t type_ = XP_NOTYPE;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    // A node set is nodes_ when it is set; else raw_ when rawSet_; else the one node node_.
    mutable TPtr<CNodeList> nodes_;
    XPathNodes raw_;
    bool rawSet_ = false;
};

// The top of the stack is its last item (TOS). Reading or popping an empty stack throws
// XPE_STACKEMPTY: an expression needed more operands than it had. Not a list: pushing and
// popping are the evaluator's innermost steps.
class CXPathStack : public CAtom {
    TL_TYPE(XPathStack, CAtom)
public:
    CXPathStack();

    int32_t Number() const { return int32_t(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Removes every item.
    void Init();
    // Removes the TOS and hands it over.
    TPtr<CXPathItem> Pop();
    // The TOS, left on the stack.
    TPtr<CXPathItem> ItemAtTOS() const;
    CXPathItem* TOS() const;
    // The TOS item's fields as they stand, whatever its type.
    int16_t TypeAtTOS() const;
    bool BoolAtTOS() const;
    double DblAtTOS() const;
    const char* StrAtTOS() const;
    TPtr<CNodeList> NodesAtTOS() const;

    // Push a new item made by the matching constructor, and return it (the stack holds it).
    CXPathItem* PushB(bool value);
    CXPathItem* PushD(double value);
    CXPathItem* PushS(const char* text);
    CXPathItem* PushS(std::string text);
    CXPathItem* PushNL(TPtr<CNodeList> nodes);
    CXPathItem* PushN(TPtr<CNode> node);
    // Pushes the item itself, which stays shared with its other holders.
    CXPathItem* PushX(TPtr<CXPathItem> item);
    // An item without type.
    CXPathItem* PushV();
    // The argument marker.
    CXPathItem* PushL();
    // Pushes a copy of the TOS.
    CXPathItem* Dup();

    // Change the TOS in place to that type and value; its other fields stay.
    void SetTOS(bool value);
    void SetTOS(double value);
    void SetTOS(const char* text);
    void SetTOS(TPtr<CNodeList> nodes);
    template <class T>
    void SetTOS(T*) = delete;

private:
    std::vector<TPtr<CXPathItem>> items_;
};

// ---- conversions: each makes a new value and leaves its argument as it was ----

// The string value of a node: for an element or a document, its descendant text nodes joined
// in document order (CDATA sections, comments and processing instructions left out); for any
// other node its value, empty when it has none. A null node throws XPE_NOCONTEXT.
std::string stringValue(const CNode* node);
// The same value read without copying where it can be: the node's own text when one text
// node (or the node's value) makes it, else the texts joined in the buffer, which the caller
// reuses from node to node. A NUL follows the view, which lasts while the node's text and the
// buffer stay as they are.
std::string_view stringView(const CNode* node, std::string& buffer);
// The string value's longest leading number; 0 when it does not begin with one.
double numberValue(const CNode* node);
// The "%G" form of a number; "0" for +0, -0 and NaN.
std::string numberText(double value);

// The conversions of a value. A null item is false; every other null item, and an item
// without type, is a programmer's error. The argument marker converts to false, 0 and "".
// The first node of a node set is the first in list order; an empty node set is "" and 0.
bool booleanOf(const CXPathItem* item);
double numberOf(const CXPathItem* item);
std::string stringOf(const CXPathItem* item);
// The same as new items.
TPtr<CXPathItem> convertToBoolean(const CXPathItem* item);
TPtr<CXPathItem> convertToNumber(const CXPathItem* item);
TPtr<CXPathItem> convertToString(const CXPathItem* item);

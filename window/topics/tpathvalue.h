// The values of the topic path language: CTPathItem, a boolean, a number, a string, a list of
// book hits, one hit or one topic; and CTPathStack, the last-in first-out stack of items on which
// the path object keeps its contexts and its operands.
//
// An item's type says which one field holds its value. Set changes the type and writes that
// field; the fields of the other types keep what they held until clear() drops them. The typed
// getters assert the type; the stack's top-of-stack readers do not, and read the field as it
// stands. Lists, hits and topics are shared with whoever else holds them; a copied item gets a
// list of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/core/list.h"
// The order in which a predicate numbers a list: one type with the XPath engine.
#include "base/dom/xpathcode.h"
#include "window/system/typecodes.h"
#include "window/topics/topic.h"
#include "window/topics/tpathcode.h"

// Value types.
enum : int16_t {
    TP_NOTYPE = 0,
    TP_BOOLEAN = 1,
    TP_NUMBER = 2,
    TP_STRING = 3,
    TP_FINDLIST = 4,
    TP_FINDITEM = 5,
    TP_TOPIC = 6,
    // The argument-list marker that a function call's arguments lie above; it has no value.
    TP_ARGMARK = TP_LPAREN,
};

class CTPathItem : public CItem {
    TL_TYPE(TPathItem, CItem)
public:
    // No type; every value cleared.
    CTPathItem();
    explicit CTPathItem(bool value);
    explicit CTPathItem(double value);
    // A null text is the empty string.
    explicit CTPathItem(const char* text);
    // Shares the list: position 1 and size its length, or both 0 for an empty list. An empty
    // handle is an empty list.
    explicit CTPathItem(TPtr<CFindList> hits);
    // A list of one copy of the hit (a node list, not a single-hit item): position 1, size 1.
    // A copy, since the hit may belong to another list already and a hit is linked into one
    // list only. An empty handle is an empty list.
    explicit CTPathItem(TPtr<CFindItem> hit);
    // A copy: the text copied, the list copied hit by hit; the single hit and the topic shared.
    explicit CTPathItem(TPtr<CTPathItem> other);
    // A raw pointer would otherwise become a boolean.
    template <class T>
    explicit CTPathItem(T*) = delete;
    ~CTPathItem() override;

    // Each sets the type and its field; the other fields stay.
    void Set(bool value);
    void Set(double value);
    void Set(const char* text);
    // Position and size stay as they were. An empty handle is an empty list.
    void Set(TPtr<CFindList> hits);
    void Set(TPtr<CFindItem> hit);
    void Set(TPtr<CTopic> topic);
    template <class T>
    void Set(T*) = delete;

    // Resets the value fields that do not belong to the type; the single hit and the topic stay.
    void clear();

    int16_t Type() const { return type_; }
    // The typed values; each asserts the type.
    bool Boolean() const;
    double Number() const;
    std::string String() const;
    TPtr<CFindList> FindList() const;
    TPtr<CFindItem> FindItem() const;
    TPtr<CTopic> Topic() const;

    // The context a node list stands for on the context stack: the 1-based position of the
    // context hit (0 for none) and the number of hits.
    int32_t Position() const { return position_; }
    int32_t Size() const { return size_; }
    void SetContext(int32_t position, int32_t size);
    // The order in which a predicate numbers the hits; every item numbers forward.
    direction Direction() const { return direction_; }

private:
    friend class CTPathStack;

    direction direction_ = dirForward;
    int32_t position_ = 0;
    int32_t size_ = 0;
    int16_t type_ = TP_NOTYPE;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    TPtr<CFindList> hits_;
    TPtr<CFindItem> hit_;
    TPtr<CTopic> topic_;
};

// The top of the stack (TOS) is its last item. Every read, change or removal of the TOS on an
// empty stack throws TPE_STACKEMPTY (uint32_t) and changes nothing: the path object's entry
// points catch it. Items are counted, so one item may sit on two stacks at once and stay with a
// caller after a pop: the stack keeps handles, not links inside the items.
class CTPathStack : public CAtom {
    TL_TYPE(TPathStack, CAtom)
public:
    CTPathStack();
    ~CTPathStack() override;

    int32_t Number() const { return int32_t(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Removes every item.
    void Init();
    // Removes the TOS and hands it over.
    TPtr<CTPathItem> Pop();
    // The TOS, left on the stack.
    TPtr<CTPathItem> ItemAtTOS() const;
    // The TOS item's fields as they stand, whatever its type. The text is the item's own.
    int16_t TypeAtTOS() const;
    bool BoolAtTOS() const;
    double DblAtTOS() const;
    const char* StrAtTOS() const;
    TPtr<CFindList> ItemsAtTOS() const;

    // Change the TOS in place to that type and value; its other fields stay.
    void SetTOS(bool value);
    void SetTOS(double value);
    void SetTOS(const char* text);
    void SetTOS(TPtr<CFindList> hits);
    template <class T>
    void SetTOS(T*) = delete;

    // Each pushes an item and returns it (the stack holds it).
    // A copy of the TOS.
    CTPathItem* Dup();
    // An item without type.
    CTPathItem* PushV();
    // The argument-list marker.
    CTPathItem* PushL();
    // The item itself, shared with its other holders.
    CTPathItem* PushX(TPtr<CTPathItem> item);
    // New items made by the constructor of the same argument; PushFI pushes a one-hit list.
    CTPathItem* PushB(bool value);
    CTPathItem* PushD(double value);
    CTPathItem* PushS(const char* text);
    CTPathItem* PushFL(TPtr<CFindList> hits);
    CTPathItem* PushFI(TPtr<CFindItem> hit);

private:
    CTPathItem* tos() const;

    std::vector<TPtr<CTPathItem>> items_;
};

// CNotify and its two subclasses: the payloads that windows attach, as item and argument, to
// the notification and script events they send to themselves and to their owners.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/tree.h"
#include "window/system/typecodes.h"

class CReceiver;

class CNotify : public CAtom {
    TL_TYPE(Notify, CAtom)
public:
    // Payload kinds.
    static constexpr int16_t kindPlain = 0;
    static constexpr int16_t kindKeyDown = 1;
    static constexpr int16_t kindTree = 2;

    // No sender, the point (0, 0), both data words and the value 0.
    CNotify();
    // The point is copied; (0, 0) when none is given.
    CNotify(CReceiver* sender, TPtr<CPoint> point, void* data1, void* data2, int32_t value);

    // Takes the other payload's sender, point coordinates, data words (and whether they are
    // numbers) and value and shares its object; this payload keeps its own kind. Nothing for an
    // empty handle.
    void Assign(TPtr<CNotify> other);

    // Whether the data words hold plain numbers (a script's) rather than addresses its sender
    // handed on: a reader takes them as addresses only when they are not numbers.
    bool NumberWords() const { return numberWords_; }
    void SetNumberWords() { numberWords_ = true; }

    CReceiver* Sender() const { return sender_; }
    TPtr<CPoint> Point() const { return point_; }
    void* Data1() const { return data1_; }
    void* Data2() const { return data2_; }
    int32_t Value() const { return value_; }
    int16_t Kind() const { return kind_; }
    TPtr<CAtom> Object() const { return object_; }
    void Object(TPtr<CAtom> object) { object_ = object; }

protected:
    void SetKind(int16_t kind) { kind_ = kind; }

private:
    CReceiver* sender_;
    TPtr<CPoint> point_;
    void* data1_;
    void* data2_;
    int32_t value_;
    int16_t kind_ = kindPlain;
    bool numberWords_ = false;
    TPtr<CAtom> object_;
};

// A key press: the node (the tree window's current node, else none) is the first data word.
class CKeyDownNotify : public CNotify {
    TL_TYPE(KeyDownNotify, CNotify)
public:
    CKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key, uint32_t modifiers,
                   CTree* node);
    // The same with a number as the first data word.
    CKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key, uint32_t modifiers,
                   uintptr_t word);

    uint32_t Key() const { return key_; }
    uint32_t Modifiers() const { return modifiers_; }

private:
    uint32_t key_;
    uint32_t modifiers_;
};

// A tree event: the node concerned and a second (target) node; the value is the first data
// word.
class CTreeNotify : public CNotify {
    TL_TYPE(TreeNotify, CNotify)
public:
    // As a plain payload, without nodes.
    CTreeNotify();
    CTreeNotify(CReceiver* sender, TPtr<CPoint> point, CTree* node, CTree* node2, uintptr_t value);

    CTree* Node() const { return node_; }
    CTree* Node2() const { return node2_; }

    using CNotify::Assign;
    // The payload part as CNotify::Assign takes it, then both nodes. Nothing for an empty
    // handle.
    void Assign(TPtr<CTreeNotify> other);

private:
    CTree* node_ = nullptr;
    CTree* node2_ = nullptr;
};

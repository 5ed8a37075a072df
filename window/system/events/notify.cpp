/*
 * Fills the payloads that travel with events: a base part with sender, point, data words and
 * value, and the key or tree details that the subclasses add. Each subclass constructor runs the
 * base one first, then replaces the type code and kind set there. Assign copies between payloads
 * that already exist, the tree version passing through the base version before it takes its nodes.
 */
#include "window/system/events/notify.h"

CNotify::CNotify(CReceiver* sender, TPtr<CPoint> point, void* data1, void* data2, int32_t value)
    : sender_(sender),
      point_(point ? new CPoint(point->X(), point->Y()) : new CPoint(0, 0)),
      data1_(data1),
      data2_(data2),
      value_(value) {
    SetTypeCode(kType);
}

CNotify::CNotify() : CNotify(nullptr, TPtr<CPoint>(), nullptr, nullptr, 0) {}

void CNotify::Assign(TPtr<CNotify> other) {
    if (!other) return;
    sender_ = other->sender_;
    // Only the coordinates are written into this payload's own point, so moving one payload's
    // point later leaves the other's alone.
    point_->Set(other->point_->X(), other->point_->Y());
    data1_ = other->data1_;
    data2_ = other->data2_;
    value_ = other->value_;
    numberWords_ = other->numberWords_;
    object_ = other->object_;
}

CKeyDownNotify::CKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key,
                               uint32_t modifiers, CTree* node)
    : CNotify(sender, point, node, nullptr, 0), key_(key), modifiers_(modifiers) {
    SetTypeCode(kType);
    SetKind(kindKeyDown);
}

// The word travels through the pointer slot by a cast; NumberWords() stays false until
// SetNumberWords() is called.
CKeyDownNotify::CKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key,
                               uint32_t modifiers, uintptr_t word)
    : CNotify(sender, point, reinterpret_cast<void*>(word), nullptr, 0),
      key_(key),
      modifiers_(modifiers) {
    SetTypeCode(kType);
    SetKind(kindKeyDown);
}

CTreeNotify::CTreeNotify(CReceiver* sender, TPtr<CPoint> point, CTree* node, CTree* node2,
                         uintptr_t value)
    : CNotify(sender, point, reinterpret_cast<void*>(value), nullptr, 0),
      node_(node),
      node2_(node2) {
    SetTypeCode(kType);
    SetKind(kindTree);
}

CTreeNotify::CTreeNotify() {
    SetTypeCode(kType);
    SetKind(kindTree);
}

void CTreeNotify::Assign(TPtr<CTreeNotify> other) {
    if (!other) return;
    CNotify::Assign(other);
    node_ = other->node_;
    node2_ = other->node2_;
}

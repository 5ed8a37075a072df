#include "window/system/events/notify.h"

CNotify::CNotify(CReceiver* sender, TPtr<CPoint> point, void* data1, void* data2, int32_t value)
    : sender_(sender),
      point_(point ? new CPoint(point->X(), point->Y()) : new CPoint(0, 0)),
      data1_(data1),
      data2_(data2),
      value_(value) {
    SetTypeCode(kType);
}

CKeyDownNotify::CKeyDownNotify(CReceiver* sender, TPtr<CPoint> point, uint32_t key,
                               uint32_t modifiers, CTree* node)
    : CNotify(sender, point, node, nullptr, 0), key_(key), modifiers_(modifiers) {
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

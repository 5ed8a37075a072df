#include "window/system/windows/draginfo.h"

// The image, text and font describe the drag image; the payload makes no image yet, so the
// cursor stays null and the drag machine skips its steps.
CDragInfo::CDragInfo(CReceiver* sender, TPtr<CAtom> data, int16_t kind, bool flag, DragState state,
                     TPtr<CImage>, const char*, TPtr<CFont>, uint32_t word)
    : sender_(sender),
      point_(new CPoint),
      prevPoint_(new CPoint),
      flag_(flag),
      data_(data),
      kind_(kind),
      state_(state),
      word_(word) {
    SetTypeCode(kType);
    TL_ASSERT_AS(sender, "drag: sender");
}

CDragInfo::~CDragInfo() = default;

void CDragInfo::SetPoint(TPtr<CPoint> point) { point_ = point ? point : TPtr<CPoint>(new CPoint); }

void CDragInfo::SetPrevPoint(TPtr<CPoint> point) {
    prevPoint_ = point ? point : TPtr<CPoint>(new CPoint);
}

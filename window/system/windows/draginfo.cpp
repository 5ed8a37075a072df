/*
 * Builds the payload that accompanies one drag. The outside marker dragFromOutside becomes a flag
 * in the constructor and turns back into the pointer in GetSender, so the sender link never has to
 * hold an address that is no object.
 */
#include "window/system/windows/draginfo.h"

#include "base/config/prefs.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"

CDragInfo::CDragInfo(CReceiver* sender, TPtr<CAtom> data, int16_t kind, bool flag, DragState state,
                     TPtr<CImage> image, const char* text, TPtr<CFont> font, uint32_t word)
    : sender_(sender == dragFromOutside ? nullptr : sender),
      outside_(sender == dragFromOutside),
      point_(new CPoint),
      prevPoint_(new CPoint),
      flag_(flag),
      data_(data),
      kind_(kind),
      state_(state),
      word_(word) {
    SetTypeCode(kType);
    TL_ASSERT_AS(sender, "drag: sender");
    // A font alone makes a cursor too, though BeginDrag needs an image or a text to show anything.
    if (image || text || font) cursor_ = new aDragCursor(image, text, font);
}

CDragInfo::~CDragInfo() { delete cursor_; }

CReceiver* CDragInfo::GetSender() const {
    return outside_ ? dragFromOutside : static_cast<CReceiver*>(sender_);
}

// Null is replaced by a fresh CPoint, so GetPoint always has a point to give.
void CDragInfo::SetPoint(TPtr<CPoint> point) { point_ = point ? point : TPtr<CPoint>(new CPoint); }

void CDragInfo::SetPrevPoint(TPtr<CPoint> point) {
    prevPoint_ = point ? point : TPtr<CPoint>(new CPoint);
}

bool MouseDragAllowed() {
    CPreferences* prefs = CPreferences::GetInstance();
    return prefs && prefs->LockedBoolPref("interface", "mousedrag");
}

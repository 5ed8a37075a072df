/*
 * Draws a button from one image or a list of looks and reports releases to the owner. Both kinds
 * of picture share the field image_, and list() tells them apart for measuring, painting and the
 * mouse handlers. Those handlers change the look through show(), which sets the state and the
 * list's cursor together; paint() then draws the image at the cursor. A single image keeps its
 * normal look throughout.
 */
#include "window/system/controls/imgbutton.h"

#include "window/system/events/codes.h"
#include "window/system/graphics/canvas.h"

namespace {

// Every image button is a child drawn by its owner's library.
constexpr uint32_t imgButtonAttributes = WDW_CHILD | WDW_RIGHT;
// The native style's owner-drawn bits.
constexpr uint32_t ownerDrawnStyle = 0xB;
// Room for the button's edge around the picture.
constexpr int32_t edgeRoom = 4;

}  // namespace

CImgButton::CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text)
    : CWindow(parent, place, attributes | imgButtonAttributes, text) {
    SetTypeCode(kType);
}

CImgButton::CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                       TPtr<CImage> image, uint32_t event, uint32_t argument)
    : CWindow(parent, place, attributes | imgButtonAttributes, ""),
      event_(event),
      argument_(argument) {
    SetTypeCode(kType);
    SetImage(image);
    fitPicture();
}

CImgButton::CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                       TPtr<CImgList> images, uint32_t event, uint32_t argument)
    : CWindow(parent, place, attributes | imgButtonAttributes, ""),
      event_(event),
      argument_(argument) {
    SetTypeCode(kType);
    SetImage(images);
    fitPicture();
}

CImgButton::CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* file,
                       uint32_t event, uint32_t argument)
    : CImgButton(parent, place, attributes, TPtr<CImgList>(new CImgList(file)), event, argument) {}

void CImgButton::SetImage(TPtr<CImage> image) { image_ = TPtr<CItem>(image.Ptr()); }

void CImgButton::SetImage(TPtr<CImgList> images) { image_ = TPtr<CItem>(images.Ptr()); }

// Needs image_ set first, because GetSize measures it: a picture of 32 by 20 gives a place of 36
// by 24. Going to image 1 matches the cursor to the initial stateNormal.
void CImgButton::fitPicture() {
    if (CImgList* images = list()) images->GotoItem(1);
    TPtr<CPoint> size = GetSize();
    GetPlaceRect()->SetSize(size->X(), size->Y());
    calcRects();
}

CImgList* CImgButton::list() const {
    return image_ && image_->Isa(iImgList) ? static_cast<CImgList*>(image_.Ptr()) : nullptr;
}

// Answers 0 for a single image as well, so the handlers' tests for 2 or 3 looks also prove that
// there is a list.
int32_t CImgButton::images() const {
    CImgList* images = list();
    return images ? images->CList::Number() : 0;
}

TPtr<CPoint> CImgButton::GetSize() {
    TPtr<CPoint> size;
    if (CImgList* images = list())
        size = images->GetImageSize();
    else if (image_)
        size = static_cast<CImage*>(image_.Ptr())->GetImageSize();
    else
        return CWindow::GetSize();
    size->SetX(size->X() + edgeRoom);
    size->SetY(size->Y() + edgeRoom);
    return size;
}

uint32_t CImgButton::getStyle(uint32_t style, uint32_t attributes) {
    style = CWindow::getStyle(style, attributes);
    if (attributes & WDW_RIGHT) style |= ownerDrawnStyle;
    return style;
}

bool CImgButton::paint(TPtr<CCanvas> canvas) {
    // When the base class answers true the painting is done, and the picture must not cover it.
    if (CWindow::paint(canvas)) return true;
    TPtr<CImage> picture;
    if (CImgList* images = list())
        picture = images->ImgItem();
    else if (image_)
        picture = TPtr<CImage>(static_cast<CImage*>(image_.Ptr()));
    if (picture) canvas->DrawButton(GetClientRect(), int32_t(state_), picture, nullptr);
    return true;
}

// Requires a list, which callers check beforehand. State and cursor change before UpdateWindow
// because the repaint reads both.
void CImgButton::show(uint32_t state, int32_t image) {
    state_ = state;
    list()->GotoItem(image);
    Invalidate(TPtr<CRect>(), true);
    UpdateWindow();
}

bool CImgButton::onMouseEnter(CEvent* event) {
    // Leaving has reset the look to normal, so dragging back in must show the press again.
    if (event->GetMods() & WDK_LBUTTON) return onLMBDown(event);
    if (images() >= 3) show(stateOver, 3);
    return true;
}

bool CImgButton::onLMBDown(CEvent*) {
    if (images() >= 2) show(statePressed, 2);
    return true;
}

bool CImgButton::onLMBUp(CEvent*) {
    // An event code of 0 sends nothing, but the look still returns to normal.
    if (event_) CEvent::Send(Owner(), this, event_, nullptr, argument_);
    if (list()) show(stateNormal, 1);
    return true;
}

bool CImgButton::onMouseExit(CEvent*) {
    if (list()) show(stateNormal, 1);
    return true;
}

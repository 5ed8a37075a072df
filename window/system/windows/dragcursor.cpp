/*
 * Shows a picture, a text or both beside the pointer during a drag. BeginDrag saves the
 * application cursor, has the picture drawn into a memory context and hands it to the platform's
 * drag image; Move, Hide, Show and SetCursor then work on that image and assert that it exists.
 * EndDrag removes the image and restores the cursor. Two flags, one for the image and one for the
 * saved cursor, record what is left to undo.
 */
#include "window/system/windows/dragcursor.h"

#include <algorithm>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "platform/gui/dc.h"
#include "platform/gui/dragimage.h"
#include "platform/gui/syscolor.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"

namespace {

// The font of a drag text: the one given, else the system's window font, else the context's.
gui::HFONT dragFont(const TPtr<CFont>& font) {
    if (font && font->GetFont()) return font->GetFont();
    CSystem* system = CSystem::GetInstance();
    TPtr<CAtom> windowFont = system ? system->WindowFont() : TPtr<CAtom>();
    return windowFont ? static_cast<CFont*>(windowFont.Ptr())->GetFont() : nullptr;
}

gui::POINT screenPoint(const TPtr<CPoint>& point) {
    return point ? gui::POINT{point->X(), point->Y()} : gui::POINT{0, 0};
}

}  // namespace

aDragCursor::aDragCursor(TPtr<CImage> image, const char* text, TPtr<CFont> font)
    : hotSpot_(new CPoint), image_(image), text_(text ? text : ""), font_(font) {}

aDragCursor::~aDragCursor() { EndDrag(); }

// The caller owns the context returned and must delete it. Null means that there is nothing to
// show or that no context could be made.
gui::HDC aDragCursor::createDragImage() {
    SysLog::Log('W', "aDragCursor::createDragImage");
    if (!image_ && text_.empty()) return nullptr;
    const int32_t imageWide = image_ ? image_->Wide() : 0;
    const int32_t imageHigh = image_ ? image_->High() : 0;
    // With an image 16 by 16 and a text measured as 50 by 13, the text counts as 51 by 14, the
    // picture is 71 by 16 and the text starts at x 20, y 1. Without an image, the -1 takes back
    // the extra column: 51 - 1 = 50.
    const int32_t gap = image_ ? 4 : -1;
    gui::HFONT font = dragFont(font_);
    gui::SIZE textSize{0, 0};
    if (!text_.empty()) {
        gui::HDC measure = gui::CreateMemoryDC(1, 1);
        // The same font is selected here and for drawing; otherwise the measured size would not
        // fit the text.
        if (font) gui::SelectObject(measure, font);
        gui::GetTextExtentPoint32(measure, text_.data(), int32_t(text_.size()), &textSize);
        gui::DeleteDC(measure);
        ++textSize.cx;
        ++textSize.cy;
    }
    wide_ = imageWide + textSize.cx + gap;
    high_ = std::max(imageHigh, textSize.cy);
    gui::HDC picture = gui::CreateMemoryDC(wide_, high_);
    if (!picture) return nullptr;
    const gui::COLORREF background = gui::GetSysColor(gui::COLOR_WINDOW);
    gui::HBRUSH brush = gui::CreateSolidBrush(background);
    const gui::RECT all{0, 0, wide_, high_};
    gui::FillRect(picture, &all, brush);
    gui::DeleteObject(brush);
    if (image_) image_->draw(picture, new CRect(0, 0, imageWide, imageHigh), 0, 0, true);
    if (!text_.empty()) {
        if (font) gui::SelectObject(picture, font);
        gui::SetTextColor(picture, gui::GetSysColor(gui::COLOR_WINDOWTEXT));
        gui::SetBkColor(picture, background);
        const int32_t y = image_ ? imageHigh / 2 - textSize.cy / 2 : 0;
        gui::TextOut(picture, imageWide + gap, y, text_.data(), int32_t(text_.size()));
    }
    return picture;
}

bool aDragCursor::BeginDrag(TPtr<CPoint> point) {
    const gui::POINT at = screenPoint(point);
    SysLog::Log('W', "aDragCursor::BeingDrag: %d, %d", at.x, at.y);
    // An earlier drag ends before the cursor is saved. Otherwise the cursor set during that drag
    // would be saved and the original one lost.
    EndDrag();
    savedCursor_ = System::GetAppCursor();
    cursorSaved_ = true;
    gui::HDC picture = createDragImage();
    // The cursor stays marked as saved after a failure, so the next EndDrag still restores it.
    if (!picture) return false;
    dragImage_ =
        gui::BeginDragImage(picture, wide_, high_, gui::POINT{hotSpot_->X(), hotSpot_->Y()});
    gui::DeleteDC(picture);
    if (dragImage_) gui::DragImageEnter(at);
    return dragImage_;
}

void aDragCursor::Move(TPtr<CPoint> point) {
    SysLog::Log('W', "aDragCursor::Move: %d", int(dragImage_));
    TL_ASSERT_AS(dragImage_, "dragcursor: dragImage");
    gui::DragImageMove(screenPoint(point));
}

void aDragCursor::Hide() {
    SysLog::Log('W', "aDragCursor::Hide: %d", int(dragImage_));
    TL_ASSERT_AS(dragImage_, "dragcursor: dragImage");
    // The flag stays set: the image is only hidden, and Show can bring it back.
    gui::DragImageLeave();
}

void aDragCursor::Show(TPtr<CPoint> point) {
    SysLog::Log('W', "aDragCursor::Show: %d", int(dragImage_));
    TL_ASSERT_AS(dragImage_, "dragcursor: dragImage");
    gui::DragImageEnter(screenPoint(point));
}

void aDragCursor::SetCursor(int16_t kind) {
    SysLog::Log('W', "aDragCursor::SetCursor: %d", int(kind));
    TL_ASSERT_AS(dragImage_, "dragcursor: dragImage");
    System::SetAppCursor(kind);
}

void aDragCursor::EndDrag() {
    SysLog::Log('W', "aDragCursor::EndDrag: %d", int(dragImage_));
    // Each part checks its own flag, so a repeated call, or one from the destructor after a
    // finished drag, changes nothing.
    if (dragImage_) {
        gui::DragImageLeave();
        gui::EndDragImage();
        dragImage_ = false;
    }
    if (cursorSaved_) System::SetAppCursor(savedCursor_);
    cursorSaved_ = false;
}

// aDragCursor: the picture that follows the mouse during a drag inside the program: an image,
// a text after it, or both, on the window background. It lives from BeginDrag to EndDrag or
// its own destruction. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "platform/gui/types.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"

class aDragCursor {
public:
    // A null text reads as "".
    aDragCursor(TPtr<CImage> image, const char* text, TPtr<CFont> font);
    virtual ~aDragCursor();
    aDragCursor(const aDragCursor&) = delete;
    aDragCursor& operator=(const aDragCursor&) = delete;

    // Ends an image shown before, saves the application's cursor kind and shows the picture
    // at the screen point; false when no picture can be made (neither image nor text).
    bool BeginDrag(TPtr<CPoint> point);
    // Hides the picture and restores the saved cursor kind.
    void EndDrag();
    // The following need a picture begun ("dragImage").
    void SetCursor(int16_t kind);
    void Hide();
    void Show(TPtr<CPoint> point);
    void Move(TPtr<CPoint> point);

    bool IsShown() const { return dragImage_; }
    // The picture's size as last made.
    int32_t Wide() const { return wide_; }
    int32_t High() const { return high_; }

private:
    // Draws image and text into a new memory context; null when there is nothing to draw.
    gui::HDC createDragImage();

    TPtr<CPoint> hotSpot_;
    TPtr<CImage> image_;
    std::string text_;
    TPtr<CFont> font_;
    int16_t savedCursor_ = 0;
    bool cursorSaved_ = false;
    bool dragImage_ = false;
    int32_t wide_ = 0;
    int32_t high_ = 0;
};

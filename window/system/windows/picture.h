// Windows that show pictures. CImageWindow is a child window that shows one image, inside a
// sunken edge with WDW_SUNKEN; a place width or height below 1 takes the image's, edge
// included. CAnimationWindow draws a frame every 50 ms while open: the script paint event on
// its own canvas (the memory canvas over the backdrop that WDW_BACKDROP gives it), posted to
// the screen when the script answers it.
#pragma once
#include <cstdint>

#include "base/core/ptr.h"
#include "window/system/events/command.h"
#include "window/system/graphics/image.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

class CImageWindow : public CWindow {
    TL_TYPE(ImageWindow, CWindow)
public:
    // The image is loaded from the name (the window's title); an empty name gives a window
    // without image, which draws nothing but its edge.
    CImageWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* name);
    CImageWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, TPtr<CImage> image);

    TPtr<CImage> GetImage() const { return image_; }

    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override;
    bool paint(TPtr<CCanvas> canvas) override;

private:
    // Fills a place width or height below 1 and resolves the rectangles.
    void place();
    // 8 with a sunken edge, else 0.
    int32_t margin() const { return (GetAttributes() & WDW_SUNKEN) ? 8 : 0; }
    int32_t imageWide() const { return image_ ? image_->Wide() : 0; }
    int32_t imageHigh() const { return image_ ? image_->High() : 0; }

    TPtr<CImage> image_;
};

class CAnimationWindow : public CWindow {
    TL_TYPE(AnimationWindow, CWindow)
public:
    explicit CAnimationWindow(CReceiver* parent);
    // With WDW_BACKDROP added.
    CAnimationWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    // Takes the frame timer out of the application's list.
    ~CAnimationWindow() override;

    // Starts the frame timer when the window opens.
    bool Open() override;
    // False when not open.
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    // One frame; false without an own canvas or when it cannot draw.
    virtual bool onPost(CEvent* event);

    TPtr<CTimer> GetFrameTimer() const { return timer_; }

private:
    void stopTimer();

    TPtr<CTimer> timer_;
};

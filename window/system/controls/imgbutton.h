// CImgButton: a button drawn by the library from a picture, either one image or an image list
// whose images are its looks: 1 normal, 2 pressed (lists of 2 or more), 3 mouse over (lists of
// 3 or more); the list's cursor marks the look shown. Every left-button release that reaches
// the button sends its event code and argument to its owner, wherever the mouse is; the button
// does not capture the mouse.
//
// A button without a picture draws nothing and keeps the size it has; one with an empty list
// draws nothing and measures 4 by 4.
#pragma once
#include <cstdint>

#include "base/core/ptr.h"
#include "window/system/graphics/image.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

class CImgButton : public CWindow {
    TL_TYPE(ImgButton, CWindow)
public:
    // Looks handed to CCanvas::DrawButton.
    static constexpr uint32_t stateNormal = 0;
    static constexpr uint32_t statePressed = 1;
    static constexpr uint32_t stateOver = 4;

    // Without a picture; the place stays as given.
    CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text);
    // With a picture, the place takes its size plus 4 each way.
    CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, TPtr<CImage> image,
               uint32_t event, uint32_t argument);
    CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, TPtr<CImgList> images,
               uint32_t event, uint32_t argument);
    // The images of the list file.
    CImgButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* file,
               uint32_t event, uint32_t argument);

    // Neither resizes nor repaints.
    void SetImage(TPtr<CImage> image);
    void SetImage(TPtr<CImgList> images);

    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override { return GetSize(); }
    uint32_t getStyle(uint32_t style, uint32_t attributes) override;
    bool paint(TPtr<CCanvas> canvas) override;
    // Entering with the left button held counts as a press.
    bool onMouseEnter(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onMouseLeave(CEvent* event) override { return onMouseExit(event); }
    virtual bool onMouseExit(CEvent* event);

    uint32_t GetState() const { return state_; }
    // The event code and argument word a release sends.
    void SetEvent(uint32_t event) { event_ = event; }
    uint32_t GetEvent() const { return event_; }
    void SetArgument(uint32_t argument) { argument_ = argument; }
    uint32_t GetArgument() const { return argument_; }

private:
    void fitPicture();
    // The list, when the picture is one; null otherwise.
    CImgList* list() const;
    // Moves to a look: the state and the list's cursor; repaints at once.
    void show(uint32_t state, int32_t image);
    int32_t images() const;

    uint32_t state_ = stateNormal;
    TPtr<CItem> image_;
    uint32_t event_ = 0;
    uint32_t argument_ = 0;
};

// CWindowCanvas: the surface a window paints into during one paint request. BeginDraw opens
// the window's paint cycle and EndDraw closes it; the window gives the canvas its font at the
// start and its background colour at construction. CRender: the font and colours of one item
// style of the tree window.
#pragma once
#include <cstdint>

#include "base/core/ptr.h"
#include "window/system/events/link.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/typecodes.h"

class CReceiver;
class CWindow;

class CWindowCanvas : public CCanvas {
    TL_TYPE(WindowCanvas, CCanvas)
public:
    // The window must be a CWindow with a native window.
    CWindowCanvas(CReceiver* window, TPtr<CPalette> palette);
    // Ends a paint request still open.
    ~CWindowCanvas() override;

    // Begins the window's paint cycle in the window's font (the system font for a window that
    // has none); the palette is not used. False while drawing already, or when the window
    // cannot be painted.
    bool BeginDraw(TPtr<CPalette> palette) override;
    // False when not drawing.
    bool EndDraw() override;
    // Whether the window system asked for the background to be erased in this request.
    bool Erase() override { return paint_.fErase; }
    // A window canvas draws straight into the window: nothing to deliver.
    bool Post() override { return true; }
    // The window's client size.
    int32_t Wide() override;
    int32_t High() override;

private:
    // The window goes first when a script lets it go: then nothing is painted.
    TLink<CWindow> target_;
};

class CRender {
public:
    // No font; the system colours of window text and window background.
    CRender();
    // The handles are shared, not copied.
    void Init(TPtr<CFont> font, TPtr<CColor> foreground, TPtr<CColor> background);

    TPtr<CFont> GetFont() const { return font_; }
    TPtr<CColor> GetForeground() const { return foreground_; }
    TPtr<CColor> GetBackground() const { return background_; }

private:
    TPtr<CFont> font_;
    TPtr<CColor> foreground_;
    TPtr<CColor> background_;
};

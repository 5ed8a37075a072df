// CMetrics: named access to the system metrics, the sizes of the frames, bars, boxes and
// screen that the window system draws with, and a few facts about the machine. Every query asks
// the window system when it is made, so a changed screen or setting shows at the next call.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "window/system/typecodes.h"

class CMetrics : public CAtom {
    TL_TYPE(Metrics, CAtom)
public:
    CMetrics() { SetTypeCode(kType); }

    // True when the metric is not 0.
    bool MenuDropAlignRight() const;
    bool MousePresent() const;
    bool NetworkPresent() const;
    bool PenWindowsInstalled() const;
    bool SecurityPresent() const;
    bool ShowSoundsRequired() const;
    bool MouseButtonsSwapped() const;

    // Sizes in pixels, and the number of mouse buttons.
    int32_t NrMouseButtons() const;
    int32_t SzHThumb() const;
    int32_t SzXWindowBorder() const;
    int32_t SzYWindowBorder() const;
    int32_t SzXCursor() const;
    int32_t SzYCursor() const;
    int32_t SzXDoubleClickBox() const;
    int32_t SzYDoubleClickBox() const;
    int32_t SzXDragBox() const;
    int32_t SzYDragBox() const;
    int32_t SzX3DBorder() const;
    int32_t SzY3DBorder() const;
    int32_t SzXFixedFrame() const;
    int32_t SzYFixedFrame() const;
    int32_t SzXFullScreenWindow() const;
    int32_t SzYFullScreenWindow() const;
    int32_t SzXHScrollBar() const;
    int32_t SzYHScrollBar() const;
    int32_t SzXIcon() const;
    int32_t SzYIcon() const;
    int32_t SzXIconGrid() const;
    int32_t SzYIconGrid() const;
    int32_t SzXMaxWindow() const;
    int32_t SzYMaxWindow() const;
    int32_t SzXMaxTrackWindow() const;
    int32_t SzYMaxTrackWindow() const;
    int32_t SzXMenuCheckMarkBitmap() const;
    int32_t SzYMenuCheckMarkBitmap() const;
    int32_t SzXMenuButton() const;
    int32_t SzYMenuButton() const;
    int32_t SzXMinWindow() const;
    int32_t SzYMinWindow() const;
    int32_t SzXMinimized() const;
    int32_t SzYMinimized() const;
    int32_t SzXMinSpacing() const;
    int32_t SzYMinSpacing() const;
    int32_t SzXMinTrackWindow() const;
    int32_t SzYMinTrackWindow() const;
    int32_t SzXScreen() const;
    int32_t SzYScreen() const;
    int32_t SzXCaptionButton() const;
    int32_t SzYCaptionButton() const;
    int32_t SzXFrame() const;
    int32_t SzYFrame() const;
    int32_t SzXSmallIcon() const;
    int32_t SzYSmallIcon() const;
    int32_t SzXSmallCaptionButton() const;
    int32_t SzYSmallCaptionButton() const;
    int32_t SzXVScrollBar() const;
    int32_t SzYVScrollBar() const;
    int32_t SzYCaption() const;
    int32_t SzYMenu() const;
    int32_t SzYSmallCaption() const;
    int32_t SzYVThumb() const;
};

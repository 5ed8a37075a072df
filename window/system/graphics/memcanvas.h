// CMemoryCanvas: a canvas that draws off screen, into a 32-bit picture the size of its
// window's client area, and copies the finished picture to the window in one go (Post). The
// picture is made white at each BeginDraw and kept for the next drawing while the client
// area keeps its size.
//
// Posting while not drawing fails with errNotDrawing. A palette, where one is given, must be
// of version 0x300; a 32-bit picture needs none, so it is only checked and kept.
#pragma once
#include <cstdint>

#include "window/system/graphics/canvas.h"

// The memory canvas was posted while it was not drawing.
constexpr uint32_t errNotDrawing = 2007;

class CMemoryCanvas : public CCanvas {
    TL_TYPE(MemoryCanvas, CCanvas)
public:
    CMemoryCanvas(gui::HWND window, TPtr<CPalette> palette, int32_t depth);
    // Frees the picture.
    ~CMemoryCanvas() override;

    // (0, 0, Wide(), High()).
    TPtr<CRect> GetClipRect() override;
    // Makes a white picture of the client area's size and draws into it; a palette given
    // replaces the canvas's. False when the palette is of another version or no picture of
    // that size can be had.
    bool BeginDraw(TPtr<CPalette> palette) override;
    // As BeginDraw, but for a part of the client area (a window that repaints what changed):
    // the clip rectangle is the part, drawing is clipped to it, Post copies only it, and the
    // rest of the picture stays as the drawing before left it. Without white the part is not
    // made white first, for a drawer that covers all of it.
    bool BeginDrawIn(TPtr<CRect> part, bool white);
    bool EndDraw() override;
    // Copies (0, 0, Wide(), High()) to the window's part that is to be painted, at (0, 0),
    // through the window's paint cycle (BeginPaint, EndPaint). The canvas stops drawing into
    // the picture until EndDraw.
    bool Post() override;
    bool Clear() override;
    // The right and bottom of the window's client rectangle.
    int32_t Wide() override;
    int32_t High() override;

    // Composing canvases is not done here: both do nothing.
    virtual void Copy(CMemoryCanvas& other, TPtr<CRect> rect);
    virtual void Copy(TPtr<CMemoryCanvas> other, TPtr<CRect> rect);
    // Copy with an empty rectangle; answers a new canvas on the same window, palette and depth.
    TPtr<CMemoryCanvas> operator+=(CMemoryCanvas& other);

    int32_t Depth() const { return depth_; }

private:
    bool openContext(bool white);
    gui::RECT drawn() const;
    void closeContext();
    void freePicture();

    gui::HDC picture_ = nullptr;
    int32_t pictureWide_ = 0;
    int32_t pictureHigh_ = 0;
    // Between BeginDraw and EndDraw, Post or not.
    bool open_ = false;
    // The part drawn by BeginDrawIn, in client coordinates; empty: the whole picture.
    gui::RECT part_{};
    int32_t depth_;
};

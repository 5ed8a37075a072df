/*
 * Keeps an off-screen picture that drawing calls reach through dc_ and that Post copies to the
 * window. BeginDraw and BeginDrawIn set part_ and let openContext prepare the picture; EndDraw
 * closes the drawing but keeps the pixels for the next one. Post belongs between the two and
 * leaves the drawing open. The picture is freed when the client size changes or the canvas goes.
 */
#include "window/system/graphics/memcanvas.h"

#include <algorithm>

#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/gui/region.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/graphics/image.h"

namespace {

constexpr uint16_t paletteVersion = 0x300;

gui::RECT clientOf(gui::HWND window) {
    gui::RECT client{};
    gui::GetClientRect(window, &client);
    return client;
}

}  // namespace

CMemoryCanvas::CMemoryCanvas(gui::HWND window, TPtr<CPalette> palette, int32_t depth)
    : CCanvas(window, palette), depth_(depth) {
    SetTypeCode(kType);
}

CMemoryCanvas::~CMemoryCanvas() { freePicture(); }

TPtr<CRect> CMemoryCanvas::GetClipRect() {
    const gui::RECT d = drawn();
    return new CRect(d.left, d.top, d.right - d.left, d.bottom - d.top);
}

gui::RECT CMemoryCanvas::drawn() const {
    if (part_.right > part_.left && part_.bottom > part_.top) return part_;
    const gui::RECT client = clientOf(window_);
    return {0, 0, client.right, client.bottom};
}

int32_t CMemoryCanvas::Wide() { return clientOf(window_).right; }

int32_t CMemoryCanvas::High() { return clientOf(window_).bottom; }

bool CMemoryCanvas::openContext(bool white) {
    TPtr<CPalette> palette = GetPalette();
    if (palette && palette->GetPalette().palVersion != paletteVersion) {
        os::DebugOutput("CMemoryCanvas::BeginDraw: the palette is not of version 0x300\n");
        return false;
    }
    const int32_t wide = Wide();
    const int32_t high = High();
    // A resized window loses its old pixels: the new picture is all white, even when white is
    // false.
    if (picture_ && (wide != pictureWide_ || high != pictureHigh_)) freePicture();
    const gui::RECT d = drawn();
    if (picture_) {
        // The fill comes before this drawing's clip is set, and the last one's was undone by
        // closeContext, so it covers the whole rectangle.
        if (white) {
            gui::PatBlt(picture_, d.left, d.top, d.right - d.left, d.bottom - d.top,
                        gui::WHITENESS);
        }
    } else {
        // A new picture comes white.
        picture_ = gui::CreateMemoryDC(wide, high);
        if (!picture_) {
            os::DebugOutput("CMemoryCanvas::BeginDraw: no picture of the window's size\n");
            return false;
        }
        pictureWide_ = wide;
        pictureHigh_ = high;
    }
    // Each drawing starts from the picture's first state, whatever the last one left set.
    gui::SaveDC(picture_);
    // Set after SaveDC, so that closeContext removes the clip again. The whole picture needs none.
    if (d.right - d.left != wide || d.bottom - d.top != high) {
        const gui::HRGN clip = gui::CreateRectRgn(d.left, d.top, d.right, d.bottom);
        gui::SelectClipRgn(picture_, clip);
        gui::DeleteObject(clip);
    }
    dc_ = picture_;
    open_ = true;
    return true;
}

void CMemoryCanvas::closeContext() {
    // Undoes the latest SaveDC; open_ keeps saves and restores paired.
    if (open_) gui::RestoreDC(picture_, -1);
    open_ = false;
    dc_ = nullptr;
}

void CMemoryCanvas::freePicture() {
    // The saved state must be restored while the picture still exists.
    closeContext();
    if (picture_) gui::DeleteDC(picture_);
    picture_ = nullptr;
}

bool CMemoryCanvas::BeginDraw(TPtr<CPalette> palette) {
    SetError(0);
    // Drawing again starts a new picture.
    if (open_) EndDraw();
    // A null palette keeps the one already set.
    if (palette) SetPalette(palette);
    part_ = {};
    markDirty();
    return openContext(true);
}

bool CMemoryCanvas::BeginDrawIn(TPtr<CRect> part, bool white) {
    SetError(0);
    // Must come before part_ is set, because EndDraw empties it.
    if (open_) EndDraw();
    const gui::RECT client = clientOf(window_);
    // Cuts the part to the client area. With a client of 100 by 80, a part at (-10, 20) sized 50
    // by 100 becomes left 0, top 20, right 40, bottom 80.
    part_ = {std::max(part->Left(), 0), std::max(part->Top(), 0),
             std::min(part->Left() + part->Wide(), client.right),
             std::min(part->Top() + part->High(), client.bottom)};
    // An empty part draws the whole picture.
    if (part_.right <= part_.left || part_.bottom <= part_.top) part_ = {};
    markDirty();
    return openContext(white);
}

bool CMemoryCanvas::EndDraw() {
    SetError(0);
    if (!open_) return true;
    // Post leaves dc_ null, so the picture is put back before the base class ends the drawing.
    dc_ = picture_;
    CCanvas::EndDraw();
    closeContext();
    part_ = {};
    return true;
}

bool CMemoryCanvas::Post() {
    if (!InDraw()) {
        SetError(errNotDrawing);
        os::DebugOutput("CMemoryCanvas::Post: not drawing\n");
        return false;
    }
    gui::PAINTSTRUCT paint{};
    gui::HDC window = gui::BeginPaint(window_, &paint);
    if (!window) {
        os::DebugOutput("CMemoryCanvas::Post: the window cannot be painted\n");
        return false;
    }
    dc_ = window;
    gui::SaveDC(window);
    // Source and target use the same coordinates, so a part lands where it was drawn.
    const gui::RECT d = drawn();
    gui::BitBlt(window, d.left, d.top, d.right - d.left, d.bottom - d.top, picture_, d.left, d.top,
                gui::SRCCOPY);
    gui::RestoreDC(window, -1);
    gui::EndPaint(window_, &paint);
    // open_ stays true, so EndDraw still has to restore the picture's state.
    dc_ = nullptr;
    return true;
}

bool CMemoryCanvas::Clear() { return CCanvas::Clear(); }

void CMemoryCanvas::Copy(CMemoryCanvas&, TPtr<CRect>) {}

void CMemoryCanvas::Copy(TPtr<CMemoryCanvas>, TPtr<CRect>) {}

TPtr<CMemoryCanvas> CMemoryCanvas::operator+=(CMemoryCanvas& other) {
    Copy(other, TPtr<CRect>());
    // The new canvas has no picture until its own BeginDraw or BeginDrawIn; nothing drawn here
    // carries over.
    return new CMemoryCanvas(window_, GetPalette(), depth_);
}

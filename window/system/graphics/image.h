// CImage: one bitmap read from an image file in any format FreeImage reads; CImgList: a list of
// images read from a list file and drawn by number; CPalette: a 256-entry palette built from the
// system palette and an image's colour table.
//
// Image names resolve the same way everywhere: a "kiv://" or "http://" name is fetched into its
// local cache copy first (a failed fetch looks nowhere else), a name without an extension gets
// ".bmp", a bare name is searched along the system object's images path, and a name with a
// folder is loaded from that folder only. An image without a bitmap measures 0 by 0.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/list.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"

class CCanvas;

class CImage : public CItem {
    TL_TYPE(Image, CItem)
public:
    CImage() : CImage(false) {}
    // A transparent image is held at 32 bits per pixel, so that the colour key can set alpha.
    explicit CImage(bool transparent);
    // Loads the name; when that fails, "default.bmp".
    CImage(const char* name, bool transparent);
    // A blank image of a size is not supported: the image stays empty.
    CImage(int32_t width, int32_t height, bool transparent);
    ~CImage() override;

    // The error number of the last existence test of a name with a folder.
    uint32_t Error() override { return error_; }
    // Resolves the name and loads its file; true when a bitmap is held. Any bitmap held before
    // is dropped first.
    bool Load(const char* name) override;
    // Whether the name resolves to an existing file (no remote fetch, nothing loaded).
    bool ImageExists(const char* name);
    // The colour key: in a transparent 32-bit image every pixel of the bottom-left pixel's
    // colour gets alpha 0, every other pixel alpha 255.
    void SetTransparent();

    int32_t Wide() const;
    int32_t High() const;
    TPtr<CPoint> GetImageSize() const;
    virtual TPtr<CPoint> GetMinSize() { return GetImageSize(); }
    void GetImageSize(int16_t& width, int16_t& height) const;

    // Draws the part of the bitmap from (xSource, ySource) (from its top-left corner) into the
    // destination rectangle, cut to the bitmap; blended with the alpha channel when transparent
    // is set. False when there is nothing to draw.
    bool draw(gui::HDC dc, TPtr<CRect> dest, int32_t xSource, int32_t ySource, bool transparent);

    bool Transparent() const { return transparent_; }
    // The full path of the file loaded; empty before.
    const std::string& FileName() const { return fileName_; }
    // Null when no bitmap is held.
    gui::Bitmap* GetBitmap() const { return bitmap_.get(); }

private:
    // Steps after a remote fetch: the file the name stands for, or false.
    bool resolve(const std::string& name, std::string& path);
    bool fetch(const char* url, std::string& local);

    bool transparent_;
    uint32_t error_ = 0;
    std::string fileName_;
    std::unique_ptr<gui::Bitmap> bitmap_;
};

class CImgList : public CList {
    TL_TYPE(ImgList, CList)
public:
    CImgList();
    // One image per line of the list file, in the order of the lines.
    explicit CImgList(const char* listName);

    // A new image of the name (with the "default.bmp" fallback) and, for a transparent list,
    // its colour key; inserted as CList::Insert does.
    bool ImgInsert(const char* name, AtWhere where);
    // Replaces the cursor item by a new image of the name.
    bool ImgReplace(const char* name);
    // The cursor item; empty when there is none or it is not an image.
    TPtr<CImage> ImgItem();
    // The cursor image's size; 0 by 0 without one.
    TPtr<CPoint> GetImageSize();
    void GetImageSize(int16_t& width, int16_t& height);

    // Draws image n (from 1) at (x, y) in its own size; an image of no size gives way to image
    // 1. False when n names no image or nothing was drawn.
    bool Draw(int16_t n, TPtr<CCanvas> canvas, int16_t x, int16_t y);

    void SetTransparent() { transparent_ = true; }
    bool Transparent() const { return transparent_; }

private:
    bool transparent_ = false;
};

class CPalette : public CAtom {
    TL_TYPE(Palette, CAtom)
public:
    // Entries 0-9 and 246-255 from the system palette; 10-245 (flags 1) from the image's colour
    // table, with a grey ramp for entries the table lacks (a true-colour image has none). Any
    // other argument gives the ramp too.
    explicit CPalette(CAtom* image);

    const gui::LOGPALETTE& GetPalette() const { return palette_; }

private:
    void createPalette(CAtom* image);

    gui::LOGPALETTE palette_;
};

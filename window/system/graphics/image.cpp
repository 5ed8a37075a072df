/*
 * Loads images from local or fetched files, keeps them in lists for drawing, and builds 256-entry
 * palettes from their colours. Load turns a name into a path and holds the bitmap read from it;
 * the size, transparency and drawing methods work on that bitmap and treat a missing one as an
 * empty image. The list works through its current item, which Draw moves. Transparency is a colour
 * key written into the alpha bytes, which is why transparent images are converted to 32 bits on
 * loading.
 */
#include "window/system/graphics/image.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/book/remotefile.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "platform/gui/imagelib.h"
#include "platform/gui/syscolor.h"
#include "platform/os/debugout.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"

namespace {

void logImage(const std::string& line) { os::DebugOutput((line + "\n").c_str()); }

// The comparison is case-sensitive and covers just these two prefixes; any other name is looked up
// as a local file.
bool isRemoteName(const char* name) {
    return std::strncmp(name, "kiv://", 6) == 0 || std::strncmp(name, "http://", 7) == 0;
}

// A transparent image is held at 32 bits, whatever its file holds.
std::unique_ptr<gui::Bitmap> readBitmap(const std::string& path, bool transparent) {
    std::unique_ptr<gui::Bitmap> loaded = gui::Bitmap::Load(path.c_str());
    if (!loaded || !transparent) return loaded;
    // The conversion makes a new bitmap, and the loaded one is freed on return. A failed
    // conversion gives null, so Load answers false.
    FIBITMAP* full = gui::FreeImage_ConvertTo32Bits(loaded->Bits());
    return full ? std::make_unique<gui::Bitmap>(full) : nullptr;
}

}  // namespace

// ---- CImage ----

CImage::CImage(bool transparent) : transparent_(transparent) { SetTypeCode(kType); }

CImage::CImage(const char* name, bool transparent) : CImage(transparent) {
    // If the default picture cannot be loaded either, the object stays without a bitmap and its
    // width and height are 0.
    if (!Load(name)) Load("default.bmp");
}

CImage::CImage(int32_t width, int32_t height, bool transparent) : CImage(transparent) {
    logImage("CImage: a blank image of " + std::to_string(width) + " x " + std::to_string(height) +
             " is not supported");
}

CImage::~CImage() = default;

bool CImage::Load(const char* name) {
    // The old image is dropped before anything is tried, so a failed Load leaves the object empty
    // instead of showing the previous picture.
    bitmap_.reset();
    fileName_.clear();
    if (!name) {
        logImage("CImage::Load: no name");
        return false;
    }
    std::string local = name;
    if (isRemoteName(name) && !fetch(name, local)) return false;
    std::string path;
    if (!resolve(local, path)) return false;
    // The path is stored before the file is read, so a file name being set does not prove that a
    // bitmap was loaded.
    fileName_ = path;
    bitmap_ = readBitmap(path, transparent_);
    return bitmap_ != nullptr;
}

bool CImage::fetch(const char* url, std::string& local) {
    CSystem* system = CSystem::GetInstance();
    CComm* comm = system ? system->Comm() : nullptr;
    if (!comm) {
        logImage(std::string("CImage::Load: no network to fetch ") + url);
        return false;
    }
    TPtr<CRemoteFile> remote = new CRemoteFile(comm, system->UserName().c_str(), url);
    // The remote file object supplies the local name that the transfer writes to; Load then
    // resolves that name like any other.
    local = remote->Name();
    if (remote->ReceiveFile(local.c_str(), "")) return true;
    logImage(std::string("CImage::Load: fetching ") + url + " failed");
    return false;
}

bool CImage::resolve(const std::string& name, std::string& path) {
    // The name and its terminator must fit the buffers below, since strcpy does not check:
    // sizeString - 1 characters is the longest name accepted.
    if (name.size() >= sizeString) return false;
    std::vector<char> folder(sizeString), bare(sizeString), extension(sizeString);
    std::strcpy(bare.data(), name.c_str());
    if (!ParseName(folder.data(), bare.data(), extension.data(), sizeString, sizeString))
        return false;
    // A name without an extension is taken as a bmp file, so "logo" is searched for as a bitmap
    // along the system's images path.
    if (!extension[0]) std::strcpy(extension.data(), "bmp");
    if (!CatName(nullptr, bare.data(), extension.data(), sizeString)) return false;
    if (!folder[0]) {
        CSystem* system = CSystem::GetInstance();
        const std::string images = system ? system->ImagesPath() : std::string();
        std::vector<char> found(sizeString);
        if (!FindFileInPath(bare.data(), images.c_str(), found.data(), sizeString)) return false;
        path = found.data();
        return true;
    }
    // A folder given is the only place looked at; a relative one counts from the current folder.
    const std::string joined = std::string(folder.data()) + bare.data();
    if (!FileExists(joined.c_str(), error_)) return false;
    path = joined;
    return true;
}

bool CImage::ImageExists(const char* name) {
    std::string path;
    // This does the lookup of Load without reading the file, so true does not promise a readable
    // image. A remote name is not fetched but looked up as it stands.
    return name && resolve(name, path);
}

void CImage::SetTransparent() {
    if (!transparent_ || !bitmap_) return;
    FIBITMAP* bits = bitmap_->Bits();
    // The loop below steps four bytes a pixel and writes an alpha byte, so a bitmap of another
    // layout is left untouched.
    if (gui::FreeImage_GetImageType(bits) != FIT_BITMAP || gui::FreeImage_GetBPP(bits) != 32)
        return;
    BYTE* data = gui::FreeImage_GetBits(bits);
    const unsigned pitch = gui::FreeImage_GetPitch(bits);
    const unsigned width = gui::FreeImage_GetWidth(bits);
    const unsigned height = gui::FreeImage_GetHeight(bits);
    // Rows are stored bottom-up: the first pixel is the bottom-left one.
    const BYTE red = data[FI_RGBA_RED];
    const BYTE green = data[FI_RGBA_GREEN];
    const BYTE blue = data[FI_RGBA_BLUE];
    for (unsigned y = 0; y < height; ++y) {
        BYTE* pixel = data + size_t(y) * pitch;
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            // The key is matched wherever it occurs, not just in the background: with a first
            // pixel of 255, 0, 255, each pixel of that colour gets alpha 0, while 254, 0, 255
            // becomes opaque. Alpha from the file is overwritten. Colours are not changed, so
            // running this again gives the same result, as happens when both ImgInsert and Draw
            // call it.
            const bool key = pixel[FI_RGBA_RED] == red && pixel[FI_RGBA_GREEN] == green &&
                             pixel[FI_RGBA_BLUE] == blue;
            pixel[FI_RGBA_ALPHA] = key ? 0 : 255;
        }
    }
    // The pixels were written through the raw bits, so the bitmap has to be told.
    bitmap_->Changed();
}

int32_t CImage::Wide() const { return bitmap_ ? bitmap_->Width() : 0; }

int32_t CImage::High() const { return bitmap_ ? bitmap_->Height() : 0; }

TPtr<CPoint> CImage::GetImageSize() const { return new CPoint(Wide(), High()); }

void CImage::GetImageSize(int16_t& width, int16_t& height) const {
    // Sizes up to 32767 come through whole; larger ones need Wide and High or the point form.
    width = int16_t(Wide());
    height = int16_t(High());
}

bool CImage::draw(gui::HDC dc, TPtr<CRect> dest, int32_t xSource, int32_t ySource,
                  bool transparent) {
    if (!bitmap_ || !dest) return false;
    return gui::DrawBitmap(dc, *bitmap_, dest->Left(), dest->Top(), dest->Wide(), dest->High(),
                           xSource, ySource, transparent);
}

// ---- CImgList ----

CImgList::CImgList() { SetTypeCode(kType); }

// Each line of the file names one image, added at the tail in file order. A name that fails to
// load still adds an item, with the default picture or none, so later images keep their numbers.
// An unreadable list file leaves the list empty.
CImgList::CImgList(const char* listName) : CImgList() {
    TPtr<CFile> file = new CFile(listName ? listName : "");
    if (!file->OpenInput()) {
        logImage(std::string("CImgList: cannot read the list file ") + (listName ? listName : ""));
        return;
    }
    while (std::optional<std::string> line = file->ReadString()) ImgInsert(line->c_str(), atTail);
    file->Close();
}

bool CImgList::ImgInsert(const char* name, AtWhere where) {
    TPtr<CImage> image = new CImage(name, transparent_);
    if (transparent_) image->SetTransparent();
    return Insert(image, where);
}

// The colour key is not applied here; Draw applies it before the image is shown.
bool CImgList::ImgReplace(const char* name) { return Replace(new CImage(name, transparent_)); }

TPtr<CImage> CImgList::ImgItem() {
    if (!Length()) return TPtr<CImage>();
    TPtr<CItem> item = Item();
    if (!item) return TPtr<CImage>();
    // The list can hold other kinds of item, so the type is checked before the cast below.
    if (!item->Isa(iImage)) {
        logImage("CImgList::ImgItem: the item is not an image");
        return TPtr<CImage>();
    }
    return TPtr<CImage>(static_cast<CImage*>(item.Ptr()));
}

TPtr<CPoint> CImgList::GetImageSize() {
    TPtr<CImage> image = ImgItem();
    return image ? image->GetImageSize() : TPtr<CPoint>(new CPoint(0, 0));
}

void CImgList::GetImageSize(int16_t& width, int16_t& height) {
    width = height = 0;
    if (TPtr<CImage> image = ImgItem()) image->GetImageSize(width, height);
}

bool CImgList::Draw(int16_t n, TPtr<CCanvas> canvas, int16_t x, int16_t y) {
    if (!canvas || n < 1 || n > Length() || !GotoItem(n)) return false;
    TPtr<CImage> image = ImgItem();
    if (!image || image->Wide() == 0 || image->High() == 0) {
        // The first image stands in for a missing or empty one. The list's current item then stays
        // at 1, not n.
        if (!GotoItem(1) || !(image = ImgItem())) return false;
    }
    if (transparent_) image->SetTransparent();
    return canvas->Image(x, y, image->Wide(), image->High(), 0, 0, image, TPtr<CRect>(), false);
}

// ---- CPalette ----

namespace {

constexpr uint16_t kPaletteVersion = 0x300;
constexpr uint32_t kPaletteEntries = 256;
constexpr uint32_t kStaticEach = 10;
// 256 places less the 10 static colours at each end leave 236, places 10 to 245.
constexpr uint32_t kImageEntries = kPaletteEntries - 2 * kStaticEach;
// Image entries are reserved: no other application's palette takes their places.
constexpr uint8_t kReserved = 1;

// The grey of a palette place between the static colours: black at the first, white at the last.
gui::PALETTEENTRY rampEntry(uint32_t place) {
    // Place 10 gives 0, place 128 gives 118 * 255 / 235 = 128 and place 245 gives 255. Multiplying
    // first keeps the integer division from losing the steps. A place below 10 would wrap, as the
    // arithmetic is unsigned.
    const auto grey = uint8_t((place - kStaticEach) * 255 / (kImageEntries - 1));
    return gui::PALETTEENTRY{grey, grey, grey, kReserved};
}

}  // namespace

CPalette::CPalette(CAtom* image) {
    SetTypeCode(kType);
    createPalette(image);
}

void CPalette::createPalette(CAtom* image) {
    palette_ = gui::LOGPALETTE{};
    palette_.palVersion = kPaletteVersion;
    palette_.palNumEntries = kPaletteEntries;
    gui::PALETTEENTRY* entries = palette_.palPalEntry;
    // A short answer is only logged; the palette was cleared above, so places the call did not
    // fill stay zero.
    if (gui::GetSystemPaletteEntries(0, kStaticEach, entries) != kStaticEach)
        logImage("CPalette::createPalette.GetSystemPaletteEntries.1 failed");
    const uint32_t last = kPaletteEntries - kStaticEach;
    if (gui::GetSystemPaletteEntries(last, kStaticEach, entries + last) != kStaticEach)
        logImage("CPalette::createPalette.GetSystemPaletteEntries.2 failed");

    FIBITMAP* bits = nullptr;
    if (image && image->Isa(iImage)) {
        if (gui::Bitmap* bitmap = static_cast<CImage*>(image)->GetBitmap()) bits = bitmap->Bits();
    } else {
        logImage("CPalette: the argument is not an image");
    }
    // FreeImage has a colour table only for palettised bitmaps. For others, including images held
    // at 32 bits, this is null and the whole middle becomes the grey ramp.
    const RGBQUAD* table = bits ? gui::FreeImage_GetPalette(bits) : nullptr;
    // Of a full 256-colour table the last 20 colours are left out, because only 236 places are
    // free.
    const uint32_t colours =
        table ? std::min(gui::FreeImage_GetColorsUsed(bits), kImageEntries) : 0;
    for (uint32_t i = 0; i < kImageEntries; ++i) {
        const uint32_t place = kStaticEach + i;
        // With 16 colours, places 10 to 25 come from the table and 26 to 245 from the ramp. The
        // ramp goes by place, so it begins at grey 17 there, not at black.
        entries[place] = i < colours ? gui::PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen,
                                                         table[i].rgbBlue, kReserved}
                                     : rampEntry(place);
    }
}

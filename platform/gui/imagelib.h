// FreeImage, opened on its first call (platform/os/library.h); code of this layer calls its
// functions by their own names, as declared below. Without it no file loads as a bitmap, as a
// file of no format it knows does not.
#pragma once
#include <FreeImage.h>

#include "platform/os/library.h"

namespace gui {

struct FreeImageLibrary {
    static constexpr const char* kName = "libfreeimage.so.3";
// clang-format off
#define TL_FREEIMAGE_FUNCTIONS(F) \
    F(FreeImage_ConvertTo32Bits) F(FreeImage_FIFSupportsReading) F(FreeImage_GetBPP) \
    F(FreeImage_GetBits) F(FreeImage_GetColorsUsed) F(FreeImage_GetFileTypeFromHandle) \
    F(FreeImage_GetHeight) F(FreeImage_GetImageType) F(FreeImage_GetPalette) \
    F(FreeImage_GetPitch) F(FreeImage_GetScanLine) F(FreeImage_GetWidth) \
    F(FreeImage_HasPixels) F(FreeImage_LoadFromHandle) F(FreeImage_Unload)
    // clang-format on
    TL_FREEIMAGE_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_FREEIMAGE_FUNCTIONS(TL_LIBRARY_BIND); }
};

#define TL_FREEIMAGE_CALL(name) TL_LIBRARY_CALL(FreeImageLibrary, name)
TL_FREEIMAGE_FUNCTIONS(TL_FREEIMAGE_CALL)

}  // namespace gui

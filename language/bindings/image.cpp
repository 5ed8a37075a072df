// Module "CIMAGE": a bitmap read from an image file, CImage. A blank image of a size is not
// supported: that constructor gives an empty image.
#include "window/system/graphics/image.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ImageBind = Bind<CImage>;

const aSlot kImageSlots[] = {
    ImageBind::New<>(),
    ImageBind::New<bool>(),
    ImageBind::New<const char*, bool>(),
    ImageBind::New<int32_t, int32_t, bool>(),
    ImageBind::Ima(),
    ImageBind::IAm(),
    ImageBind::Isa(),
    ImageBind::Fn<&CImage::Error>("Error"),
    ImageBind::Fn<&CImage::SetTransparent>("SetTransparent"),
    ImageBind::Fn<Pick<TPtr<CPoint>() const>(&CImage::GetImageSize)>("GetImageSize"),
    ImageBind::Fn<&CImage::GetMinSize>("GetMinSize"),
    ImageBind::Fn<&CImage::Wide>("Wide"),
    ImageBind::Fn<&CImage::High>("High"),
    ImageBind::Fn<&CImage::ImageExists>("ImageExists"),
    ImageBind::Fn<&CImage::Load>("Load"),
};

}  // namespace

const aTable kImageTable = ImageBind::Table(kImageSlots);

// Modules "CIMGLIST" and "CDRAGINFO": a list of images drawn by number, CImgList, and the
// payload of a drag, CDragInfo. A drag names its sender and target through links they clear
// when they go; one without a sender is none.
#include "window/system/windows/draginfo.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/image.h"

using namespace binding;

namespace {

using ImgListBind = Bind<CImgList>;
using DragInfoBind = Bind<CDragInfo>;

CDragInfo* newDragInfo(CReceiver* sender, TPtr<CAtom> data, int16_t kind, bool flag,
                       DragState state, TPtr<CImage> image, const char* text, TPtr<CFont> font,
                       uint32_t word) {
    if (!sender) return nullptr;
    return MakeNew<CDragInfo>(sender, std::move(data), kind, flag, state, std::move(image), text,
                              std::move(font), word);
}

const aSlot kImgListSlots[] = {
    ImgListBind::New<>(),
    ImgListBind::New<const char*>(),
    ImgListBind::Ima(),
    ImgListBind::IAm(),
    ImgListBind::Isa(),
    ImgListBind::Fn<&CImgList::SetTransparent>("SetTransparent"),
    ImgListBind::Fn<Pick<TPtr<CPoint>()>(&CImgList::GetImageSize)>("GetImageSize"),
    ImgListBind::Fn<Pick<void(int16_t&, int16_t&)>(&CImgList::GetImageSize)>("GetImageSize"),
    ImgListBind::Fn<&CImgList::ImgInsert>("ImgInsert"),
    ImgListBind::Fn<&CImgList::ImgItem>("ImgItem"),
    ImgListBind::Fn<&CImgList::ImgReplace>("ImgReplace"),
    ImgListBind::Proc<&CImgList::Draw>("Draw"),
};

const aSlot kDragInfoSlots[] = {
    DragInfoBind::Make<&newDragInfo>(),
    DragInfoBind::Ima(),
    DragInfoBind::IAm(),
    DragInfoBind::Isa(),
};

}  // namespace

const aTable kImgListTable = ImgListBind::Table(kImgListSlots);
const aTable kDragInfoTable = DragInfoBind::Table(kDragInfoSlots);

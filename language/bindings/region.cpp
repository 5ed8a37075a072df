// Module "CREGION": a drawing region, CRegion.
#include "window/system/graphics/region.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RegionBind = Bind<CRegion>;

// The first four constructors with arguments form two pairs: a rectangle handle, or four numbers
// in its place, followed by one further number or by two. The CBlock form has as many arguments as
// the shorter CRect form, so only the class of the handle tells them apart. Offset and InBounds
// likewise take a point or two numbers, and only InBounds is picked as const.
const aSlot kRegionSlots[] = {
    RegionBind::New<>(),
    RegionBind::New<TPtr<CRect>, int32_t>(),
    RegionBind::New<int32_t, int32_t, int32_t, int32_t, int32_t>(),
    RegionBind::New<TPtr<CRect>, int32_t, int32_t>(),
    RegionBind::New<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>(),
    RegionBind::New<TPtr<CBlock>, int32_t>(),
    RegionBind::Ima(),
    RegionBind::IAm(),
    RegionBind::Isa(),
    RegionBind::Fn<&CRegion::Result>("Result"),
    RegionBind::Fn<&CRegion::CreateRegion>("CreateRegion"),
    RegionBind::Fn<&CRegion::BoundingBox>("BoundingBox"),
    RegionBind::Fn<&CRegion::Combine>("Combine"),
    RegionBind::Fn<&CRegion::Equal>("Equal"),
    RegionBind::Fn<Pick<int32_t(TPtr<CPoint>)>(&CRegion::Offset)>("Offset"),
    RegionBind::Fn<Pick<int32_t(int32_t, int32_t)>(&CRegion::Offset)>("Offset"),
    RegionBind::Fn<Pick<bool(TPtr<CPoint>) const>(&CRegion::InBounds)>("InBounds"),
    RegionBind::Fn<Pick<bool(int32_t, int32_t) const>(&CRegion::InBounds)>("InBounds"),
};

}  // namespace

const aTable kRegionTable = RegionBind::Table(kRegionSlots);

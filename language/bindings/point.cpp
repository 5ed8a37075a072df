// Module "CPOINT": a point.
#include "base/core/point.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using PointBind = Bind<CPoint>;

// A point can be made from two numbers, from another point or from a text, and SetPoint accepts
// the first two of these forms. Pick selects the const overloads of GetX and GetY that return a
// number; X and Y are bound without it and so must stay free of overloads.
const aSlot kPointSlots[] = {
    PointBind::New<int32_t, int32_t>(),
    PointBind::New<TPtr<CPoint>>(),
    PointBind::New<const char*>(),
    PointBind::Fn<&CPoint::Distance>("Distance"),
    PointBind::Fn<Pick<void(int32_t, int32_t)>(&CPoint::SetPoint)>("SetPoint"),
    PointBind::Fn<Pick<void(TPtr<CPoint>)>(&CPoint::SetPoint)>("SetPoint"),
    PointBind::Fn<Pick<int32_t() const>(&CPoint::GetX)>("GetX"),
    PointBind::Fn<Pick<int32_t() const>(&CPoint::GetY)>("GetY"),
    PointBind::Fn<&CPoint::SetX>("SetX"),
    PointBind::Fn<&CPoint::SetY>("SetY"),
    PointBind::Fn<&CPoint::X>("X"),
    PointBind::Fn<&CPoint::Y>("Y"),
    PointBind::Ima(),
    PointBind::IAm(),
    PointBind::Isa(),
};

}  // namespace

const aTable kPointTable = PointBind::Table(kPointSlots);

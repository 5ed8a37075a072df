// Module "CRECT": the rectangle, CRect. Its setters that take another rectangle or a point
// leave it as it is for an empty handle.
#include "window/system/graphics/rect.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RectBind = Bind<CRect>;

// Overloads share one script name: SetRect stands here five times, SetPlace and SetSize three
// times, GetPlace and GetSize twice. The address of an overloaded member is ambiguous by itself,
// so Pick names the exact signature, with const where the member has it, as in both GetPlace
// forms. The constructors that take arguments accept the same five argument lists as SetRect, so a
// form added to one belongs in the other if they are to stay alike. Left, Top, Wide and High have
// setters in this table, while Right and Bottom can only be read.
const aSlot kRectSlots[] = {
    RectBind::Ima(),
    RectBind::IAm(),
    RectBind::Isa(),
    RectBind::New<>(),
    RectBind::New<int32_t, int32_t, int32_t, int32_t>(),
    RectBind::New<TPtr<CPoint>, TPtr<CPoint>>(),
    RectBind::New<TPtr<CRect>>(),
    RectBind::New<const char*>(),
    RectBind::New<TPtr<CRecord>>(),
    RectBind::Fn<Pick<void(int32_t, int32_t, int32_t, int32_t)>(&CRect::SetRect)>("SetRect"),
    RectBind::Fn<Pick<void(TPtr<CPoint>, TPtr<CPoint>)>(&CRect::SetRect)>("SetRect"),
    RectBind::Fn<Pick<void(TPtr<CRect>)>(&CRect::SetRect)>("SetRect"),
    RectBind::Fn<Pick<void(const char*)>(&CRect::SetRect)>("SetRect"),
    RectBind::Fn<Pick<void(TPtr<CRecord>)>(&CRect::SetRect)>("SetRect"),
    RectBind::Fn<Pick<void(TPtr<CPoint>)>(&CRect::SetPlace)>("SetPlace"),
    RectBind::Fn<Pick<void(int32_t, int32_t)>(&CRect::SetPlace)>("SetPlace"),
    RectBind::Fn<Pick<void(TPtr<CRect>)>(&CRect::SetPlace)>("SetPlace"),
    RectBind::Fn<Pick<TPtr<CPoint>() const>(&CRect::GetPlace)>("GetPlace"),
    RectBind::Fn<Pick<void(TPtr<CPoint>) const>(&CRect::GetPlace)>("GetPlace"),
    RectBind::Fn<Pick<void(int32_t, int32_t)>(&CRect::SetSize)>("SetSize"),
    RectBind::Fn<Pick<void(TPtr<CPoint>)>(&CRect::SetSize)>("SetSize"),
    RectBind::Fn<Pick<void(TPtr<CRect>)>(&CRect::SetSize)>("SetSize"),
    RectBind::Fn<Pick<TPtr<CPoint>() const>(&CRect::GetSize)>("GetSize"),
    RectBind::Fn<Pick<void(TPtr<CPoint>) const>(&CRect::GetSize)>("GetSize"),
    RectBind::Fn<&CRect::SetLeft>("SetLeft"),
    RectBind::Fn<&CRect::Left>("Left"),
    RectBind::Fn<&CRect::SetTop>("SetTop"),
    RectBind::Fn<&CRect::Top>("Top"),
    RectBind::Fn<&CRect::SetWide>("SetWide"),
    RectBind::Fn<&CRect::Wide>("Wide"),
    RectBind::Fn<&CRect::SetHigh>("SetHigh"),
    RectBind::Fn<&CRect::High>("High"),
    RectBind::Fn<&CRect::Right>("Right"),
    RectBind::Fn<&CRect::Bottom>("Bottom"),
    RectBind::Fn<&CRect::Clear>("Clear"),
    RectBind::Fn<&CRect::IsEmpty>("IsEmpty"),
    RectBind::Fn<&CRect::InBounds>("InBounds"),
    RectBind::Fn<&CRect::Overlaps>("Overlaps"),
    RectBind::Fn<&CRect::Intersect>("Intersect"),
    RectBind::Fn<&CRect::Union>("Union"),
    RectBind::Proc<&CRect::Difference>("Difference"),
    RectBind::Fn<&CRect::Inset>("Inset"),
    RectBind::Fn<&CRect::Outset>("Outset"),
};

}  // namespace

// The slots have to be defined above this line, since objects in one file are initialized from top
// to bottom. A const at namespace scope stays private to its file unless an extern declaration
// comes before it.
const aTable kRectTable = RectBind::Table(kRectSlots);

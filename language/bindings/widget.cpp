// Module "CWIDGET": the base of every XUL widget, CWidget: opening and closing it, its layout
// and painting, its XUL attributes and points between its form window and itself.
//
// A widget lives in a window: without one it is none. A row given no point, canvas or event
// where the member reads one does nothing (false, for painting).
#include <optional>
#include <string>
#include <utility>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/windows/window.h"
#include "window/xul/widget.h"

using namespace binding;

namespace {

using WidgetBind = Bind<CWidget>;

// Bound as a static row, since there is no widget to call it on yet; the window comes in as an
// ordinary argument. The result is a handle typed as CElement, not CWidget, and an empty handle
// stands for a missing window.
TPtr<CElement> widgetNewWidget(CWindow* window, const char* tag) {
    return window ? CWidget::NewWidget(window, tag) : TPtr<CElement>();
}
// Constructs a CWidget itself, where widgetNewWidget leaves the making to the class's static
// member. Only the window is tested; the tag goes on as given.
CWidget* newWidget(CWindow* window, const char* tag) {
    return window ? MakeNew<CWidget>(window, tag) : nullptr;
}

// Once marked, a widget stays one the template builder made.
void widgetMarkGenerated(CWidget& widget) { widget.SetGenerated(true); }

// The order of the operands matters: && stops at an empty canvas, so paint is not called without
// one. With a canvas the answer is paint's own, so a script that gets false cannot tell from it
// which of the two happened.
bool widgetPaint(CWidget& widget, TPtr<CCanvas> canvas) {
    return canvas && widget.paint(std::move(canvas));
}
// Nothing is returned, so a script can see a result only in the point object it passed. The handle
// is tested before it is moved, as it must not be relied on afterwards.
void widgetClientToWidget(CWidget& widget, TPtr<CPoint> point) {
    if (point) widget.ClientToWidget(std::move(point));
}
// The opposite direction to widgetClientToWidget, under the same test.
void widgetWidgetToClient(CWidget& widget, TPtr<CPoint> point) {
    if (point) widget.WidgetToClient(std::move(point));
}
// The event comes as a plain pointer, not a handle, so it is passed on as it is and this function
// neither takes nor releases ownership.
void widgetEventSToC(CWidget& widget, CMouseEvent* event) {
    if (event) widget.EventSToC(event);
}

// An attribute's getter and setter, the getter first.
#define TL_WIDGET_PAIR(Name, Got, Given)              \
    WidgetBind::Fn<Pick<Got>(&CWidget::Name)>(#Name), \
        WidgetBind::Fn<Pick<void(Given)>(&CWidget::Name)>(#Name)

// Each TL_WIDGET_PAIR line expands to two rows of the same name. For example Flex gives one row
// picking int32_t() const and one picking void(int32_t), both called "Flex". The getter's type
// must match the member exactly, const included: Align is written without const and Flex with it.
// Getters that return an optional string can tell an absent value from an empty one. Left and
// LeftI have a single row each. MarkGenerated passes a fixed true, so no row here lets a script
// clear the mark.
const aSlot kWidgetSlots[] = {
    WidgetBind::Static<&widgetNewWidget>("NewWidget"),
    WidgetBind::Make<&newWidget>(),
    WidgetBind::Ima(),
    WidgetBind::IAm(),
    WidgetBind::Isa(),
    WidgetBind::Fn<&CWidget::IsActive>("IsActive"),
    WidgetBind::Fn<&CWidget::Open>("Open"),
    WidgetBind::Fn<&CWidget::Close>("Close"),
    WidgetBind::Fn<&CWidget::Hide>("Hide"),
    WidgetBind::Fn<&CWidget::Show>("Show"),
    WidgetBind::Fn<&CWidget::HideScrollers>("HideScrollers"),
    WidgetBind::Fn<&CWidget::InitTemplates>("InitTemplates"),
    WidgetBind::Fn<&CWidget::ValidateForm>("ValidateForm"),
    WidgetBind::Fn<&CWidget::GetRect>("GetRect"),
    WidgetBind::Fn<&CWidget::SetDataNode>("SetDataNode"),
    WidgetBind::Fn<&CWidget::Update>("Update"),
    WidgetBind::Fn<&CWidget::Select>("Select"),
    WidgetBind::Fn<&CWidget::isSelected>("isSelected"),
    WidgetBind::Fn<&CWidget::HandleEvent>("HandleEvent"),
    WidgetBind::Fn<&CWidget::SetMinSize>("SetMinSize"),
    WidgetBind::Fn<&CWidget::SetSize>("SetSize"),
    WidgetBind::Fn<&CWidget::GetMinWide>("GetMinWide"),
    WidgetBind::Fn<&CWidget::GetMinHigh>("GetMinHigh"),
    WidgetBind::Fn<&CWidget::SetPosX>("SetPosX"),
    WidgetBind::Fn<&CWidget::SetPosY>("SetPosY"),
    WidgetBind::Via<&widgetMarkGenerated>("MarkGenerated"),
    WidgetBind::Fn<&CWidget::IsGenerated>("IsGenerated"),
    TL_WIDGET_PAIR(Align, std::string(), const char*),
    TL_WIDGET_PAIR(AllowEvents, bool(), bool),
    WidgetBind::Fn<&CWidget::DispatchEvent>("DispatchEvent"),
    TL_WIDGET_PAIR(ClassName, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Collapsed, bool(), bool),
    TL_WIDGET_PAIR(ContextMenu, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Dir, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Flex, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Height, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Hidden, bool(), bool),
    TL_WIDGET_PAIR(Id, std::string(), const char*),
    WidgetBind::Fn<&CWidget::Left>("Left"),
    WidgetBind::Fn<&CWidget::LeftI>("LeftI"),
    TL_WIDGET_PAIR(MaxHeight, int32_t() const, int32_t),
    TL_WIDGET_PAIR(MaxWidth, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Menu, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(MinHeight, int32_t() const, int32_t),
    TL_WIDGET_PAIR(MinWidth, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Observes, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Ordinal, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Orient, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Pack, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Persist, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Ref, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(StatusText, std::optional<std::string>() const, const char*),
    TL_WIDGET_PAIR(Style, std::string(), const char*),
    TL_WIDGET_PAIR(Tooltip, std::string(), const char*),
    TL_WIDGET_PAIR(TooltipText, std::string(), const char*),
    TL_WIDGET_PAIR(Top, int32_t() const, int32_t),
    TL_WIDGET_PAIR(Value, std::string(), const char*),
    TL_WIDGET_PAIR(Width, int32_t() const, int32_t),
    WidgetBind::Via<&widgetPaint>("paint"),
    WidgetBind::Fn<&CWidget::inBounds>("inBounds"),
    WidgetBind::Via<&widgetClientToWidget>("ClientToWidget"),
    WidgetBind::Via<&widgetWidgetToClient>("WidgetToClient"),
    WidgetBind::Via<&widgetEventSToC>("EventSToC"),
};

#undef TL_WIDGET_PAIR

}  // namespace

// Defined after the slots on purpose: within one source file, objects that need run-time
// initialization are set up in the order of their definitions, so the rows are ready when Table
// receives them.
const aTable kWidgetTable = WidgetBind::Table(kWidgetSlots);

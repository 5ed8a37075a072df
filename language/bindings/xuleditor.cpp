// Modules "CWEDITOR", "CWIMAGE" and "CWCANVAS": the editor widget of forms, over its own
// word-wrap model and, once opened or given lines, an editing engine; the image widget; and the
// canvas widget that hands its scripts a paint event.
//
// Widgets are made in a window and paint on a canvas (xulguards.h). The marked block is read
// from the engine: without one nothing is marked.
#include "window/xul/weditor.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/xulguards.h"
#include "window/xul/wbutton.h"
#include "window/xul/wimage.h"

using namespace binding;

namespace {

using WEditorBind = Bind<CWEditor>;
using WImageBind = Bind<CWImage>;
using WCanvasBind = Bind<CWCanvas>;

// The engine is tested first, and the && stops there when it is missing, so MarkSelected is not
// called and the script gets false.
bool weditorMarkSelected(CWEditor& editor) { return editor.Editor() && editor.MarkSelected(); }

// Several names stand twice because the member is overloaded, and Pick names the exact signature,
// const included, to choose one. Where, TopLine and Wrap each pair a form that takes a value with
// one that takes nothing and answers the current one: TopLine(12) matches the first, TopLine() the
// second. Edit takes either a single character or a text. The Wrap that takes a bool also answers
// one, which Proc drops, so a script that wants the state must call the form without arguments.
const aSlot kWEditorSlots[] = {
    WEditorBind::Make<&NewWidgetOf<CWEditor>>(),
    WEditorBind::Ima(),
    WEditorBind::IAm(),
    WEditorBind::Isa(),
    WEditorBind::Fn<&CWEditor::Open>("Open"),
    WEditorBind::Fn<&CWEditor::Close>("Close"),
    WEditorBind::Fn<&CWEditor::ValidateForm>("ValidateForm"),
    WEditorBind::Fn<&CWEditor::Editor>("Editor"),
    WEditorBind::Fn<&CWEditor::ResizeCaret>("ResizeCaret"),
    WEditorBind::Fn<&CWEditor::PlaceCaret>("PlaceCaret"),
    WEditorBind::Fn<&CWEditor::SetFont>("SetFont"),
    WEditorBind::Fn<&CWEditor::GetFont>("GetFont"),
    WEditorBind::Fn<&CWEditor::ClearMark>("ClearMark"),
    WEditorBind::Via<&weditorMarkSelected>("MarkSelected"),
    WEditorBind::Fn<&CWEditor::InBlock>("InBlock"),
    WEditorBind::Fn<&CWEditor::MarkedBlock>("MarkedBlock"),
    WEditorBind::Fn<&CWEditor::SetFindColors>("SetFindColors"),
    WEditorBind::Fn<&CWEditor::SetMarkColors>("SetMarkColors"),
    WEditorBind::Fn<&CWEditor::SetSlctColors>("SetSlctColors"),
    WEditorBind::Fn<&CWEditor::SetHlitColors>("SetHlitColors"),
    WEditorBind::Proc<&CWEditor::SetWheelScroll>("SetWheelScroll"),
    WEditorBind::Proc<&CWEditor::SetScrollBand>("SetScrollBand"),
    WEditorBind::Fn<&CWEditor::GetScrollBand>("GetScrollBand"),
    WEditorBind::Fn<&CWEditor::SetList>("SetList"),
    WEditorBind::Fn<&CWEditor::GetList>("GetList"),
    WEditorBind::Fn<&CWEditor::SetDirty>("SetDirty"),
    WEditorBind::Fn<&CWEditor::IsDirty>("IsDirty"),
    WEditorBind::Fn<&CWEditor::GetMarkedList>("GetMarkedList"),
    WEditorBind::Fn<&CWEditor::GetMarkedString>("GetMarkedString"),
    WEditorBind::Fn<Pick<void(char)>(&CWEditor::Edit)>("Edit"),
    WEditorBind::Fn<Pick<void(const char*)>(&CWEditor::Edit)>("Edit"),
    WEditorBind::Fn<&CWEditor::NewLine>("NewLine"),
    WEditorBind::Fn<Pick<void(TPtr<CPoint>)>(&CWEditor::Where)>("Where"),
    WEditorBind::Fn<Pick<TPtr<CPoint>() const>(&CWEditor::Where)>("Where"),
    WEditorBind::Fn<Pick<void(int32_t)>(&CWEditor::TopLine)>("TopLine"),
    WEditorBind::Fn<Pick<int32_t()>(&CWEditor::TopLine)>("TopLine"),
    WEditorBind::Proc<Pick<bool(bool)>(&CWEditor::Wrap)>("Wrap"),
    WEditorBind::Fn<Pick<bool() const>(&CWEditor::Wrap)>("Wrap"),
    WEditorBind::Fn<&CWEditor::Dragging>("Dragging"),
    WEditorBind::Fn<&CWEditor::HandleEvent>("HandleEvent"),
    WEditorBind::Via<&PaintWidget<CWEditor>>("paint"),
};

// ValidateForm and the two minimum sizes are bound directly, so they need no canvas; paint alone
// goes through the canvas guard.
const aSlot kWImageSlots[] = {
    WImageBind::Make<&NewWidgetOf<CWImage>>(),
    WImageBind::Ima(),
    WImageBind::IAm(),
    WImageBind::Isa(),
    WImageBind::Fn<&CWImage::ValidateForm>("ValidateForm"),
    WImageBind::Fn<&CWImage::GetMinWide>("GetMinWide"),
    WImageBind::Fn<&CWImage::GetMinHigh>("GetMinHigh"),
    WImageBind::Via<&PaintWidget<CWImage>>("paint"),
};

// There is no paint slot here, unlike in the two tables above: a script can make the canvas
// widget, but cannot paint it through a method of this table.
const aSlot kWCanvasSlots[] = {
    WCanvasBind::Make<&NewWidgetOf<CWCanvas>>(),
    WCanvasBind::Ima(),
    WCanvasBind::IAm(),
    WCanvasBind::Isa(),
};

}  // namespace

// Each table is built from the slot array of the same class, through that class's own Bind alias.
// When a widget is added, the alias, the array and the table must all name the same class.
const aTable kWEditorTable = WEditorBind::Table(kWEditorSlots);
const aTable kWImageTable = WImageBind::Table(kWImageSlots);
const aTable kWCanvasTable = WCanvasBind::Table(kWCanvasSlots);

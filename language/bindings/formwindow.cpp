// Module "CFORMWINDOW": the window of a XUL form, CFormWindow: its document, topic and data,
// its widgets' focus, and the DOM event whose handler runs.
//
// The focus setters take only a widget of the window's own form, and the topic setter only a
// topic; anything else changes nothing. The namespace text is the window class's own: scripts
// get copies of it.
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/xul/formwind.h"

using namespace binding;

namespace {

using FormWindowBind = Bind<CFormWindow>;

void formWindowModName(CFormWindow& window, const char* name) { window.ModName(name); }

bool formWindowOnEvent(CFormWindow& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

const aSlot kFormWindowSlots[] = {
    FormWindowBind::Make<&NewPlacedWindow<CFormWindow, 0, CReceiver*, const char*, const char*>>(),
    FormWindowBind::Ima(),
    FormWindowBind::IAm(),
    FormWindowBind::Isa(),
    FormWindowBind::Fn<&CFormWindow::DebugOn>("DebugOn"),
    FormWindowBind::Fn<&CFormWindow::SetTopic>("SetTopic"),
    FormWindowBind::Fn<&CFormWindow::XULNamespaceURI>("XULNamespaceURI"),
    FormWindowBind::Fn<&CFormWindow::ValidateForm>("ValidateForm"),
    FormWindowBind::Fn<&CFormWindow::SetData>("SetData"),
    FormWindowBind::Fn<&CFormWindow::GetData>("GetData"),
    FormWindowBind::Fn<&CFormWindow::Document>("Document"),
    FormWindowBind::Fn<&CFormWindow::Topic>("Topic"),
    FormWindowBind::Via<&OpenWindow>("Open"),
    FormWindowBind::Fn<&CFormWindow::MoveWindow>("MoveWindow"),
    FormWindowBind::Fn<&CFormWindow::SetMouseWidget>("SetMouseWidget"),
    FormWindowBind::Fn<&CFormWindow::SetMouseFocus>("SetMouseFocus"),
    FormWindowBind::Fn<&CFormWindow::SetKeyFocus>("SetKeyFocus"),
    FormWindowBind::Fn<&CFormWindow::SetMenuFocus>("SetMenuFocus"),
    FormWindowBind::Fn<&CFormWindow::SetCursor>("SetCursor"),
    FormWindowBind::Via<&formWindowModName>("ModName"),
    FormWindowBind::Fn<&CFormWindow::Script>("Script"),
    FormWindowBind::Via<&formWindowOnEvent>("OnEvent"),
    FormWindowBind::Fn<&CFormWindow::RunEvent>("RunEvent"),
    FormWindowBind::Fn<&CFormWindow::Event>("Event"),
};

}  // namespace

const aTable kFormWindowTable = FormWindowBind::Table(kFormWindowSlots);

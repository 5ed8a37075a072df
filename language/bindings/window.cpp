// Module "CWINDOW": the base of every window, CWindow, and through it every window of the
// library.
//
// Without the application a window is none, and a child window opens only inside an open
// parent window (windowguards.h). The window's links to its
// owner, tool and status windows, placement reference and old mouse focus are links their
// objects clear when they go. Its user word is a 32-bit number, as a script's is.
#include "base/book/manifest.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/system/graphics/canvas.h"

using namespace binding;

namespace {

using WindowBind = Bind<CWindow>;

// The kind is a run-time number handed to CWindow::NewWindow, so the choice of window is made
// there and not by a C++ type, as in the two Make rows. Whatever is made comes back as a CWindow
// handle.
TPtr<CWindow> windowNew(CReceiver* parent, uint32_t kind, TPtr<CRect> place, uint32_t attributes,
                        const char* title) {
    // NewWindowOf and NewPlacedWindow make this test for the constructor rows. This row calls the
    // class's own factory instead, so it has to make the test itself, before the factory runs.
    if (!CApplication::App()) return TPtr<CWindow>();
    return CWindow::NewWindow(parent, kind, std::move(place), attributes, title);
}

// The window keeps its client rectangle for itself: each call gives the script a new one.
TPtr<CRect> windowClientRect(CWindow& window) { return new CRect(window.GetClientRect()); }

// Takes a CAtom, so a script can ask about an object of its own and never has to supply a raw
// address. The member wants an untyped pointer, and what it receives is the address of the
// object's CAtom part. No object gives false without a call.
bool windowMine(CWindow& window, CAtom* object) {
    return object && window.myWindow(static_cast<void*>(object));
}

// Deliverable decides first, and an event it turns down does not reach the window. The script then
// gets false, the same answer as when OnEvent itself returns false.
bool windowOnEvent(CWindow& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

// There are three ways to make a window: by kind through NewWindow, from a parent alone, or at a
// place with attributes and a title. The placed form is instantiated with added = 0, so only the
// script's attributes count: with WDW_CHILD set and no parent it gives nil, and without that bit a
// missing parent is accepted. Open must stay bound to OpenWindow; bound straight to CWindow::Open
// it would skip the checks on the application and the parent. Enable is two different members
// under one name: the row without arguments, and the row taking a number and an EnableFlag.
const aSlot kWindowSlots[] = {
    WindowBind::Static<&windowNew>("NewWindow"),
    WindowBind::Make<&NewWindowOf<CWindow, CReceiver*>>(),
    WindowBind::Make<&NewPlacedWindow<CWindow, 0, CReceiver*, const char*>>(),
    WindowBind::Ima(),
    WindowBind::IAm(),
    WindowBind::Isa(),
    WindowBind::Via<&windowMine>("myWindow"),
    WindowBind::Fn<&CWindow::SetOwner>("SetOwner"),
    WindowBind::Via<&OpenWindow>("Open"),
    WindowBind::Proc<&CWindow::Activate>("Activate"),
    WindowBind::Fn<&CWindow::Close>("Close"),
    WindowBind::Fn<&CWindow::IsOpen>("IsOpen"),
    WindowBind::Fn<&CWindow::IsActive>("IsActive"),
    WindowBind::Fn<&CWindow::iMChild>("iMChild"),
    WindowBind::Fn<&CWindow::Hide>("Hide"),
    WindowBind::Fn<&CWindow::Show>("Show"),
    WindowBind::Fn<&CWindow::IsWindowVisible>("IsWindowVisible"),
    WindowBind::Proc<Pick<bool()>(&CWindow::Enable)>("Enable"),
    WindowBind::Proc<&CWindow::Disable>("Disable"),
    WindowBind::Fn<&CWindow::IsWindowEnabled>("IsWindowEnabled"),
    WindowBind::Fn<&CWindow::MoveWindow>("MoveWindow"),
    WindowBind::Fn<&CWindow::SetToolWindow>("SetToolWindow"),
    WindowBind::Fn<&CWindow::GetToolWindow>("GetToolWindow"),
    WindowBind::Fn<&CWindow::SetStatusWindow>("SetStatusWindow"),
    WindowBind::Fn<&CWindow::GetStatusWindow>("GetStatusWindow"),
    WindowBind::Fn<&CWindow::SetToolTip>("SetToolTip"),
    WindowBind::Fn<&CWindow::GetToolTip>("GetToolTip"),
    WindowBind::Fn<&CWindow::SetMenus>("SetMenus"),
    WindowBind::Fn<&CWindow::GetMenus>("GetMenus"),
    WindowBind::Fn<&CWindow::Check>("Check"),
    WindowBind::Fn<Pick<void(uint32_t, EnableFlag)>(&CWindow::Enable)>("Enable"),
    WindowBind::Fn<&CWindow::SetBorderStyle>("SetBorderStyle"),
    WindowBind::Fn<&CWindow::SetText>("SetText"),
    WindowBind::Fn<&CWindow::SetManifest>("SetManifest"),
    WindowBind::Fn<&CWindow::GetDialogItem>("GetDialogItem"),
    WindowBind::Fn<&CWindow::GetAttributes>("GetAttributes"),
    WindowBind::Fn<&CWindow::SetAttributes>("SetAttributes"),
    WindowBind::Fn<&CWindow::SetFont>("SetFont"),
    WindowBind::Fn<&CWindow::GetFont>("GetFont"),
    WindowBind::Fn<&CWindow::SetForeground>("SetForeground"),
    WindowBind::Fn<&CWindow::GetForeground>("GetForeground"),
    WindowBind::Fn<&CWindow::SetBackground>("SetBackground"),
    WindowBind::Fn<&CWindow::GetBackground>("GetBackground"),
    WindowBind::Fn<Pick<void(TPtr<CColor>, TPtr<CColor>, bool)>(&CWindow::SetColors)>("SetColors"),
    WindowBind::Fn<Pick<void(TPtr<CColorPair>, bool)>(&CWindow::SetColors)>("SetColors"),
    WindowBind::Fn<&CWindow::SetBackImage>("SetBackImage"),
    WindowBind::Fn<&CWindow::GetBackImage>("GetBackImage"),
    WindowBind::Fn<&CWindow::InBounds>("InBounds"),
    WindowBind::Fn<Pick<void(TPtr<CPoint>)>(&CWindow::ClientToScreen)>("ClientToScreen"),
    WindowBind::Fn<Pick<void(TPtr<CRect>)>(&CWindow::ClientToScreen)>("ClientToScreen"),
    WindowBind::Fn<Pick<void(TPtr<CPoint>)>(&CWindow::ScreenToClient)>("ScreenToClient"),
    WindowBind::Fn<Pick<void(TPtr<CRect>)>(&CWindow::ScreenToClient)>("ScreenToClient"),
    WindowBind::Fn<&CWindow::GetPlace>("GetPlace"),
    WindowBind::Fn<&CWindow::SetSize>("SetSize"),
    WindowBind::Fn<&CWindow::GetSize>("GetSize"),
    WindowBind::Fn<&CWindow::GetMinSize>("GetMinSize"),
    WindowBind::Via<&windowClientRect>("GetClientRect"),
    WindowBind::Fn<&CWindow::GetCanvas>("GetCanvas"),
    WindowBind::Fn<&CWindow::Invalidate>("Invalidate"),
    WindowBind::Fn<&CWindow::UpdateWindow>("UpdateWindow"),
    WindowBind::Fn<&CWindow::SetRelative>("SetRelative"),
    WindowBind::Fn<&CWindow::IsTabbable>("IsTabbable"),
    WindowBind::Fn<&CWindow::ShowVScroll>("ShowVScroll"),
    WindowBind::Fn<&CWindow::VScrollShown>("VScrollShown"),
    WindowBind::Fn<&CWindow::ShowHScroll>("ShowHScroll"),
    WindowBind::Fn<&CWindow::HScrollShown>("HScrollShown"),
    WindowBind::Fn<&CWindow::SetScrollRange>("SetScrollRange"),
    WindowBind::Fn<&CWindow::SetScrollPos>("SetScrollPos"),
    WindowBind::Fn<&CWindow::ScrollVertical>("ScrollVertical"),
    WindowBind::Fn<&CWindow::ScrollHorizontal>("ScrollHorizontal"),
    WindowBind::Fn<&CWindow::SetOldMouseFocus>("SetOldMouseFocus"),
    WindowBind::Fn<&CWindow::GetOldMouseFocus>("GetOldMouseFocus"),
    WindowBind::Via<&windowOnEvent>("OnEvent"),
    WindowBind::Fn<&CWindow::SetUserWord>("SetUserWord"),
    WindowBind::Fn<&CWindow::GetUserWord>("GetUserWord"),
};

}  // namespace

// The rows live in the unnamed namespace, so other source files cannot name them; this table is
// what carries them out of the file. A const object at namespace scope is itself local to its file
// unless an earlier declaration makes it extern, so its declaration has to be visible here.
const aTable kWindowTable = WindowBind::Table(kWindowSlots);

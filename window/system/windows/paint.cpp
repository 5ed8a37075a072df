// A window's painting: one paint request on its own canvas, or on a window canvas made for it.
#include "base/core/ptr.h"
#include "platform/gui/gdi.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/wincanvas.h"
#include "window/system/windows/window.h"

namespace {

void paintStyle(CWindow* window, TPtr<CCanvas> canvas) {
    canvas->SetFont(window->GetFont());
    canvas->SetForeColor(window->GetForeground());
    canvas->SetBackColor(window->GetBackground());
}

// The system object when the runtime of the receiver publishes it to scripts as "System".
CSystem* paintSystem(CReceiver* receiver) {
    CZintra* runtime = receiver->Runtime();
    if (!runtime) return nullptr;
    auto* global = reinterpret_cast<CAtom*>(runtime->GetGlobal("System"));
    CSystem* system = CSystem::GetInstance();
    // Null also when the runtime's "System" global is some other object, so paint never sets a
    // window and canvas on a system its scripts do not see.
    return global && global == system ? system : nullptr;
}

}  // namespace

bool CWindow::onPaint(CEvent* event) {
    adoptWindow(event);
    if (TPtr<CCanvas> own = GetCanvas()) {
        // A failed begin returns before Post and EndDraw, which belong to a begun draw.
        if (!beginOwnDraw(own)) return false;
        paintStyle(this, own);
        const bool painted = paint(own);
        own->Post();
        own->EndDraw();
        return painted;
    }
    TPtr<CCanvas> canvas = new CWindowCanvas(this, TPtr<CPalette>());
    // Set for the length of this request, so that code run by paint finds the canvas through
    // GetCanvas.
    SetCanvas(canvas);
    bool painted = false;
    if (canvas->BeginDraw(TPtr<CPalette>())) {
        paintStyle(this, canvas);
        painted = paint(canvas);
        canvas->EndDraw();
    }
    // Cleared even when BeginDraw failed: left in place, it would be taken for the window's own
    // canvas by the next request.
    SetCanvas(TPtr<CCanvas>());
    return painted;
}

bool CWindow::beginOwnDraw(TPtr<CCanvas> own) { return own->BeginDraw(TPtr<CPalette>()); }

void CWindow::eraseBack(TPtr<CCanvas> canvas) { canvas->Clear(); }

bool CWindow::paint(TPtr<CCanvas> canvas) {
    // True stops an override such as CImageWindow::paint from drawing on a missing or hidden
    // window.
    if (!GetWindowPtr() || (GetAttributes() & WDW_HIDDEN)) return true;
    paintStyle(this, canvas);
    if (TPtr<CImage> image = GetBackImage()) {
        // With a back image eraseBack is not reached; Clear fills in when tiling fails.
        if (!canvas->Tile(image, TPtr<CRect>())) canvas->Clear();
    } else if (canvas->Erase()) {
        eraseBack(canvas);
    }
    if (GetBorderStyle()) canvas->DrawEdge(GetClientRect(), GetBorderStyle(), gui::BF_RECT);
    CSystem* system = paintSystem(this);
    if (!system) return false;
    // Window and canvas are set before the script runs and taken back after it, answered or not.
    system->Window(this);
    system->Canvas(canvas.Ptr());
    bool answered = false;
    if (HasProcedures()) {
        TPtr<CNotify> notify = new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0);
        answered = CEvent::Send(this, this, WDS_PAINT, notify, 0);
    }
    system->Window(nullptr);
    system->Canvas(nullptr);
    return answered;
}

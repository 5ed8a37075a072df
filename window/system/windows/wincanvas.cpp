/*
 * Paints a window through the device context of one paint request. BeginDraw obtains it from
 * BeginPaint, saves its state and keeps it in dc_; EndDraw restores that state and hands it back,
 * so the two must come in pairs. The link to the window is tested before painting or measuring,
 * since the window may go while the canvas is still held.
 */
#include "window/system/windows/wincanvas.h"

#include "base/core/assert.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/os/debugout.h"
#include "window/system/windows/window.h"

namespace {

constexpr uint32_t renderTextColor = 0x80000008;
constexpr uint32_t renderBackColor = 0x80000005;

CWindow* canvasTarget(CReceiver* window) {
    TL_ASSERT_AS(window && window->Isa(iWindow), "wincanvas: window");
    return static_cast<CWindow*>(window);
}

}  // namespace

// Bases are initialised before members, so canvasTarget checks the receiver here before the base
// uses its native window, and again for target_.
CWindowCanvas::CWindowCanvas(CReceiver* window, TPtr<CPalette> palette)
    : CCanvas(canvasTarget(window)->GetWindowPtr(), palette), target_(canvasTarget(window)) {
    SetTypeCode(kType);
    TL_ASSERT_AS(window_, "wincanvas: windowPtr");
    SetBackColor(target_->GetBackground());
}

CWindowCanvas::~CWindowCanvas() {
    if (InDraw()) EndDraw();
}

// A script holds the canvas while it paints, so a call out of turn answers false rather than
// ending the process.
bool CWindowCanvas::BeginDraw(TPtr<CPalette>) {
    if (InDraw()) {
        os::DebugOutput("CWindowCanvas::BeginDraw: drawing already\n");
        return false;
    }
    if (!target_) {
        os::DebugOutput("CWindowCanvas::BeginDraw: the window has gone\n");
        return false;
    }
    SetFont(target_->GetFont());
    dc_ = gui::BeginPaint(window_, &paint_);
    if (!dc_) {
        os::DebugOutput("CWindowCanvas::BeginDraw: the window cannot be painted\n");
        return false;
    }
    // RestoreDC(-1) in EndDraw returns to this saved state, so whatever was selected into the
    // context while painting is out of it before EndPaint.
    gui::SaveDC(dc_);
    markDirty();
    return true;
}

bool CWindowCanvas::EndDraw() {
    if (!InDraw()) {
        os::DebugOutput("CWindowCanvas::EndDraw: not drawing\n");
        return false;
    }
    CCanvas::EndDraw();
    gui::RestoreDC(dc_, -1);
    gui::EndPaint(window_, &paint_);
    dc_ = nullptr;
    return true;
}

int32_t CWindowCanvas::Wide() { return target_ ? target_->GetRect()->Wide() : 0; }

int32_t CWindowCanvas::High() { return target_ ? target_->GetRect()->High() : 0; }

CRender::CRender()
    : foreground_(new CColor(renderTextColor)), background_(new CColor(renderBackColor)) {}

void CRender::Init(TPtr<CFont> font, TPtr<CColor> foreground, TPtr<CColor> background) {
    font_ = font;
    foreground_ = foreground;
    background_ = background;
}

/*
 * Shows a still image in a child window and runs a timed frame loop in another. The image window
 * works out its size from image and edge while closed, and draws the image only when the base
 * painting reports false. The animation window puts a timer in the application's list once it is
 * open; each timer event goes first to the script, then to onPost, which sends a paint event and
 * posts the canvas if that is answered. Closing or destroying the window removes the timer.
 */
#include "window/system/windows/picture.h"

#include "base/core/syslog.h"
#include "platform/gui/gdi.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/app.h"

namespace {

constexpr uint32_t frameInterval = 50;

TPtr<CImage> imageLoaded(const char* name) {
    // A null or empty name gives no image, which then measures 0 by 0.
    if (!name || !*name) return TPtr<CImage>();
    return new CImage(name, false);
}

TPtr<CTimers> frameTimers() {
    CApplication* app = CApplication::App();
    return app ? app->Timers() : TPtr<CTimers>();
}

}  // namespace

CImageWindow::CImageWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           const char* name)
    : CWindow(parent, place, attributes | WDW_CHILD, name), image_(imageLoaded(name)) {
    SetTypeCode(kType);
    // Runs in the body because it measures image_, which must be set by then; this-> is needed as
    // the parameter hides the method.
    this->place();
}

CImageWindow::CImageWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           TPtr<CImage> image)
    : CWindow(parent, place, attributes | WDW_CHILD, ""), image_(image) {
    SetTypeCode(kType);
    this->place();
}

// The edge is counted in, or a sunken window would cut 8 pixels off its image.
void CImageWindow::place() {
    TPtr<CRect> own = GetPlaceRect();
    // A 100 by 50 image with a sunken edge and a 0 by 0 place gives 108 by 58; a side of 1 or more
    // stays as given.
    if (own->Wide() < 1) own->SetWide(imageWide() + margin());
    if (own->High() < 1) own->SetHigh(imageHigh() + margin());
    calcRects();
}

TPtr<CPoint> CImageWindow::GetSize() {
    if (IsOpen()) return CWindow::GetSize();
    TPtr<CRect> own = GetPlaceRect();
    return new CPoint(own->Wide() < 1 ? imageWide() + margin() : own->Wide(),
                      own->High() < 1 ? imageHigh() + margin() : own->High());
}

TPtr<CPoint> CImageWindow::GetMinSize() {
    return new CPoint(imageWide() + margin(), imageHigh() + margin());
}

bool CImageWindow::paint(TPtr<CCanvas> canvas) {
    // True means the script answered or there is nothing to paint on, so the image is not drawn
    // over it.
    if (CWindow::paint(canvas)) return true;
    int32_t offset = 0;
    if (GetAttributes() & WDW_SUNKEN) {
        canvas->DrawEdge(GetClientRect(), gui::EDGE_SUNKEN, gui::BF_RECT);
        // Half of margin(): an image 100 wide in a window 108 wide keeps 4 pixels on each side.
        offset = 4;
    }
    SysLog::Log('W', "%s paint: %d,%d", GetTextPtr(), offset, offset);
    if (image_) {
        canvas->Image(offset, offset, image_->Wide(), image_->High(), 0, 0, image_, GetClientRect(),
                      false);
    }
    return true;
}

CAnimationWindow::CAnimationWindow(CReceiver* parent) : CWindow(parent) { SetTypeCode(kType); }

CAnimationWindow::CAnimationWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                                   const char* title)
    : CWindow(parent, place, attributes | WDW_BACKDROP, title) {
    SetTypeCode(kType);
}

// The base destructor's Close cannot reach this class's: the timer must not outlive the window.
CAnimationWindow::~CAnimationWindow() { stopTimer(); }

bool CAnimationWindow::Open() {
    const bool opened = CWindow::Open();
    if (opened) {
        timer_ = new CTimer(this, WDE_ANIMATION, 0, frameInterval, timerEndless, 0, efEnabled);
        if (TPtr<CTimers> timers = frameTimers()) timers->InsertTimer(timer_);
    }
    return opened;
}

bool CAnimationWindow::Close() {
    if (!IsOpen()) return false;
    stopTimer();
    return CWindow::Close();
}

void CAnimationWindow::stopTimer() {
    // Close and the destructor both come here; the pointer cleared below makes the second call do
    // nothing.
    if (!timer_) return;
    if (TPtr<CTimers> timers = frameTimers()) timers->RemoveTimer(timer_, true);
    timer_ = TPtr<CTimer>();
}

// Frame events are offered to the script here; every other event is offered by the window's
// own dispatch, once.
bool CAnimationWindow::OnEvent(CEvent* event) {
    if (event->What() != WDE_ANIMATION) return CWindow::OnEvent(event);
    CSystem* system = CSystem::GetInstance();
    if (system) system->Window(this);
    // A script that answers ends the frame here, without onPost. With no system object the script
    // is still asked.
    if ((!system || system->DoEvents()) && doZintraEvent(event)) return true;
    return onPost(event) || CReceiver::OnEvent(event);
}

bool CAnimationWindow::onPost(CEvent*) {
    TPtr<CCanvas> canvas = GetCanvas();
    if (!canvas || !canvas->BeginDraw(TPtr<CPalette>())) return false;
    TPtr<CNotify> notify = new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0);
    // An unanswered frame is not posted, yet the result is true, so OnEvent does not pass the
    // event on to CReceiver.
    if (CEvent::Send(this, this, WDS_PAINT, notify, 0)) canvas->Post();
    canvas->EndDraw();
    return true;
}

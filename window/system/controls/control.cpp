/*
 * Puts a window object over a native control and turns what happens to that control into events
 * for its owner. CControl opens the native window, passes font and text to it, and routes
 * WDE_CONTROL through OnEvent to onCommand. CButton overrides onCommand and the mouse handlers,
 * which ask bound procedures first and the owner after them. A press that nobody takes moves the
 * mouse focus to the button and remembers the former holder for the release or Close to restore.
 */
#include "window/system/controls/control.h"

#include <algorithm>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "platform/gui/controls.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "window/system/events/codes.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/app.h"

uint32_t CControl::nextIdentifier_ = 0;

namespace {

// Room around a button's caption, and the smallest button.
constexpr int32_t captionMargin = 12;
constexpr int32_t smallestWide = 70;
constexpr int32_t smallestHigh = 20;

CWindow* parentWindow(CReceiver* parent) {
    return tlAs<CWindow>(parent);
}

}  // namespace

CControl::CControl(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text)
    : CWindow(parent, place, attributes | WDW_CHILD, text) {
    SetTypeCode(kType);
    // A parent that is no window gives the control no font here; a button then searches further up
    // in measuringFont.
    if (CWindow* window = parentWindow(parent)) SetFont(window->GetFont(), true);
    SetIdentifier(nextIdentifier_++);
}

bool CControl::Open() {
    TL_ASSERT_AS(Parent(), "control: parent");
    // The native class has to be registered before CWindow::Open can create a window of it.
    gui::RegisterControlClasses();
    if (!CWindow::Open()) return false;
    // The native control draws in the window font, the one its size was measured in.
    if (TPtr<CFont> font = GetFont()) {
        gui::SendMessage(GetWindowPtr(), gui::WM_SETFONT, gui::WPARAM(font->GetFont()), 0);
    }
    return true;
}

bool CControl::Close() {
    if (!IsOpen()) return true;
    // Links: what held the focus may close with this control's window.
    const TOpenLink<CReceiver> oldKey = GetOldKeyFocus();
    const TOpenLink<CReceiver> oldMouse = GetOldMouseFocus();
    const bool closed = CWindow::Close();
    CApplication* app = CApplication::App();
    if (app && oldKey) app->SetKeyFocus(oldKey);
    if (app && oldMouse) app->SetMouseFocus(oldMouse);
    // Cleared so that a later Close does not hand the focus to a holder remembered from this
    // opening.
    SetOldKeyFocus(nullptr);
    SetOldMouseFocus(nullptr);
    return closed;
}

void CControl::SetText(const char* text) {
    CWindow::SetText(text);
    if (IsOpen()) gui::SetWindowText(GetWindowPtr(), GetTextPtr());
}

bool CControl::OnEvent(CEvent* event) {
    // A false from onCommand passes the notification on to CWindow.
    if (event->What() == WDE_CONTROL && onCommand(event)) return true;
    return CWindow::OnEvent(event);
}

uint32_t CControl::getStyle(uint32_t style, uint32_t attributes) {
    style = CWindow::getStyle(style, attributes | WDW_CHILD);
    // A side effect of asking for the style: the tab flag follows WDW_TABSTOP on each call,
    // replacing what SetTabbable set before.
    SetTabbable(attributes & WDW_TABSTOP);
    if (attributes & WDW_TABSTOP) style |= gui::WS_TABSTOP;
    return style;
}

bool CControl::paint(TPtr<CCanvas>) { return true; }

// Only a real change of state reaches CWindow; activating an active control, or deactivating an
// inactive one, is answered as done.
bool CControl::onActivate(CEvent* event) { return IsActive() ? true : CWindow::onActivate(event); }

bool CControl::onDeactivate(CEvent* event) {
    return IsActive() ? CWindow::onDeactivate(event) : true;
}

bool CControl::onSuspend(CEvent*) { return true; }
bool CControl::onResume(CEvent*) { return true; }
bool CControl::onSize(CEvent*) { return true; }
bool CControl::onCommand(CEvent*) { return true; }

void CControl::Invalidate(TPtr<CRect> rect, bool erase) {
    if (HeadRaw()) CWindow::Invalidate(rect, erase);
}

CButton::CButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                 uint32_t command, uint32_t argument)
    : CControl(parent, place, attributes, text), command_(command), argument_(argument) {
    SetTypeCode(kType);
    SetClassName(gui::BUTTON_CLASS);
    SetTabbable(true);
    // The caption size fills in only what the place left below 1. calcRects comes last, so that it
    // works from the completed size.
    TPtr<CPoint> size = GetSize();
    TPtr<CRect> own = GetPlaceRect();
    if (own->Wide() < 1) own->SetWide(size->X());
    if (own->High() < 1) own->SetHigh(size->Y());
    calcRects();
}

CButton::~CButton() {
    SysLog::Log('B', "**** deleting button %d(%d) %s", int(Id()), int(Id()), GetTextPtr());
    command_ = 0;
}

bool CButton::Open() { return CControl::Open(); }

TPtr<CPoint> CButton::GetSize() {
    if (IsOpen()) return CWindow::GetSize();
    TPtr<CRect> own = GetPlaceRect();
    TPtr<CPoint> size = new CPoint(own->Wide(), own->High());
    if (size->X() >= 1 && size->Y() >= 1) return size;
    TPtr<CPoint> caption = captionSize();
    if (size->X() < 1) size->SetX(caption->X());
    if (size->Y() < 1) size->SetY(caption->Y());
    return size;
}

TPtr<CPoint> CButton::GetMinSize() { return captionSize(); }

// A caption of 80 by 16 gives 92 by 28. One of 40 by 6 gives the minimum of 70 by 20, and so does
// a missing font.
TPtr<CPoint> CButton::captionSize() {
    TPtr<CFont> font = measuringFont();
    const int32_t wide = font ? font->GetTextWide(GetTextPtr(), -1) : 0;
    const int32_t high = font ? font->GetTextHigh() : 0;
    return new CPoint(std::max(wide + captionMargin, smallestWide),
                      std::max(high + captionMargin, smallestHigh));
}

TPtr<CFont> CButton::measuringFont() const {
    if (TPtr<CFont> own = GetFont()) return own;
    // Parents that are not windows are stepped over, as are windows without a font.
    for (CReceiver* up = Parent(); up; up = up->Parent()) {
        CWindow* window = parentWindow(up);
        if (window && window->GetFont()) return window->GetFont();
    }
    CApplication* app = CApplication::App();
    return app ? app->GetDefaultFont() : TPtr<CFont>();
}

uint32_t CButton::getStyle(uint32_t style, uint32_t attributes) {
    style = CControl::getStyle(style, attributes);
    if (attributes & WDW_RIGHT) style |= gui::BS_OWNERDRAW;
    if (attributes & WDW_TABSTOP)
        style |= gui::BS_LEFT;
    else if (attributes & WDW_CENTER)
        style |= gui::BS_CENTER;
    else if (attributes & WDW_RIGHT)
        style |= gui::BS_RIGHT;
    if (attributes & WDW_DEFBUTTON) style |= gui::BS_DEFPUSHBUTTON;
    return style;
}

bool CButton::paint(TPtr<CCanvas> canvas) {
    // Goes past CControl::paint, which draws nothing, straight to CWindow::paint, and ignores its
    // answer.
    CWindow::paint(canvas);
    return true;
}

// Callers put this first in their condition, so the button becomes current even when no procedures
// are bound and the script send is skipped.
bool CButton::becomeCurrent() {
    if (CSystem* system = CSystem::GetInstance()) system->Window(this);
    return HasProcedures();
}

bool CButton::onCommand(CEvent*) {
    if (becomeCurrent() && CEvent::Send(this, this, WDS_COMMAND, nullptr, argument_)) return true;
    // The owner's answer is the result, so a command nobody takes goes on to CWindow through
    // OnEvent.
    return CEvent::Send(Owner(), this, command_, nullptr, argument_);
}

bool CButton::onLMBDown(CEvent* event) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0));
    if (becomeCurrent() &&
        CEvent::Send(this, this, WDS_LMBDOWN, payload.Ptr(), uintptr_t(payload.Ptr()))) {
        return true;
    }
    if (CEvent::Send(Owner(), this, WDE_LMBDOWN, payload.Ptr(), uintptr_t(payload.Ptr()))) {
        return true;
    }
    // SetMouseFocus returns the former holder, kept for onLMBUp to restore. A press taken above
    // leaves the focus alone.
    if (CApplication* app = CApplication::App()) SetOldMouseFocus(app->SetMouseFocus(this));
    return CWindow::onLMBDown(event);
}

bool CButton::onLMBUp(CEvent* event) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0));
    if (becomeCurrent() &&
        CEvent::Send(this, this, WDS_LMBUP, payload.Ptr(), uintptr_t(payload.Ptr()))) {
        return true;
    }
    if (CEvent::Send(Owner(), this, WDE_NLMBUP, payload.Ptr(), uintptr_t(payload.Ptr()))) {
        return true;
    }
    // The focus goes back before the command is sent, and also when the release falls outside the
    // button, where no command follows.
    if (CApplication* app = CApplication::App()) app->SetMouseFocus(GetOldMouseFocus());
    // The event's place and InBounds both speak screen coordinates.
    if (InBounds(event->GetPlace())) CEvent::Send(Owner(), this, command_, nullptr, argument_);
    return true;
}

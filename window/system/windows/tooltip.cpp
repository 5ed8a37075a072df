// A window's tooltip: shown after the mouse has rested over the window for 50 ticks of the
// tooltip timer, hidden after 500 or when the mouse moves on.
#include <algorithm>
#include <cstdlib>

#include "window/system/events/helpers.h"
#include "window/system/windows/app.h"
#include "window/system/windows/simple.h"
#include "window/system/windows/window.h"

namespace {

constexpr uint32_t tipShowTicks = 50;
constexpr uint32_t tipHideTicks = 500;
// A move smaller than this in both directions counts as resting.
constexpr int32_t tipRestDistance = 4;

bool tipMoved(TPtr<CPoint> from, TPtr<CPoint> to) {
    return std::abs(to->X() - from->X()) >= tipRestDistance ||
           std::abs(to->Y() - from->Y()) >= tipRestDistance;
}

bool tipInside(TPtr<CRect> rect, TPtr<CPoint> point) {
    return point->X() >= rect->Left() && point->X() < rect->Left() + rect->Wide() &&
           point->Y() >= rect->Top() && point->Y() < rect->Top() + rect->High();
}

// The nearer of 0 and the last place where the size still fits on a screen of that extent.
int32_t tipOnScreen(int32_t at, int32_t size, int32_t screen) {
    return std::min(std::max(at, 0), screen - size - 1);
}

}  // namespace

void CWindow::SetToolTip(const char* text) {
    const bool had = !toolTip_.empty();
    toolTip_ = text ? text : "";
    if (!IsOpen() || !toolTipTimer_) return;
    if (toolTip_.empty()) {
        toolTipTimer_->SetEnable(efDisabled);
    } else if (!had) {
        toolTipTimer_->SetEnable(efEnabled);
    }
}

bool CWindow::onToolTipTimer(CEvent* event) {
    if (!IsActive() && !toolTipWindow_) return true;
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    if (!tipInside(GetClientRect(), point)) {
        hideToolTip();
        toolTipPoint_->Set(0, 0);
        toolTipTicks_ = 0;
        return true;
    }
    if (tipMoved(toolTipPoint_, point)) {
        hideToolTip();
        toolTipPoint_->SetPoint(point);
        toolTipTicks_ = 0;
        return true;
    }
    ++toolTipTicks_;
    if (toolTipTicks_ == tipShowTicks) {
        showToolTip(event);
    } else if (toolTipTicks_ >= tipHideTicks) {
        hideToolTip();
    }
    return true;
}

void CWindow::showToolTip(CEvent* event) {
    hideToolTip();
    CApplication* app = CApplication::App();
    if (!app || app->GetKeyFocus() != this) return;
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    TPtr<CRect> rect = new CRect(point->X(), point->Y(), -1, -1);
    ClientToScreen(rect);
    TPtr<CWindow> tip = new CToolTip(this, rect, toolTip_.c_str());
    TPtr<CPoint> size = tip->GetSize();
    rect->SetSize(size->X(), size->Y());
    rect->SetPlace(tipOnScreen(rect->Left(), rect->Wide(), System::GetScreenWide()),
                   tipOnScreen(rect->Top(), rect->High(), System::GetScreenHigh()));
    tip->MoveWindow(rect);
    toolTipWindow_ = tip;
    tip->Open();
}

void CWindow::hideToolTip() {
    if (!toolTipWindow_) return;
    TPtr<CWindow> tip = toolTipWindow_;
    toolTipWindow_ = TPtr<CWindow>();
    tip->Close();
    RemoveChild(tip);
}

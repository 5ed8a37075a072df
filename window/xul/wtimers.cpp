// Widget timers and their one list.
#include "window/xul/wtimers.h"

#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/ticks.h"

// Turns elapsed ticks into DOM events when polled. PostTicks copies the list and calls PostTick on
// each copied timer, which checks the enable state, then count_, then the due tick in next_, and
// dispatches through send. Construction, SetEnable and each periodic event set next_ from the
// current tick. The list registers itself in instance_, so it must be constructed before
// TheWTimers can return it.
CWTimers* CWTimers::instance_ = nullptr;

CWCommand::CWCommand(CNode* receiver, const char* command, uint32_t arg, EnableFlag enable)
    : receiver_(receiver), command_(command ? command : ""), arg_(arg), enable_(enable) {
    SetTypeCode(kType);
}

CWCommand::CWCommand(CWCommand* other)
    : receiver_(other->receiver_),
      command_(other->command_),
      arg_(other->arg_),
      enable_(other->enable_) {
    SetTypeCode(kType);
}

CWTimer::CWTimer(CNode* receiver, const char* command, const char* final, uint32_t interval,
                 uint32_t count, uint32_t arg, EnableFlag enable)
    : CWCommand(receiver, command, arg, enable),
      final_(final ? final : ""),
      interval_(interval),
      count_(count) {
    SetTypeCode(kType);
    if (enable == efEnabled) next_ = GetTicks() + interval_;
}

void CWTimer::SetEnable(EnableFlag enable) {
    CWCommand::SetEnable(enable);
    if (enable == efEnabled) next_ = GetTicks() + interval_;
}

uint32_t CWTimer::TheTime() { return GetTicks() - TimeBegan(); }

void CWTimer::send(const char* type) {
    // Without a receiver nothing is dispatched, yet PostTick still counts down and returns true.
    CNode* receiver = GetReceiver();
    if (!receiver) return;
    TPtr<CPoint> mouse = System::GetMousePos();
    const uint32_t keys = System::GetKeyModifiers();
    TPtr<CTimerEvent> event = new CTimerEvent;
    // An empty type is no event the DOM takes: a timer without a final type sends none.
    if (!event->InitTimerEvent(type, true, true, 0, mouse->X(), mouse->Y(), 0, 0,
                               (keys & WDK_CTRL) != 0, (keys & WDK_ALT) != 0,
                               (keys & WDK_SHIFT) != 0, false, 0, TPtr<CNode>())) {
        return;
    }
    receiver->DispatchEvent(event.Ptr());
}

bool CWTimer::PostTick() {
    if (!IsEnabled()) return false;
    // Tested before the due time, so the final event does not wait another interval: with count 2,
    // interval 100, a start at tick 0 and a poll every 50, periodic events go out at 100 and 200,
    // the final one at 250.
    if (count_ == 0) {
        send(final_.c_str());
        SetEnable(efDisabled);
        return true;
    }
    // Ticks compare by their difference, so a timer keeps its pace across the counter's wrap.
    if (TickBefore(GetTicks(), next_)) return false;
    send(GetCommand());
    --count_;
    // Counted from now, not from the old due tick: due at 100 but polled at 130 with interval 100,
    // the next is 230.
    next_ = GetTicks() + interval_;
    return true;
}

CWTimers::CWTimers() {
    SetTypeCode(kType);
    TL_ASSERT_AS(!instance_, "!TheWTimers");
    instance_ = this;
}

CWTimers::~CWTimers() { instance_ = nullptr; }

CWTimers* CWTimers::TheWTimers() { return instance_; }

void CWTimers::InsertTimer(TPtr<CWTimer> timer) {
    if (timer) Insert(timer.Ptr(), atTail);
}

bool CWTimers::RemoveTimer(TPtr<CWTimer> timer, bool discard) {
    if (!timer || !FindFirst(timer.Ptr())) return false;
    // Acts at the cursor that FindFirst left on the timer, so nothing may move the cursor in
    // between.
    Remove(atAfter, discard);
    return true;
}

bool CWTimers::PostTicks() {
    // An event's handler may add or remove timers: the walk goes over the list as it stood.
    std::vector<TPtr<CWTimer>> timers;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iWTimer), "WTimer");
        timers.emplace_back(static_cast<CWTimer*>(item));
    }
    bool fired = false;
    // PostTick stands left of the ||, or the first timer to fire would keep the later ones from
    // being polled.
    for (const TPtr<CWTimer>& timer : timers) fired = timer->PostTick() || fired;
    return fired;
}

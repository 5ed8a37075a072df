/*
 * Runs a list of named countdowns from one endless timer. The timer's event reaches OnEvent, which
 * hands it to tick; an item whose count runs out there calls back its target, unless Touch
 * restarted it in time. Insert, Touch, Find, Remove, Count and tick take the same lock before they
 * use the list, while find and unlink rely on their caller holding it.
 */
#include "window/system/graphics/hartbeat.h"

#include <cstring>
#include <vector>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "window/system/events/event.h"

CHartbeatItem::CHartbeatItem(const char* name, TPtr<CAtom> target, uint32_t arg, beatType type,
                             int16_t ticksPerBeat)
    : name_(name),
      target_(target),
      arg_(arg),
      type_(type),
      ticksPerBeat_(ticksPerBeat),
      ticksLeft_(ticksPerBeat) {
    SetTypeCode(kType);
    SysLog::Log('C', "Heartbeat object %s (type=%d, maxt=%d) added.", name_.c_str(), int(type_),
                int(ticksPerBeat_));
}

bool CHartbeatItem::Tick() {
    // With ticksPerBeat 3 the count goes 2, 1, 0 and the third tick beats, four to six seconds
    // after a Touch. A value of 1 or 0 beats at every tick.
    if (--ticksLeft_ > 0) return false;
    ticksLeft_ = ticksPerBeat_;
    return true;
}

bool CHartbeatItem::match(void* key) { return name_ == static_cast<const char*>(key); }

CHartbeat::CHartbeat(CTimers* timers)
    : timers_(timers),
      timer_(new CTimer(this, beatCommand, 0, beatInterval, timerEndless, 0, efEnabled)),
      lock_(new CCriticalSection),
      items_(new CList) {
    SetTypeCode(kType);
    if (timers_) timers_->InsertTimer(timer_);
}

CHartbeat::~CHartbeat() {
    // The timer was made with a pointer to this object, so it must leave the timer list before the
    // object is gone.
    if (timers_) timers_->RemoveTimer(timer_, true);
}

CHartbeatItem* CHartbeat::find(const char* name) {
    for (CItem* item = items_->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iHartbeatItem), "hartbeat: HartbeatItem");
        if (item->match(const_cast<char*>(name))) return static_cast<CHartbeatItem*>(item);
    }
    return nullptr;
}

bool CHartbeat::Insert(const char* name, TPtr<CAtom> target, uint32_t arg, beatType type,
                       int16_t ticksPerBeat) {
    TL_ASSERT_AS(name && *name, "hartbeat: !StrEmpty(_name)");
    TL_ASSERT_AS(target, "hartbeat: _atom");
    SysLog::Log('K', "Inserting %s into Heartbeat list.", name);
    CLock hold(lock_);
    // Check and insertion share one lock, so two threads cannot both add the same name.
    if (find(name)) return false;
    return items_->Insert(new CHartbeatItem(name, target, arg, type, ticksPerBeat), atTail);
}

bool CHartbeat::Touch(const char* name) {
    if (!name) return false;
    CLock hold(lock_);
    CHartbeatItem* item = find(name);
    if (item) item->Touch();
    return item != nullptr;
}

TPtr<CAtom> CHartbeat::Find(const char* name) {
    if (!name) return TPtr<CAtom>();
    CLock hold(lock_);
    CHartbeatItem* item = find(name);
    return item ? item->Target() : TPtr<CAtom>();
}

bool CHartbeat::Remove(const char* name) {
    if (!name) return false;
    CLock hold(lock_);
    CHartbeatItem* item = find(name);
    if (!item) return false;
    unlink(item);
    return true;
}

void CHartbeat::unlink(CHartbeatItem* item) {
    SysLog::Log('C', "Heart stopped for object %s", item->Name().c_str());
    item->LeftList();
    items_->FindWhere(TPtr<CItem>(item));
    // The list's hold may be the last one, so the item must not be used after this.
    items_->Remove(atAfter, true);
}

int32_t CHartbeat::Count() {
    CLock hold(lock_);
    return items_->Number();
}

bool CHartbeat::OnEvent(CEvent* event) {
    if (event->What() != beatCommand) return false;
    tick();
    return true;
}

// The walk goes over a snapshot, so that a callback may remove any item, itself included; an
// item removed before its turn in this tick is skipped.
void CHartbeat::tick() {
    CLock hold(lock_);
    std::vector<TPtr<CHartbeatItem>> items;
    for (CItem* item = items_->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iHartbeatItem), "hartbeat: HartbeatItem");
        // Handles keep an item alive until the walk ends, even when a callback removes it. Items
        // inserted by a callback wait for the next tick.
        items.emplace_back(static_cast<CHartbeatItem*>(item));
    }
    for (const TPtr<CHartbeatItem>& item : items) {
        if (!item->InList() || !item->Tick()) continue;
        item->Target()->CallBack(item->Arg());
        // The callback may have removed the item already, so the flag is read again before
        // unlinking.
        if (item->Type() == beatOnce && item->InList()) unlink(item.Ptr());
    }
}

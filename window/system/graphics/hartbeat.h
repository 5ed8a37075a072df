// CHartbeat: watches named objects. Every two seconds each item counts down; an item nobody
// touched for its number of ticks calls back its target. Insert, Touch, Find and Remove may
// come from any thread; the tick comes from the GUI thread's timer.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/sync.h"
#include "window/system/events/command.h"
#include "window/system/events/receiver.h"
#include "window/system/typecodes.h"

// 1: the item goes after its first beat; any other value: it stays.
using beatType = uint32_t;
constexpr beatType beatOnce = 1;

class CHartbeatItem : public CItem {
    TL_TYPE(HartbeatItem, CItem)
public:
    CHartbeatItem(const char* name, TPtr<CAtom> target, uint32_t arg, beatType type,
                  int16_t ticksPerBeat);

    // Restarts the countdown from the full value.
    void Touch() { ticksLeft_ = ticksPerBeat_; }
    // Counts down; true when the item beats now (the countdown then starts again).
    bool Tick();
    // The key is a name: exact, case-sensitive.
    bool match(void* key) override;

    const std::string& Name() const { return name_; }
    TPtr<CAtom> Target() const { return target_; }
    uint32_t Arg() const { return arg_; }
    beatType Type() const { return type_; }
    int16_t TicksLeft() const { return ticksLeft_; }
    // Cleared when the item leaves the heartbeat's list, so that a tick in progress skips it.
    bool InList() const { return inList_; }
    void LeftList() { inList_ = false; }

private:
    std::string name_;
    TPtr<CAtom> target_;
    uint32_t arg_;
    beatType type_;
    int16_t ticksPerBeat_;
    int16_t ticksLeft_;
    bool inList_ = true;
};

class CHartbeat : public CReceiver {
    TL_TYPE(Hartbeat, CReceiver)
public:
    // The interval of the heartbeat's timer and the event code it posts.
    static constexpr uint32_t beatInterval = 2000;
    static constexpr uint32_t beatCommand = 1;

    // Puts an endless 2-second timer into the list (which may be null: then nothing ticks but
    // a test's own events).
    explicit CHartbeat(CTimers* timers);
    ~CHartbeat() override;

    // False when an item of that name exists (the first one stays).
    bool Insert(const char* name, TPtr<CAtom> target, uint32_t arg, beatType type,
                int16_t ticksPerBeat);
    bool Touch(const char* name);
    // The named item's target; an empty handle when there is none.
    TPtr<CAtom> Find(const char* name);
    bool Remove(const char* name);
    int32_t Count();
    // The tick. Callbacks run with the lock held, which the thread may take again: a callback
    // may touch, insert or remove items, itself included.
    bool OnEvent(CEvent* event) override;

private:
    // Under the lock. The item of that name, or null.
    CHartbeatItem* find(const char* name);
    // Under the lock: unlinks the item and drops the list's hold on it.
    void unlink(CHartbeatItem* item);
    void tick();

    TPtr<CTimers> timers_;
    TPtr<CTimer> timer_;
    TPtr<CCriticalSection> lock_;
    TPtr<CList> items_;
};

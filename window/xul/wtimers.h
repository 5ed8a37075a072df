// Widget timers: timed DOM events for widgets. A CWTimer sends an event of its command type to
// its receiver node every interval milliseconds, repeat-count times, then one event of its
// final type, and stops (enable state 2). Every timer of the process sits in the one list
// CWTimers, which the main program makes at start-up; the list does not run by itself: timers
// fire only when PostTicks is called, and late by as much as the time between two calls
// (missed intervals give one event, not a burst).
//
// Timers go by the tick (GetTicks). The list holds each of its timers, so a timer that is
// being destroyed is in no list.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/strings.h"
#include "base/dom/events.h"
#include "window/system/events/command.h"
#include "window/xul/xulcodes.h"

// A repeat count that never runs out in practice.
constexpr uint32_t wtimerEndless = 0xFFFFFFFF;

// A command for a DOM node: the node, a text, an argument word and an enable state.
class CWCommand : public CItem {
    TL_TYPE(WCommand, CItem)
public:
    // No receiver, an empty text, argument 0, enabled, as a plain command starts.
    CWCommand() : arg_(0), enable_(efEnabled) { SetTypeCode(kType); }
    // The receiver is kept alive by the command.
    CWCommand(CNode* receiver, const char* command, uint32_t arg, EnableFlag enable);
    explicit CWCommand(CWCommand* other);

    // A command matches nothing.
    bool match(void*) override { return false; }

    virtual void SetReceiver(CNode* receiver) { receiver_ = receiver; }
    virtual CNode* GetReceiver() const { return receiver_.Ptr(); }
    // A null text is the empty text.
    virtual void SetCommand(const char* command) { command_ = command ? command : ""; }
    virtual const char* GetCommand() const { return command_.c_str(); }
    virtual void SetArg(uint32_t arg) { arg_ = arg; }
    virtual uint32_t GetArg() const { return arg_; }
    virtual void SetEnable(EnableFlag enable) { enable_ = enable; }
    virtual EnableFlag GetEnable() const { return enable_; }
    virtual bool IsEnabled() const { return enable_ == efEnabled; }

private:
    TPtr<CNode> receiver_;
    std::string command_;
    uint32_t arg_;
    EnableFlag enable_;
};

// The event a widget timer sends: a mouse event with the mouse position and the keys of the
// moment.
class CTimerEvent : public CMouseEvent {
    TL_TYPE(TimerEvent, CMouseEvent)
public:
    CTimerEvent() { SetTypeCode(kType); }

    bool InitTimerEvent(const char* type, bool canBubble, bool cancelable, int32_t detail,
                        int32_t screenX, int32_t screenY, int32_t clientX, int32_t clientY,
                        bool ctrlKey, bool altKey, bool shiftKey, bool metaKey, uint16_t button,
                        TPtr<CNode> relatedTarget) {
        return InitMouseEvent(type, canBubble, cancelable, detail, screenX, screenY, clientX,
                              clientY, ctrlKey, altKey, shiftKey, metaKey, button, relatedTarget);
    }
};

class CWTimer : public CWCommand {
    TL_TYPE(WTimer, CWCommand)
public:
    // Receiver, periodic event type, final event type, interval, repeat count, argument,
    // enable state. An enabled timer is due one interval from now.
    CWTimer(CNode* receiver, const char* command, const char* final, uint32_t interval,
            uint32_t count, uint32_t arg, EnableFlag enable);

    bool match(void* key) override { return key == this; }
    // Enabling makes the timer due one interval from now.
    void SetEnable(EnableFlag enable) override;
    // Sends the final event at once when the count is used up, else the periodic event when
    // due; true when it sent one.
    virtual bool PostTick();

    const char* GetFinal() const { return final_.c_str(); }
    // The interval alone: the time the timer is due stays until it fires or restarts.
    void SetInterval(uint32_t interval) { interval_ = interval; }
    uint32_t GetInterval() const { return interval_; }
    void SetCount(uint32_t count) { count_ = count; }
    uint32_t GetCount() const { return count_; }
    // An enabled timer is due one interval from now; a disabled one stays as it is.
    void Restart() {
        if (GetEnable() == efEnabled) next_ = GetTicks() + interval_;
    }
    // Milliseconds since the application started.
    static uint32_t TheTime();

private:
    void send(const char* type);

    std::string final_;
    uint32_t interval_;
    uint32_t count_;
    uint32_t next_ = 0;
};

class CWTimers : public CList {
    TL_TYPE(WTimers, CList)
public:
    // There is one list at a time: a second is a programmer's error.
    CWTimers();
    ~CWTimers() override;

    // The process's list; null when there is none.
    static CWTimers* TheWTimers();

    // Appends the timer; nothing for an empty handle.
    void InsertTimer(TPtr<CWTimer> timer);
    // False for an empty handle or a timer not in the list.
    bool RemoveTimer(TPtr<CWTimer> timer, bool discard);
    // Every timer's PostTick, head to tail; true when one fired.
    bool PostTicks();

private:
    static CWTimers* instance_;
};

// CCommand binds a command code and an argument to a receiver with an enable state; menu items
// and accelerators build on it. CTimer is a command that the main loop fires periodically;
// CTimers is the one list of them that the system object holds and the loop polls.
//
// Timers fall due by the base library's tick (GetTicks) and compare ticks by their signed
// difference, so they keep working when the 32-bit tick counter wraps.
#pragma once
#include <cstdint>
#include <utility>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "window/system/events/link.h"
#include "window/system/typecodes.h"

class CEvent;
class CReceiver;

// Enable states of a command; both disabled states show a menu entry greyed.
enum EnableFlag : int32_t { efEnabled = 1, efDisabled = 2, efGrayed = 3 };

class CCommand : public CItem {
    TL_TYPE(Command, CItem)
public:
    // No receiver, code and argument 0, enabled: nothing happens until a receiver and code are
    // set.
    CCommand();
    CCommand(CReceiver* receiver, uint32_t command, uintptr_t arg, EnableFlag enable);
    explicit CCommand(TPtr<CCommand> other);

    // A command matches nothing.
    bool match(void*) override { return false; }

    // Each setter answers the value it set.
    virtual CReceiver* SetReceiver(CReceiver* receiver) { return receiver_ = receiver; }
    virtual CReceiver* GetReceiver() const { return receiver_; }
    virtual uint32_t SetCommand(uint32_t command) { return command_ = command; }
    virtual uint32_t GetCommand() const { return command_; }
    // The argument is a number, or an address the system gives the command (a menu entry's
    // value, a payload), which SetArgAddress marks, as the event's argument word is marked.
    virtual uintptr_t SetArg(uintptr_t arg) {
        argAddress_ = false;
        return arg_ = arg;
    }
    virtual uintptr_t GetArg() const { return arg_; }
    void SetArgAddress(const void* address) {
        arg_ = reinterpret_cast<uintptr_t>(address);
        argAddress_ = true;
    }
    bool ArgIsAddress() const { return argAddress_; }
    // The event's argument word becomes the command's, an address marked as one.
    void PassArg(CEvent& event) const;
    virtual EnableFlag SetEnable(EnableFlag enable) { return enable_ = enable; }
    virtual EnableFlag GetEnable() const { return enable_; }
    virtual bool IsEnabled() const { return enable_ == efEnabled; }

    // The code of a command name of the command-name table, ignoring case and blanks at either
    // end; 0 for an empty or unknown name.
    static uint32_t Translate(const char* name);

    // An object the command keeps alive while it lives: one who sets a receiver that nothing
    // else holds (a script) holds it here.
    void Hold(TPtr<CAtom> object) { hold_ = std::move(object); }

private:
    TLink<CReceiver> receiver_;
    uint32_t command_;
    uintptr_t arg_;
    bool argAddress_ = false;
    EnableFlag enable_;
    TPtr<CAtom> hold_;
};

// Remaining count that never runs out.
constexpr uint32_t timerEndless = 0xFFFFFFFF;

class CTimer : public CCommand {
    TL_TYPE(Timer, CCommand)
public:
    // Final code = the command, endless, enabled, due one interval from now.
    CTimer(CReceiver* receiver, uint32_t command, uint32_t interval, uintptr_t arg);
    // Due one interval from now when enabled, else due tick 0.
    CTimer(CReceiver* receiver, uint32_t command, uint32_t final, uint32_t interval, uint32_t count,
           uintptr_t arg, EnableFlag enable);
    // Leaves the system's timer list when it is still in it.
    ~CTimer() override;

    bool match(void* key) override { return key == this; }
    // Enabling makes the timer due one interval from now.
    EnableFlag SetEnable(EnableFlag enable) override;

    // When due, posts the command (while the count lasts) or, once the count is spent, the
    // final code (when not 0) and disables itself. Whether it did anything. A timer without a
    // receiver posts nothing but the quit, which needs none.
    bool PostTick();
    // The same at the given tick: a list of timers reads the clock once for all of them.
    bool PostTick(uint32_t now);
    // Milliseconds from the tick until PostTick has something to do: 0 when it has now,
    // UINT32_MAX for a disabled timer.
    uint32_t TimeToDue(uint32_t now) const;

    uint32_t GetFinal() const { return final_; }
    uint32_t GetInterval() const { return interval_; }
    uint32_t GetCount() const { return count_; }
    uint32_t GetDue() const { return due_; }
    // A new interval takes effect from the next firing or Restart.
    void SetInterval(uint32_t interval) { interval_ = interval; }
    // The remaining count as scripts see it: -1 is endless.
    void SetRepeat(int32_t count) { count_ = uint32_t(count); }
    int32_t GetRepeat() const { return int32_t(GetCount()); }
    // An enabled timer becomes due one interval from now; a disabled one is left alone.
    void Restart();

    // Milliseconds since the application started.
    static uint32_t TheTime();

private:
    void post(uint32_t code);

    uint32_t final_;
    uint32_t interval_;
    uint32_t count_;
    uint32_t due_;
};

class CTimers : public CList {
    TL_TYPE(Timers, CList)
public:
    CTimers() { SetTypeCode(kType); }

    // PostTick of every timer in list order; whether any did something.
    bool PostTicks();
    // Milliseconds until the first timer has something to do (the main loop sleeps that
    // long at most): 0 when one has now, UINT32_MAX when every timer is disabled.
    uint32_t TimeToNext() const;
    // Appends the timer at the tail; answers it.
    TPtr<CTimer> InsertTimer(TPtr<CTimer> timer);
    // Unlinks the timer (keeping it unless discard says otherwise); false for an empty handle
    // or a timer that is not in the list.
    bool RemoveTimer(TPtr<CTimer> timer, bool discard);
};

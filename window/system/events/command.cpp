/*
 * Looks up command codes by name and runs timers by posting events to their receivers. The main
 * loop polls CTimers::PostTicks, which reads the clock once and offers that tick to each timer in
 * the list. A due timer posts its command through CEvent::Post, counts down and moves its due tick
 * on. When the count is spent, the next poll posts the final code and disables the timer.
 * TimeToNext applies the same conditions without firing, so the two must agree on when a timer has
 * work.
 */
#include "window/system/events/command.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/core/strings.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/events/system.h"
#include "window/system/events/ticks.h"

namespace {

struct CommandName {
    const char* name;
    // Must not be 0, which Translate answers for an unknown name. Two names may share a code, as
    // PlayMacro and PlaybackMacro do, so a code does not lead back to one name.
    uint32_t code;
};

// Names that menus and forms give their commands. Scripts and stored menus use the codes.
constexpr CommandName commandNames[] = {
    {"About", 0x8220},           {"AddAlias", 0x10017},
    {"AddAliasText", 0x10018},   {"AddChild", 0x10019},
    {"Again", 0x824A},           {"Clear", 0x8240},
    {"ClearMacros", 0x10064},    {"Close", 0x8111},
    {"Compile", 0x1000A},        {"Copy", 0x8244},
    {"CrossNode", 0x10028},      {"Cut", 0x8243},
    {"Debug", 0x1000D},          {"Decompile", 0x1000B},
    {"DeepCopyNode", 0x10029},   {"DefineMacro", 0x10065},
    {"DiscardNode", 0x10025},    {"Discards", 0x10007},
    {"EditBody", 0x1001A},       {"EditEvents", 0x1001B},
    {"EditNode", 0x1001C},       {"EnableDebug", 0x1000F},
    {"EndLMBDrag", 0x8415},      {"ExecMacro", 0x10066},
    {"FileClose", 0x8223},       {"FileNew", 0x8221},
    {"FileOpen", 0x8222},        {"FileSave", 0x8224},
    {"FileSaveAs", 0x8225},      {"Find", 0x8248},
    {"Font", 0x10006},           {"IgnoreEvents", 0x1000E},
    {"LinkNode", 0x10027},       {"LoadMacros", 0x10067},
    {"MakeHilite", 0x10024},     {"MakeLink", 0x10023},
    {"MakeNode", 0x10022},       {"Menu", 0x8105},
    {"NewBook", 0x10003},        {"OpenBook", 0x10004},
    {"OpenFork", 0x10001},       {"PageSetup", 0x8229},
    {"Paste", 0x8245},           {"PlayMacro", 0x10068},
    {"PlaybackMacro", 0x10068},  {"Print", 0x8227},
    {"PrintBlock", 0x1001F},     {"PrintBody", 0x10020},
    {"PrintSetup", 0x8228},      {"Quit", 0x8102},
    {"RecordMacro", 0x10069},    {"Redo", 0x8242},
    {"Replace", 0x8249},         {"Run", 0x1000C},
    {"SaveMacros", 0x1006A},     {"Search", 0x10008},
    {"SelectAll", 0x8247},       {"ShallowCopyNode", 0x1002A},
    {"ShowChildren", 0x10014},   {"ShowDownLinks", 0x10012},
    {"ShowIndexLinks", 0x10013}, {"ShowParents", 0x10015},
    {"ShowUpLinks", 0x10011},    {"TextFont", 0x1001D},
    {"ToggleWrap", 0x1001E},     {"Undo", 0x8241},
    {"UpdateBody", 0x10021},
};

}  // namespace

CCommand::CCommand(CReceiver* receiver, uint32_t command, uintptr_t arg, EnableFlag enable)
    : receiver_(receiver), command_(command), arg_(arg), enable_(enable) {
    SetTypeCode(kType);
}

CCommand::CCommand() : CCommand(nullptr, 0, 0, efEnabled) {}

void CCommand::PassArg(CEvent& event) const {
    if (argAddress_) {
        event.SetArgAddress(reinterpret_cast<const void*>(arg_));
    } else {
        // A number is read through the virtual GetArg, so a subclass that overrides it decides
        // what the event carries; an address is taken from the field as it stands.
        event.SetArg(GetArg());
    }
}

CCommand::CCommand(TPtr<CCommand> other)
    : CCommand(other->receiver_, other->command_, other->arg_, other->enable_) {
    // The delegated constructor starts with the mark off, so it is copied here. The object kept by
    // Hold is not copied: a receiver that lives only through it needs a Hold on the copy too.
    argAddress_ = other->argAddress_;
}

uint32_t CCommand::Translate(const char* name) {
    if (!name) return 0;
    const std::string trimmed = Trimmed(name);
    if (trimmed.empty()) return 0;
    // The first match wins. " fileopen " is trimmed, matches FileOpen and gives 0x8222; "Clear"
    // gives 0x8240, which is WDE_EDITCLEAR and not the key code WDE_CLEAR.
    for (const CommandName& entry : commandNames) {
        if (EqualNoCase(entry.name, trimmed.c_str())) return entry.code;
    }
    return 0;
}

// The final code matters only once SetRepeat ends the endless count. After SetRepeat(2) the
// command is posted three times: twice by the count and once more as the final code.
CTimer::CTimer(CReceiver* receiver, uint32_t command, uint32_t interval, uintptr_t arg)
    : CTimer(receiver, command, command, interval, timerEndless, arg, efEnabled) {}

CTimer::CTimer(CReceiver* receiver, uint32_t command, uint32_t final, uint32_t interval,
               uint32_t count, uintptr_t arg, EnableFlag enable)
    : CCommand(receiver, command, arg, enable),
      final_(final),
      interval_(interval),
      count_(count),
      due_(enable == efEnabled ? GetTicks() + interval : 0) {
    SetTypeCode(kType);
}

CTimer::~CTimer() {
    CSystem* system = CSystem::GetInstance();
    TPtr<CTimers> timers = system ? system->Timers() : TPtr<CTimers>();
    if (!timers) return;
    // The list's release of its hold must not bring the count to 0 a second time.
    RegRef();
    timers->RemoveTimer(this, false);
}

EnableFlag CTimer::SetEnable(EnableFlag enable) {
    CCommand::SetEnable(enable);
    // The count is left as it is: a spent timer that is enabled again without SetRepeat posts its
    // final code at the next poll.
    if (enable == efEnabled) due_ = GetTicks() + interval_;
    return enable;
}

bool CTimer::PostTick() { return PostTick(GetTicks()); }

bool CTimer::PostTick(uint32_t now) {
    if (!IsEnabled()) return false;
    // Tested before the due tick, so the final code follows at the first poll after the last
    // firing and not an interval later.
    if (count_ == 0) {
        if (final_) post(final_);
        CCommand::SetEnable(efDisabled);
        return true;
    }
    if (TickBefore(now, due_)) return false;
    post(GetCommand());
    if (count_ != timerEndless) --count_;
    // Counted from the poll and not from the old due tick, so a late poll does not cause a burst:
    // due at 1000 with interval 100 and polled at 1250, the timer fires once and is next due at
    // 1350.
    due_ = now + interval_;
    return true;
}

uint32_t CTimer::TimeToDue(uint32_t now) const {
    if (!IsEnabled()) return UINT32_MAX;
    if (count_ == 0 || !TickBefore(now, due_)) return 0;
    // Unsigned subtraction stays right across the wrap: from tick 0xFFFFFFF0 to due tick 0x10 it
    // gives 32.
    return due_ - now;
}

void CTimer::post(uint32_t code) {
    if (GetReceiver() || code == WDE_QUIT)
        CEvent::Post(GetReceiver(), this, code, nullptr, GetArg());
}

void CTimer::Restart() {
    if (GetEnable() == efEnabled) due_ = GetTicks() + interval_;
}

uint32_t CTimer::TheTime() { return GetTicks() - TimeBegan(); }

bool CTimers::PostTicks() {
    bool any = false;
    const uint32_t now = GetTicks();
    // Firing only queues events, so no handler runs, and none can change the list, during this
    // walk.
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iTimer), "timers: Isa(iTimer)");
        if (static_cast<CTimer*>(item)->PostTick(now)) any = true;
    }
    return any;
}

uint32_t CTimers::TimeToNext() const {
    uint32_t next = UINT32_MAX;
    const uint32_t now = GetTicks();
    for (CItem* item = HeadRaw(); item && next > 0; item = item->NextRaw()) {
        next = std::min(next, static_cast<const CTimer*>(item)->TimeToDue(now));
    }
    return next;
}

TPtr<CTimer> CTimers::InsertTimer(TPtr<CTimer> timer) {
    if (timer) Insert(timer, atTail);
    return timer;
}

bool CTimers::RemoveTimer(TPtr<CTimer> timer, bool discard) {
    if (!timer) return false;
    // Finds the timer by identity through CTimer::match and leaves the list's position there,
    // which Remove then works from; nothing may move that position between the two calls.
    if (!FindFirst(timer.Ptr())) return false;
    Remove(atAfter, discard);
    return true;
}

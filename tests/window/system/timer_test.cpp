/*
 * Drives a list of timers by hand: a test moves the clock with tickTo, PostTicks queues the events
 * of the timers that are due, and posted or drain takes them out of the queue for comparison. Time
 * stands still between the moves, so the due ticks can be checked exactly, starting from tick
 * 1000. The last two tests cover the commands that timers build on: their empty state, the lookup
 * of a code by name, and copying.
 */
#include "tests/window/system/wdtest.h"

namespace {

using wdtest::Recorder;

class Timers : public wdtest::WindowTest {
protected:
    void SetUp() override {
        // The base comes first: it creates the system object the list is stored in and sets the
        // tick to 1000.
        WindowTest::SetUp();
        timers = new CTimers;
        system->Timers(timers);
    }
    void TearDown() override {
        // The list must leave the system object before the base deletes that object.
        system->Timers(nullptr);
        timers = nullptr;
        WindowTest::TearDown();
    }

    // The codes and arguments the timers posted, in order.
    static std::vector<std::pair<uint32_t, uintptr_t>> posted() {
        // Draining empties the queue, so a later call reports just what was posted since.
        std::vector<std::pair<uint32_t, uintptr_t>> codes;
        for (const TPtr<CEvent>& event : drain())
            codes.emplace_back(event->What(), event->GetArg());
        return codes;
    }

    TPtr<CTimers> timers;
    TPtr<Recorder> r{new Recorder};
};

using Posts = std::vector<std::pair<uint32_t, uintptr_t>>;

TEST_F(Timers, ACountedTimerPostsItsCommandThenItsFinalCode) {
    // The arguments are receiver, command, final code, interval, count, argument and state. An
    // interval of 30 from tick 1000 makes the first due tick 1030.
    TPtr<CTimer> timer(new CTimer(r, 0x900A, 0x900B, 30, 2, 5, efEnabled));
    timers->InsertTimer(timer);
    EXPECT_EQ(timer->GetDue(), 1030u);

    EXPECT_FALSE(timers->PostTicks());  // not due yet
    tickTo(1030);
    EXPECT_TRUE(timers->PostTicks());
    EXPECT_FALSE(timers->PostTicks());  // due again one interval after it fired
    tickTo(1065);
    EXPECT_TRUE(timers->PostTicks());
    // The next due tick counts from the tick at which the timer fired, 1065 + 30, and not from the
    // 1060 at which it was due.
    EXPECT_EQ(timer->GetDue(), 1095u);
    // The count is spent: the final code goes at once, then nothing.
    EXPECT_TRUE(timers->PostTicks());
    EXPECT_FALSE(timer->IsEnabled());
    tickTo(5000);
    EXPECT_FALSE(timers->PostTicks());
    EXPECT_EQ(posted(), (Posts{{0x900A, 5}, {0x900A, 5}, {0x900B, 5}}));
}

TEST_F(Timers, EventsComeFromTheTimerToItsReceiver) {
    // The short form leaves out the final code and the count: the final code becomes the command
    // and the count is endless.
    TPtr<CTimer> timer(new CTimer(r, WDE_TOOLTIPTIMER, 6, 9));
    timers->InsertTimer(timer);
    tickTo(GetTicks() + 6);
    timers->PostTicks();
    std::vector<TPtr<CEvent>> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Receiver(), r.Ptr());
    EXPECT_EQ(events[0]->Sender(), timer.Ptr());
    EXPECT_EQ(events[0]->When(), GetTicks());
    EXPECT_EQ(timer->GetFinal(), uint32_t(WDE_TOOLTIPTIMER));
    EXPECT_EQ(timer->GetCount(), timerEndless);
}

TEST_F(Timers, TimersFireInListOrder) {
    TPtr<CTimer> slow(new CTimer(r, 0x9002, 50, 1));
    TPtr<CTimer> fast(new CTimer(r, 0x9001, 10, 2));
    timers->InsertTimer(slow);
    timers->InsertTimer(fast);
    tickTo(GetTicks() + 10);
    timers->PostTicks();
    tickTo(GetTicks() + 40);
    timers->PostTicks();
    // At 1010 only the fast timer is due. At 1050 both are, and the slow one posts first because
    // it was inserted first, although the fast one has been due since 1020.
    EXPECT_EQ(posted(), (Posts{{0x9001, 2}, {0x9002, 1}, {0x9001, 2}}));
}

TEST_F(Timers, ATimerWithNothingToDoDisablesItself) {
    TPtr<CTimer> timer(new CTimer(r, 0x9001, 0, 10, 0, 0, efEnabled));
    timers->InsertTimer(timer);
    // With a count of 0 and no final code there is nothing to post, yet the call that switches the
    // timer off answers true.
    EXPECT_TRUE(timer->PostTick());
    EXPECT_FALSE(timer->IsEnabled());
    EXPECT_TRUE(posted().empty());
}

TEST_F(Timers, ADisabledTimerStartsOneIntervalAfterItIsEnabled) {
    TPtr<CTimer> timer(new CTimer(r, 0x9001, 0, 100, timerEndless, 0, efDisabled));
    EXPECT_EQ(timer->GetDue(), 0u);
    EXPECT_FALSE(timer->PostTick());
    tickTo(2000);
    EXPECT_EQ(timer->SetEnable(efEnabled), efEnabled);
    // The interval runs from the tick of enabling, 2000 + 100, not from the creation of the timer.
    EXPECT_EQ(timer->GetDue(), 2100u);
    tickTo(2099);
    EXPECT_FALSE(timer->PostTick());
    tickTo(2100);
    EXPECT_TRUE(timer->PostTick());
}

TEST_F(Timers, TimersKeepTheirPaceAcrossTheTickWrap) {
    tickTo(0xFFFFFFF0u);
    TPtr<CTimer> timer(new CTimer(r, 0x9001, 0x20, 0));
    // 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10. A plain comparison would take the timer
    // for overdue at once, since the current tick is the larger number.
    EXPECT_EQ(timer->GetDue(), 0x10u);
    // Before the due tick, on both sides of the wrap, the timer waits.
    EXPECT_FALSE(timer->PostTick());
    tickTo(0x5);
    EXPECT_FALSE(timer->PostTick());
    tickTo(0x10);
    EXPECT_TRUE(timer->PostTick());
    EXPECT_FALSE(timer->PostTick());
    EXPECT_EQ(posted().size(), 1u);
}

// The main loop sleeps until the first enabled timer has something to do.
TEST_F(Timers, TheTimeToTheNextTimerIsTheLoopsLongestSleep) {
    EXPECT_EQ(timers->TimeToNext(), UINT32_MAX) << "no timer";
    TPtr<CTimer> slow(new CTimer(r, 0x9001, 500, 0));
    TPtr<CTimer> fast(new CTimer(r, 0x9002, 0, 30, timerEndless, 0, efDisabled));
    timers->InsertTimer(slow);
    timers->InsertTimer(fast);
    EXPECT_EQ(timers->TimeToNext(), 500u) << "a disabled timer waits for nothing";
    fast->SetEnable(efEnabled);
    EXPECT_EQ(timers->TimeToNext(), 30u);
    tickTo(GetTicks() + 40);
    EXPECT_EQ(timers->TimeToNext(), 0u) << "overdue";
    timers->PostTicks();
    // The late firing at 1040 sets the next due tick to 1070, not 1060.
    EXPECT_EQ(timers->TimeToNext(), 30u) << "fired: one interval again";
    TPtr<CTimer> spent(new CTimer(r, 0x9003, 0x9004, 1000, 0, 0, efEnabled));
    timers->InsertTimer(spent);
    EXPECT_EQ(timers->TimeToNext(), 0u) << "a spent count posts its final code at once";
    tickTo(0xFFFFFFF0u);
    TPtr<CTimer> across(new CTimer(r, 0x9005, 0x20, 0));
    EXPECT_EQ(across->TimeToDue(GetTicks()), 0x20u) << "across the tick wrap";
    drain();
}

TEST_F(Timers, RemovingAndDestroyingTimersLeavesTheList) {
    TPtr<CTimer> kept(new CTimer(r, 0x9001, 10, 0));
    TPtr<CTimer> gone(new CTimer(r, 0x9002, 10, 0));
    TPtr<CTimer> stranger(new CTimer(r, 0x9003, 10, 0));
    timers->InsertTimer(kept);
    timers->InsertTimer(gone);
    EXPECT_FALSE(timers->RemoveTimer(stranger, false));
    EXPECT_FALSE(timers->RemoveTimer(TPtr<CTimer>(), false));
    EXPECT_TRUE(timers->RemoveTimer(gone, false));
    EXPECT_EQ(timers->Number(), 1);
    // The list has given back its reference, so the test holds the last one.
    EXPECT_EQ(gone->RefCount(), 1u);
    EXPECT_TRUE(timers->RemoveTimer(kept, true));
    EXPECT_EQ(timers->Number(), 0);
    EXPECT_EQ(CTimer::TheTime(), GetTicks() - TimeBegan());
}

TEST_F(Timers, ScriptsChangeTheIntervalAndCountAndRestart) {
    TPtr<CTimer> timer(new CTimer(r, 0x900A, 0, 30, 1, 5, efEnabled));
    EXPECT_EQ(timer->GetDue(), 1030u);
    // A new interval alone does not move the due tick; a restart does.
    timer->SetInterval(100);
    EXPECT_EQ(timer->GetDue(), 1030u);
    tickTo(1010);
    timer->Restart();
    EXPECT_EQ(timer->GetDue(), 1110u);
    struct Case {
        int32_t repeat;
        uint32_t count;
    };
    // A repeat of -1 stands for an endless count and reads back as -1; 0 and 2 carry over
    // unchanged.
    for (const Case& c : {Case{-1, timerEndless}, Case{0, 0u}, Case{2, 2u}}) {
        SCOPED_TRACE(c.repeat);
        timer->SetRepeat(c.repeat);
        EXPECT_EQ(timer->GetCount(), c.count);
        EXPECT_EQ(timer->GetRepeat(), c.repeat);
    }
    timer->SetEnable(efDisabled);
    tickTo(1200);
    // Restarting a disabled timer leaves its due tick alone: it stays 1110 and does not become
    // 1200 + 100.
    timer->Restart();
    EXPECT_EQ(timer->GetDue(), 1110u);
}

TEST_F(Timers, AnEmptyCommandHasNoReceiverOrCode) {
    TPtr<CCommand> command(new CCommand);
    EXPECT_EQ(command->GetReceiver(), nullptr);
    EXPECT_EQ(command->GetCommand(), 0u);
    EXPECT_EQ(command->GetArg(), 0u);
    EXPECT_TRUE(command->IsEnabled());
}

TEST_F(Timers, CommandNamesTranslateIgnoringCaseAndBlanks) {
    // Code 0 means that no command has the name. The whole name must match: FileSaveAll begins
    // with a known name and still gives 0.
    struct Case {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"  filesave  ", 0x8224},
        {"FileSaveAll", 0},
        {"", 0},
        {"   ", 0},
        {"PlayMacro", 0x10068},
        {"playbackmacro", 0x10068},
        {"QUIT", WDE_QUIT},
        {"UpdateBody", 0x10021},
        {"About", 0x8220},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(CCommand::Translate(c.name), c.code);
    }
    TPtr<CCommand> command(new CCommand(r, 0x8224, 3, efDisabled));
    EXPECT_FALSE(command->IsEnabled());
    EXPECT_FALSE(command->match(nullptr));
    TPtr<CCommand> copy(new CCommand(command));
    EXPECT_EQ(copy->GetReceiver(), r.Ptr());
    EXPECT_EQ(copy->GetArg(), 3u);
}

}  // namespace

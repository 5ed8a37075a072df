// Widget timers on the test's clock: periodic events, the final event, disabled timers, the
// list, and timers that go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "tests/window/xul/xultest.h"

namespace timers_test {

using Strings = std::vector<std::string>;

// Records the events that reach the node it listens on: "type@tick" and the ctrl flag.
class Catcher : public CItem {
public:
    // The cast is unchecked, so only timer events may be dispatched to a node this listens on. The
    // tick is written in decimal: an event at tick 0x10 is recorded as "tick@16".
    void HandleEvent(CAtom* atom) override {
        auto* event = static_cast<CTimerEvent*>(atom);
        seen.push_back(event->Type().value_or("") + "@" + std::to_string(GetTicks()) +
                       (event->CtrlKey() ? " ctrl" : ""));
    }
    Strings seen;
};

class Timers : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        list = new CWTimers;
        node = new CElement("target");
        catcher = new Catcher;
        // One catcher hears both types, so `seen` keeps periodic and final events in the order
        // they were sent.
        for (const char* type : {"tick", "done"}) node->AddEventListener(type, catcher, false);
    }
    void TearDown() override {
        list = nullptr;
        FormTest::TearDown();
    }
    // Polls at the tick.
    bool pollAt(uint32_t t) {
        tickTo(t);
        // True means that a timer was due at this poll, even if it had no event to send.
        return list->PostTicks();
    }

    TPtr<CWTimers> list;
    TPtr<CElement> node;
    TPtr<Catcher> catcher;
};

TEST_F(Timers, ACountOfTwoGivesTwoTicksThenTheFinalEvent) {
    tickTo(1000);
    list->InsertTimer(new CWTimer(node, "tick", "done", 100, 2, 0, efEnabled));
    EXPECT_FALSE(pollAt(1050));
    EXPECT_TRUE(pollAt(1100));
    EXPECT_FALSE(pollAt(1199));
    // This poll comes 150 ticks after the last event, yet it gives one tick, not a second to catch
    // up. With the count used up, the final event goes out at the next poll, 1251, without waiting
    // another 100.
    EXPECT_TRUE(pollAt(1250));
    EXPECT_TRUE(pollAt(1251));
    EXPECT_FALSE(pollAt(5000));
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(catcher->seen, (Strings{"tick@1100", "tick@1250", "done@1251"}));
}

TEST_F(Timers, ACountOfZeroSendsTheFinalEventAtTheFirstPoll) {
    tickTo(2000);
    // The interval of 100000 is far from over at 2001: with no ticks to give, the timer doesn't
    // wait for it.
    TPtr<CWTimer> timer = new CWTimer(node, "tick", "done", 100000, 0, 0, efEnabled);
    list->InsertTimer(timer);
    EXPECT_TRUE(pollAt(2001));
    EXPECT_EQ(timer->GetEnable(), efDisabled);
    EXPECT_FALSE(pollAt(500000));
    EXPECT_EQ(catcher->seen, Strings{"done@2001"});
    // Without a final type the last poll sends nothing, and the timer stops all the same.
    TPtr<CWTimer> silent = new CWTimer(node, "tick", nullptr, 10, 0, 0, efEnabled);
    list->InsertTimer(silent);
    // The clock still stands at 500000, where the timer was inserted, so its interval of 10 has
    // not passed either.
    EXPECT_TRUE(list->PostTicks());
    EXPECT_EQ(catcher->seen.size(), 1u);
    EXPECT_FALSE(silent->IsEnabled());
}

TEST_F(Timers, ADisabledTimerWaitsToBeEnabled) {
    tickTo(3000);
    TPtr<CWTimer> timer = new CWTimer(node, "tick", "done", 50, 1, 0, efDisabled);
    list->InsertTimer(timer);
    EXPECT_FALSE(pollAt(9000));
    // The interval runs from here, not from the insertion at 3000: 9000 + 50 makes 9050 the first
    // tick that is due.
    timer->SetEnable(efEnabled);
    EXPECT_FALSE(pollAt(9049));
    EXPECT_TRUE(pollAt(9050));
    EXPECT_EQ(catcher->seen, Strings{"tick@9050"});
}

TEST_F(Timers, TheEventsCarryTheKeysOfTheMoment) {
    tickTo(100);
    list->InsertTimer(new CWTimer(node, "tick", "done", 10, 2, 0, efEnabled));
    gui::InputKey(gui::VK_CONTROL, true);
    // The key must be pumped through before the poll, as the event takes its ctrl flag from the
    // key state when it is sent.
    pump();
    pollAt(110);
    gui::InputKey(gui::VK_CONTROL, false);
    pump();
    pollAt(120);
    EXPECT_EQ(catcher->seen, (Strings{"tick@110 ctrl", "tick@120"}));
}

TEST_F(Timers, TheTimersKeepTheirPaceAcrossTheTicksWrap) {
    // The due time passes the 32-bit limit: 0xFFFFFFF0 + 0x20 wraps to 0x10. At 0xFFFFFFFF only 15
    // of the 32 ticks have gone by, so nothing is due although the number is larger than 0x10.
    tickTo(0xFFFFFFF0u);
    list->InsertTimer(new CWTimer(node, "tick", "done", 0x20, 1, 0, efEnabled));
    EXPECT_FALSE(pollAt(0xFFFFFFFFu));
    EXPECT_TRUE(pollAt(0x10));
    EXPECT_EQ(catcher->seen, Strings{"tick@16"});
}

TEST_F(Timers, TheListTakesAndGivesTimers) {
    EXPECT_FALSE(list->PostTicks());
    EXPECT_EQ(CWTimer::TheTime(), GetTicks() - TimeBegan());
    TPtr<CWCommand> command = new CWCommand(node, "go", 3, efGrayed);
    TPtr<CWCommand> copy = new CWCommand(command.Ptr());
    EXPECT_EQ(copy->GetReceiver(), node.Ptr());
    EXPECT_STREQ(copy->GetCommand(), "go");
    EXPECT_EQ(copy->GetArg(), 3u);
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_EQ(CWTimers::TheWTimers(), list.Ptr());
    TPtr<CWTimer> timer = new CWTimer(node, "tick", "", 10, 5, 7, efEnabled);
    // Removing a timer that isn't in the list, or a null one, returns false, and inserting null
    // leaves the list empty.
    EXPECT_FALSE(list->RemoveTimer(timer, false));
    EXPECT_FALSE(list->RemoveTimer(TPtr<CWTimer>(), false));
    list->InsertTimer(TPtr<CWTimer>());
    EXPECT_EQ(list->Number(), 0);
    list->InsertTimer(timer);
    EXPECT_TRUE(list->RemoveTimer(timer, false));
    EXPECT_EQ(list->Number(), 0);
    EXPECT_EQ(timer->GetArg(), 7u);
    // Timers the list lets go of, or goes with, are freed once: the sanitizer would see twice.
    list->InsertTimer(timer);
    // The fixture's own reference goes, so the test no longer keeps this timer alive beside the
    // list.
    timer = nullptr;
    list->InsertTimer(new CWTimer(node, "tick", "", 10, 5, 0, efEnabled));
    list->GotoHead();
    list->Remove(atAfter, true);
    list = nullptr;
    // The static accessor gives null once the list is gone, rather than a dangling pointer.
    EXPECT_FALSE(CWTimers::TheWTimers());
}

}  // namespace timers_test

/*
 * Checks a heartbeat that calls back named objects once they have gone untouched for a set number
 * of ticks. The fixture drives a simulated clock second by second, lets the timers post their
 * events and hands those meant for the heartbeat to it directly, so beats fall at exact seconds.
 * Watched objects record each callback and can change the heartbeat's list from inside it. Timers
 * must exist before the heartbeat and are released after it.
 */
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/system/wdtest.h"
#include "window/system/graphics/hartbeat.h"

namespace {

// A watched object that notes the second of every callback and may act on the heartbeat then.
class Watched : public CAtom {
public:
    uint32_t CallBack(uint32_t arg) override {
        // Noted before the action runs, so a beat is counted even when the action removes this
        // object from the heartbeat.
        args.push_back(arg);
        if (onBeat) onBeat();
        return 0;
    }
    std::vector<uint32_t> args;
    std::function<void()> onBeat;
};

class Heartbeat : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        timers = new CTimers;
        system->Timers(timers);
        beat = new CHartbeat(timers.Ptr());
    }
    void TearDown() override {
        // The heartbeat goes first because its timer must leave the list while the list still
        // exists.
        beat = nullptr;
        system->Timers(nullptr);
        timers = nullptr;
        WindowTest::TearDown();
    }

    // Runs the clock to the second, delivering the heartbeat's ticks as they fall due; calls
    // each second's step first.
    void runTo(uint32_t second, const std::function<void(uint32_t)>& step = {}) {
        // The count moves on only after the events are delivered, so a callback during second 6
        // still sees now as 5 and has to add one. Second 6 is start + 6000 on the clock.
        for (; now < second; ++now) {
            if (step) step(now + 1);
            tickTo(start + (now + 1) * 1000);
            timers->PostTicks();
            for (const TPtr<CEvent>& event : drain()) {
                // Other receivers' events are taken from the queue as well but not delivered.
                if (event->Receiver() == beat.Ptr()) beat->unEvent(event.Ptr());
            }
        }
    }

    TPtr<CTimers> timers;
    TPtr<CHartbeat> beat;
    uint32_t start = 1000;
    uint32_t now = 0;
};

TEST_F(Heartbeat, AnUntouchedItemBeatsEveryThreeTicks) {
    TPtr<Watched> book(new Watched);
    std::vector<uint32_t> seconds;
    book->onBeat = [&] { seconds.push_back(now + 1); };
    ASSERT_TRUE(beat->Insert("book", book, 7, 0, 3));
    runTo(19);
    // The list ticks every two seconds, so three ticks make six.
    EXPECT_EQ(seconds, (std::vector<uint32_t>{6, 12, 18}));
    EXPECT_EQ(book->args, (std::vector<uint32_t>{7, 7, 7}));
}

TEST_F(Heartbeat, AnItemTouchedEveryFourSecondsNeverBeats) {
    TPtr<Watched> book(new Watched);
    ASSERT_TRUE(beat->Insert("book", book, 0, 0, 3));
    // The step comes before that second's tick, so between the touches at 4 and 8 only the ticks
    // at 4 and 6 count: two of the three needed.
    runTo(40, [&](uint32_t second) {
        if (second % 4 == 0) {
            EXPECT_TRUE(beat->Touch("book"));
        }
    });
    EXPECT_TRUE(book->args.empty());
}

TEST_F(Heartbeat, BeatTypeOneBeatsOnceAndIsGone) {
    TPtr<Watched> book(new Watched);
    ASSERT_TRUE(beat->Insert("book", book, 0, beatOnce, 1));
    // Time for five ticks, though the item is due at the first; a repeating item would beat again.
    runTo(10);
    EXPECT_EQ(book->args.size(), 1u);
    EXPECT_FALSE(beat->Find("book"));
    EXPECT_EQ(beat->Count(), 0);
}

TEST_F(Heartbeat, NamesAreExactAndUnique) {
    TPtr<Watched> first(new Watched), second(new Watched);
    EXPECT_TRUE(beat->Insert("Book", first, 0, 0, 3));
    EXPECT_FALSE(beat->Insert("Book", second, 0, 0, 3));
    EXPECT_EQ(beat->Find("Book").Ptr(), first.Ptr());
    EXPECT_FALSE(beat->Find("book"));
    EXPECT_FALSE(beat->Touch("book"));
    EXPECT_FALSE(beat->Remove("book"));
    EXPECT_TRUE(beat->Remove("Book"));
    EXPECT_FALSE(beat->Find("Book"));
}

// A callback runs with the heartbeat's lock held: touching, inserting and removing items from
// it, itself or the item after it, must neither deadlock nor break the walk.
TEST_F(Heartbeat, ACallbackMayChangeTheList) {
    struct Case {
        const char* name;
        std::function<void(CHartbeat&)> act;
        std::vector<std::string> left;
        size_t ownBeats;
        size_t nextBeats;
    };
    // Four seconds are two ticks: a is due at both, b only at the second. A touch from a at each
    // tick starts b's count again, so b never beats. The second insert of "c" meets a name already
    // taken, so three items remain.
    const std::vector<Case> cases = {
        {"removes itself", [](CHartbeat& b) { b.Remove("a"); }, {"b"}, 1, 1},
        {"removes the next", [](CHartbeat& b) { b.Remove("b"); }, {"a"}, 2, 0},
        {"touches the next", [](CHartbeat& b) { b.Touch("b"); }, {"a", "b"}, 2, 0},
        {"inserts another",
         [](CHartbeat& b) { b.Insert("c", TPtr<CAtom>(new Watched), 0, 0, 9); },
         {"a", "b", "c"},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beat = new CHartbeat(timers.Ptr());
        now = 0;
        // The clock has moved on in earlier cases, so each new heartbeat counts its seconds from
        // the present time.
        start = GetTicks();
        TPtr<Watched> a(new Watched), b(new Watched);
        CHartbeat& heart = *beat;
        a->onBeat = [&] { c.act(heart); };
        ASSERT_TRUE(beat->Insert("a", a, 0, 0, 1));
        ASSERT_TRUE(beat->Insert("b", b, 0, 0, 2));
        runTo(4);
        EXPECT_EQ(a->args.size(), c.ownBeats);
        EXPECT_EQ(b->args.size(), c.nextBeats);
        for (const std::string& name : c.left) EXPECT_TRUE(beat->Find(name.c_str())) << name;
        EXPECT_EQ(beat->Count(), int32_t(c.left.size()));
    }
}

// Another thread's calls wait for the tick and then go on.
TEST_F(Heartbeat, AnotherThreadTouchesWhileTheListTicks) {
    TPtr<Watched> book(new Watched);
    ASSERT_TRUE(beat->Insert("book", book, 0, 0, 1));
    std::thread toucher([&] {
        // Beats are not counted in this test, as their number depends on how the threads
        // interleave.
        for (int i = 0; i < 200; ++i) beat->Touch("book");
    });
    runTo(10);
    // Joined before the fixture releases the heartbeat the thread is using.
    toucher.join();
    EXPECT_TRUE(beat->Find("book"));
}

TEST_F(Heartbeat, OtherEventsAreNotTheHeartbeats) {
    // Addressed to the heartbeat yet not from its timer, so the receiver alone is not enough for
    // it to be handled.
    TPtr<CEvent> other(new CEvent(beat.Ptr(), nullptr, uint32_t(2), nullptr, 0));
    EXPECT_FALSE(beat->OnEvent(other.Ptr()));
}

TEST_F(Heartbeat, TheTimerLeavesTheListWithTheHeartbeat) {
    EXPECT_EQ(timers->Number(), 1);
    // Drops the fixture's reference, and the timer's registration must end with the object.
    beat = nullptr;
    EXPECT_EQ(timers->Number(), 0);
}

}  // namespace

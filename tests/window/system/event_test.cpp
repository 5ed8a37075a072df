#include <atomic>
#include <thread>

#include "tests/window/system/wdtest.h"

namespace {

using wdtest::Recorder;

class Events : public wdtest::WindowTest {};

TEST_F(Events, NamedEventsShareACodeByNameIgnoringCase) {
    TPtr<Recorder> r(new Recorder);
    TPtr<CEvent> refresh(new CEvent(r, nullptr, "Refresh", nullptr, 0));
    TPtr<CEvent> shouted(new CEvent(r, nullptr, "REFRESH", nullptr, 0));
    TPtr<CEvent> fresh(new CEvent(r, nullptr, "Fresh", nullptr, 0));
    EXPECT_EQ(refresh->What(), shouted->What());
    EXPECT_NE(fresh->What(), refresh->What());
    // Named codes lie above the fixed codes and the application commands.
    EXPECT_GE(refresh->What(), wdNamedBase);
    EXPECT_GE(fresh->What(), wdNamedBase);
    EXPECT_EQ(CEvent::NamedCode("refresh"), refresh->What());
}

TEST_F(Events, NamedEventsAreInternedOnceAcrossThreads) {
    std::vector<uint32_t> codes(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < codes.size(); ++i) {
        threads.emplace_back(
            [&codes, i] { codes[i] = CEvent::NamedCode(i % 2 ? "ThreadedName" : "threadedname"); });
    }
    for (std::thread& t : threads) t.join();
    for (uint32_t code : codes) EXPECT_EQ(code, codes[0]);
}

TEST_F(Events, NamedPostDeliversAtOnceAndSendRunsOnTheSpot) {
    TPtr<Recorder> r(new Recorder);
    const uint32_t code = CEvent::NamedCode("Ping");
    r->takes = {code, WDE_OPEN};
    EXPECT_TRUE(CEvent::Post(r, nullptr, "ping", nullptr, 0));
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0], code);
    EXPECT_FALSE(CEvent::Pending());

    EXPECT_TRUE(CEvent::Send(r, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDE_CLOSE, nullptr, 0));
    EXPECT_EQ(r->seen.size(), 3u);
}

TEST_F(Events, SendOfQuitQueuesItAndAnswersFalse) {
    TPtr<Recorder> r(new Recorder);
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDE_QUIT, nullptr, 0));
    EXPECT_TRUE(r->seen.empty());
    EXPECT_TRUE(CEvent::Quit());
    std::vector<TPtr<CEvent>> queued = drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->What(), WDE_QUIT);
    EXPECT_EQ(queued[1]->What(), WDE_QUIT);
    EXPECT_EQ(queued[1]->Receiver(), nullptr);
}

TEST_F(Events, PostedEventsCarryTheTickAndMousePositionOfThePost) {
    TPtr<Recorder> r(new Recorder);
    tickTo(5000);
    gui::SetCursorPos(12, 34);
    CEvent::Post(r, nullptr, WDE_PAINT, nullptr, 7);
    tickTo(6000);
    gui::SetCursorPos(99, 99);
    // The fully specified form keeps what it is given.
    CEvent::Post(r, nullptr, 0, WDE_SIZE, nullptr, 0, 42, 0, 0, 0, new CRect(1, 2, 3, 4));

    std::vector<TPtr<CEvent>> queued = drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->When(), 5000u);
    EXPECT_EQ(queued[0]->GetRect()->Left(), 12);
    EXPECT_EQ(queued[0]->GetRect()->Top(), 34);
    EXPECT_EQ(queued[0]->GetArg(), 7u);
    EXPECT_EQ(queued[0]->Message(), uintptr_t(r.Ptr()));
    EXPECT_EQ(queued[1]->When(), 42u);
    EXPECT_EQ(queued[1]->GetRect()->Left(), 1);
}

TEST_F(Events, MemberPostSharesTheRectangleAndCopiesTheRest) {
    TPtr<Recorder> r(new Recorder);
    TPtr<CEvent> source(new CEvent(r, nullptr, WDE_MOVE, nullptr, 3));
    gui::SetCursorPos(5, 6);
    source->Post();
    EXPECT_EQ(source->GetRect()->Left(), 5);
    EXPECT_EQ(source->When(), 0u);
    // Posting a handle copies the rectangle instead.
    TPtr<CEvent> other(new CEvent(r, nullptr, WDE_MOVE, nullptr, 4));
    CEvent::Post(other);
    EXPECT_EQ(other->GetRect()->Left(), 0);

    std::vector<TPtr<CEvent>> queued = drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->GetRect(), source->GetRect());
    EXPECT_EQ(queued[0]->When(), 1000u);
    EXPECT_NE(queued[1]->GetRect(), other->GetRect());
    EXPECT_EQ(queued[1]->GetArg(), 4u);
}

TEST_F(Events, TheGuiThreadNeverWaitsOnAFullQueueAndKeepsItsOrder) {
    TPtr<Recorder> r(new Recorder);
    const uint32_t total = 3 * CEvent::queueSize;
    for (uint32_t i = 0; i < total; ++i) CEvent::Post(r, nullptr, WDE_PAINT, nullptr, i);
    // Half taken, then more posted: they still come after the held-back ones.
    for (uint32_t i = 0; i < total / 2; ++i) EXPECT_EQ(CEvent::TakeQueued()->GetArg(), i);
    for (uint32_t i = total; i < total + 5; ++i) CEvent::Post(r, nullptr, WDE_PAINT, nullptr, i);
    std::vector<TPtr<CEvent>> rest = drain();
    ASSERT_EQ(rest.size(), total - total / 2 + 5);
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i]->GetArg(), total / 2 + i);
}

TEST_F(Events, OtherThreadsWaitForRoomAndLoseNothing) {
    TPtr<Recorder> r(new Recorder);
    for (uint32_t i = 0; i < uint32_t(CEvent::queueSize); ++i) {
        CEvent::Post(r, nullptr, WDE_PAINT, nullptr, i);
    }
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        CEvent::Post(r.Ptr(), nullptr, WDE_OPEN, nullptr, 0);
        posted = true;
    });
    uint32_t taken = 0;
    bool sawOpen = false;
    // The loop keeps taking until the waiting thread's event has come through.
    while (!sawOpen) {
        if (TPtr<CEvent> event = CEvent::TakeQueued()) {
            ++taken;
            sawOpen = event->What() == WDE_OPEN;
        }
    }
    poster.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(taken, uint32_t(CEvent::queueSize) + 1);
}

}  // namespace

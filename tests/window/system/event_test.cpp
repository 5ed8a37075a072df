/*
 * Checks how events are named, stamped, queued, sent and taken back. Posted events wait in one
 * shared queue, and the tests read them with drain or TakeQueued, so what was queued can be
 * examined without running a message loop. A Recorder stands as receiver: it notes each code that
 * reaches it and answers true for those in its takes list. The tests set the tick and the mouse
 * position themselves, which makes the stamps on an event exact. The last tests free a receiver
 * between the post and the take, where the order of those steps is the point.
 */
#include <atomic>
#include <functional>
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
    // The code can be had from the name alone, without making an event, and matches whatever the
    // case.
    EXPECT_EQ(CEvent::NamedCode("refresh"), refresh->What());
}

TEST_F(Events, NamedEventsAreInternedOnceAcrossThreads) {
    // The vector has its full size before any thread starts, so each thread writes its own element
    // and nothing is moved under it. The codes are read only after every join.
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
    // The takes list decides the answers below: sending WDE_OPEN gives true and WDE_CLOSE false.
    // Both are still noted, which with the named event makes three.
    r->takes = {code, WDE_OPEN};
    EXPECT_TRUE(CEvent::Post(r, nullptr, "ping", nullptr, 0));
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0], code);
    // A named event is delivered inside Post itself, so nothing is left in the queue for a loop to
    // take.
    EXPECT_FALSE(CEvent::Pending());

    EXPECT_TRUE(CEvent::Send(r, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDE_CLOSE, nullptr, 0));
    EXPECT_EQ(r->seen.size(), 3u);
}

// A quit has to reach the loop, so Send does not run it on the receiver but queues it, and answers
// false because nobody has handled it yet. Quit then adds a second one without a receiver.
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
    // The tick and the mouse move on before the events are taken, so the values expected below can
    // only have been read at the time of the post.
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
    // Unless told otherwise, the message field carries the receiver's address.
    EXPECT_EQ(queued[0]->Message(), uintptr_t(r.Ptr()));
    EXPECT_EQ(queued[1]->When(), 42u);
    EXPECT_EQ(queued[1]->GetRect()->Left(), 1);
}

TEST_F(Events, MemberPostSharesTheRectangleAndCopiesTheRest) {
    TPtr<Recorder> r(new Recorder);
    TPtr<CEvent> source(new CEvent(r, nullptr, WDE_MOVE, nullptr, 3));
    gui::SetCursorPos(5, 6);
    source->Post();
    // The queued event has the same rectangle as its source, so the mouse position written at the
    // post shows up in the source too. The tick goes only into the queued copy, and the source's
    // stays 0.
    EXPECT_EQ(source->GetRect()->Left(), 5);
    EXPECT_EQ(source->When(), 0u);
    // Posting a handle copies the rectangle instead.
    TPtr<CEvent> other(new CEvent(r, nullptr, WDE_MOVE, nullptr, 4));
    CEvent::Post(other);
    EXPECT_EQ(other->GetRect()->Left(), 0);

    std::vector<TPtr<CEvent>> queued = drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->GetRect(), source->GetRect());
    // This test never moves the clock, so 1000 is the tick the fixture starts with.
    EXPECT_EQ(queued[0]->When(), 1000u);
    EXPECT_NE(queued[1]->GetRect(), other->GetRect());
    EXPECT_EQ(queued[1]->GetArg(), 4u);
}

TEST_F(Events, FieldsSetOneByOneTravelWithThePost) {
    TPtr<Recorder> r(new Recorder);
    TPtr<Recorder> s(new Recorder);
    TPtr<CEvent> event(new CEvent);
    event->SetReceiver(r);
    event->SetSender(s);
    event->SetItem(s);
    event->SetWindow(77);
    event->SetTime(12);
    event->SetClicks(2);
    EXPECT_EQ(event->Window(), 77u);
    EXPECT_EQ(event->Time(), 12u);
    CEvent::Post(event);
    std::vector<TPtr<CEvent>> queued = drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->Receiver(), r.Ptr());
    EXPECT_EQ(queued[0]->Sender(), s.Ptr());
    EXPECT_EQ(queued[0]->Item(), s.Ptr());
    // A window set by hand is kept as the message. The forms that build the event from a receiver
    // put its address there instead.
    EXPECT_EQ(queued[0]->Message(), 77u);
    EXPECT_EQ(queued[0]->Clicks(), 2);
}

TEST_F(Events, ButtonsCountByTheirDownCodeOrTheirBit) {
    struct Case {
        uint32_t what;
        uint32_t mods;
        bool meta, left, right, middle;
    };
    // Either sign is enough: the down code with no modifier bits, or the bit with some other code
    // such as a move. Shift, Ctrl and Alt count as no button and not as meta.
    const Case cases[] = {
        {WDE_LMBDOWN, 0, false, true, false, false},
        {WDE_RMBDOWN, 0, false, false, true, false},
        {WDE_MMBDOWN, 0, false, false, false, true},
        {WDE_MOVE, WDK_LBUTTON | WDK_META, true, true, false, false},
        {WDE_MOVE, WDK_RBUTTON, false, false, true, false},
        {WDE_MOVE, WDK_MBUTTON, false, false, false, true},
        {WDE_MOVE, WDK_SHIFT | WDK_CTRL | WDK_ALT, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.what << " " << c.mods);
        TPtr<CEvent> event(new CEvent);
        event->SetWhat(c.what);
        event->SetMods(c.mods);
        EXPECT_EQ(event->IsMeta(), c.meta);
        EXPECT_EQ(event->IsLeftButton(), c.left);
        EXPECT_EQ(event->IsRightButton(), c.right);
        EXPECT_EQ(event->IsMiddleButton(), c.middle);
    }
}

TEST_F(Events, ThePlaceIsReadAndWrittenInEveryForm) {
    TPtr<CEvent> event(new CEvent);
    event->SetRect(int16_t(-1), int16_t(2), int16_t(30), int16_t(40));
    // SetWhere replaces only the left and top, so the result mixes both calls: 5, 6 from here and
    // 30, 40 from the rectangle before.
    event->SetWhere(int16_t(5), int16_t(6));
    int16_t left = 0, top = 0, width = 0, height = 0;
    event->GetRect(&left, &top, &width, &height);
    EXPECT_EQ(std::vector<int16_t>({left, top, width, height}),
              std::vector<int16_t>({5, 6, 30, 40}));
    TPtr<CPoint> point(new CPoint(0, 0));
    event->GetWhere(point);
    EXPECT_EQ(point->X(), 5);
    EXPECT_EQ(point->Y(), 6);
    TPtr<CRect> out(new CRect);
    event->GetRect(out);
    EXPECT_EQ(out->High(), 40);
    // The rectangle handed out is a copy, so narrowing it must leave the event's width at 30.
    out->SetWide(1);
    EXPECT_EQ(event->GetRect()->Wide(), 30);

    // The event takes a rectangle of its own: the given one stays the caller's.
    TPtr<CRect> old = event->GetRect();
    TPtr<CRect> given(new CRect(7, 8, 70000, 9));
    event->SetRect(given);
    given->SetRect(0, 0, 0, 0);
    EXPECT_NE(event->GetRect(), old);
    EXPECT_EQ(event->GetRect()->Left(), 7);
    // Wider values are cut to 16 bits; null pointers and empty handles are passed over.
    event->GetRect(nullptr, &top, &width, nullptr);
    EXPECT_EQ(top, 8);
    // 70000 does not fit in 16 bits, and cutting it leaves 70000 - 65536 = 4464.
    EXPECT_EQ(width, int16_t(70000 - 65536));
    event->GetWhere(&left, nullptr);
    EXPECT_EQ(left, 7);
    // An empty handle does not clear the event's rectangle: the left edge is still 7 afterwards.
    event->SetRect(TPtr<CRect>());
    event->GetRect(TPtr<CRect>());
    event->GetWhere(TPtr<CPoint>());
    EXPECT_EQ(event->GetRect()->Left(), 7);
}

TEST_F(Events, RepliesAreANumberOrATextTheEventKeeps) {
    TPtr<CEvent> event(new CEvent);
    event->SetMods(WDK_SHIFT);
    // An empty text is no reply, so neither reply bit is set.
    event->SetReply("");
    EXPECT_EQ(event->GetMods(), WDK_SHIFT);
    event->SetReply("done");
    EXPECT_EQ(event->GetMods(), WDK_SHIFT | WDK_REPLYTEXT);
    // For a text reply the argument holds the address of the event's own characters, valid only
    // while the event keeps that reply.
    EXPECT_STREQ(reinterpret_cast<const char*>(event->GetArg()), "done");
    // A copy keeps a text of its own, which outlives the original.
    TPtr<CEvent> copy(new CEvent(event));
    EXPECT_NE(copy->GetArg(), event->GetArg());
    event->SetReply(uintptr_t(7));
    EXPECT_EQ(event->GetArg(), 7u);
    // The number takes the place of the text: its bit is set and the text bit is cleared, so at
    // most one of the two tells how to read the argument.
    EXPECT_EQ(event->GetMods(), WDK_SHIFT | WDK_REPLYVALUE);
    event = nullptr;
    EXPECT_STREQ(reinterpret_cast<const char*>(copy->GetArg()), "done");
}

TEST_F(Events, TheGuiThreadNeverWaitsOnAFullQueueAndKeepsItsOrder) {
    TPtr<Recorder> r(new Recorder);
    // Three times the queue's size is posted by the same thread that takes the events. If Post
    // waited for room here, the test would never get on to take any.
    const uint32_t total = 3 * CEvent::queueSize;
    for (uint32_t i = 0; i < total; ++i) CEvent::Post(r, nullptr, WDE_PAINT, nullptr, i);
    // Half taken, then more posted: they still come after the held-back ones.
    for (uint32_t i = 0; i < total / 2; ++i) EXPECT_EQ(CEvent::TakeQueued()->GetArg(), i);
    for (uint32_t i = total; i < total + 5; ++i) CEvent::Post(r, nullptr, WDE_PAINT, nullptr, i);
    std::vector<TPtr<CEvent>> rest = drain();
    // With a queue size of 4, 12 events are posted and 6 taken, then 5 more are posted: 11 remain,
    // with arguments 6 to 16 and no gap between the held-back and the new ones.
    ASSERT_EQ(rest.size(), total - total / 2 + 5);
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i]->GetArg(), total / 2 + i);
}

TEST_F(Events, OtherThreadsWaitForRoomAndLoseNothing) {
    TPtr<Recorder> r(new Recorder);
    // The queue is filled exactly, so the next post from another thread finds no room.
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
        // TakeQueued gives an empty handle when nothing is waiting, so the loop goes round until
        // the other thread has got its event in.
        if (TPtr<CEvent> event = CEvent::TakeQueued()) {
            ++taken;
            sawOpen = event->What() == WDE_OPEN;
        }
    }
    poster.join();
    EXPECT_TRUE(posted);
    // The count is taken up to the open event, so it shows both that none of the first events was
    // lost and that the late one came after them all.
    EXPECT_EQ(taken, uint32_t(CEvent::queueSize) + 1);
}

// Every way the system queues an event, with the receiver gone before the loop takes it: the
// event comes as consumed, without a receiver, so that nothing is delivered to freed memory
// (AddressSanitizer would see the loop touch it).
TEST_F(Events, AQueuedEventWhoseReceiverWentComesConsumed) {
    struct Case {
        const char* name;
        std::function<void(CReceiver*)> post;
    };
    const Case cases[] = {
        {"by code", [](CReceiver* r) { CEvent::Post(r, nullptr, WDE_OPEN, nullptr, 0); }},
        {"member",
         [](CReceiver* r) { TPtr<CEvent>(new CEvent(r, nullptr, WDE_OPEN, nullptr, 0))->Post(); }},
        {"a copy",
         [](CReceiver* r) { CEvent::Post(TPtr<CEvent>(new CEvent(r, r, WDE_OPEN, nullptr, 0))); }},
        {"fully specified",
         [](CReceiver* r) {
             // Here the receiver's address is passed a second time as the message, as the shorter
             // forms do by themselves.
             CEvent::Post(r, nullptr, uintptr_t(r), WDE_OPEN, nullptr, 0, 0, 0, 0, 0,
                          TPtr<CRect>());
         }},
        {"itself",
         [](CReceiver* r) { CEvent::Queue(new CEvent(r, nullptr, WDE_OPEN, nullptr, 0)); }},
        {"a timer's tick",
         [](CReceiver* r) {
             // The timer is gone as soon as this function returns, so the tick it queued outlives
             // its sender as well as its receiver.
             TPtr<CTimer> timer(new CTimer(r, WDE_OPEN, 0, 10, 1, 0, efEnabled));
             timer->PostTick(GetTicks() + 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<Recorder> going(new Recorder);
        c.post(going);
        // This drops the only handle, and the recorder is freed with its event still queued. It
        // works because a queued event does not keep its receiver alive.
        going = nullptr;
        std::vector<TPtr<CEvent>> taken = drain();
        // The event is not taken out of the queue when its receiver goes. It still comes, changed
        // to WDE_CONSUMED.
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0]->What(), WDE_CONSUMED);
        EXPECT_EQ(taken[0]->Receiver(), nullptr);
    }
}

// The receiver stays and gets its event as posted; only a sender that went is dropped from it.
// A quit whose receiver went is still the quit that ends the loop.
TEST_F(Events, AQueuedEventLosesOnlyWhatWent) {
    TPtr<Recorder> receiver(new Recorder);
    TPtr<Recorder> sender(new Recorder);
    TPtr<CTimer> timer(new CTimer(receiver, WDE_PAINT, 0, 10, 1, 0, efEnabled));
    CEvent::Post(receiver, sender, WDE_OPEN, nullptr, 7);
    // The receiver is its own sender here, so this event must keep both, unlike the one before it,
    // whose sender is freed.
    CEvent::Post(receiver, receiver, WDE_CLOSE, nullptr, 8);
    timer->PostTick(GetTicks() + 10);
    TPtr<Recorder> quitting(new Recorder);
    CEvent::Post(quitting, nullptr, WDE_QUIT, nullptr, 0);
    sender = nullptr;
    quitting = nullptr;
    std::vector<TPtr<CEvent>> taken = drain();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0]->What(), WDE_OPEN);
    EXPECT_EQ(taken[0]->Receiver(), receiver.Ptr());
    EXPECT_EQ(taken[0]->Sender(), nullptr);
    EXPECT_EQ(taken[0]->GetArg(), 7u);
    EXPECT_EQ(taken[1]->Sender(), receiver.Ptr());
    EXPECT_EQ(taken[2]->What(), WDE_PAINT);
    EXPECT_EQ(taken[2]->Sender(), timer.Ptr()) << "a timer is no receiver: it stays named";
    // Other events become consumed when the receiver goes, but a quit keeps its code, or the loop
    // would never learn that it has to end.
    EXPECT_EQ(taken[3]->What(), WDE_QUIT);
    EXPECT_EQ(taken[3]->Receiver(), nullptr);
}

}  // namespace

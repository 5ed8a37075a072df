/*
 * Exercises the message queue and what is used beside it: posts, sends between threads, registered
 * message numbers, global atoms and the clipboard. The test's own thread plays the GUI thread, so
 * what worker threads post or send is handled only when it peeks or pumps. A test that wants a
 * send answered therefore keeps peeking until the sender has finished, while one that joins the
 * sender first leaves the send to run out of time. Tests see what arrived either in the record of
 * seen messages or through the hook, which can also answer a message itself.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/gui/guitest.h"

namespace {

using namespace guitest;

using Codes = std::vector<uint32_t>;

class Queue : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        window = make(WS_POPUP, {0, 0, 10, 10});
        // Drops whatever making the window has recorded, so each test counts only its own
        // messages.
        seen.clear();
    }
    void TearDown() override {
        // The limit outlives a test, and one of them cuts it to 20 ms; it goes back here for the
        // next.
        SetSendTimeout(5000);
        GuiTest::TearDown();
    }
    HWND window = 0;
};

TEST_F(Queue, PostsFromManyThreadsArriveInTheOrderOfEachThread) {
    constexpr uint32_t threads = 4;
    constexpr uint32_t each = 200;
    std::vector<std::thread> posters;
    for (uint32_t t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            // The message number tells the thread and wParam the place in that thread's own
            // sequence.
            for (uint32_t i = 0; i < each; ++i) PostMessage(window, WM_USER + t, i, 0);
        });
    }
    // Joining before pumping is fine here, because a post does not wait for the receiver.
    for (auto& p : posters) p.join();
    ASSERT_TRUE(pump());
    std::vector<WPARAM> next(threads, 0);
    uint32_t count = 0;
    for (const Seen& s : seen) {
        if (s.message < WM_USER || s.message >= WM_USER + threads) continue;
        // The threads may mix in any way, but each one's numbers must run 0, 1, 2 up to 199. next
        // holds the number due from each thread.
        EXPECT_EQ(s.wParam, next[s.message - WM_USER]++);
        ++count;
    }
    // The order check alone would not notice messages missing from the end of a sequence; the
    // total of 800 does.
    EXPECT_EQ(count, threads * each);
}

TEST_F(Queue, PeekLeavesOrTakesAndHonoursItsFilter) {
    PostMessage(window, WM_USER, 1, 0);
    // With no window the message goes to the thread's queue and comes out with hwnd 0.
    PostMessage(0, WM_USER + 5, 2, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    // The range leaves out WM_USER, so the peek passes over the older message and takes the newer
    // one.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_EQ(msg.hwnd, 0u);
    EXPECT_EQ(DispatchMessage(&msg), 0);  // a thread message has no procedure
    // The first message is still there: the peek without removal and the filtered one both left
    // it.
    ASSERT_TRUE(PeekMessage(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(Queue, QuitComesAfterWhatIsPostedAndOnlyOnce) {
    // Quit is asked for first and must still come out last, when no posted message is left.
    PostQuitMessage(3);
    PostMessage(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    // Looking without removal does not use up the quit, so the next peek gets it again and takes
    // it for good.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(Queue, AMessageCarriesItsTimeAndTheCursorPosition) {
    clock.Advance(1234);
    SetCursorPos(-3, 70);
    PostMessage(window, WM_USER, 0, 0);
    // The clock moves on after the post, so a stamp made on taking the message would read 1244 and
    // not 1234.
    clock.Advance(10);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.time, 1234u);
    EXPECT_EQ(GetMessageTime(), 1234u);
    EXPECT_EQ(msg.pt.x, -3);
    // The position is packed as two 16-bit halves, and the macro extends the sign: -3 must not
    // come back as 65533.
    EXPECT_EQ(GET_X_LPARAM(LPARAM(GetMessagePos())), -3);
    EXPECT_EQ(GET_Y_LPARAM(LPARAM(GetMessagePos())), 70);
}

TEST_F(Queue, ASendFromAnotherThreadRunsOnTheGuiThread) {
    std::thread::id ranOn;
    std::vector<bool> fromOther;
    hook = [&](HWND, uint32_t m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        ranOn = std::this_thread::get_id();
        fromOther.push_back(InSendMessage());
        // Doubling the argument shows that the procedure's own result reaches the sender: 4 gives
        // 8 here, and 21 from the other thread gives 42.
        r = LRESULT(w * 2);
        return true;
    };
    // On the GUI thread a send is a call.
    EXPECT_EQ(SendMessage(window, WM_USER, 4, 0), 8);
    EXPECT_FALSE(InSendMessage());

    // Atomic because both threads use it while running. The plain answer is read only after the
    // join.
    std::atomic<bool> finished{false};
    LRESULT answer = 0;
    std::thread sender([&] {
        answer = SendMessage(window, WM_USER, 21, 0);
        finished = true;
    });
    // Each peek lets a waiting send run on this thread even though it removes no posted message.
    // Joining before finished is set would block the one thread that can answer.
    MSG msg;
    while (!finished) PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    sender.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(fromOther, (std::vector<bool>{false, true}));
}

TEST_F(Queue, ASendToAGuiThreadThatDoesNotPumpGivesUpAndIsNeverRun) {
    bool ran = false;
    // Once set, ran stays set; the value assigned is also the hook's own answer.
    hook = [&](HWND, uint32_t m, WPARAM, LPARAM, LRESULT&) { return ran = ran || m == WM_USER; };
    bool delivered = true;
    uint32_t error = 0;
    LRESULT result = -1;
    std::thread sender([&] {
        // This thread sits in join and does not pump, so the 50 ms must run out.
        delivered = SendMessageTimeout(window, WM_USER, 0, 0, 50, &result);
        // Read on the sender's thread, because the last error is kept for each thread apart.
        error = GetLastError();
    });
    sender.join();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(error, ERROR_TIMEOUT);
    EXPECT_EQ(result, 0);
    // Pumping afterwards shows that the abandoned send was withdrawn and does not run late.
    ASSERT_TRUE(pump());
    EXPECT_FALSE(ran);

    // SendMessage has the same bound; a stale window is refused at once.
    SetSendTimeout(20);
    LRESULT plain = -1;
    std::thread other([&] { plain = SendMessage(window, WM_USER, 0, 0); });
    other.join();
    EXPECT_EQ(plain, 0);
    DestroyWindow(window);
    // The limit is ten seconds, but a window already destroyed must be refused without waiting for
    // it.
    std::thread late([&] {
        delivered = SendMessageTimeout(window, WM_USER, 0, 0, 10000, &result);
        error = GetLastError();
    });
    late.join();
    EXPECT_FALSE(delivered);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Queue, ASendToAWindowDestroyedBeforeItIsTakenFailsAndIsNeverRun) {
    bool ran = false;
    hook = [&](HWND w, uint32_t m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_USER) ran = true;
        // WM_USER is only noted. WM_USER + 1 goes on to destroy its own window and answer 7.
        if (m != WM_USER + 1) return m == WM_USER;
        DestroyWindow(w);
        r = 7;
        return true;
    };
    struct Outcome {
        bool delivered = false;
        uint32_t error = 0;
        LRESULT result = -1;
    };
    // Sends from another thread once the test has acted on the waiting send, then pumps until
    // the sender has its answer.
    const auto sendAfter = [](HWND target, uint32_t message, const std::function<void()>& act) {
        Outcome o;
        std::atomic<bool> finished{false};
        std::thread sender([&] {
            o.delivered = SendMessageTimeout(target, message, 0, 0, 60000, &o.result);
            o.error = GetLastError();
            finished = true;
        });
        // If the send never shows up, the wait ends after ten seconds and the check below fails
        // instead of the test hanging. The loop only yields: a peek here would run the send before
        // act had its turn.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (test::SendsWaiting() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(test::SendsWaiting(), 1u);
        act();
        MSG msg;
        while (!finished) PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
        sender.join();
        return o;
    };

    // The window goes while the send is still waiting for it, so the sender gets an error and a
    // result of 0 in place of its -1.
    const Outcome gone = sendAfter(window, WM_USER, [&] { DestroyWindow(window); });
    EXPECT_FALSE(gone.delivered);
    EXPECT_EQ(gone.error, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(gone.result, 0);
    EXPECT_FALSE(ran);

    // A procedure that destroys its own window has still run: the send is answered.
    const HWND other = make(WS_POPUP, {0, 0, 10, 10});
    const Outcome closing = sendAfter(other, WM_USER + 1, [] {});
    EXPECT_TRUE(closing.delivered);
    EXPECT_EQ(closing.result, 7);
    EXPECT_FALSE(IsWindow(other));
}

TEST_F(Queue, ARegisteredMessageNumberIsSharedByName) {
    const uint32_t first = RegisterWindowMessage("TLClientServerMsg");
    EXPECT_GE(first, WM_REGISTERED_FIRST);
    EXPECT_LE(first, 0xFFFFu);
    uint32_t fromThread = 0;
    // Another thread and other letter case must still lead to the same number.
    std::thread other([&] { fromThread = RegisterWindowMessage("tlclientservermsg"); });
    other.join();
    EXPECT_EQ(fromThread, first);
    EXPECT_NE(RegisterWindowMessage("AnotherMessage"), first);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    // Posted under that number, it arrives under it.
    PostMessage(window, first, 0, 0);
    ASSERT_TRUE(pump());
    EXPECT_EQ(codes(window, {first}), (Codes{first}));
}

TEST_F(Queue, GlobalAtomsAreCountedNames) {
    const uint16_t atom = GlobalAddAtom("|request|text");
    ASSERT_GE(atom, 0xC000);
    // The name is matched without regard to case, and adding it again raises its count to two.
    EXPECT_EQ(GlobalAddAtom("|REQUEST|text"), atom);
    EXPECT_EQ(GlobalFindAtom("|request|text"), atom);
    char buffer[8];
    // Eight bytes hold seven characters and the terminator, so the name is cut and the length
    // returned is that of the cut text.
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "|reques");
    // Zero means the delete worked. The atom itself comes back when there is nothing to delete, as
    // in the last check.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("|request|text"), atom);  // one count left
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("|request|text"), 0);
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GlobalDeleteAtom(atom), atom);
}

}  // namespace

namespace {

using namespace guitest;

class Clipboard : public GuiTest {
protected:
    void TearDown() override {
        // A failed ASSERT can leave a test with the clipboard still open, which would stop the
        // next one from opening it.
        CloseClipboard();
        GuiTest::TearDown();
    }
};

TEST_F(Clipboard, TextPutThereComesBackAndOneWindowHoldsItOpen) {
    const HWND a = make(WS_POPUP, {0, 0, 5, 5});
    const HWND b = make(WS_POPUP, {0, 0, 5, 5});
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b));
    ASSERT_TRUE(EmptyClipboard());
    std::unique_ptr<char[]> text(new char[6]{'a', '\r', '\n', 'b', 0, 0});
    // The size of 5 covers the four characters and one terminator, leaving out the sixth byte. The
    // buffer is handed over with the call.
    ASSERT_TRUE(SetClipboardData(CF_TEXT, std::move(text), 5));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    uint32_t size = 0;
    EXPECT_EQ(GetClipboardData(CF_TEXT, &size), nullptr);  // only while open
    ASSERT_TRUE(OpenClipboard(b));
    // This points at the clipboard's own data, so it is read before EmptyClipboard.
    const char* back = GetClipboardData(CF_TEXT, &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(back, "a\r\nb");
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
    EXPECT_FALSE(EmptyClipboard());  // closed

    DragAcceptFiles(a, true);
    EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    DragAcceptFiles(a, false);
    EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace
